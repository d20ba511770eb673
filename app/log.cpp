/*
 * Filters lines by category and passes them on: zprint and showList end in logLine, which hands
 * the line to the current game's Logger, or prints it when there is no game. The Logger keeps
 * every line in memory, even when quiet.
 */
#include "app/log.h"

#include <cstring>

#include "app/game.h"

namespace lumora {

Logger::~Logger() {
  if (file_) std::fclose(file_);
}

void Logger::toFile(const std::string& path) {
  if (file_) std::fclose(file_);
  // Appends to an existing file. If opening fails, file_ is null and write falls back to standard
  // output.
  file_ = std::fopen(path.c_str(), "a");
}

void Logger::write(const std::string& line) {
  lines_.push_back(line);
  if (file_) {
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
  } else if (!quiet_) {
    std::printf("%s\n", line.c_str());
  }
}

bool Logger::contains(const std::string& text, size_t from) const {
  for (size_t i = from; i < lines_.size(); ++i)
    if (lines_[i].find(text) != std::string::npos) return true;
  return false;
}

void zprint(char category, const std::string& text) {
  const bool on = !hasGame() || !game().v || game().v->zPrintMode == 1;
  // strchr also finds the closing zero of the list, so '\0' has to be turned away separately.
  if (!on || category == '\0' || !std::strchr(kEnabledLogCategories, category)) return;
  logLine(std::string("||||") + category + "|" + text);
}

void logLine(const std::string& text) {
  if (hasGame())
    game().log.write(text);
  else
    std::printf("%s\n", text.c_str());
}

void showList(const std::string& label, const std::vector<std::string>& list) {
  std::string line = label;
  for (size_t i = 0; i < list.size(); ++i) line += std::to_string(i + 1) + ":" + list[i] + ",";
  zprint('a', line);
}

}  // namespace lumora

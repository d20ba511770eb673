#pragma once
// The game's log: categorised lines ("||||" + category + "|" + text) for the categories that are switched on,
// and plain lines. Lines go to a file or standard output and are kept for scripted runs to check.

#include <cstdio>
#include <string>
#include <vector>

namespace lumora {

class Logger {
 public:
  ~Logger();
  void toFile(const std::string& path);  // else standard output
  void setQuiet(bool quiet) { quiet_ = quiet; }
  void write(const std::string& line);
  const std::vector<std::string>& lines() const { return lines_; }
  // Lines written from index on that contain text.
  bool contains(const std::string& text, size_t from = 0) const;

 private:
  FILE* file_ = nullptr;
  bool quiet_ = false;
  std::vector<std::string> lines_;
};

// The categories whose lines are written.
inline constexpr const char* kEnabledLogCategories = "$AaBbcdDeEfFkBLQmoWYyUz*";

// Writes "||||" + category + "|" + text when logging is on and the category is enabled.
void zprint(char category, const std::string& text);
// Writes a line as it stands (no category).
void logLine(const std::string& text);
// Logs label followed by "1:" + element 1 + "," ... for every element.
void showList(const std::string& label, const std::vector<std::string>& list);

}  // namespace lumora

// Every statement the game itself builds (lumora --print-statements) is one the server reads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/statements.h"

using namespace lumora::server;

namespace {

// The statements printed by the game for this game.json: command name and statement, one a line.
std::vector<std::pair<std::string, std::string>> printedStatements(const std::string& record) {
  // The process id in the name keeps test programs that run at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() / ("lumora-printed-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "game.json") << record;
  const std::string command = std::string(LUMORA_BINARY) + " --print-statements --documents " + dir.string() +
                              " --resources " + LUMORA_SOURCE_DIR + "/assets 2>/dev/null";
  std::vector<std::pair<std::string, std::string>> lines;
  // popen runs the command through the shell, which is what makes the redirection of error output
  // work; the statements come back through the pipe.
  FILE* out = popen(command.c_str(), "r");
  std::string text;
  std::array<char, 4096> buffer;
  while (out && fgets(buffer.data(), buffer.size(), out)) text += buffer.data();
  if (out) pclose(out);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The split is at the first tab, so a tab inside a statement stays part of it. A line without
    // a tab is no statement and is dropped.
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  std::filesystem::remove_all(dir);
  return lines;
}

}  // namespace

TEST(ServerReadsTheGame, EveryPrintedStatementIsAccepted) {
  // The empty record makes the game fall back on its defaults. The full one carries an apostrophe,
  // double quotes, a backslash, accented letters and an emoji, the characters that quoting in a
  // statement has to survive.
  const char* records[] = {
      "{}",
      R"({"DB_id": "5", "deviceID": "ab-12", "facebook_ID": "1234567890", "auth_type": "FB", "supportUs": "yes",
          "reportDateCertEarnedToThisField": "dateCert2Earned", "ageRangeGiven": "18-25", "firstName": "Zoë",
          "lastName": "O'Hara", "nickName": "Bo \"the\" \\ 🙏", "email": "bo@example.org", "platform": "ios",
          "iOSplayerID": "G:123456"})",
  };
  for (const char* record : records) {
    const auto printed = printedStatements(record);
    // Without this lower bound a game that failed to start would give an empty list, and the loop
    // below would pass without checking anything.
    ASSERT_GE(printed.size(), 20u) << "the game printed no statements for " << record;
    for (const auto& [command, statement] : printed) {
      const Parsed parsed = parseStatement(statement);
      EXPECT_TRUE(parsed.ok) << command << ": " << parsed.error << "\n" << statement;
    }
  }
}

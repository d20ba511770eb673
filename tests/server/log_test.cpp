// The server's log file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "server/log.h"
#include "support/test_game.h"

using lumora::server::ServerLog;

TEST(ServerLogFile, IsWrittenIntoAFolderThatDoesNotExistYet) {
  lumora::testing::TempDir dir;
  const std::string path = dir.path() + "/server-data/logs/server.log";
  ServerLog log;
  ASSERT_TRUE(log.toFile(path));
  log.write("listening");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("listening"), std::string::npos);
}

// Many request threads write at once while the log is reopened under them (as after a rotation): every line
// reaches one of the two files, whole and once, and each thread's lines in the order it wrote them.
TEST(ServerLogFile, LinesWrittenAtOnceFromManyThreadsAreEachWrittenWholeOnceAndInOrder) {
  lumora::testing::TempDir dir;
  const std::string path = dir.path() + "/server.log", rotated = dir.path() + "/server.log.1";
  ServerLog log;
  ASSERT_TRUE(log.toFile(path));
  constexpr int kThreads = 8, kLines = 2000;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&log, t] {
      for (int k = 0; k < kLines; ++k) log.write("db thread" + std::to_string(t) + " line " + std::to_string(k));
    });
  std::filesystem::rename(path, rotated);
  ASSERT_TRUE(log.reopen());
  for (auto& w : writers) w.join();

  std::vector<int> next(kThreads, 0);
  int lines = 0;
  for (const auto& file : {rotated, path}) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line); ++lines) {
      const size_t at = line.find(" db thread");
      ASSERT_NE(at, std::string::npos) << line;
      int t = -1, k = -1;
      ASSERT_EQ(std::sscanf(line.c_str() + at, " db thread%d line %d", &t, &k), 2) << line;
      ASSERT_TRUE(t >= 0 && t < kThreads) << line;
      EXPECT_EQ(k, next[t]) << "thread " << t << " out of order or a line lost";
      next[t] = k + 1;
    }
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

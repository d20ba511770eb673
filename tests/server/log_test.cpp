// The server's log file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

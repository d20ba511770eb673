// Web pages open in the desktop's browser through xdg-open; each opener is waited for, so none is left behind
// as a zombie child of the game.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game.h"
#include "support/test_game.h"

using lumora::testing::TempDir;
using lumora::testing::TestGame;

TEST(Browser, EveryOpenedPageLeavesNoChildBehind) {
  TempDir bin;
  bin.write("xdg-open", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(bin.path() + "/xdg-open", std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* noBrowser = std::getenv("LUMORA_NO_BROWSER");
  const std::string keptNoBrowser = noBrowser ? noBrowser : "";
  setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
  unsetenv("LUMORA_NO_BROWSER");
  {
    TestGame t;
    t.start();
    for (const char* url : {"https://example.org/a", "https://example.org/b?x=1&y=2", "https://example.org/c d"})
      lumora::game().platform->device->openUrl(url);
    // Every opener has been waited for: the game has no child left, running or finished.
    int status = 0;
    errno = 0;
    EXPECT_EQ(waitpid(-1, &status, 0), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  setenv("PATH", oldPath.c_str(), 1);
  if (noBrowser) setenv("LUMORA_NO_BROWSER", keptNoBrowser.c_str(), 1);
}

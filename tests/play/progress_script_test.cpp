// Scripted runs of the game binary through the screens after the last answer, headless, at three screen sizes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;

namespace {

}  // namespace

// Each size gets a new folder holding the same saved game. The script plays it in a separate
// process, so the results are read back from files: the dump of the state and the certificate
// picture.
TEST(ProgressScript, AFinishedGameShowsAchievementsCertificatesAndGameOver) {
  const std::string src = LUMORA_SOURCE_DIR;
  const char* sizes[] = {"--size 540x960", "--size 1536x2048", "--size 540x1170 --safe-top 44"};
  for (const char* size : sizes) {
    TempDir dir;
    std::string record;
    {
      // Opened in binary mode so that the record reaches the game byte for byte.
      std::FILE* f = std::fopen((src + "/tests/scripts/progress_finished_game.json").c_str(), "rb");
      ASSERT_NE(f, nullptr);
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) record.append(buf, n);
      std::fclose(f);
    }
    // The record has to be in place before the run, since the game process starts from this
    // folder.
    dir.write("docs/game.json", record);
    const auto r = runScript(dir, "progress_finished_game.txt", {.extra = size, .offline = false});
    ASSERT_EQ(r.code, 0) << size << ": " << r.err;
    const auto dump = nlohmann::json::parse(dir.read("dump.json"));
    // Both lists must be empty at the end, so no certificate is still waiting to be celebrated.
    EXPECT_EQ(dump["G"]["newCertToCelebrateA"], nlohmann::json::array());
    EXPECT_EQ(dump["G"]["newCertToCelebrateB"], nlohmann::json::array());
    EXPECT_DOUBLE_EQ(dump["G"]["accuracy"].get<double>(), 87.5);
    // The certificate picture: the big certificate, saved whole although it lay off the screen.
    SDL_Surface* jpeg = IMG_Load((dir.path() + "/docs/certificate.jpg").c_str());
    ASSERT_NE(jpeg, nullptr) << size;
    // The same pixel size is expected at all three screen sizes, even though 3151 is wider than
    // any of them; one pixel is allowed for rounding.
    EXPECT_NEAR(jpeg->w, 3151, 1);
    EXPECT_NEAR(jpeg->h, 2401, 1);
    SDL_FreeSurface(jpeg);
    if (const char* shots = std::getenv("LUMORA_SHOTS")) {
      std::string name = size;
      for (char& c : name)
        if (c == ' ' || c == '-') c = '_';
      std::system(("mkdir -p '" + std::string(shots) + "' && for f in achievements certificates progress game_over; do cp '" +
                   dir.path() + "'/$f.png '" + shots + "'/$f" + name + ".png; done")
                      .c_str());
    }
  }
}

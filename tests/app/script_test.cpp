// Scripted runs of the game binary, headless, each in a fresh documents folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include <SDL_image.h>

#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;

namespace {

// Keeps the network setting the same for all tests here. Only the window test asks for a run that
// is not headless.
ScriptResult run(const TempDir& dir, const std::string& script, bool headless = true) {
  return runScript(dir, script, {.headless = headless, .offline = false});
}

}  // namespace

TEST(ScriptedRun, ANewPlayerIsSentToTheAgeSelection) {
  TempDir dir;
  ScriptResult r = run(dir, "first_start.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto saved = nlohmann::json::parse(dir.read("docs/game.json"));
  EXPECT_EQ(saved["agreeToTerms"], "not yet");
  EXPECT_EQ(saved["lives"], 10);
  EXPECT_EQ(saved["goldCoins"], 50);
  EXPECT_EQ(saved["translation"], "WEB");
  const auto dump = nlohmann::json::parse(dir.read("dump.json"));
  EXPECT_EQ(dump["G"]["dateStarted"], "2027-01-01");
}

// The two records differ only in auth_type, empty against "email". The expected screen is checked
// by each script, so an exit code of 0 is the whole result.
TEST(ScriptedRun, TheSavedRecordPicksTheFirstScreen) {
  struct Case {
    const char* record;
    const char* script;
  } cases[] = {{R"({"agreeToTerms":"yes","auth_type":""})", "unconnected_player.txt"},
               {R"({"agreeToTerms":"yes","auth_type":"email"})", "connected_player.txt"}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("docs/game.json", c.record);
    ScriptResult r = run(dir, c.script);
    EXPECT_EQ(r.code, 0) << c.script << ": " << r.err;
  }
}

// A failed expectation must end the run with code 1 and name both the line number and the command,
// so that a broken script can be found from its output.
TEST(ScriptedRun, AFailingLineStopsTheRunWithItsNumber) {
  TempDir dir;
  ScriptResult r = run(dir, "failing_line.txt");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 3: expect-screen G_title"), std::string::npos) << r.err;
}

TEST(ScriptedRun, AWindowShowsTheSplash) {
  // Skips instead of failing, since without a display no window can open.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command runs these under Xvfb)";
  TempDir dir;
  ScriptResult r = run(dir, "window_splash.txt", false);
  ASSERT_EQ(r.code, 0) << r.err;
  SDL_Surface* shot = IMG_Load((dir.path() + "/splash.png").c_str());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, 540);
  EXPECT_EQ(shot->h, 960);
  // The top of the splash is the opaque blue of the gradient.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
  // The pitch counts bytes, so dividing by 4 gives pixels per row. This picks row 5, column 5,
  // which at a pitch of 2160 is index 5 * 540 + 5 = 2705.
  const Uint32 top = static_cast<Uint32*>(rgb->pixels)[5 * (rgb->pitch / 4) + 5];
  // After the conversion to ARGB8888 the lowest byte is blue and bits 16 to 23 are red, whatever
  // format the picture was loaded in.
  EXPECT_GT(top & 0xFF, 0x90u);
  EXPECT_LT((top >> 16) & 0xFF, 0x30u);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(shot);
}

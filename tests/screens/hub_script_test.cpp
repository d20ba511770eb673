// Scripted runs of the game binary through the title, entry and tutorial screens, headless, each in a fresh
// documents folder unless a test starts the game again on the same one.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;

namespace {

// Runs a script, given by name or by full path, in dir. A test with several runs on one folder
// gives each its own log name, so that an earlier log isn't mixed up with a later one.
ScriptResult run(const TempDir& dir, const std::string& script, const std::string& log = "log.txt") {
  return runScript(dir, script, {.log = log});
}

// Text that is not JSON makes parse throw, which fails the test that asked for it.
nlohmann::json readJson(const TempDir& dir, const std::string& name) { return nlohmann::json::parse(dir.read(name)); }

// A player past the entry screens. It has no shownTutorial field, so the first play still shows
// the tutorial.
const char* kRegisteredPlayer = R"({"agreeToTerms":"yes","auth_type":"email","registration":1})";

}  // namespace

TEST(HubScripts, ANewPlayerGoesThroughTheEntryScreensToTheConnectScreen) {
  TempDir dir;
  ScriptResult r = run(dir, "hub_new_player.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto saved = readJson(dir, "docs/game.json");
  EXPECT_EQ(saved["ageRangeGiven"], "19plus");
  EXPECT_EQ(saved["agreeToTerms"], "yes");
}

// The sum is drawn at run time, so the test needs two runs: the first only reaches the check and
// logs the sum, the second repeats the same steps and types answers worked out from that log. A
// third run shows where the game starts afterwards.
TEST(HubScripts, AChildNeedsAnAdultToSolveTheSum) {
  TempDir dir;
  const std::string prefix = "wait 3000\npress Age 7-12\nwait 100\n";
  dir.write("to_the_check.txt", prefix + "expect-log adult check\n");
  ScriptResult r = run(dir, dir.path() + "/to_the_check.txt", "check.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string log = dir.read("check.txt");
  int a = 0, b = 0;
  const size_t at = log.find("adult check: ");
  ASSERT_NE(at, std::string::npos);
  // Both numbers must be read; with fewer than two, the answers below would be built from the
  // zeros.
  ASSERT_EQ(std::sscanf(log.c_str() + at, "adult check: %d - %d", &a, &b), 2);
  const std::string answer = std::to_string(a - b);
  // Any number but the answer will do: for 50 - 8 the answer is 42 and the wrong entry 43. An
  // answer of 43 takes 42 instead of 44.
  const std::string wrong = std::to_string(a - b == 43 ? 42 : a - b + 1);

  // The same seed draws the same sum: now a wrong entry, "<", and the right one.
  std::string script = prefix;
  // One key press for each digit, so 43 becomes "press key 4" and "press key 3".
  for (char k : wrong) script += std::string("press key ") + k + "\n";
  script += "wait 300\nexpect-screen G_ageSelection\npress key <\n";
  for (char k : answer) script += std::string("press key ") + k + "\n";
  script += "wait 300\nexpect-log disclaimerScreen 7to12\nwait 700\nexpect-screen G_disclaimer\n";
  dir.write("solve.txt", script);
  // The folder is kept for its scripts, but the record of the first run has to go, so that the
  // second also begins as a new player and the prefix fits.
  std::remove((dir.path() + "/docs/game.json").c_str());
  r = run(dir, dir.path() + "/solve.txt", "solve.txt.log");
  ASSERT_EQ(r.code, 0) << r.err << script;
  // Confirms that the second run drew the same sum, without which the typed digits would mean
  // nothing.
  EXPECT_NE(dir.read("solve.txt.log").find("adult check: " + std::to_string(a) + " - " + std::to_string(b)),
            std::string::npos);
  EXPECT_FALSE(readJson(dir, "docs/game.json").contains("ageRangeGiven")) << "kept until the terms are accepted";

  // The record is left in place this time: with no age range saved, the game opens on the age
  // selection again.
  r = run(dir, "hub_starts_on_age_selection.txt", "again.txt");
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST(HubScripts, APlayerWhoQuitOnTheTermsStartsThereAgain) {
  TempDir dir;
  ScriptResult r = run(dir, "hub_quit_on_disclaimer.txt", "first.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  // The same folder carries the record of the first run over, which is what makes this a restart
  // and not a new player.
  r = run(dir, "hub_starts_on_disclaimer.txt", "second.txt");
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST(HubScripts, TheFirstPlayShowsTheTutorialAndTheSecondGoesToTheWheel) {
  TempDir dir;
  dir.write("docs/game.json", kRegisteredPlayer);
  ScriptResult r = run(dir, "hub_first_play.txt", "first.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(readJson(dir, "dump.json")["G"]["shownTutorial"], 1);
  r = run(dir, "hub_second_play.txt", "second.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  // The tutorial is skipped because the first run saved shownTutorial as 1 in the shared folder.
  EXPECT_EQ(dir.read("second.txt").find("tutorialPane"), std::string::npos) << "no tutorial the second time";
}

TEST(HubScripts, PlayRightAfterHelpDoesNothing) {
  TempDir dir;
  // With the tutorial already shown, Play would lead to the wheel, so a missing spinScreen line in
  // the log means that the press was ignored.
  dir.write("docs/game.json", R"({"agreeToTerms":"yes","auth_type":"email","registration":1,"shownTutorial":1})");
  ScriptResult r = run(dir, "hub_help_lock.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(dir.read("log.txt").find("go2 {10, spinScreen"), std::string::npos);
}

TEST(HubScripts, TheSwitchesSurviveARestart) {
  TempDir dir;
  dir.write("docs/game.json", kRegisteredPlayer);
  ScriptResult r = run(dir, "hub_switches.txt", "first.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  r = run(dir, "hub_after_restart.txt", "second.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  // Dumped by the second run, so these values were read back from the saved record and not left
  // over in memory.
  const auto g = readJson(dir, "restarted.json")["G"];
  EXPECT_EQ(g["soundOn"], 0);
  EXPECT_EQ(g["musicOn"], 0);
  EXPECT_EQ(g["translation"], "KJV");
  EXPECT_EQ(dir.read("second.txt").find("music m1961_03.mp3"), std::string::npos) << "no music with music off";
}

TEST(HubScripts, TheTwelfthTapFiresEachGesture) {
  TempDir dir;
  // Starts with 7 lives and 33 coins, different from the 1 and 0 the gestures set, so that a
  // change can be seen.
  dir.write("docs/game.json", R"({"agreeToTerms":"yes","auth_type":"email","lives":7,"goldCoins":33})");
  ScriptResult r = run(dir, "hub_gestures.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  // Dumped after eleven taps: nothing may have changed yet and no alert may be up. The twelfth tap
  // makes the difference.
  const auto eleven = readJson(dir, "eleven.json");
  EXPECT_EQ(eleven["G"]["lives"], 7);
  EXPECT_EQ(eleven["G"]["goldCoins"], 33);
  EXPECT_TRUE(eleven["alertsOnDisplay"].empty());
  const auto twelve = readJson(dir, "twelve.json");
  EXPECT_EQ(twelve["G"]["lives"], 1);
  EXPECT_EQ(twelve["G"]["goldCoins"], 0);
  EXPECT_EQ(readJson(dir, "version.json")["alertQueue"][0]["message"],
            "Now setup to Test End of Game with only 1 question left per category");
  EXPECT_EQ(readJson(dir, "subtitle.json")["alertQueue"][0]["message"],
            "Now setup to Test End of Game with only 15 questions left per category");
}

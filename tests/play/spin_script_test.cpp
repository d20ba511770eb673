// Scripted runs of the game binary through the spin screen, from the title screen's Play button on.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;
using nlohmann::json;

namespace {

// A registered player who has seen the tutorial and was just asked to share, with the given fields on top.
json registeredPlayer(const json& extra) {
  json g = {{"registration", 1}, {"auth_type", "email"}, {"agreeToTerms", "yes"}, {"shownTutorial", 1},
            {"lastLevelRequestedShare", 999}, {"lastTimeRequestedShare", 1798761600}};
  // Fields in extra replace those of the same name above, and new ones are added.
  g.update(extra);
  return g;
}

struct Outcome {
  json dump;
  std::string log;
};

// Runs the script on the real question bank; the dump it wrote and the log.
Outcome run(const std::string& script, const json& record) {
  // The record has to be in place before the binary starts, since the run begins from it. Dump and
  // log are copied out while the folder still exists. A dump that is missing or empty becomes an
  // empty object, because parsing an empty text would throw.
  TempDir dir;
  dir.write("docs/game.json", record.dump());
  const ScriptResult r = runScript(dir, script);
  EXPECT_EQ(r.code, 0) << script << ": " << r.err;
  const std::string dump = dir.read("dump.json");
  return {dump.empty() ? json::object() : json::parse(dump), dir.read("log.txt")};
}

}  // namespace

TEST(SpinRun, TheWheelLandsOnACategoryAndItsQuestionFollows) {
  const Outcome r = run("spin_to_question.txt", registeredPlayer(json::object()));
  EXPECT_EQ(r.dump["G"]["gameMusicCounter"], 1) << "a new player's first landing picks the first tune";
  EXPECT_NE(r.log.find("music m1365_01.mp3"), std::string::npos);
}

TEST(SpinRun, FreeGoldPaysThreeAndTheSecondTurnFindsTheCategory) {
  const Outcome r = run("spin_free_gold.txt",
                    registeredPlayer({{"goldCoins", 50},
                                      {"numberOfQuestionsAnswered", 12},
                                      {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 1},
                                      {"questionCounterPerCategory", {0, 3, 8, 8, 8, 8}}}));
  const json& g = r.dump["G"];
  EXPECT_EQ(g["goldCoins"], 53);
  EXPECT_EQ(g["howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin"], 12);
  EXPECT_EQ(g["gameMusicCounter"], 2) << "both landings advance the tune";
}

TEST(SpinRun, OutOfLivesTheMenuTradesGoldForLives) {
  const Outcome r = run("spin_out_of_lives.txt",
                    registeredPlayer({{"lives", 0}, {"goldCoins", 120}, {"lastDayPlayed", "0101"},
                                      {"numberOfQuestionsAnswered", 5}}));
  const json& g = r.dump["G"];
  EXPECT_EQ(g["lives"], 10);
  // The trade costs 100 gold and brings ten lives: 120 becomes 20, and 0 becomes 10.
  EXPECT_EQ(g["goldCoins"], 20);
  EXPECT_NE(r.log.find("reportGoldForLivesTrade"), std::string::npos);
}

TEST(SpinRun, EveryCategoryPlayedThroughEndsTheGame) {
  const Outcome r = run("spin_game_over.txt",
                    registeredPlayer({{"numberOfQuestionsAnswered", 900},
                                      {"questionCounterPerCategory", {0, 999, 999, 999, 999, 999}}}));
  // The count of answered questions is raised from 900 to the size of the whole question bank, so
  // this number changes whenever the bank does.
  EXPECT_EQ(r.dump["G"]["numberOfQuestionsAnswered"], 2289);
  EXPECT_EQ(r.dump["displayed"].dump().find("G_spin"), std::string::npos) << r.dump["displayed"].dump();
}

// Scripted runs of the game binary through the question screen, from the title screen's Play button on.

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

// A registered player for whom only The Gospels has questions left, from question `gospels` on: every spin
// lands there and no spin can give free gold.
json playerAtTheGospels(int gospels) {
  return {{"registration", 1},
          {"auth_type", "email"},
          {"agreeToTerms", "yes"},
          {"shownTutorial", 1},
          {"lives", 10},
          {"goldCoins", 50},
          {"numberOfQuestionsAnswered", 4},
          {"numberOfQuestionsAnsweredRight", 2},
          {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 4},
          {"questionCounterPerCategory", {0, 471, 464, 479, 447, gospels}}};
}

// Runs the script on the real question bank and returns the dump it wrote ("" and a failure otherwise).
json run(const std::string& script, const json& record) {
  TempDir dir;
  dir.write("docs/game.json", record.dump());
  const ScriptResult r = runScript(dir, script);
  EXPECT_EQ(r.code, 0) << script << ": " << r.err;
  const std::string dump = dir.read("dump.json");
  return dump.empty() ? json::object() : json::parse(dump);
}

}  // namespace

TEST(QuestionRun, ARightAnswerBeforeTheFirstTickScores51) {
  const json d = run("question_right.txt", playerAtTheGospels(1));
  const json& g = d["G"];
  EXPECT_EQ(g["score"], 51);
  EXPECT_EQ(g["coinsEarned"], 2) << "points 25 and 50";
  EXPECT_EQ(g["goldCoins"], 52);
  EXPECT_EQ(g["numberOfQuestionsAnswered"], 5);
  EXPECT_EQ(g["numberOfQuestionsAnsweredRight"], 3);
  EXPECT_EQ(g["questionCounterPerCategory"][5], 2);
  EXPECT_EQ(g["accuracy"], 60);
  EXPECT_EQ(g["lives"], 10);
}

TEST(QuestionRun, AWrongAnswerAndATimeOutEachCostALife) {
  for (const char* script : {"question_wrong.txt", "question_timeout.txt"}) {
    const json g = run(script, playerAtTheGospels(1))["G"];
    EXPECT_EQ(g["lives"], 9) << script;
    EXPECT_EQ(g["numberOfQuestionsAnswered"], 5);
    EXPECT_EQ(g["numberOfQuestionsAnsweredRight"], 2);
    EXPECT_EQ(g["accuracy"], 40);
    EXPECT_EQ(g["score"], 0);
  }
}

TEST(QuestionRun, PowerUpsChargeTheirCostAndTheBoltAnswersRight) {
  json record = playerAtTheGospels(1);
  record["powerUpsTutorialClicked"] = {0, 0, 0, 0};
  const json g = run("question_powerups.txt", record)["G"];
  EXPECT_EQ(g["powerUpsTutorialClicked"], json({0, 1, 1, 1}));
  EXPECT_EQ(g["numberOfQuestionsAnsweredRight"], 3);
  EXPECT_EQ(g["score"], 51) << "the Bolt scores from the countdown, capped at 1000";
  EXPECT_EQ(g["goldCoins"], 50 - 4 - 1 - 12 + 2);
  EXPECT_EQ(g["questionsRightWithHelp"], 0) << "first uses of the Bomb and the Bolt do not count as help";
}

TEST(QuestionRun, TheLastQuestionOfTheFifthCategoryEarnsTwoCertificates) {
  json record = playerAtTheGospels(432);
  record["certsEarned"] = "YYYYNN";
  const json g = run("question_certificate.txt", record)["G"];
  EXPECT_EQ(g["certsEarned"], "YYYYYY");
  EXPECT_EQ(g["newCertToCelebrateA"], json({5}));
  EXPECT_EQ(g["newCertToCelebrateB"], json({5, 6}));
  EXPECT_EQ(g["reportDateCertEarnedToThisField"], "dateCert5Earned");
}

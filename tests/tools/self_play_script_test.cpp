// The developer switches in the game binary: the game that plays itself to the end of a game, and the converter
// run at start-up instead of the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;
using nlohmann::json;
namespace fs = std::filesystem;

#if LUMORA_DEVELOPER_SWITCHES

namespace {

// The shipped art, sounds and verses with the first three questions of each shipped category.
std::string smallBank(const TempDir& dir) {
  const fs::path assets = fs::path(LUMORA_SOURCE_DIR) / "assets";
  const fs::path res = fs::path(dir.path()) / "res";
  // copy_file and ofstream do not create missing folders, so this comes before the files are
  // written.
  fs::create_directories(res / "questions");
  lumora::testing::linkShippedAssets(res.string(), false);
  fs::copy_file(assets / "questions" / "categories.json", res / "questions" / "categories.json");
  const json index = json::parse(std::ifstream(assets / "questions" / "categories.json"));
  for (const auto& name : index["filenames"]) {
    json set = json::parse(std::ifstream(assets / "questions" / name.get<std::string>()));
    // The lists run in parallel, one entry per question, so cutting them all to the same first
    // three keeps each question with its own answers, level and verses. list refers into set, so
    // the erase changes the set that is written below.
    for (auto& [field, list] : set.items())
      if (list.is_array() && list.size() > 3) list.erase(list.begin() + 3, list.end());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // game is run on it.
    std::ofstream(res / "questions" / name.get<std::string>()) << set.dump();
  }
  return res.string();
}

const char* const kSelfPlay = "--dev-switch testAllQuestionsByPlayingThem --dev-switch increaseGoldAndLives";

}  // namespace

TEST(SelfPlayRun, PlaysToGameOverAfterTheVersionGesture) {
  TempDir dir;
  // These fields describe a registered player who has accepted the terms and seen the tutorial, so
  // that start-up need not stop for any of these.
  dir.write("docs/game.json", json{{"registration", 1},
                                   {"auth_type", "email"},
                                   {"agreeToTerms", "yes"},
                                   {"shownTutorial", 1},
                                   {"DB_id", "12"}}
                                  .dump());
  const ScriptResult r = runScript(dir, "selfplay_game_over.txt", {.resources = smallBank(dir), .extra = kSelfPlay});
  ASSERT_EQ(r.code, 0) << r.err;
  const json g = json::parse(dir.read("dump.json"))["G"];
  // Three questions from each of five categories make 15.
  EXPECT_EQ(g["numberOfQuestionsAnswered"], 15);
  EXPECT_EQ(g["certsEarned"], "YYYYYY");
  // The switch raises the gold to 50000, so this leaves room for spending during the game but
  // fails if the switch had no effect.
  EXPECT_GT(g["goldCoins"].get<int>(), 49000);
  const std::string log = dir.read("log.txt");
  // This message marks a self-played game that gave up on a question. The next check makes sure
  // that the answers came from the game playing itself.
  EXPECT_EQ(log.find("THIS IS WHERE WE ARE STUCK!"), std::string::npos);
  EXPECT_NE(log.find("the game plays itself: answer"), std::string::npos);
}

TEST(SelfPlayRun, SaveQuestionsConvertsIntoTheDocumentsAndShowsNoScreen) {
  TempDir dir;
  const ScriptResult r = runScript(dir, "selfplay_save_questions.txt", {.extra = "--dev-switch saveQuestions"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(dir.exists("docs/categories.json"));
  EXPECT_TRUE(dir.exists("docs/thegospels.json"));
  const json shown = json::parse(dir.read("dump.json"))["displayed"];
  // The converter takes the place of the game, so none of the start-up screens may be among the
  // displayed objects.
  for (const char* screen : {"G_title", "G_connect", "G_intro", "G_disclaimer"})
    EXPECT_EQ(std::find(shown.begin(), shown.end(), screen), shown.end()) << screen;
}

TEST(SelfPlayRun, AnUnknownSwitchIsRefused) {
  TempDir dir;
  // The script is the one from the test above; the switch name alone causes the refusal, reported
  // by exit code 2.
  const ScriptResult r = runScript(dir, "selfplay_save_questions.txt", {.extra = "--dev-switch playForMe"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown developer switch playForMe"), std::string::npos);
}

#endif

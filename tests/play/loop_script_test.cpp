// Whole rounds of play by the game binary, headless, from a prepared record of a registered player: the wheel,
// the question, the reader and a paid second try, a refused one, a level-up of two levels and the end of the game.
// With LUMORA_SHOTS naming a folder, each run is repeated at three screen sizes and its pictures are kept there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A registered player who has seen the tutorial and was just asked to share, with the given fields on top.
json registeredPlayer(const json& extra) {
  json g = {{"registration", 1},  {"auth_type", "email"}, {"agreeToTerms", "yes"},
            {"shownTutorial", 1}, {"lives", 10},         {"goldCoins", 50},
            {"lastLevelRequestedShare", 999}, {"lastTimeRequestedShare", 1798761600}};
  g.update(extra);
  return g;
}

// Only The Gospels has questions left, from question `gospels` on; free gold is not due.
json atTheGospels(int gospels, int answered, int right, const json& extra = json::object()) {
  json g = registeredPlayer({{"numberOfQuestionsAnswered", answered},
                             {"numberOfQuestionsAnsweredRight", right},
                             {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", answered},
                             {"questionCounterPerCategory", {0, 471, 464, 479, 447, gospels}}});
  g.update(extra);
  return g;
}

// The shipped art, sounds and verses with the shipped bank, whose first question of The Gospels names two
// passages, the first across two chapters: Matthew 1:23-2:6 and Micah 5:2.
std::string bankWithTwoPassages(const TempDir& dir, const std::string& second = "Micah", const std::string& verse = "5:2") {
  const fs::path assets = fs::path(LUMORA_SOURCE_DIR) / "assets";
  const fs::path res = fs::path(dir.path()) / "res";
  fs::create_directories(res / "questions");
  lumora::testing::linkShippedAssets(res.string(), false);
  for (const auto& f : fs::directory_iterator(assets / "questions"))
    if (f.path().extension() == ".json") fs::copy_file(f.path(), res / "questions" / f.path().filename());
  const fs::path gospels = res / "questions" / "thegospels.json";
  json bank = json::parse(std::ifstream(gospels));
  bank["answerbooks"][0] = "Matthew;" + second;
  bank["answerverses"][0] = "1:23-2:6;" + verse;
  std::ofstream(gospels) << bank.dump();
  return res.string();
}

struct Round {
  json dump;
  std::string log;
  TempDir dir;
  bool ok = false;
};

const char* const kSizes[] = {"--size 540x960", "--size 1536x2048", "--size 540x1170 --safe-top 44"};

// Runs the script from the record; with LUMORA_SHOTS set, also at the other two sizes, keeping every picture
// (and the certificate picture) as <script>.<name>_<size>.<ext>. The run at the first size is returned.
void play(Round& run, const std::string& script, const json& record, bool twoPassages = false,
          const std::string& secondBook = "Micah") {
  const char* shots = std::getenv("LUMORA_SHOTS");
  const int sizes = shots ? 3 : 1;
  for (int i = sizes - 1; i >= 0; --i) {
    TempDir scratch;
    const TempDir& dir = i == 0 ? run.dir : scratch;
    dir.write("docs/game.json", record.dump());
    const std::string resources =
        twoPassages ? bankWithTwoPassages(dir, secondBook, secondBook == "Contents" ? "1:1" : "5:2")
                    : std::string(LUMORA_SOURCE_DIR) + "/assets";
    const ScriptResult r = runScript(dir, script, {.resources = resources, .extra = kSizes[i]});
    EXPECT_EQ(r.code, 0) << script << " " << kSizes[i] << ": " << r.err;
    if (shots) {
      std::string size;  // "540x1170_safetop_44"
      for (char c : std::string(kSizes[i]).substr(7))
        if (c != '-') size += c == ' ' ? '_' : c;
      const std::string prefix = script.substr(0, script.size() - 4) + ".";
      fs::create_directories(shots);
      for (const fs::path& folder : {fs::path(dir.path()), fs::path(dir.path()) / "docs"})
        for (const auto& f : fs::directory_iterator(folder))
          if (f.path().extension() == ".png" || f.path().extension() == ".jpg")
            fs::copy_file(f.path(), fs::path(shots) / (prefix + f.path().stem().string() + "_" + size + f.path().extension().string()),
                          fs::copy_options::overwrite_existing);
    }
    if (i == 0) {
      run.ok = r.code == 0;
      run.log = dir.read("log.txt");
      const std::string dump = dir.read("dump.json");
      run.dump = dump.empty() ? json::object() : json::parse(dump);
    }
  }
}

bool has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

}  // namespace

TEST(LoopRun, TheLongestQuestionsCountdownIsCappedForItsPoints) {
  Round r;
  play(r, "loop_wheel_long_question.txt",
       registeredPlayer({{"numberOfQuestionsAnswered", 4},
                         {"numberOfQuestionsAnsweredRight", 2},
                         {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 4},
                         {"questionCounterPerCategory", {0, 471, 464, 479, 305, 999}}}));
  ASSERT_TRUE(r.ok);
  const json& g = r.dump["G"];
  EXPECT_EQ(g["score"], 51) << "the countdown of 1500 is capped at 1000 for the points";
  EXPECT_EQ(g["goldCoins"], 52);
  EXPECT_EQ(g["questionCounterPerCategory"][4], 306);
  EXPECT_EQ(g["numberOfQuestionsAnsweredRight"], 3);
}

TEST(LoopRun, AWrongAnswerReadsTwoPassagesAndAPaidSecondTryAnswersRight) {
  Round r;
  play(r, "loop_bible_try_again.txt", atTheGospels(1, 4, 2), true);
  ASSERT_TRUE(r.ok);
  const json& g = r.dump["G"];
  EXPECT_EQ(g["lives"], 9) << "the first answer's life is not given back";
  EXPECT_EQ(g["goldCoins"], 50 - 5 + 2) << "the try-again, then gold at points 25 and 50";
  EXPECT_EQ(g["score"], 51);
  EXPECT_EQ(g["numberOfQuestionsAnswered"], 5) << "the second try takes the first one's place";
  EXPECT_EQ(g["numberOfQuestionsAnsweredRight"], 3);
  EXPECT_EQ(g["questionCounterPerCategory"][5], 2);
  EXPECT_DOUBLE_EQ(g["accuracy"].get<double>(), 60);
  // Opened once from the question, once again by the next-reference button, then the question again.
  const size_t bible = r.log.find("go2 {1, readBibleScreen, []}");
  const size_t next = r.log.find("go2 {50, readBibleScreen, []}");
  const size_t again = r.log.find("go2 {1, questionScreen, []}");
  ASSERT_NE(bible, std::string::npos);
  ASSERT_NE(next, std::string::npos);
  ASSERT_NE(again, std::string::npos);
  EXPECT_LT(bible, next);
  EXPECT_LT(next, again);
  EXPECT_FALSE(has(r.log, "ERROR filename")) << "both chapters of the passage are found";
}

TEST(LoopRun, TheReaderOpenedWhileThePointsCountDownKeepsItsContinueButton) {
  Round r;
  play(r, "loop_bible_during_points.txt", atTheGospels(1, 4, 2));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dump["G"]["score"], 51) << "the points still land";
  EXPECT_EQ(r.dump["G"]["numberOfQuestionsAnsweredRight"], 3);
}

TEST(LoopRun, AtZeroLivesAStorelessPackSaysSoAndNoQuestionIsAsked) {
  Round r;
  play(r, "loop_zero_lives_no_store.txt", atTheGospels(1, 4, 2, {{"lives", 1}, {"level", 2}}));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dump["G"]["lives"], 0);
  EXPECT_EQ(r.dump["G"]["numberOfQuestionsAnswered"], 5);
  EXPECT_FALSE(has(r.log, "go2 {1, spinScreen")) << "no wheel at 0 lives";
}

TEST(LoopRun, TheTitlesProgressIconLeftByItsCloseMarkLeavesNoAchievementsBehind) {
  Round r;
  play(r, "hub_progress_closed.txt", atTheGospels(1, 4, 2, {{"level", 2}}));
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(has(r.log, "achievementsScreen")) << "no achievements were earned";
}

TEST(LoopRun, TheLayoutTourPlaysThroughAtEverySize) {
  // The pictures are for the eye (LUMORA_SHOTS); the run itself checks that every step can be taken.
  Round r;
  play(r, "loop_layout_tour.txt", atTheGospels(1, 4, 2, {{"level", 2}}), true, "Contents");
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(has(r.log, "ERROR filename"));
}

TEST(LoopRun, ATryAgainWithoutTheGoldKeepsTheCountersAndOpensTheMenu) {
  Round r;
  play(r, "loop_try_again_refused.txt", atTheGospels(1, 4, 2, {{"goldCoins", 4}}));
  ASSERT_TRUE(r.ok);
  const json& g = r.dump["G"];
  EXPECT_EQ(g["goldCoins"], 4);
  EXPECT_EQ(g["lives"], 9) << "the time-out cost its life";
  EXPECT_EQ(g["numberOfQuestionsAnswered"], 5);
  EXPECT_EQ(g["questionCounterPerCategory"][5], 2);
  EXPECT_FALSE(has(r.log, "go2 {1, questionScreen, []}"));
}

TEST(LoopRun, TheThirtiethRightAnswerAtLevel9RaisesTwoLevels) {
  Round r;
  play(r, "loop_level_up.txt", atTheGospels(1, 40, 29, {{"level", 9}}));
  ASSERT_TRUE(r.ok);
  const json before = json::parse(r.dir.read("before.json"));
  const json after = json::parse(r.dir.read("after.json"));
  EXPECT_EQ(before["G"]["level"], 10) << "the first badge lands 1600 ms after the screen opened";
  EXPECT_EQ(after["G"]["level"], 11) << "the second 100 ms later";
  EXPECT_EQ(r.dump["G"]["numberOfQuestionsAnsweredRight"], 30);
  EXPECT_TRUE(has(r.log, "go2 {1, achievementsScreen, [\"go2AfterProgressRankingScreen\"]}"));
}

TEST(LoopRun, TheLastAnswerOfTheGameEndsInGameOverAndPlayAgainStartsAfresh) {
  Round r;
  play(r, "loop_game_over.txt",
       atTheGospels(432, 2288, 1954, {{"score", 4000},
                                    {"level", 267},
                                    {"certsEarned", "YYYYYY"},
                                    {"bestFinishedAccuracy", 80},
                                    {"firstName", "Lydia"},
                                    {"lastName", "Purple"}}));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(has(r.log, "accessDB, [{\"command\":\"addToFinishers\"}]"));
  EXPECT_TRUE(has(r.log, "accessDB, [{\"command\":\"getBestFinishedAccuracy\"}]"));
  const json& g = r.dump["G"];
  EXPECT_DOUBLE_EQ(g["bestFinishedAccuracy"].get<double>(), 85.4) << "1955 of 2289, beaten";
  EXPECT_EQ(g["bestFinishedScore"], 4000) << "the score when the answer was booked";
  EXPECT_EQ(g["numberOfQuestionsAnswered"], 0);
  EXPECT_EQ(g["score"], 0);
  EXPECT_EQ(g["level"], 1);
  EXPECT_EQ(g["questionCounterPerCategory"], json({0, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(has(r.dump["displayed"].dump(), "\"G_title\"")) << r.dump["displayed"].dump();
  SDL_Surface* jpeg = IMG_Load((r.dir.path() + "/docs/certificate.jpg").c_str());
  ASSERT_NE(jpeg, nullptr);
  EXPECT_GT(jpeg->w, jpeg->h) << "a landscape certificate";
  SDL_FreeSurface(jpeg);
}

// The rating and share questions at the wheel, the share sheet and the support-us screen, played by the game
// binary, headless, from prepared records. The scripts take screenshots of the sheets and the support-us screen;
// run them with the binary at other sizes (--size, --safe-top) to see those.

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
using nlohmann::json;

namespace {

// A registered player who has seen the tutorial, with the given fields on top.
json player(const json& extra) {
  json g = {{"registration", 1},  {"auth_type", "email"}, {"agreeToTerms", "yes"},
            {"shownTutorial", 1}, {"lives", 10},         {"goldCoins", 50}};
  g.update(extra);
  return g;
}

// Level 10 with the given count answered; the share question is not due.
json atLevel10(int answered, const json& extra = json::object()) {
  json g = player({{"level", 10},
                   {"numberOfQuestionsAnswered", answered},
                   {"numberOfQuestionsAnsweredRight", 28},
                   {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", answered},
                   {"friendsInvited", 9}});
  g.update(extra);
  return g;
}

// Level 8 with 11 answered: the share question is due while fewer than three friends were invited.
json atLevel8(int friends, const json& extra = json::object()) {
  json g = player({{"level", 8},
                   {"numberOfQuestionsAnswered", 11},
                   {"numberOfQuestionsAnsweredRight", 21},
                   {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 11},
                   {"friendsInvited", friends}});
  g.update(extra);
  return g;
}

// Fourteen answered; only The Gospels has questions left, from its first, whose answer is "Bethlehem".
json beforeTheFifteenth(const json& extra = json::object()) {
  json g = player({{"level", 4},
                   {"numberOfQuestionsAnswered", 14},
                   {"numberOfQuestionsAnsweredRight", 10},
                   {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 14},
                   {"friendsInvited", 5},
                   {"questionCounterPerCategory", {0, 471, 464, 479, 447, 1}}});
  g.update(extra);
  return g;
}

struct Played {
  TempDir dir;
  json dump;
  std::string log;
  bool ok = false;
};

// Runs the script on the record (null keeps the record already in run.dir, as a restart would find it).
void play(Played& run, const std::string& script, const json& record) {
  if (!record.is_null()) run.dir.write("docs/game.json", record.dump());
  const ScriptResult r = runScript(run.dir, script);
  EXPECT_EQ(r.code, 0) << script << ": " << r.err;
  run.ok = r.code == 0;
  run.log = run.dir.read("log.txt");
  const std::string dump = run.dir.read("dump.json");
  run.dump = dump.empty() ? json::object() : json::parse(dump);
}

bool has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

size_t count(const std::string& log, const std::string& text) {
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(SharingRun, TheRatingIsAskedOnceARunAtLevel10With20Answered) {
  Played r;
  play(r, "share_rating_asked.txt", atLevel10(20));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dump["G"]["rating"], "Yes");
  EXPECT_EQ(count(r.log, "alert queued: Game Rating"), 1u) << "not again at the second showing of the wheel";
  EXPECT_TRUE(has(r.log, "accessDB, [{\"command\":\"updateMainGameVariables\"}]"));
}

TEST(SharingRun, WithOneMoreAnsweredTheRatingIsNotAsked) {
  Played r;
  play(r, "share_quiet_wheel.txt", atLevel10(21));
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(has(r.log, "Game Rating"));
  EXPECT_EQ(r.dump["G"]["rating"], "none");
}

TEST(SharingRun, ARefusedRatingIsNeverAskedAgainEvenAfterARestart) {
  Played r;
  play(r, "share_rating_refused.txt", atLevel10(20));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dump["G"]["rating"], "Not again");
  play(r, "share_quiet_wheel.txt", json());  // the same documents folder: a restart
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(count(r.log, "alert queued: Game Rating"), 1u) << "the log goes on from the first run, which asked";
  EXPECT_EQ(r.dump["G"]["rating"], "Not again");
}

TEST(SharingRun, TheShareQuestionAtLevel8WaitsForTheThirdFriend) {
  Played r;
  play(r, "share_request.txt", atLevel8(2));
  ASSERT_TRUE(r.ok);
  const json& g = r.dump["G"];
  EXPECT_EQ(g["friendsInvited"], 3) << "the sheet opened at once and counted the share";
  EXPECT_EQ(g["lastLevelRequestedShare"], 8);
  EXPECT_GT(g["lastTimeRequestedShare"].get<double>(), 1798761600) << "the time of the share";
  EXPECT_FALSE(has(r.log, "alert queued: Share (")) << "no Facebook id, no choice";
  SDL_Surface* picture = IMG_Load((r.dir.path() + "/docs/Shared/lumoraad-1.jpg").c_str());
  ASSERT_NE(picture, nullptr) << "the share picture is where the player can open it";
  SDL_FreeSurface(picture);

  Played enough;
  play(enough, "share_quiet_wheel.txt", atLevel8(3));
  ASSERT_TRUE(enough.ok);
  EXPECT_FALSE(has(enough.log, "Share with Friends"));
}

TEST(SharingRun, APlayerWithAFacebookIdChoosesHowToShare) {
  Played r;
  play(r, "share_facebook_choice.txt", atLevel8(2, {{"facebook_ID", "1234567890"}, {"auth_type", "FB"}}));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(has(r.log, "alert queued: Share (")) << r.log;
  EXPECT_EQ(r.dump["G"]["friendsInvited"], 3);
}

TEST(SharingRun, TheFirstProgressScreenOfARunIsFollowedBySupportUsAndNoLeadsToTheWheel) {
  Played r;
  play(r, "share_support_us.txt", beforeTheFifteenth());
  ASSERT_TRUE(r.ok);
  const json& g = r.dump["G"];
  EXPECT_EQ(g["numberOfQuestionsAnswered"], 15);
  EXPECT_EQ(g["supportUs"], "NO");
  EXPECT_EQ(g["lastLevelRequestedSupport"], 4);
}

TEST(SharingRun, ABuyersMaybeOpensTheGoldMenuAndNoPurchaseNowLeadsOn) {
  Played r;
  play(r, "share_support_us_maybe.txt", beforeTheFifteenth({{"buyer", 1}, {"supportUs", "NO"}}));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dump["G"]["supportUs"], "MAYBE");
  EXPECT_TRUE(has(r.log, "go2 {1, goHereAfterSupportUsScreen, []}"));
}

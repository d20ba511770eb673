/*
 * Checks the progress screen: its share bars and summary, the ranking for registered players and
 * the offer to connect for the others. The tests write the player's counts into G and the ranking
 * columns into V, open the screen, and then look for texts and shapes among the nodes on the
 * stage, moving the clock wherever something grows, polls or pulses. The ranking needs both a
 * registered player and a continue layer left by the screen before, which comeFromAnAnswer() sets
 * up.
 */
#include "play/progress.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/progress_test_support.h"
#include "support/test_game.h"
#include "play/progress_vars.h"

using namespace lumora;
using lumora::testing::Captured;
using lumora::testing::TestGame;
using lumora::testing::textsContaining;

namespace {


engine::Node& root() { return game().stage.root(); }

// Searches below the stage root only, so a text in the overlay would not be found.
bool shows(const std::string& text) { return !textsContaining(root(), text).empty(); }

// The rectangles of the bar, found by their fill.
engine::Node* barOf(engine::Color c) {
  // The first rectangle met with this fill wins. Alpha is not compared, and the result is null
  // when none matches, so callers that use it directly rely on the bar being there.
  engine::Node* found = nullptr;
  engine::visit(*engine::lockAlive(V().G_progress), [&](engine::Node& n) {
    if (n.kind() == engine::Kind::Rect && !n.fill.none && n.fill.top.r == c.r && n.fill.top.g == c.g &&
        n.fill.top.b == c.b && !found)
      found = &n;
  });
  return found;
}

// The three lists given must have equal length; the remaining columns are filled to the number of
// ranks so that every row is complete.
void fillRanking(std::vector<std::string> ranks, std::vector<std::string> nicks, std::vector<std::string> scores) {
  Vars& v = V();
  v.DB_rankList = ranks;
  v.DB_nickNameList = nicks;
  v.DB_scoresList = scores;
  v.DB_levelList.assign(ranks.size(), "12");
  v.DB_accuracyList.assign(ranks.size(), "87.0");
  v.DB_locationList.assign(ranks.size(), "Lyon, FR");
  v.DB_facebook_IDlist.assign(ranks.size(), "0");
}

// A registered player coming from a screen whose continue layer is still up.
void comeFromAnAnswer() {
  G().set("registration", 1);
  G().set("nickName", "Ruth");
  G().set("score", 120);
  // Must run after start(), as it hangs a new group on the stage.
  V().G_continue = engine::newGroup(&root());
}

}  // namespace

TEST(ProgressNumbers, SharesAndAccuracyRoundDownToOneDecimal) {
  struct Case {
    // Rounding down shows in the third row: 2 of 3 is 66.67, which gives 66.6 and not 66.7, and 1
    // wrong of 937 is 0.107, which gives 0.1. With nothing answered the accuracy is 0 rather than
    // a division by zero.
    int a, r, t;
    double answered, wrong, accuracy;
  } cases[] = {{0, 0, 1000, 0, 0, 0}, {15, 12, 1000, 1.5, 0.3, 80}, {3, 2, 937, 0.3, 0.1, 66.6}, {937, 937, 937, 100, 0, 100}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(answeredShare(c.a, c.t), c.answered) << c.a;
    EXPECT_DOUBLE_EQ(wrongShare(c.a, c.r, c.t), c.wrong) << c.a;
    EXPECT_DOUBLE_EQ(accuracyOf(c.a, c.r), c.accuracy) << c.a;
  }
}

TEST(ProgressScreen, TheBarsGrowToTheSharesAndTheSummaryReadsTheCounts) {
  TestGame t;
  t.start();
  // A round total replaces the real one, so 15 answered make 1.5% and 3 wrong make 0.3%.
  V().totalNumberOfQuestions = 1000;
  G().set("numberOfQuestionsAnswered", 15);
  G().set("numberOfQuestionsAnsweredRight", 12);
  progressAndRankingScreen();
  EXPECT_TRUE(shows("12 of 15 correct (80%)"));
  EXPECT_TRUE(shows("of 1000 questions"));
  EXPECT_DOUBLE_EQ(G().num("accuracy"), 80);
  EXPECT_FLOAT_EQ(engine::lockAlive(V().G_summary)->alpha, 0.01f);
  t.advance(1500);
  const double barW = 0.96 * V().W;
  // The green bar stands for all answered questions, the one in color5 for the wrong ones; both
  // are measured against 96% of the screen width.
  EXPECT_NEAR(barOf({0, 1, 0, 1})->width, 0.015 * barW, 0.01);
  EXPECT_NEAR(barOf(V().color5)->width, 0.003 * barW, 0.01);
  EXPECT_FLOAT_EQ(engine::lockAlive(V().G_summary)->alpha, 1);
  // The screen fades in after half a transition.
  EXPECT_GT(engine::lockAlive(V().G_progress)->alpha, 0.99f);
}

TEST(ProgressScreen, NothingAnsweredReadsZeroOfZero) {
  TestGame t;
  t.start();
  t.advance(10);
  G().set("numberOfQuestionsAnswered", 0);
  G().set("numberOfQuestionsAnsweredRight", 0);
  progressAndRankingScreen();
  EXPECT_TRUE(shows("0 of 0 correct (0%)"));
  t.advance(1500);
  EXPECT_FLOAT_EQ(barOf({0, 1, 0, 1})->width, 0);
}

TEST(ProgressScreen, AFinishedGameShowsItsAchievementsFirstOncePerRun) {
  TestGame t;
  Captured calls{"achievementsScreen"};
  t.start();
  t.advance(10);
  // The total comes from the loaded game; at zero the next line would not describe a finished
  // game.
  ASSERT_GT(V().totalNumberOfQuestions, 0);
  G().set("numberOfQuestionsAnswered", V().totalNumberOfQuestions);
  progressAndRankingScreen();
  EXPECT_FALSE(displayed(V().G_progress));
  t.advance(1);
  // The achievements screen is called a moment later, not within the call itself, and is given the
  // name of the screen that sent the player there.
  EXPECT_EQ(calls.lines(), (std::vector<std::string>{"achievementsScreen progressAndRankingScreen"}));
  progressAndRankingScreen();
  EXPECT_TRUE(displayed(V().G_progress));
  EXPECT_EQ(calls.lines().size(), 1u);
}

TEST(ProgressScreen, TheRankingMarksThePlayersOwnRowByNicknameAndScore) {
  TestGame t;
  Captured calls{"showFBphoto"};
  t.start();
  comeFromAnAnswer();
  // Rows one and two match Ruth with 120; row three has another nickname and row four another
  // score, so neither may be marked.
  fillRanking({"9998", "9999", "10000", "10001"}, {"Ruth", "Ruth", "Boaz", "Ruth"}, {"120", "120", "120", "99"});
  progressAndRankingScreen();
  EXPECT_TRUE(shows("Ranking"));
  EXPECT_TRUE(shows("Level & Accuracy"));
  EXPECT_TRUE(shows("(87%)"));
  EXPECT_TRUE(shows("Score:120"));
  // rankLine counts from 1.
  EXPECT_EQ(progressVars().rankLine, 2) << "the later of two rows with the same nickname and score";
  // The factor enlarges text on squat screens only: at H / W = 4/3 it is 2.166667 / 1.333333 * 0.8
  // = 1.3, while at 2.166667 it would be 0.8 and is raised to 1.
  const float h = static_cast<float>(V().mainFontSize * std::max(1.0, 2.166667 / (V().H / V().W) * 0.8));
  // 0.85 h and 0.7 h, or smaller still where the rank would run into the level (these test letters are wide).
  const float four = textsContaining(root(), "9999").front()->fontSize();
  const float five = textsContaining(root(), "10000").front()->fontSize();
  EXPECT_LE(four, 0.85f * h + 1e-3f);
  EXPECT_LE(five, 0.7f * h + 1e-3f);
  EXPECT_LT(five, four);
  const auto photos = calls.of("showFBphoto");
  ASSERT_EQ(photos.size(), 4u);
  EXPECT_EQ(photos[3][1], "V.G_progress");
}

TEST(ProgressScreen, APlayerNotRankedYetIsToldWhenTheyWillBe) {
  for (const bool listed : {true, false}) {
    TestGame t;
    t.start();
    comeFromAnAnswer();
    G().set("registration", 1);
    // The second row always has the player's score of 120, so the nickname alone decides whether
    // the player is listed.
    fillRanking({"1", "2"}, {"Anna", listed ? G().text("nickName") : "Boaz"}, {"500", "120"});
    progressAndRankingScreen();
    EXPECT_EQ(shows("Your place in the ranking appears within a few minutes."), !listed) << listed;
  }
}

TEST(ProgressScreen, ARankingOfOneRowShowsTheLastOneShown) {
  TestGame t;
  t.start();
  comeFromAnAnswer();
  fillRanking({"1", "2"}, {"Anna", "Ruth"}, {"500", "120"});
  progressAndRankingScreen();
  EXPECT_TRUE(shows("Anna"));
  fillRanking({"7"}, {"Lone"}, {"1"});
  // The second visit gets a continue layer of its own, because without one no ranking would be
  // drawn and the check for the old rows would fail.
  V().G_continue = engine::newGroup(&root());
  progressAndRankingScreen();
  EXPECT_FALSE(shows("Lone"));
  EXPECT_TRUE(shows("Anna"));
}

TEST(ProgressScreen, WhileTheRankingIsFetchedItPollsAndThenDrawsTheFreshLists) {
  TestGame t;
  // Given no names it records nothing, but its constructor still replaces the entry screens that
  // could come up during the test.
  Captured quiet;
  t.start();
  comeFromAnAnswer();
  V().gettingRanking = true;
  progressAndRankingScreen();
  EXPECT_TRUE(engine::alive(progressVars().thinking_D));
  EXPECT_FALSE(shows("Anna"));
  t.advance(1000);
  EXPECT_TRUE(engine::alive(progressVars().thinking_D)) << "it turns for as long as the reply takes";
  fillRanking({"1", "2", "3"}, {"Anna", "Ruth", "Eli"}, {"500", "120", "90"});
  V().gettingRanking = false;
  // New lists alone change nothing; the rows are laid out at the next poll, which comes within the
  // 250 ms below.
  EXPECT_EQ(progressVars().totalNumberOfRankingsWeHaveRoomToDisplay, 0);
  t.advance(250);
  EXPECT_FALSE(engine::alive(progressVars().thinking_D));
  EXPECT_TRUE(shows("Anna"));
  EXPECT_EQ(progressVars().rankLine, 2);
  // This is the room on the screen, not the number of rows filled, so it exceeds the three players
  // listed.
  EXPECT_GT(progressVars().totalNumberOfRankingsWeHaveRoomToDisplay, 3);
}

TEST(ProgressScreen, FromTheTitleScreenARegisteredPlayerSeesNoRanking) {
  TestGame t;
  t.start();
  G().set("registration", 1);
  fillRanking({"1", "2"}, {"Anna", "Ruth"}, {"500", "120"});
  progressAndRankingScreen();
  EXPECT_FALSE(shows("Ranking"));
  EXPECT_FALSE(shows("Anna"));
}

TEST(ProgressScreen, AnUnregisteredPlayerIsOfferedToConnect) {
  TestGame t;
  Captured calls{"connectScreen"};
  t.start();
  t.advance(10);
  G().set("registration", 0);
  G().set("numberOfQuestionsAnswered", 1);
  progressAndRankingScreen();
  EXPECT_TRUE(shows("Connect to Get..."));
  EXPECT_TRUE(shows("> 5 Extra Lives"));
  EXPECT_TRUE(shows("> 10 Gold Coins"));
  auto pane = engine::lockAlive(progressVars().connectPane_D);
  ASSERT_TRUE(pane);
  // The pane pulses from 1.25 transitions on: down by 0.025 every 65 ms from 0.8.
  t.advance(1.25 * 650 + 65);
  EXPECT_NEAR(pane->fill.top.g, 0.8f, 1e-4);
  t.advance(65 * 3);
  // Three steps of 0.025 take 0.8 down to 0.725.
  EXPECT_NEAR(pane->fill.top.g, 0.725f, 1e-4);
  t.advance(65 * 14);
  // These 14 steps make 17 in all. The 16th reaches 0.4, and the 17th would give 0.375, so the
  // pulse starts over.
  EXPECT_NEAR(pane->fill.top.g, 0.8f, 1e-4) << "below 0.4 it starts again at 0.8";
  const auto b = pane->stageBounds();
  t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  t.advance(1);
  EXPECT_EQ(calls.lines(), (std::vector<std::string>{"connectScreen connect button on Progress screen"}));
}

TEST(ProgressScreen, ContinueAndTheLinkIconsAreOnTheScreen) {
  TestGame t;
  t.start();
  progressAndRankingScreen();
  EXPECT_TRUE(displayed(V().continue_C));
  // Continue sits two levels below G_progress, so it fades and goes away together with the screen.
  EXPECT_EQ(engine::lockAlive(V().continue_C)->parent()->parent(), engine::lockAlive(V().G_progress).get());
  EXPECT_TRUE(displayed(V().close_D));
}

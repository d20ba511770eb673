/*
 * Checks the achievements screen and the certificates reached from it, by building the screens in
 * a running test game. A test first writes the player's record through G(), then opens a screen
 * and moves the clock with advance(), because alerts, fireworks and screen changes arrive on later
 * ticks. Captured records the calls to the operations it names, so their number and arguments can
 * be compared. Nodes are found by text, picture or size, or through the handles in V() and
 * progressVars().
 */
#include "play/achievements.h"

#include <gtest/gtest.h>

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
bool shows(const std::string& text) { return !textsContaining(root(), text).empty(); }

// The texts can all be the same because the completion tests depend only on how many there are.
QuestionSet questionsOfSize(size_t n) {
  QuestionSet q;
  q.questions.assign(n, "Q");
  return q;
}

// Aims at the centre of the node's bounds on the stage, so a tap finds it wherever the layout has
// put it.
void tapOn(TestGame& t, const engine::Node& n) {
  const auto b = n.stageBounds();
  t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
}

void startPlaying(TestGame& t) {
  t.start();
  t.advance(10);
  G().set("numberOfQuestionsAnswered", 1);
}

}  // namespace

TEST(Certificates, TheDateLineNamesTheDayWithItsSuffix) {
  // The days 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21, 22, 23 and 31
  // follow their last digit.
  struct Case {
    int day, month, year;
    const char* expected;
  } cases[] = {{12, 0, 2027, "Dated this 12th day of January, 2027"},  {22, 5, 2027, "Dated this 22nd day of June, 2027"},
               {3, 11, 2030, "Dated this 3rd day of December, 2030"},  {1, 1, 2028, "Dated this 1st day of February, 2028"},
               {11, 2, 2027, "Dated this 11th day of March, 2027"},    {13, 3, 2027, "Dated this 13th day of April, 2027"},
               {21, 4, 2027, "Dated this 21st day of May, 2027"},      {31, 6, 2027, "Dated this 31st day of July, 2027"},
               {23, 7, 2027, "Dated this 23rd day of August, 2027"},   {30, 8, 2027, "Dated this 30th day of September, 2027"}};
  for (const auto& c : cases) {
    std::tm tm{};
    tm.tm_mday = c.day;
    // std::tm counts months from 0 and years from 1900, so 12 January 2027 is stored as month 0
    // and year 127.
    tm.tm_mon = c.month;
    tm.tm_year = c.year - 1900;
    EXPECT_EQ(certificateDateLine(tm), c.expected);
  }
}

TEST(Achievements, ANewRecordShowsStartValuesAndNoCertificates) {
  TestGame t;
  startPlaying(t);
  Captured calls{"accessDB"};
  achievementsScreen("spinScreen");
  for (const char* label : {"Level", "Earnings", "Shares", "New Testament", "Old Testament", "The Prophets",
                            "Anything Goes", "The Gospels"})
    EXPECT_TRUE(shows(label)) << label;
  EXPECT_EQ(engine::lockAlive(progressVars().levelText_D)->text(), "1");
  // The search matches part of a text, so a "50%" would be found as well; a new record gives
  // exactly one "0%" for each of the five categories.
  EXPECT_EQ(textsContaining(root(), "0%").size(), 5u);
  EXPECT_FALSE(engine::alive(progressVars().shareAndPrint_D));
  EXPECT_TRUE(game().platform->alerts->onDisplay().empty());
  t.advance(1);
  ASSERT_EQ(calls.of("accessDB").size(), 1u);
}

TEST(Achievements, ACategoryValueAndBarFollowItsCounter) {
  TestGame t;
  startPlaying(t);
  V().questions[2] = questionsOfSize(200);
  // A counter starts at 1 and the list is indexed by category number, with entry 0 unused.
  // Category 2 at 101 therefore means (101 - 1) / 200 = 0.5.
  G().set("questionCounterPerCategory", json::array({0, 1, 101, 1, 1, 1}));
  EXPECT_DOUBLE_EQ(categoryCompletion(2), 0.5);
  EXPECT_EQ(completionText(0.455), "45.5%");
  EXPECT_EQ(completionText(1), "100%");
  achievementsScreen("");
  EXPECT_TRUE(shows("50%"));
  const double s = V().H / 7.3;
  int halfBars = 0;
  // A bar has no text to search for, so it is recognised by its size: at 50% it is half of s wide.
  // The tolerance allows for float rounding, and exactly one match shows that the other categories
  // stayed empty.
  engine::visit(*engine::lockAlive(V().G_achievements), [&](engine::Node& n) {
    if (n.kind() == engine::Kind::Rect && std::abs(n.width - 0.5 * s) < 0.01 && std::abs(n.height - 0.065 * s) < 0.01)
      ++halfBars;
  });
  EXPECT_EQ(halfBars, 1);
}

TEST(Achievements, TheShareTargetIsOneInvitationPerFourLevels) {
  // The cases fit level / 4, rounded down, plus 1: level 3 needs one invitation, level 4 needs two
  // and level 8 needs three. The step therefore comes at the multiple of four itself, not after
  // it.
  struct Case {
    int level, friends;
    bool met;
  } cases[] = {{8, 1, false}, {8, 3, true}, {1, 0, false}, {1, 1, true}, {3, 1, true}, {4, 1, false}};
  TestGame t;
  t.start();
  for (const auto& c : cases) {
    G().set("level", c.level);
    G().set("friendsInvited", c.friends);
    EXPECT_EQ(shareTargetMet(), c.met) << c.level << " " << c.friends;
  }
}

TEST(Achievements, TheSharesOverlayFadesOnceTheTargetIsMet) {
  TestGame t;
  Captured calls{"doDeviceShareButIfFBthenChooseDeviceOrFBshare"};
  startPlaying(t);
  G().set("level", 8);
  G().set("friendsInvited", 1);
  achievementsScreen("");
  t.advance(650);
  ASSERT_TRUE(engine::alive(progressVars().sharesArrow_D));
  auto overlay = [] {
    // The pointer does not own the node, so it is good only while this screen stays up; the test
    // must not open the screen again before its last use.
    engine::Node* found = nullptr;
    engine::visit(root(), [&](engine::Node& n) {
      if (n.kind() == engine::Kind::Image && n.imagePath.find("ach-shares2.png") != std::string::npos) found = &n;
    });
    return found;
  }();
  ASSERT_NE(overlay, nullptr);
  // The record changes while the screen is open and nothing opens it again, so the screen has to
  // notice the new count by itself.
  G().set("friendsInvited", 3);
  t.advance(1000);
  EXPECT_EQ(engine::lockAlive(progressVars().sharesValue_D)->text(), "3");
  t.advance(1500 + 500);
  // The overlay ends at 0.01 rather than 0, and the tap below must still reach it and start a
  // share.
  EXPECT_NEAR(overlay->alpha, 0.01f, 1e-4);
  tapOn(t, *overlay);
  t.advance(1);
  EXPECT_EQ(calls.of("doDeviceShareButIfFBthenChooseDeviceOrFBshare").size(), 1u);
  EXPECT_FALSE(engine::alive(progressVars().sharesArrow_D));
}

TEST(Achievements, AnUnregisteredPlayerIsToldToConnectOnEveryVisit) {
  TestGame t;
  Captured calls{"connectScreen"};
  startPlaying(t);
  G().set("registration", 0);
  G().set("certsEarned", "NYNNNN");
  // The second visit shows that the first leaves no mark that would silence the notice, and that
  // the pressed alert is gone, since exactly one is expected each time.
  for (int visit = 0; visit < 2; ++visit) {
    achievementsScreen("");
    t.advance(2);
    const auto alerts = game().platform->alerts->onDisplay();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Certificate Available!");
    ASSERT_TRUE(game().platform->alerts->press(1));
    t.advance(3);
  }
  EXPECT_EQ(calls.of("connectScreen").size(), 2u);
  EXPECT_FALSE(engine::alive(progressVars().shareAndPrint_D));
}

TEST(Achievements, ANewCertificateIsCelebratedOverItsCategory) {
  TestGame t;
  Captured calls{"show5Fireworks"};
  startPlaying(t);
  G().set("registration", 1);
  G().set("auth_type", "email");
  G().set("certsEarned", "YYYYYY");
  // The two lists are used up separately: A when the achievements screen is built, B by the
  // certificates screen. One entry in A and two in B make the three fireworks counted at the end.
  G().set("newCertToCelebrateA", json::array({5}));
  G().set("newCertToCelebrateB", json::array({5, 6}));
  achievementsScreen("");
  EXPECT_EQ(G()["newCertToCelebrateA"], json::array());
  // Stopping at 749 ms and then adding 1 pins the fireworks to 750 ms after the screen opens.
  t.advance(749);
  EXPECT_TRUE(calls.of("show5Fireworks").empty());
  t.advance(1);
  const auto shows5 = calls.of("show5Fireworks");
  ASSERT_EQ(shows5.size(), 1u);
  EXPECT_NEAR(shows5[0][0].get<double>(), 0.72 * V().W, 1e-3) << "the Gospels, achievement 8, right column";
  // The certificate button sits right of the left link area, the continue button at the right.
  auto box = engine::lockAlive(progressVars().shareAndPrint_D);
  ASSERT_TRUE(box);
  // With a button width of 0.15 W and a margin of 0.03 W, the left edge comes to 0.82 W.
  EXPECT_NEAR(engine::lockAlive(V().continue_C)->stageBounds().x1, V().W - 0.15 * V().W - 0.03 * V().W, 0.5);
  t.advance(650);
  tapOn(t, *box);
  t.advance(1);
  EXPECT_TRUE(displayed(V().G_certs)) << "the real certificates screen was reached by its own operation";
  t.advance(750);
  const auto all = calls.of("show5Fireworks");
  ASSERT_EQ(all.size(), 3u) << "one more over each of the two cells";
  EXPECT_EQ(G()["newCertToCelebrateB"], json::array());
  // Six certificates in their cells, captions from the bank and the game.
  EXPECT_TRUE(shows("New Testament"));
  EXPECT_EQ(textsContaining(*engine::lockAlive(V().G_certs), "Your Name").size(), 0u);
  EXPECT_EQ(textsContaining(*engine::lockAlive(V().G_certs), "Dated this 1st day of January, 2027").size(), 6u);
  EXPECT_EQ(textsContaining(*engine::lockAlive(V().G_certs), "LUMORA").size(), 1u);
}

TEST(Achievements, ContinueGoesWhereTheLastCallerSaid) {
  TestGame t;
  Captured calls{"go2AfterProgressRankingScreen", "spinScreen"};
  startPlaying(t);
  achievementsScreen("go2AfterProgressRankingScreen");
  // An empty name means "no new destination": it must not wipe the one that the call before it
  // left.
  achievementsScreen("");
  EXPECT_EQ(V().go2AfterAchievementsName, "go2AfterProgressRankingScreen");
  t.advance(650);
  tapOn(t, *engine::lockAlive(V().continue_C));
  t.advance(2);
  EXPECT_EQ(calls.of("go2AfterProgressRankingScreen").size(), 1u);
}

TEST(Certificates, TouchingOneMakesTheBigPictureForTheShareSheet) {
  TestGame t;
  Captured calls{"showSharing", "doDeviceShare"};
  t.start();
  t.advance(10);
  G().set("auth_type", "email");
  G().set("firstName", "Lydia");
  G().set("lastName", "Purple");
  G().set("bestFinishedScore", 4321);
  G().set("bestFinishedAccuracy", 87.5);
  V().G_certs = engine::newGroup(&root());
  auto small = createCertificate("LUMORA", 10, 20, 200, 1000, 9);
  EXPECT_TRUE(shows("Lydia Purple"));
  EXPECT_TRUE(shows("4321"));
  EXPECT_TRUE(shows("87.5%"));
  EXPECT_TRUE(shows("Lumora")) << "the caption of the whole-game certificate";
  // The certificate is a group of many nodes; the one with a touch handler is the frame, whose
  // border colour shows that the touch was taken.
  engine::Node* frame = nullptr;
  engine::visit(*small, [&](engine::Node& n) {
    if (n.onTouch) frame = &n;
  });
  ASSERT_NE(frame, nullptr);
  tapOn(t, *frame);
  EXPECT_FLOAT_EQ(frame->strokeColor.g, 1);
  EXPECT_FLOAT_EQ(frame->strokeColor.r, 0);
  t.advance(1);
  EXPECT_EQ(calls.of("showSharing").size(), 1u);
  // The big picture is built off the screen and handed on half a second later.
  engine::Node* big = nullptr;
  for (const auto& c : engine::lockAlive(V().G_certs)->children())
    if (c.get() != small.get()) big = c.get();
  ASSERT_NE(big, nullptr);
  // At 1.2 W the picture starts beyond the right edge, so it can be fully opaque without the
  // player seeing it.
  EXPECT_FLOAT_EQ(big->x, static_cast<float>(1.2 * V().W));
  EXPECT_FLOAT_EQ(big->alpha, 1);
  EXPECT_FLOAT_EQ(big->contentWidth(), 3151);
  t.advance(500);
  ASSERT_EQ(calls.of("doDeviceShare").size(), 1u);
  EXPECT_EQ(calls.of("doDeviceShare")[0][0], "certificate.jpg");
  // Only the small certificate is left, so the big picture has been removed by the time the share
  // is asked for.
  EXPECT_EQ(engine::lockAlive(V().G_certs)->children().size(), 1u);
  t.advance(1000);
  EXPECT_FLOAT_EQ(frame->strokeColor.r, 1) << "the border is yellow again";
}

/*
 * Checks where the continue and try-again buttons lead and what a second try costs.
 * displayAndManageContinueButton gets a screen's label and its group, and chooses place, picture
 * and destination from the record in G() and the state in V(), so a test fills in both before
 * calling it. A tap then takes effect through the scheduler, which is why the clock is moved after
 * each press. Screens replaces the destinations with recorders, so that arrivals can be compared
 * without opening the real screens.
 */
#include "play/followup.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;

namespace {

// Records every named screen that is reached, with its first argument.
struct Screens {
  std::vector<std::string> reached;
  explicit Screens(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      std::string name = n;
      // The operation keeps a pointer to this object, so a Screens must stay where it is, neither
      // copied nor moved, for as long as the game can reach these names.
      registerOp(opWithArgs(name, [this, name](const Args& a) {
        // An argument that is not a string is written as JSON, so a level of 11 is recorded as
        // "levelUpScreen 11".
        reached.push_back(a.empty() ? name : name + " " + (a[0].is_string() ? a[0].get<std::string>() : a[0].dump()));
      }));
    }
  }
};

// The member pointer lets a table of cases choose which screen is up. An empty group is enough,
// since the button needs only the handle and a parent.
engine::NodePtr screen(engine::Ref Vars::*field) {
  auto g = engine::newGroup(&game().stage.root());
  V().*field = g;
  return g;
}

void pressContinue(TestGame& t) {
  auto c = engine::lockAlive(V().continue_C);
  // A failed ASSERT leaves only this helper, not the test that called it, so the callers still
  // check what was reached.
  ASSERT_TRUE(c);
  const auto b = c->stageBounds();
  t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  t.advance(1);
}

}  // namespace

TEST(Continue, TutorialAndIntroRoutes) {
  struct Case {
    const char* label;
    engine::Ref Vars::*field;
    const char* from;
    int lives;
    const char* expected;
  } cases[] = {
      {"V.G_intro", &Vars::G_intro, "", 10, "connectScreen L_continue"},
      {"V.G_tutorial", &Vars::G_tutorial, "", 10, "tutorialPane2"},
      {"V.G_tutorial2", &Vars::G_tutorial2, "playButtonOnTitleScreen", 10, "spinScreen"},
      {"V.G_tutorial2", &Vars::G_tutorial2, "playButtonOnTitleScreen", 0, "titleScreen L_continue-return from tutorial screen"},
      {"V.G_tutorial2", &Vars::G_tutorial2, "FBonTitleScreen", 10, "loginToFacebook L_afterConnectToFacebook"},
      {"V.G_tutorial2", &Vars::G_tutorial2, "Title", 10, "titleScreen L_continue-return from tutorial screen"},
  };
  for (const auto& c : cases) {
    TestGame t;
    Screens s{"connectScreen", "tutorialPane2", "spinScreen", "titleScreen", "loginToFacebook"};
    t.start();
    // A value of 1 marks the first tutorial as already shown; at 0 the button would stay hidden
    // for ten seconds and the press would come too early.
    G().set("tutorialCircle", 1);
    G().set("lives", c.lives);
    V().cameToTutorialPaneFrom = c.from;
    auto g = screen(c.field);
    displayAndManageContinueButton(c.label, *g);
    pressContinue(t);
    ASSERT_FALSE(s.reached.empty()) << c.label << " " << c.from;
    // The recorders are in place before start() and may note a screen reached on the way, so only
    // the last arrival is compared.
    EXPECT_EQ(s.reached.back(), c.expected);
  }
}

TEST(Continue, TheVeryFirstTutorialHidesTheButtonForTenSeconds) {
  TestGame t;
  t.start();
  auto g = screen(&Vars::G_tutorial);
  displayAndManageContinueButton("V.G_tutorial", *g);
  auto layer = engine::lockAlive(V().G_continue);
  EXPECT_FLOAT_EQ(layer->alpha, 0);
  // The layer is still fully transparent at 10000 ms and fully visible by 11000, so the wait comes
  // first and the fade after it.
  t.advance(10000);
  EXPECT_FLOAT_EQ(layer->alpha, 0);
  t.advance(1000);
  EXPECT_FLOAT_EQ(layer->alpha, 1);
  EXPECT_EQ(G().integer("tutorialCircle"), 1);
  // Later showings have it at once.
  displayAndManageContinueButton("V.G_tutorial", *g);
  EXPECT_FLOAT_EQ(engine::lockAlive(V().G_continue)->alpha, 1);
}

TEST(TryAgain, PlacesAndPicturesByHowTheAnswerWent) {
  TestGame t;
  t.start();
  const float b = static_cast<float>(0.15 * V().W);
  // Wrong answer on the Bible screen: continue right of centre, try-again left of it for 5 gold.
  V().thisAnswerRight = "no";
  auto bible = screen(&Vars::G_readBible);
  displayAndManageContinueButton("V.G_readBible", *bible);
  EXPECT_NEAR(engine::lockAlive(V().continue_C)->stageBounds().x1, V().W / 2 + 0.05 * V().W, 0.5);
  EXPECT_NE(engine::lockAlive(V().continue2_B)->imagePath.find("continuetryagain.png"), std::string::npos);
  EXPECT_EQ(engine::lockAlive(V().cost_D)->text(), "-5");
  EXPECT_FALSE(displayed(V().close_D)) << "the Bible screen has no close button";
  // Read the answer first: the picture says so.
  V().chosenPowerUp = 1;
  displayAndManageContinueButton("V.G_readBible", *bible);
  EXPECT_NE(engine::lockAlive(V().continue2_B)->imagePath.find("nowanswer.png"), std::string::npos);
  // A time-out on the question screen: continue moves 0.75 b right of the centre.
  V().chosenPowerUp = 0;
  auto question = screen(&Vars::G_question);
  displayAndManageContinueButton("V.G_question", *question);
  // (W - b) / 2 is the left edge of a centred button. For W = 1000, b is 150 and the edge comes to
  // 425 + 112.5 = 537.5, against 550 on the Bible screen.
  EXPECT_NEAR(engine::lockAlive(V().continue_C)->stageBounds().x1, (V().W - b) / 2 + 0.75 * b, 0.5);
  EXPECT_TRUE(displayed(V().close_D));
}

TEST(TryAgain, CostsFiveGoldOrKeepsTheCountersAndOpensTheMenu) {
  // Four gold is one short of the price and five is exactly enough, which pins the limit from both
  // sides.
  for (int gold : {4, 5}) {
    TestGame t;
    Screens s{"questionScreen", "getMoreLivesAndGold"};
    t.start();
    G().set("goldCoins", gold);
    G().set("numberOfQuestionsAnswered", 3);
    G().set("questionCounterPerCategory", json::array({0, 4, 1, 1, 1, 1}));
    // The counters are indexed one below the spin result, so result 2 belongs to entry 1, which a
    // paid second try takes from 4 back to 3.
    V().spinResult = 2;
    V().thisAnswerRight = "no";
    auto bible = screen(&Vars::G_readBible);
    displayAndManageContinueButton("V.G_readBible", *bible);
    const auto r = engine::lockAlive(V().continue2_C)->stageBounds();
    t.tap((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    t.advance(1);
    if (gold == 4) {
      EXPECT_EQ(s.reached, (std::vector<std::string>{"getMoreLivesAndGold Gold"}));
      EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 3);
      EXPECT_EQ(G()["questionCounterPerCategory"][1], 4);
      EXPECT_EQ(G().integer("goldCoins"), 4);
    } else {
      EXPECT_EQ(s.reached, (std::vector<std::string>{"questionScreen"}));
      EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 2);
      EXPECT_EQ(G()["questionCounterPerCategory"][1], 3);
      EXPECT_EQ(G().integer("goldCoins"), 0);
      EXPECT_FALSE(displayed(V().cost_D));
    }
    // The button must be usable again after both outcomes, or a player who comes back from the
    // menu with more gold could not try again.
    EXPECT_TRUE(engine::lockAlive(V().continue2_C)->isEnabled);
  }
}

TEST(Continue, ConfirmsBeforeGivingUpTheSecondTry) {
  TestGame t;
  Screens s{"progressAndRankingScreen"};
  t.start();
  V().thisAnswerRight = "no";
  auto question = screen(&Vars::G_question);
  displayAndManageContinueButton("V.G_question", *question);  // a time-out: try-again is offered
  pressContinue(t);
  auto alerts = game().platform->alerts->onDisplay();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Continue?");
  game().platform->alerts->press(2);  // "No"
  t.advance(2);
  // "No" must leave the screen as it was: nothing reached and the button enabled, because the
  // second press below depends on it.
  EXPECT_TRUE(s.reached.empty());
  EXPECT_TRUE(engine::lockAlive(V().continue_C)->isEnabled);
  pressContinue(t);
  game().platform->alerts->press(1);  // "Yes, I'm sure"
  t.advance(3);
  EXPECT_EQ(s.reached, (std::vector<std::string>{"progressAndRankingScreen"}));
}

TEST(ProgressRule, LevelUpLivesAndTheSupportScreen) {
  // Thirty right answers are enough for level 11, so a player at level 10 goes up and one at 11
  // does not. Having no lives comes before the level-up. With no level due, 15 answered questions
  // lead to the support screen and 10 to the next spin.
  struct Case {
    int right, level, lives, answered;
    bool levelIcon;
    const char* expected;
  } cases[] = {
      {30, 10, 3, 40, true, "levelUpScreen 11"},
      {30, 10, 0, 40, true, "getMoreLivesAndGold Lives"},
      {30, 11, 3, 10, true, "spinScreen"},
      {30, 11, 3, 15, true, "supportUsScreen go2AfterProgressRankingScreen"},
  };
  for (const auto& c : cases) {
    TestGame t;
    Screens s{"levelUpScreen", "getMoreLivesAndGold", "spinScreen", "supportUsScreen"};
    t.start();
    G().set("numberOfQuestionsAnsweredRight", c.right);
    G().set("level", c.level);
    G().set("lives", c.lives);
    G().set("numberOfQuestionsAnswered", c.answered);
    auto icons = engine::newGroup(&game().stage.root());
    auto levelIcon = engine::newRect(icons.get(), 0, 0, 10, 10);
    if (c.levelIcon) V().level_D = levelIcon;
    auto progress = screen(&Vars::G_progress);
    displayAndManageContinueButton("V.G_progress", *progress);
    pressContinue(t);
    ASSERT_FALSE(s.reached.empty()) << c.expected;
    EXPECT_EQ(s.reached.back(), c.expected);
  }
}

TEST(ProgressRule, TheEndOfTheGameOffersPlayingAgain) {
  TestGame t;
  t.start();
  t.advance(5000);  // past the start-up, which would open the real progress screen for a finished game
  // The game counts as finished when the answered questions reach the total, and the press then
  // stays on this screen instead of leading on.
  G().set("numberOfQuestionsAnswered", V().totalNumberOfQuestions);
  G().set("bestFinishedAccuracy", 87.5);
  auto progress = screen(&Vars::G_progress);
  const float place = 0.09f * static_cast<float>(V().H);  // under the corner icons
  auto title = engine::newText(progress.get(), "Progress", 0, place, 0, V().font(3), 30);
  // The handle must be set before the press, because the end of the game rewrites and moves this
  // very title.
  V().progressTitle_D = title;
  displayAndManageContinueButton("V.G_progress", *progress);
  pressContinue(t);
  EXPECT_EQ(title->text(), "Game Over!");
  EXPECT_FALSE(displayed(V().continue_C));
  EXPECT_EQ(lumora::testing::textsContaining(*progress, "Best Accuracy of 87.5%!").size(), 1u);
  // The title travels before it settles, so its place is compared only after 12 seconds.
  t.advance(12000);
  EXPECT_FLOAT_EQ(title->y, place) << "Game Over! comes back to rest in the title's own place, not on the icons";
}

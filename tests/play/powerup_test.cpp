/*
 * Taps the four power-up icons on a running question and checks what each tap costs, how it
 * changes the question and when it has no effect. Each test builds a QuestionGame, which starts
 * with 50 gold coins and all four tutorial flags set, adjusts that state where needed, calls ask()
 * and then moves the clock by hand. The order matters: the constructor writes the coins and flags
 * itself, and toTick() counts from the end of the slide-in that ask() waits for.
 */
#include "play/powerups.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "platform/platform.h"
#include "play/question_fixture.h"
#include "play/economy_vars.h"
#include "play/question_vars.h"

using namespace lumora;
using lumora::testing::QuestionGame;

namespace {

// Numbered from 1, as tapIcon() expects; lists such as powerUpsTutorialClicked and iconObjs are
// indexed with the number minus 1.
enum { Bible = 1, Time = 2, Bomb = 3, Bolt = 4 };

// Joins the alerts the platform shows with those in nativeAlerts, so a test finds a title
// whichever of the two holds it.
std::vector<std::string> alertTitles() {
  std::vector<std::string> out;
  for (const auto& a : game().platform->alerts->onDisplay()) out.push_back(a.title);
  for (const auto& a : V().nativeAlerts) out.push_back(a.title);
  return out;
}

float paneAlpha(int position) {
  return engine::lockAlive(questionVars().answerPane_D[static_cast<size_t>(position - 1)])->alpha;
}

}  // namespace

TEST(PowerUps, EachCostsItsGoldAndExplainsItselfOnTheFirstUse) {
  struct Case {
    int number;
    int cost;
    const char* title;
    int completionFirst, completionLater;
  } cases[] = {{Bible, 0, "Bible Reference", 2, 2},
               {Time, 1, "Time", 0, 0},
               {Bomb, 4, "Choices", 0, 2},
               {Bolt, 12, "Bolt it!", 1, 3}};  // the Bolt's right answer adds one
  // A new game for each of the eight runs keeps coins, flags and completion of one case out of the
  // next.
  for (const auto& c : cases) {
    for (bool first : {true, false}) {
      QuestionGame q;
      json flags = json::array({1, 1, 1, 1});
      // Only the flag under test is cleared, so the other three power-ups count as used before.
      if (first) flags[static_cast<size_t>(c.number - 1)] = 0;
      G().set("powerUpsTutorialClicked", flags);
      q.ask();
      q.tapIcon(c.number);
      EXPECT_EQ(G().integer("goldCoins"), 50 - c.cost) << c.title;
      EXPECT_EQ(G()["powerUpsTutorialClicked"][static_cast<size_t>(c.number - 1)], 1);
      const auto titles = alertTitles();
      const bool shown = std::find(titles.begin(), titles.end(), c.title) != titles.end();
      EXPECT_EQ(shown, first) << c.title;
      // The Bolt's 1 and 3 are the 0 of a first use and the 2 of a later one, each plus one for
      // the right answer.
      EXPECT_EQ(questionVars().questionCompletion, first ? c.completionFirst : c.completionLater) << c.title << first;
    }
  }
}

TEST(PowerUps, ThreeCoinsBuyTimeButNotTheBombWhoseMenuPausesTheCountdown) {
  QuestionGame q;
  // Three coins pay for Time (1), and the two left are short of the Bomb's 4.
  G().set("goldCoins", 3);
  q.ask();
  q.toTick(1);
  const double before = questionVars().countDown;
  q.tapIcon(Time);
  EXPECT_NEAR(questionVars().countDown, before + 2000, 1e-9);
  // The width is W / 1000 for each unit of countDown, so the 2000 units gained make the meter 2 W
  // wider.
  EXPECT_NEAR(engine::lockAlive(V().countDownMeter_D)->width, V().W / 1000 * questionVars().countDown, 0.01);
  q.t.advance(1);
  q.tapIcon(Bomb);
  EXPECT_FALSE(questionVars().bombPressed);
  q.t.advance(1);
  // The fixture records this operation and also passes it on, so the real menu opens and can stop
  // the countdown.
  EXPECT_TRUE(q.called("getMoreLivesAndGold Gold"));
  EXPECT_TRUE(V().displayMessageIsUp);
  const double paused = questionVars().countDown;
  // At 18 ms a tick, 2000 ms would hold about 111 ticks, so a countdown still running would show.
  q.t.advance(2000);
  EXPECT_EQ(questionVars().countDown, paused);
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(paneAlpha(p), 1);
}

TEST(PowerUps, TimeRestoresTheCategoryColourAndBlinksTheMeter) {
  QuestionGame q;
  q.ask();
  // Tick 939 falls 1000 + 18 * 938 = 17884 ms after the slide-in.
  q.toTick(939);
  auto meter = engine::lockAlive(V().countDownMeter_D);
  ASSERT_EQ(meter->fill.top.b, 0) << "yellow at 6";
  q.tapIcon(Time);
  // 0.75 is the blue of the category fill set by ask(); yellow has none, so this one channel tells
  // the two colours apart.
  EXPECT_EQ(meter->fill.top.b, 0.75f);
  std::vector<float> seen;
  // Fourteen samples 100 ms apart cover seven pairs of hidden and shown, ending on shown after
  // 1400 ms.
  for (int i = 1; i <= 14; ++i) {
    q.t.advance(100);
    seen.push_back(meter->alpha);
  }
  EXPECT_EQ(seen, (std::vector<float>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(questionVars().meterChange, 1) << "the warning state stays";
}

TEST(PowerUps, TheBombLeavesTheRightAnswerAndOneWrongOne) {
  // Several seeds keep the result from resting on one random draw, and fixed ones make a failure
  // repeatable.
  for (int seed = 1; seed <= 6; ++seed) {
    Options o;
    o.seed = static_cast<unsigned>(seed);
    QuestionGame q(o);
    q.ask();
    q.tapIcon(Bomb);
    q.t.advance(400);
    int left = 0;
    // A pane that is still fading counts as left, which is why the clock moves on 400 ms first.
    for (int p = 1; p <= 5; ++p) left += paneAlpha(p) > 0;
    EXPECT_EQ(left, 2);
    EXPECT_EQ(paneAlpha(questionVars().correctAnswer), 1);
    EXPECT_EQ(paneAlpha(5), 0) << "\"Show me, I don't know\" goes";
    EXPECT_EQ(engine::lockAlive(questionVars().answers_D[4])->alpha, 1) << "texts stay";
    // Once per question.
    q.tapIcon(Bomb);
    // 50 - 4 = 46; a second charge would leave 42.
    EXPECT_EQ(G().integer("goldCoins"), 46);
  }
}

TEST(PowerUps, TheBoltAnswersRightOnceAndStopsTheOthers) {
  QuestionGame q;
  q.ask();
  q.tapIcon(Bomb);
  q.tapIcon(Bolt);
  q.tapIcon(Bolt);
  EXPECT_TRUE(questionVars().boltPressed);
  EXPECT_EQ(V().thisAnswerRight, "yes");
  EXPECT_EQ(G().integer("goldCoins"), 50 - 4 - 12) << "two touches within 1000 ms charge once";
  EXPECT_EQ(G().integer("numberOfQuestionsAnsweredRight"), 1);
  // The Bomb alone gives 2 and the Bolt alone 3, so using both does not add up to 5.
  EXPECT_EQ(questionVars().questionCompletion, 3);
  EXPECT_EQ(G().integer("questionsRightWithHelp"), 1);
  q.tapIcon(Time);
  q.tapIcon(Bible);
  // Time would have taken one more coin from the 34; the Bible Reference is free, so this line
  // tells nothing about it.
  EXPECT_EQ(G().integer("goldCoins"), 34);
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 1);
  q.t.advance(300);
  EXPECT_EQ(engine::lockAlive(V().G_powerUpIcons)->alpha, 0);
}

TEST(PowerUps, TheArrowPointsAtTheFirstOneNeverUsedOnANewQuestionOnly) {
  QuestionGame q;
  // Time and the Bomb are both unused here, and the arrow has to choose Time, the lower number.
  G().set("powerUpsTutorialClicked", json::array({1, 0, 0, 1}));
  q.ask();
  auto arrow = engine::lockAlive(questionVars().powerUpArrow_D);
  ASSERT_TRUE(arrow);
  auto time = engine::lockAlive(questionVars().iconObjs[1]);
  EXPECT_NEAR(arrow->x, time->x + 0.01 * V().W, 0.01);
  const float high = time->y - time->width;
  const float low = engine::lockAlive(questionVars().answers_D[2])->y;
  // 650 ms of slide-in: down to the third answer in 500 ms and 150 ms of the way back.
  q.t.advance(350);
  // 650 ms of slide-in and 350 ms more make 1000 ms, one full way down and up, so the arrow is
  // back at the top.
  EXPECT_NEAR(arrow->y, high, 0.5);
  q.t.advance(500);
  EXPECT_NEAR(arrow->y, low, 0.5);
  // The same question again: no arrow.
  questionScreen();
  EXPECT_FALSE(engine::alive(questionVars().powerUpArrow_D));
  // Using it takes the arrow away.
  V().lastQuestionText = "";
  // Resetting lastQuestionText makes the same question count as new, which brings the arrow back.
  questionScreen();
  q.t.advance(V().transitionTime);
  ASSERT_TRUE(engine::alive(questionVars().powerUpArrow_D));
  q.tapIcon(Time);
  EXPECT_FALSE(engine::alive(questionVars().powerUpArrow_D));
}

TEST(PowerUps, RotatingCirclesComeOnTheFirstTickBelow990) {
  QuestionGame q;
  q.ask();
  q.toTick(15);
  EXPECT_FALSE(questionVars().powerUpWhiteCircles);
  q.t.advance(18);
  EXPECT_TRUE(questionVars().powerUpWhiteCircles);
  for (const auto& c : questionVars().powerUpWhiteCircles_TD) EXPECT_TRUE(c && engine::alive(c->image));
  q.tapIcon(Bomb);
  // Index 2 belongs to the Bomb, number 3.
  EXPECT_FALSE(questionVars().powerUpWhiteCircles_TD[2]) << "the Bomb's circles go with its use";
}

TEST(PowerUps, GoldStillLeavingIsNotSpentAgain) {
  // With the corner icons up the coins leave one at a time, 250 ms apart; what is under way is spent already.
  QuestionGame q;
  callOp("displayIcons");
  ASSERT_TRUE(displayed(economyVars().goldCoin_D));
  G().set("goldCoins", 1);
  q.ask();
  q.toTick(1);
  const double before = questionVars().countDown;
  for (int i = 0; i < 10; ++i) q.tapIcon(Time);
  EXPECT_NEAR(questionVars().countDown, before + 2000, 1e-9) << "one coin buys Time once";
  q.t.advance(1);
  EXPECT_TRUE(q.called("getMoreLivesAndGold Gold"));
  q.t.advance(2000);
  EXPECT_EQ(G().integer("goldCoins"), 0);

  QuestionGame q12;
  callOp("displayIcons");
  // Exactly the Bolt's price: if the four coins leaving for the Bomb were still counted, the Bolt
  // would go through.
  G().set("goldCoins", 12);
  q12.ask();
  q12.toTick(1);
  q12.tapIcon(Bomb);
  q12.tapIcon(Bolt);
  EXPECT_TRUE(questionVars().bombPressed);
  EXPECT_FALSE(questionVars().boltPressed) << "8 coins are left once the Bomb's four have gone";
  q12.t.advance(2000);
  EXPECT_EQ(G().integer("goldCoins"), 8);
}

TEST(PowerUps, TimesBlinkEndsVisibleWhenAnAnswerCutsItShort) {
  QuestionGame q;
  q.ask();
  q.toTick(1);
  q.tapIcon(Time);
  q.t.advance(100);
  auto meter = engine::lockAlive(V().countDownMeter_D);
  auto borders = engine::lockAlive(V().G_countDownMeterBorders);
  ASSERT_EQ(meter->alpha, 0) << "the first change hides the meter";
  q.tapPane(questionVars().correctAnswer);
  // Uncut, the blink would show the meter at 200 ms and hide it at 300 ms, so the second sample is
  // the telling one.
  for (int i = 0; i < 2; ++i) {
    q.t.advance(100);  // the points drain
    EXPECT_EQ(meter->alpha, 1);
    EXPECT_EQ(borders->alpha, 1);
  }
  q.t.advance(1500);
  EXPECT_EQ(meter->alpha, 1) << "no later change of the cut blink hides it again";
}

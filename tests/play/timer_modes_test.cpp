// Relaxed and untimed play, and the marks of colour-blind help. A relaxed countdown runs at half speed and an
// untimed one not at all, yet a right answer earns what the same answer would have earned at normal speed at
// the same moment: the extra time saves the life and never adds points. Untimed answers earn the least, 3.

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/preferences.h"
#include "play/question_fixture.h"
#include "play/question_vars.h"

using namespace lumora;
using lumora::testing::QuestionGame;

namespace {

engine::Node* labelled(const std::string& label) {
  engine::Node* found = nullptr;
  engine::visit(game().stage.root(), [&](engine::Node& n) {
    if (!n.removed() && n.label == label) found = &n;
  });
  return found;
}

}  // namespace

TEST(TimerModes, TheSameAnswerAtTheSameMomentScoresTheSameInEveryMode) {
  struct Case {
    const char* mode;
    int tick;            // the answer comes at this tick
    double countDown;    // left on the meter then
    int points;
  } cases[] = {
      {"normal", 500, 1000 - 0.65 * 500, 36},   // 675 left: 12 steps of 3
      {"relaxed", 500, 1000 - 0.325 * 500, 36},  // 837.5 left, but 675 count
      {"off", 500, 1000, 3},
      {"relaxed", 1500, 1000 - 0.325 * 1500, 3},  // the normal countdown would have ended: the least, 3
  };
  for (const Case& c : cases) {
    QuestionGame q;
    G().set("timerMode", c.mode);
    q.ask();
    q.toTick(c.tick);
    EXPECT_NEAR(questionVars().countDown, c.countDown, 1e-6) << c.mode << " " << c.tick;
    EXPECT_TRUE(questionVars().countDownActive || std::string(c.mode) == "off");
    q.tapPane(questionVars().correctAnswer);
    q.t.advance(14 * 20);
    EXPECT_EQ(G().integer("score"), c.points) << c.mode << " " << c.tick;
  }
}

TEST(TimerModes, RelaxedRunsOutAtTwiceTheTimeAndUntimedNever) {
  for (const char* mode : {"normal", "relaxed", "off"}) {
    QuestionGame q;
    G().set("timerMode", mode);
    q.ask();
    const double normalEnd = 1000 + 18.0 * (1000 / 0.65 + 1);
    q.t.advance(normalEnd);
    const bool normal = std::string(mode) == "normal";
    EXPECT_EQ(G().integer("lives"), normal ? 9 : 10) << mode << ": out of time at normal speed only";
    q.t.advance(normalEnd);
    EXPECT_EQ(G().integer("lives"), std::string(mode) == "off" ? 10 : 9) << mode;
    if (std::string(mode) == "off") EXPECT_EQ(questionVars().countDown, 1000) << "the meter stays full";
  }
}

TEST(ColourBlindHelp, ATickOnTheRightAnswerACrossOnAWrongOneAndWarningsInTheNumber) {
  for (bool on : {false, true}) {
    QuestionGame q;
    G().set("colourBlindHelp", on ? 1 : 0);
    q.ask();
    q.tapPane(questionVars().correctAnswer);
    EXPECT_EQ(labelled("right mark") != nullptr, on);
    q.ask(3);
    q.tapPane(q.wrongPosition());
    EXPECT_EQ(labelled("wrong mark") != nullptr, on);
  }
  // The countdown number: "6!" once the meter is yellow, "3!!" once red.
  QuestionGame q;
  G().set("colourBlindHelp", 1);
  q.ask();
  V().G_icons = engine::newGroup(&game().stage.root());
  auto numberAt = [&](int tick) {
    q.t.advance(18.0 * tick);
    return engine::lockAlive(V().countDown_D)->text();
  };
  q.toTick(1);
  EXPECT_EQ(engine::lockAlive(V().countDown_D)->text(), "16");
  EXPECT_EQ(numberAt(1000), "6!");
  EXPECT_EQ(numberAt(300), "3!!");
}

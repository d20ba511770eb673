#include "engine/loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using engine::Loop;

TEST(Loop, TimersRunInOrderOfDueTimeThenOfScheduling) {
  Loop loop;
  std::string order;
  loop.after(1000, [&] { order += "a"; });
  loop.after(1, [&] { order += "b"; });
  loop.after(1, [&] { order += "c"; });
  loop.after(0, [&] { order += "d"; });
  EXPECT_EQ(order, "");  // nothing runs inside the call that scheduled it
  loop.advance(1);
  EXPECT_EQ(order, "dbc");
  loop.advance(998);
  EXPECT_EQ(order, "dbc");
  loop.advance(1);
  EXPECT_EQ(order, "dbca");
}

TEST(Loop, TimingIsExactWhateverTheStepSize) {
  for (double step : {1.0, 7.0, 16.667, 250.0, 10000.0}) {
    Loop loop;
    std::vector<double> firedAt;
    loop.after(200, [&] {
      firedAt.push_back(loop.now());
      loop.after(50, [&] { firedAt.push_back(loop.now()); });  // scheduled from a callback
    });
    for (double t = 0; t < 400; t += step) loop.advance(step);
    ASSERT_EQ(firedAt.size(), 2u) << "step " << step;
    EXPECT_DOUBLE_EQ(firedAt[0], 200);
    EXPECT_DOUBLE_EQ(firedAt[1], 250);
  }
}

TEST(Loop, ATimerSeesAnimatedValuesAsTheyAreAtItsOwnTimeWhateverTheStepSize) {
  for (double step : {1.0, 7.0, 16.667, 250.0, 10000.0}) {
    Loop loop;
    auto node = engine::newRect(nullptr, 0, 0, 10, 10);
    engine::TweenSpec move;
    move.target = node;
    move.time = 300;
    move.to.x = 300.0f;
    loop.tween(move);
    std::vector<float> seen;
    loop.after(100, [&] { seen.push_back(node->x); });
    loop.after(150, [&] { loop.after(50, [&] { seen.push_back(node->x); }); });
    for (double t = 0; t < 400; t += step) loop.advance(step);
    ASSERT_EQ(seen.size(), 2u) << "step " << step;
    EXPECT_FLOAT_EQ(seen[0], 100) << "step " << step;
    EXPECT_FLOAT_EQ(seen[1], 200) << "step " << step;
  }
}

TEST(Loop, AChainOfTimersWithoutDelayTakesOneStepEachAndCannotHoldTheClock) {
  Loop loop;
  int runs = 0;
  std::function<void()> retry = [&] {
    ++runs;
    loop.after(0, retry);  // tries again at once, for ever
  };
  loop.after(0, retry);
  loop.advance(16);
  EXPECT_EQ(runs, 1) << "what a step schedules without delay waits for the next step";
  EXPECT_DOUBLE_EQ(loop.now(), 16);
  for (int i = 0; i < 99; ++i) loop.advance(16);
  EXPECT_EQ(runs, 100);
  int later = 0;
  loop.after(5, [&] { loop.after(5, [&] { ++later; }); });  // delays of their own are kept exactly
  loop.advance(10);
  EXPECT_EQ(later, 1);
}

TEST(Loop, RepeatingTimersCountAndCancel) {
  Loop loop;
  int a = 0, b = 0;
  loop.every(100, [&] { ++a; }, 3);
  engine::TimerId endless = 0;
  endless = loop.every(100, [&] {
    if (++b == 5) loop.cancelTimer(endless);  // cancelled from its own callback
  });
  loop.advance(1000);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(Loop, TimersOfARemovedOwnerAreDropped) {
  Loop loop;
  auto group = engine::newGroup(nullptr);
  auto child = engine::newRect(group.get(), 0, 0, 1, 1);
  int fired = 0;
  loop.after(10, [&] { ++fired; }, child);
  group->removeSelf();
  loop.advance(20);
  EXPECT_EQ(fired, 0);
}

TEST(Loop, TweenMovesThenCompletesAtItsExactEndTime) {
  Loop loop;
  auto n = engine::newRect(nullptr, 0, 100, 10, 10);
  double completedAt = -1;
  engine::TweenSpec t;
  t.target = n;
  t.time = 650;
  t.ease = engine::Ease::OutCubic;
  t.to.y = 0.0f;
  t.to.alpha = 0.0f;
  t.onComplete = [&] { completedAt = loop.now(); };
  loop.tween(t);
  loop.advance(325);
  EXPECT_NEAR(n->y, 100 * (1 - 0.875), 1e-3);
  EXPECT_NEAR(n->alpha, 0.125, 1e-4);
  loop.advance(1000);  // one big step still completes at 650
  EXPECT_DOUBLE_EQ(completedAt, 650);
  EXPECT_FLOAT_EQ(n->y, 0);
  EXPECT_EQ(loop.tweenCount(), 0u);
}

TEST(Loop, TweenEdgeCases) {
  Loop loop;
  // A zero duration completes at once, at the next step of the clock.
  auto a = engine::newRect(nullptr, 0, 0, 1, 1);
  bool aDone = false;
  loop.tween({a, 0, 0, engine::Ease::Linear, {.x = 5.0f}, 1, nullptr, [&] { aDone = true; }});
  loop.advance(0);
  EXPECT_TRUE(aDone);
  EXPECT_FLOAT_EQ(a->x, 5);

  // Bound to an object that is removed: dropped, never run.
  auto b = engine::newRect(nullptr, 0, 0, 1, 1);
  bool bDone = false;
  loop.tween({b, 100, 0, engine::Ease::Linear, {.x = 5.0f}, 1, nullptr, [&] { bDone = true; }});
  b->removeSelf();
  loop.advance(200);
  EXPECT_FALSE(bDone);

  // Endless repeat: the rotation wraps every period and never completes.
  auto c = engine::newRect(nullptr, 0, 0, 1, 1);
  auto id = loop.tween({c, 1000, 0, engine::Ease::Linear, {.rotation = 360.0f}, 0, nullptr, nullptr});
  loop.advance(2250);
  EXPECT_NEAR(c->rotation, 90, 1e-3);
  EXPECT_TRUE(loop.tweenRunning(id));
  loop.cancelTween(id);
  loop.advance(100);
  EXPECT_NEAR(c->rotation, 90, 1e-3);

  // A delay holds the start values until the tween begins.
  auto d = engine::newRect(nullptr, 10, 0, 1, 1);
  loop.tween({d, 100, 500, engine::Ease::Linear, {.x = 20.0f}, 1, nullptr, nullptr});
  loop.advance(400);
  EXPECT_FLOAT_EQ(d->x, 10);
  d->x = 0;  // moved meanwhile: the tween starts from where the object is when it begins
  loop.advance(150);
  EXPECT_NEAR(d->x, 10, 1e-3);
}

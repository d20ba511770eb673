/*
 * Drives the burst, light-ray and reward-star effects on a simulated game clock and checks what is
 * on the stage at chosen moments. A test starts a game, triggers an effect, takes its group from
 * V() and moves time on with advance, so the checks depend on the sum of the steps before them.
 * Several tests stop one millisecond or one tick short of an event and then step onto it, which
 * fixes the moment from both sides. Object counts show whether nodes are reused, hidden or
 * removed.
 */
#include "screens/fireworks.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/question_fixture.h"
#include "support/test_game.h"
#include "play/progress_vars.h"
#include "play/question_vars.h"

using namespace lumora;
using lumora::testing::TestGame;

namespace {

size_t visibleChildren(const engine::Node& group) {
  size_t n = 0;
  for (const auto& c : group.children()) n += c->visible;
  return n;
}

// Counts over the mixer's recorded play calls, so the result is a running total and not the sounds
// since the last step.
size_t fireworkSoundsPlayed(TestGame& t) {
  size_t n = 0;
  for (const auto& c : t.mixer().callsOf("play")) n += c.sound.find("firework") != std::string::npos;
  return n;
}

}  // namespace

TEST(VectorFireworks, SetsAndStarsByPlatformReusedInTurn) {
  struct Case {
    const char* platform;
    size_t stars, sets;
  } cases[] = {{"android", 100, 10}, {"ios", 150, 15}};
  for (const auto& c : cases) {
    Options o;
    o.platform = c.platform;
    TestGame t(o);
    t.start();
    prepareVectorFireworks();
    auto stars = engine::lockAlive(V().G_stars);
    ASSERT_TRUE(stars);
    ASSERT_EQ(stars->children().size(), c.sets) << c.platform;
    EXPECT_EQ(stars->children()[0]->children().size(), c.stars);
    const double r = fireworkBurstRadius();
    EXPECT_GE(r, std::floor(0.26 * V().W));
    EXPECT_LE(r, std::floor(0.3 * V().H));
    prepareVectorFireworks();
    EXPECT_EQ(engine::lockAlive(V().G_stars), stars) << "prepared once";

    // The eleventh burst on Android reuses the first set; no burst makes new objects.
    const size_t objects = stars->children().size() * (c.stars + 1);
    // Uses each set once, so that the next burst has to wrap round to set 0.
    for (size_t i = 0; i < c.sets; ++i) showFirework(100, 200);
    auto first = stars->children()[0];
    // 1100 ms is more than the 1040 ms a burst lasts, so set 0 is idle again before it is reused.
    t.advance(1100);
    EXPECT_EQ(visibleChildren(*first), 0u) << "every star back home, hidden";
    showFirework(300, 400);
    EXPECT_EQ(first->x, 300);
    EXPECT_EQ(first->y, 400);
    EXPECT_TRUE(first->visible);
    EXPECT_EQ(visibleChildren(*first), c.stars);
    // Counts each set and its stars again: 10 * (100 + 1) = 1010 on Android, 15 * (150 + 1) = 2265
    // on iOS. A larger number would mean that a burst had made new nodes.
    size_t now = 0;
    for (const auto& s : stars->children()) now += 1 + s->children().size();
    EXPECT_EQ(now, objects);
    // Every star flies to the burst radius and fades to 0.1 within 40 + 1000 ms.
    t.advance(1041);
    EXPECT_EQ(visibleChildren(*first), 0u);
  }
}

TEST(VectorFireworks, FiveAndTenBurstsWithTheirSounds) {
  TestGame t;
  t.start();
  prepareVectorFireworks();
  auto stars = engine::lockAlive(V().G_stars);
  show5Fireworks(50, 60);
  // The first sound comes before the first burst: at 149 ms one has played and no set is visible,
  // at 150 ms set 0 is in place.
  t.advance(149);
  EXPECT_EQ(fireworkSoundsPlayed(t), 1u);
  size_t shown = 0;
  for (const auto& s : stars->children()) shown += s->visible;
  EXPECT_EQ(shown, 0u);
  t.advance(1);
  EXPECT_EQ(stars->children()[0]->y, static_cast<float>(60 + 0.02 * V().H));
  t.advance(600);
  // Each burst sits 0.02 of the screen height lower than the one before, so the fifth, in set 4,
  // is 0.1 of it below the given 60.
  EXPECT_EQ(stars->children()[4]->y, static_cast<float>(60 + 5 * 0.02 * V().H));

  // Ten bursts within the first second, and the big firework (empty without a question screen).
  TestGame t2;
  t2.start();
  prepareVectorFireworks();
  do10Fireworks();
  EXPECT_TRUE(engine::alive(V().G_bigFirework));
  EXPECT_TRUE(engine::lockAlive(V().G_bigFirework)->children().empty());
  t2.advance(1000);
  size_t used = 0;
  // A visible set is one that was used, so ten of them mean that no two bursts shared a set.
  for (const auto& s : engine::lockAlive(V().G_stars)->children()) used += s->visible;
  EXPECT_EQ(used, 10u);
  t2.advance(2000);
  EXPECT_TRUE(engine::lockAlive(V().G_bigFirework)->children().empty()) << "outside the question screen nothing";
}

TEST(BigFirework, RisesToTheAnswerAndBursts) {
  lumora::testing::QuestionGame q;
  // The question has to be on screen first, because the circles fly to an answer pane; without one
  // the group stays empty.
  q.ask();
  doBigFirework();
  auto group = engine::lockAlive(V().G_bigFirework);
  q.t.advance(10);
  EXPECT_TRUE(group->children().empty());
  q.t.advance(10);
  EXPECT_EQ(group->children().size(), 7u) << "circle 1 of every ring";
  // Circle c of a ring starts at 10 + 10 c ms: the first at 20, the fiftieth at 510, which is now.
  // Seven rings of 50 make 350.
  q.t.advance(490);
  EXPECT_EQ(group->children().size(), 350u);
  // All arrive together at 10 + 10 c + (1000 - 10 c) ms, at the first pane's centre.
  q.t.advance(500);
  const engine::Rect pane = engine::lockAlive(questionVars().answerPane_D[0])->stageBounds();
  auto last = engine::lockAlive(questionVars().circles_D.back());
  EXPECT_NEAR(last->y, (pane.y1 + pane.y2) / 2, 0.01);
  EXPECT_NEAR(last->x, V().MW, 0.01);
  EXPECT_EQ(last->alpha, 0.5f);
  // The burst: ring 1 at once with its streaks, ring 7 300 ms later; everything is gone after 1400 ms more.
  q.t.advance(1);
  EXPECT_EQ(group->children().size(), 350u + 50u);
  // Now 300 ms after the arrival at 1010 ms, when the last circle, half transparent on the way,
  // turns opaque.
  q.t.advance(299);
  EXPECT_EQ(last->alpha, 1);
  q.t.advance(1400);
  EXPECT_TRUE(group->children().empty());
  EXPECT_TRUE(engine::alive(V().G_bigFirework)) << "the group stays, empty";
}

TEST(LightRays, TwentyEmittersAndTheHalfwayCall) {
  TestGame t;
  t.start();
  bool halfway = false;
  showLightRays([&] { halfway = true; });
  auto rays = engine::lockAlive(V().G_rays);
  const double T = V().transitionTime;
  t.advance(T / 2 - 1);
  EXPECT_FALSE(halfway);
  t.advance(1);
  EXPECT_TRUE(halfway);
  // At T the twentieth emitter comes as the first one goes.
  t.advance(T / 2);
  size_t emitters = 0, stars = 0;
  // Emitters and their stars are siblings in one group and only the node kind tells them apart.
  // Nineteen emitters with ten stars each give the 190.
  for (const auto& c : rays->children()) (c->kind() == engine::Kind::Group ? emitters : stars) += 1;
  EXPECT_EQ(emitters, 19u);
  EXPECT_EQ(stars, 190u);
  engine::NodePtr lastEmitter;
  // Keeps the last group in child order, the newest emitter. Its x is the middle of the last of
  // twenty equal columns: 19.5 / 20 = 39 / 40 of the width.
  for (const auto& c : rays->children())
    if (c->kind() == engine::Kind::Group) lastEmitter = c;
  EXPECT_NEAR(lastEmitter->children()[0]->x, 39 * V().W / 40, 0.01);
  t.advance(T);
  EXPECT_FALSE(engine::alive(V().G_rays)) << "removed when the last star is gone";
}

TEST(RewardStars, NeverInsideTheRectanglesAndUntilTheButton) {
  TestGame t;
  t.start();
  // Cleared before the show starts, since the stars keep coming until this flag is set.
  progressVars().levelUpGreatButtonPressed = false;
  // Covers the upper half and reaches one unit past the side edges, so comparing y alone is enough
  // below.
  const engine::Rect keep{-1, -1, static_cast<float>(V().W + 1), static_cast<float>(V().H / 2)};
  showRewardFireworks({keep});
  auto group = engine::lockAlive(V().G_rewardFireworks);
  // Adds up sightings, not different stars: one that lives through three rounds counts three
  // times. The total proves that the loop had stars to check.
  size_t seen = 0;
  for (int round = 0; round < 20; ++round) {
    for (const auto& s : group->children()) {
      EXPECT_FALSE(s->y > keep.y1 && s->y < keep.y2) << s->y;
      ++seen;
    }
    t.advance(50);
  }
  EXPECT_GT(seen, 100u);
  progressVars().levelUpGreatButtonPressed = true;
  t.advance(50 + 550);
  EXPECT_TRUE(group->children().empty());
  EXPECT_TRUE(engine::alive(V().G_rewardFireworks));
}

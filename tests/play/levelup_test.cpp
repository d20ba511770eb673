/*
 * Opens the level-up screen from a chosen starting level and checks what it shows, how it is timed
 * and what it asks of the rest of the game. Most tests name operations in a Captured, which
 * records their arguments: calls.of(name)[n][k] is argument k of call n. The last test captures
 * nothing, so the real level raise runs and the stored level itself can be checked. Time passes
 * only through advance(), so fades and deferred calls are seen at exact moments.
 */
#include "play/levelup.h"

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


// Matches by substring, so "Leveled Up!" also finds the node reading "You have\nLeveled Up!".
// Gives null both when nothing matches and when several nodes do, so a non-null result also proves
// there is no duplicate.
engine::Node* onlyText(const std::string& text) {
  auto found = textsContaining(game().stage.root(), text);
  return found.size() == 1 ? found.front() : nullptr;
}

}  // namespace

TEST(LevelUp, ShowsTheNewLevelAndRaisesByTheDifference) {
  struct Case {
    int from, to;
  } cases[] = {{10, 11}, {9, 11}};
  for (const auto& c : cases) {
    TestGame t;
    t.start();
    Captured calls{"addToLevel", "accessDB"};
    // The old level must be set before the screen opens, as the raise is the difference: from 9 to
    // 11 gives one addToLevel call with 2, not two calls with 1.
    G().set("level", c.from);
    levelUpScreen(c.to);
    ASSERT_NE(onlyText("Level " + std::to_string(c.to)), nullptr);
    EXPECT_NE(onlyText("Congratulations!"), nullptr);
    EXPECT_NE(onlyText("You have\nLeveled Up!"), nullptr);
    ASSERT_EQ(calls.of("addToLevel").size(), 1u);
    EXPECT_EQ(calls.of("addToLevel")[0][0], c.to - c.from);
    t.advance(1);
    ASSERT_EQ(calls.of("accessDB").size(), 1u);
    EXPECT_EQ(calls.of("accessDB")[0][0]["command"], "updateMainGameVariables");
  }
}

TEST(LevelUp, TheTextsFadeInAfterAQuarterSecondAndTheMusicPlaysOnce) {
  TestGame t;
  Captured calls{"addToLevel"};
  t.start();
  levelUpScreen(2);
  auto* congratulations = onlyText("Congratulations!");
  auto* level = onlyText("Level 2");
  EXPECT_FLOAT_EQ(congratulations->alpha, 0);
  t.advance(250);
  EXPECT_FLOAT_EQ(congratulations->alpha, 0);
  // Brings the clock to about 667 ms, when the first text is fully visible and the level still
  // fading; the next step ends at 1500 ms in all.
  t.advance(2500.0 / 6);
  EXPECT_FLOAT_EQ(congratulations->alpha, 1);
  EXPECT_LT(level->alpha, 1);
  t.advance(1250 - 2500.0 / 6);
  EXPECT_FLOAT_EQ(level->alpha, 1);
  const auto music = t.mixer().callsOf("music");
  ASSERT_FALSE(music.empty());
  EXPECT_EQ(music.back().sound, V().levelUpMusic);
  EXPECT_EQ(music.back().loops, 0);
  // The screen slides up from one screen height below.
  EXPECT_FLOAT_EQ(engine::lockAlive(V().G_levelUp)->y, 0);
}

TEST(LevelUp, TheStarsKeepClearOfTheThreeTexts) {
  TestGame t;
  Captured calls{"addToLevel", "showRewardFireworks"};
  t.start();
  levelUpScreen(3);
  const auto stars = calls.of("showRewardFireworks");
  ASSERT_EQ(stars.size(), 1u);
  const json& rects = stars[0][0];
  ASSERT_EQ(rects.size(), 3u);
  // The unit of clearance, 6% of the width: 32.4 for a W of 540. Each rectangle is left, top,
  // right, bottom, in the order level, leveled up, congratulations, and each text has its own
  // multiples of m.
  const double m = 0.06 * V().W;
  const engine::Rect level = onlyText("Level 3")->boundsInParent();
  EXPECT_NEAR(rects[0][0].get<double>(), level.x1 - 2 * m, 1e-3);
  EXPECT_NEAR(rects[0][1].get<double>(), level.y1 - 2 * m, 1e-3);
  EXPECT_NEAR(rects[0][2].get<double>(), level.x2, 1e-3);
  EXPECT_NEAR(rects[0][3].get<double>(), level.y2, 1e-3);
  const engine::Rect leveled = onlyText("Leveled Up!")->boundsInParent();
  EXPECT_NEAR(rects[1][0].get<double>(), leveled.x1 - m, 1e-3);
  EXPECT_NEAR(rects[1][2].get<double>(), leveled.x2 + m, 1e-3);
  const engine::Rect congratulations = onlyText("Congratulations!")->boundsInParent();
  EXPECT_NEAR(rects[2][0].get<double>(), congratulations.x1 - 0.5 * m, 1e-3);
  EXPECT_NEAR(rects[2][1].get<double>(), congratulations.y1 - m, 1e-3);
}

TEST(LevelUp, GreatStopsTheStarsAndOpensTheAchievements) {
  TestGame t;
  Captured calls{"addToLevel", "achievementsScreen"};
  t.start();
  // Set beforehand so that the check after opening proves the screen clears it, rather than
  // finding it false already.
  progressVars().levelUpGreatButtonPressed = true;
  levelUpScreen(4);
  EXPECT_FALSE(progressVars().levelUpGreatButtonPressed) << "cleared on entry";
  // Lets the screen slide in first; the button's stage bounds are read afterwards, so the tap
  // lands where it now stands.
  t.advance(650);
  const auto pane = onlyText("Great!")->stageBounds();
  t.tap((pane.x1 + pane.x2) / 2, (pane.y1 + pane.y2) / 2);
  EXPECT_TRUE(progressVars().levelUpGreatButtonPressed);
  t.advance(1);
  ASSERT_EQ(calls.of("achievementsScreen").size(), 1u);
  EXPECT_EQ(calls.of("achievementsScreen")[0][0], "go2AfterProgressRankingScreen");
  EXPECT_EQ(t.mixer().callsOf("play").back().sound, "newselection2.mp3");
}

TEST(LevelUp, ASecondScreenWhileTheBadgesAreUnderWayCountsNoLevelTwice) {
  TestGame t;
  t.start();
  callOp("displayIcons");
  ASSERT_TRUE(displayed(V().level_D));
  G().set("level", 9);
  G().set("numberOfQuestionsAnsweredRight", 30);
  levelUpScreen(11);
  t.advance(50);
  // The level is still 9 here, so a second raise worked out afresh would add 2 again and end at 13
  // instead of 11.
  levelUpScreen(11);  // the next answer's progress rule, before the first badge has landed
  t.advance(5000);
  EXPECT_EQ(G().integer("level"), 11);
}

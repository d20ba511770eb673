/*
 * Shows the celebration for a new level and sets the raise itself going. The texts come first,
 * since the fireworks need their boxes to keep clear of them; then the Great button is added and
 * the progress screen is exchanged for this one. Only after that are the badges sent on their way
 * and the server update queued. The button leads to the achievements screen, which is told by name
 * where to go next.
 */
#include "play/levelup.h"

#include <cmath>

#include "app/game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/economy.h"
#include "play/progress.h"
#include "app/sound.h"
#include "tools/self_play.h"
#include "play/progress_vars.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double v) { return static_cast<float>(v); }

// A keep-out rectangle for the stars: the text's box grown by the given margins.
json keepOut(const Node& text, double left, double top, double right) {
  // The bottom edge is not grown. A box from 100, 200 to 300, 240 with margins 24, 48 and 24 gives
  // 76, 152, 324, 240. The numbers are in the coordinates of the text's parent, so the screen
  // group's own offset is not in them.
  const engine::Rect b = text.boundsInParent();
  return json::array({b.x1 - left, b.y1 - top, b.x2 + right, b.y2});
}

}  // namespace

// level is the level to reach, not a number of steps. If 4 is saved, a badge for 5 is still flying
// and level is 6, a single step is added.
void levelUpScreen(int level) {
  Vars& v = V();
  progressVars().levelUpGreatButtonPressed = false;
  playMusic(v.levelUpMusic, 0, 0, 2000);

  engine::removeAndForget(v.G_levelUp);
  auto screen = engine::newGroup(&game().stage.root());
  screen->y = f(v.FH);
  v.G_levelUp = screen;

  const double fade = 2500;
  auto congratulations =
      centredText(screen.get(), "Congratulations!", v.MW, 0.2 * v.H, 3, 1.2 * v.mainFontSize, {1, 1, 0, 1});
  fadeIn(congratulations, fade / 6, 250);
  auto leveledUp = centredText(screen.get(), "You have\nLeveled Up!", v.MW, 0.35 * v.H, 4, v.mainFontSize);
  fadeIn(leveledUp, fade / 3, 250);
  auto levelText = centredText(screen.get(), "Level " + std::to_string(level), v.MW, 0.55 * v.H, 5, 1.5 * v.mainFontSize);
  fadeIn(levelText, fade / 2, 250);

  const double m = 0.06 * v.W;
  callOp("showRewardFireworks", {json::array({keepOut(*levelText, 2 * m, 2 * m, 0), keepOut(*leveledUp, m, 2 * m, m),
                                              keepOut(*congratulations, 0.5 * m, m, 0)})});

  const float W = f(v.W), H = f(v.H);
  // Measured without a parent so that the pane can be made a quarter wider: a label 80 wide gets a
  // pane of 100. It is inserted after the pane to stay readable on top.
  auto label = centredText(nullptr, "Great!", v.MW, 0.9 * v.H, 2, v.mainFontSize);
  const float paneW = 1.25f * label->contentWidth();
  auto pane = engine::newRoundedRect(screen.get(), (W - paneW) / 2, label->y - 0.02f * H, paneW,
                                     label->contentHeight() + 0.04f * H, 0.03f * H);
  pane->fill = engine::Paint::solid(v.color0a);
  pane->strokeColor = {1, 1, 1, 1};
  pane->strokeWidth = std::floor(0.005f * H) + 1;
  screen->insert(label);
  fw_buttonTouch(
      *pane,
      [](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        progressVars().levelUpGreatButtonPressed = true;
        playSound(V().s_newselection, 0.5);
        go2(GoTo{1, namedOp("achievementsScreen"), json::array({"go2AfterProgressRankingScreen"})});
      },
      "L_pressedGreat");
  selfPlayPress(*pane);

  groupsIn(1, {{1, "G_levelUp", v.G_levelUp}});
  groupsOut(1, {{1, "G_progress", v.G_progress}});
  screen->toFront();

  // Badges of an earlier level-up may still be on their way: only the levels not yet under way are added.
  callOp("addToLevel", {level - levelWithStepsUnderWay()});
  go2(GoTo{1, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})});
}

void registerLevelUpOps() {
  // Without a numeric first argument the screen announces the level after the saved one, so 5 when
  // 4 is saved.
  registerOp(opWithArgs("levelUpScreen", [](const Args& a) {
    levelUpScreen(!a.empty() && a[0].is_number() ? a[0].get<int>() : G().integer("level") + 1);
  }));
}

}  // namespace lumora

#pragma once
// Celebrations: the prepared vector fireworks and their five- and ten-burst shows, the big firework that
// rises to the answer, the light rays of the progress screen and the reward stars of the level-up screen.

#include <functional>
#include <vector>

#include "engine/node.h"

namespace lumora {

// Fixes the burst size, the number of sets and the burst radius for this run (once per run).
void setFireworkParameters();
// Builds the firework sets into V.G_stars unless they exist.
void prepareVectorFireworks();
// One burst of the next prepared set, centred at (x, y).
void showFirework(double x, double y);
// Five bursts 150 ms apart, each a little lower, with their sounds.
void show5Fireworks(double x, double y);
// Ten bursts at random places within the first second, then the big firework.
void do10Fireworks();
// Circles rising from the bottom to the answer and bursting there; only while the question screen is up.
void doBigFirework();
// Twenty emitters of turning rays and stars across the screen; after runs halfway through.
void showLightRays(std::function<void()> after = nullptr);
// Twinkling stars at random places outside the rectangles, until the level-up screen's button is pressed.
void showRewardFireworks(const std::vector<engine::Rect>& rects);
// The number of stars in a burst and of prepared sets for this run.
int fireworkStarsPerBurst();
int fireworkSetCount();
double fireworkBurstRadius();
// Registers the operations of this module by name.
void registerFireworkOps();

}  // namespace lumora

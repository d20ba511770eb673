#pragma once
// The power-ups along the bottom of the question screen, bought with gold at the moment of use: the Bible
// (read the answer first), Time (more time), the Bomb (two answers left) and the Bolt (the right answer).

#include "engine/node.h"

namespace lumora {

// Builds the row of four power-ups, with badges and the arrow at the first one never used, into the question.
void displayPowerUps(engine::Node& question);
// The highest y that the row reaches, the turning rings around its icons included.
double powerUpRowTop();
// Puts the rotating circles on the four icons, once per question.
void showPowerUpCircles();
// Fades the row out over 300 ms; it takes no further touch.
void fadeOutPowerUpRow();
// The touch handlers of the four icons.
void L_bibleIcon(const engine::TouchEvent& event);
void L_timeIcon(const engine::TouchEvent& event);
void L_bombIcon(const engine::TouchEvent& event);
void L_boltIcon(const engine::TouchEvent& event);
// Registers the operations of this module by name.
void registerPowerUpOps();

}  // namespace lumora

#pragma once
// The spin screen: the prize wheel of five categories and a free-gold wedge, before every question.

#include <vector>

#include "engine/node.h"

namespace lumora {

// Builds and shows the screen.
void spinScreen();
// The wheel's touch handler; a "began" event turns the wheel. Returns true.
bool L_spin(engine::TouchEvent& event);
// The wheel slots the next spin may land on (possibly none).
std::vector<int> getCategoryListAvailableForThisSpin();
// The landing watch, every 17 ms while the wheel turns.
void L_updateSpinButton();
// Pays the free gold and turns the wheel again.
void L_addTheGold();
// Registers the operations of this module by name.
void registerSpinOps();

}  // namespace lumora

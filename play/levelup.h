#pragma once
// The level-up screen: celebrates a new level with stars, raises the level and leads on to the achievements.

namespace lumora {

// Shows the screen for the new level and raises G.level to it; "Great!" leads to the achievements.
void levelUpScreen(int level);
// Registers the operations of this module by name.
void registerLevelUpOps();

}  // namespace lumora

#pragma once
// The way into the game for a new player: the age selection (with a sum that an adult solves for the two youngest
// ranges), the disclaimer screen with the terms to accept, and the intro with its verse.

#include <string>

namespace lumora {

// The age selection: five age ranges; the two youngest lead to the adult check first.
void ageSelectionScreen();
// The terms to accept; ageRange is passed along by callers and not used.
void disclaimerScreen(const std::string& ageRange);
// Lightning, thunder and the verse, then the continue button to the connect screen.
void gameIntro();

}  // namespace lumora

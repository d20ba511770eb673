#pragma once
// The settings screen, reached from the gear on the title screen: text size, high contrast, colour-blind help,
// the timer, reduced flashing and motion, the two volumes, vibration and reminders. Every choice is saved in G
// at once and takes effect at once; the screen redraws itself as its own preview.

#include <string>

namespace lumora {

// Shows the settings screen, sliding it in over the title screen.
void settingsScreen();
// Back to the title screen.
void closeSettingsScreen();

// Registers this screen's operations by name.
void registerSettingsOps();

}  // namespace lumora

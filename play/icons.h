#pragma once
// The corner icons: score, level, lives and gold in one row at the top of the play screens.

namespace lumora {

// Builds the row, or replaces its four numbers when it exists.
void displayIcons();
// The same, unless the title screen is up.
void displayIconsIfNotOnTitleScreen();
// Registers the operations of this module by name.
void registerIconOps();

}  // namespace lumora

#pragma once
// Start-up: the launch, the building of V and G, the splash, the choice of the first screen, the start-up
// advert, and the restart in the same process.

#include "app/scheduler.h"

namespace lumora {

// The program's first step: schedules startGame after 1 ms, once per process.
void launch();
// Builds everything and shows the splash; safe to call again to restart from the saved record.
void startGame();
// The second half of start-up; called once per startGame.
void continueGame();
// Removes the advert if it is up and schedules the first real screen.
void continueAtStartUp();
void clearPreviouslyDisplayedScreens();
void splashScreen();
void L_startMusic();
// Registers the operations of this module by name.
void registerStartupOps();

}  // namespace lumora

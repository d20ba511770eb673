#pragma once
// The advert for our other game that start-up may show before the first screen.

#include "engine/node.h"

namespace lumora {

// Shows the advert once per run (again with force); a touch on it opens the download page or closes it.
void adScreen(bool force);
void adTouch(engine::TouchEvent& event);
// Removes the advert if it is up.
void removeAd();
// Registers this module's operations by name.
void registerAdvertOps();

}  // namespace lumora

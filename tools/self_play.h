#pragma once
// The developer switches and the game that plays itself through the whole play loop.

namespace lumora {

// Registers this module's operations by name.
void registerSelfPlayOps();

}  // namespace lumora

#pragma once
// The store: the five packs of lives and gold, bought from the store the game was built for.

namespace lumora {

// Registers this module's operations by name.
void registerStoreOps();

}  // namespace lumora

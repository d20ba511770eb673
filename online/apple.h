#pragma once
// Sign in with Apple, the third way to connect on iOS.

namespace lumora {

// Registers this module's operations by name.
void registerAppleOps();

}  // namespace lumora

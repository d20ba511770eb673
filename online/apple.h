#pragma once
// Sign in with Apple, the third way to connect on iOS.

namespace lumora {

// Asks Apple for the player's name and e-mail address and connects the player with them.
void appleSignIn();

// Registers this module's operations by name.
void registerAppleOps();

}  // namespace lumora

#pragma once
// Connecting a player: the connect screen, the e-mail form, the common end of every registration, the
// check for a registration never validated, and how far into the game the player has come.

namespace lumora {

// Registers this module's operations by name.
void registerRegistrationOps();

}  // namespace lumora

#pragma once
// Connecting a player: the connect screen, the e-mail form, the common end of every registration, the
// check for a registration never validated, and how far into the game the player has come.

#include <optional>
#include <string>

namespace lumora {

// The common end of a Facebook or Apple registration: the reward once, the way of connecting, the server
// record, then the title or spin screen. authType is "FB", "ASI" or "ASI+FB".
void doSuccessfulRegistrationAndDoWhatsNext(const std::string& authType);
// 1 when the saved details form a complete, consistent registration.
std::optional<int> checkRegistrationFieldsAtStart();
// Records the furthest page of the game the player has reached, and tells the server.
void reportPage(int page);

// Registers this module's operations by name.
void registerRegistrationOps();

}  // namespace lumora

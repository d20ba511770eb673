#pragma once
// Connecting a player: the connect screen, the e-mail form, the common end of every registration, the
// check for a registration never validated, and how far into the game the player has come.

#include <memory>
#include <optional>
#include <string>

#include "app/record.h"
#include "platform/platform.h"

namespace lumora {

// The longest name, nickname or e-mail address, in characters: 63 characters of UTF-8 fit the server's
// 255 bytes whatever they are.
inline constexpr size_t kMaxFieldCharacters = 63;
// The number of characters of a UTF-8 text (a byte that does not continue a character starts one).
size_t characterCount(const std::string& text);
// A name from Facebook or Apple as the game keeps it: at most kMaxFieldCharacters, cut between characters.
std::string shortenedName(const std::string& text);

// Shows the connect screen with its three ways to connect; from names the caller, for the log only.
void connectScreen(const std::string& from);
// Shows the e-mail form at its first step.
void emailRegistrationScreen();
// Creates a native single-line text field at that place and size (stage units).
std::shared_ptr<platform::TextField> createField(double x, double y, double width, double height);
// Checks one field of the form, stores it in G when good, shows the problem when not; returns the problem.
std::optional<std::string> checkAndSaveField(const std::string& fieldName, platform::TextField& textField);

// The common end of a Facebook or Apple registration: the reward once, the way of connecting, the server
// record, then the title or spin screen. authType is "FB", "ASI" or "ASI+FB".
void doSuccessfulRegistrationAndDoWhatsNext(const std::string& authType);
// 1 when the saved details form a complete, consistent registration.
std::optional<int> checkRegistrationFieldsAtStart();
// At start-up: asks the server once whether an e-mail registration still waits for its validation.
void checkIfConnectCompletedButNotValidated();
// What the replies of the registration and validation commands do.
void registrationReply(const std::string& command, const json& reply);
// The e-mail form is done and its details sent: waits up to 5 s for the server's answer with a please-wait veil.
void awaitEmailRegistrationReply();
// Records the furthest page of the game the player has reached, and tells the server.
void reportPage(int page);

// The connect screen's Facebook login succeeded: its Facebook and e-mail buttons and the title's icons go.
void L_fbLoginSucceededOnConnect();
// The connect screen's Facebook login failed: the Facebook button works again.
void L_fbLoginFailedOnConnect();

// Registers this module's operations by name.
void registerRegistrationOps();

}  // namespace lumora

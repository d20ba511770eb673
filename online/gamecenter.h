#pragma once
// Game Center at start-up: the player's stable id and display name on iOS.

#include <functional>
#include <string>

namespace lumora {

// Runs next exactly once: at once when Game Center is not needed, else when it answers or after 10000 ms.
void initIOSgameCenter(const std::string& from, std::function<void()> next);

}  // namespace lumora

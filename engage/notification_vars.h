#pragma once
// The fields of V that belong to the reminders.

namespace lumora {

struct NotificationVars {
  int notificationAcceptanceAttempts = 0;  // attempts at taking the push token since the game started
};

}  // namespace lumora

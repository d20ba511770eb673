#pragma once
// The fields of V that belong to the reminders.

namespace lumora {

struct NotificationVars {
  int notificationAcceptanceAttempts = 0;  // attempts at taking the push token since the game started
};

// This run's fields of this kind: a part of V, rebuilt with it.
NotificationVars& notificationVars();

}  // namespace lumora

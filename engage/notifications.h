#pragma once
// Reminders: the series of local notifications, push registration and the launch from a reminder.

#include "app/record.h"

namespace lumora {

// Sends the notification service's events to notificationListener, gives it the game's clock and puts the
// notification the app was opened from, if any, into the launch arguments.
void bindNotifications();
// Takes the player's consent (at once on Android, by asking on iOS) or renews the series of one who gave it.
void notifications_init();
// One attempt at taking the push token; the first without a token registers for push and counts as consent.
void acceptNotifications();
// Cancels the scheduled reminders and, while the game is not finished, schedules the 17 of them from now.
void setLocalNotificationForLivesRegenerate();
// Handles a notification event of type "remoteRegistration", "remote" or "local".
void notificationListener(const json& event);

// Registers this module's operations by name.
void registerNotificationOps();

}  // namespace lumora

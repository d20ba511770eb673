#pragma once
// Reminders: the series of local notifications, push registration and the launch from a reminder.

namespace lumora {

// Registers this module's operations by name.
void registerNotificationOps();

}  // namespace lumora

#pragma once
// Local reminders and push registration. The app icon's badge stays with the Device.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A notification as it reaches the game.
struct NotificationEvent {
  std::string type;   // "remoteRegistration", "remote" or "local"
  int badge = 0;      // the badge number it carries, 0 when none
  std::string alert;  // its text
  std::string sound;
  std::string id;     // a local one: the identifier it was scheduled under
  std::string token;  // a remoteRegistration: the device token
};

// A reminder to schedule.
struct LocalNotification {
  double seconds = 0;  // from now
  std::string alert;
  int badge = 0;
  std::string sound;
};

// A reminder waiting to be delivered.
struct ScheduledNotification {
  std::string id;
  double due = 0;  // seconds since the epoch
  std::string alert;
  int badge = 0;
  std::string sound;
};

class Notifications {
 public:
  virtual ~Notifications() = default;
  // Where "now" is read from, in seconds since the epoch; the system clock until this is called.
  virtual void setClock(std::function<double()> epochSeconds) = 0;
  // The one receiver of notification events; a later call replaces it.
  virtual void setListener(std::function<void(const NotificationEvent&)> listener) = 0;
  // Asks for a push token (through Firebase Cloud Messaging when useFcm is set); it comes as a
  // "remoteRegistration" event.
  virtual void registerForPush(bool useFcm) = 0;
  // The push token, "unknown" while none is known.
  virtual std::string deviceToken() const = 0;
  // Schedules a reminder and returns its identifier.
  virtual std::string schedule(const LocalNotification& notification) = 0;
  // Cancels every scheduled reminder.
  virtual void cancelAll() = 0;
  // The reminders still to come, soonest first.
  virtual std::vector<ScheduledNotification> scheduled() const = 0;
  // The notification the app was opened from, if it was; the same answer for the whole run.
  virtual std::optional<NotificationEvent> launchedFrom() = 0;
};

}  // namespace platform

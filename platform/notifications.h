#pragma once
// Local reminders and push registration.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Notifications {
 public:
  virtual ~Notifications() = default;
  virtual void registerTypes(const std::vector<std::string>& types) = 0;
  // Schedules a reminder after the given seconds; returns its id.
  virtual std::string schedule(double seconds, const std::string& title, const std::string& text,
                               const std::string& sound) = 0;
  virtual void cancelAll() = 0;
  virtual std::vector<std::string> scheduled() const = 0;
};

}  // namespace platform

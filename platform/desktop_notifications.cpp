// Reminders on the desktop.
#include "platform/desktop_services.h"

namespace platform {

namespace {

class StandInNotifications : public Notifications {
 public:
  explicit StandInNotifications(CallLog& calls) : calls_(calls) {}
  void registerTypes(const std::vector<std::string>& types) override {
    std::string all;
    for (const auto& t : types) all += (all.empty() ? "" : ",") + t;
    calls_.record({"notifications", "register", {{"types", all}}});
  }
  std::string schedule(double seconds, const std::string& title, const std::string& text,
                       const std::string& sound) override {
    const std::string id = "reminder-" + std::to_string(++counter_);
    scheduled_.push_back(id);
    calls_.record({"notifications", "schedule",
                   {{"id", id}, {"seconds", std::to_string(seconds)}, {"title", title}, {"text", text},
                    {"sound", sound}}});
    return id;
  }
  void cancelAll() override {
    scheduled_.clear();
    calls_.record({"notifications", "cancelAll", {}});
  }
  std::vector<std::string> scheduled() const override { return scheduled_; }

 private:
  CallLog& calls_;
  std::vector<std::string> scheduled_;
  int counter_ = 0;
};

}  // namespace

std::unique_ptr<Notifications> newDesktopNotifications(const DesktopSetup&, Platform& p) {
  return std::make_unique<StandInNotifications>(p.calls);
}

}  // namespace platform

// Reminders on the desktop. The scheduled reminders live in notifications.json in the documents folder, so they
// outlive the run as a phone's do: a reminder whose time has passed when the game starts again is the one the
// player opened it from, and one that comes due while the game runs reaches it as a "local" event.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/desktop_services.h"

namespace platform {

namespace {

using nlohmann::json;

constexpr const char* kFile = "notifications.json";
constexpr double kRegistrationMs = 500;  // how long the messaging service takes to hand out a token

double systemSeconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
}

// A token shaped like the messaging service's (an instance id, ":APA91b", a long tail), the same for one device.
std::string madeUpToken(const std::string& deviceId) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : "lumora-push:" + deviceId) h = (h ^ c) * 1099511628211ull;
  auto next = [&h] {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 29;
    return kChars[h % 64];
  };
  std::string token;
  for (int i = 0; i < 22; ++i) token += next();
  token += ":APA91b";
  for (int i = 0; i < 134; ++i) token += next();
  return token;
}

class DesktopNotifications : public Notifications {
 public:
  DesktopNotifications(const DesktopSetup& setup, Platform& p)
      : files_(*p.files), device_(*p.device), calls_(p.calls), post_(setup.post) {
    load();
  }
  ~DesktopNotifications() override {
    if (savePending_) save();  // a change made just before the game closed
  }

  void setClock(std::function<double()> epochSeconds) override { clock_ = std::move(epochSeconds); }

  void setListener(std::function<void(const NotificationEvent&)> listener) override {
    listener_ = std::move(listener);
  }

  void registerForPush(bool useFcm) override {
    start();
    calls_.record({"notifications", "registerForPush", {{"fcm", useFcm ? "yes" : "no"}}});
    later(kRegistrationMs, [this] {
      if (token_.empty()) token_ = madeUpToken(device_.info().deviceId);
      saveSoon();
      calls_.record({"notifications", "remoteRegistration", {{"token", token_}}});
      NotificationEvent e;
      e.type = "remoteRegistration";
      e.token = token_;
      deliver(e);
    });
  }

  std::string deviceToken() const override { return token_.empty() ? "unknown" : token_; }

  std::string schedule(const LocalNotification& n) override {
    start();
    ScheduledNotification s{"reminder-" + std::to_string(nextId_++), now() + n.seconds, n.alert, n.badge, n.sound};
    auto at = std::upper_bound(reminders_.begin(), reminders_.end(), s.due,
                               [](double due, const ScheduledNotification& r) { return due < r.due; });
    reminders_.insert(at, s);
    saveSoon();
    arm(s);
    calls_.record({"notifications", "schedule",
                   {{"id", s.id}, {"seconds", json(n.seconds).dump()}, {"alert", n.alert},
                    {"badge", std::to_string(n.badge)}, {"sound", n.sound}}});
    return s.id;
  }

  void cancelAll() override {
    start();
    reminders_.clear();
    saveSoon();
    calls_.record({"notifications", "cancelAll", {}});
  }

  std::vector<ScheduledNotification> scheduled() const override { return reminders_; }

  std::optional<NotificationEvent> launchedFrom() override {
    start();
    return launch_;
  }

 private:
  double now() const { return clock_ ? clock_() : systemSeconds(); }

  void later(double ms, std::function<void()> fn) {
    if (!post_) return;
    std::weak_ptr<int> alive = alive_;
    post_(ms, [alive, fn = std::move(fn)] {
      if (alive.lock()) fn();
    });
  }

  // Looks at the clock once, on first use, when the game has had the chance to hand over its own.
  void start() {
    if (started_) return;
    started_ = true;
    const double t = now();
    auto firstToCome = std::find_if(reminders_.begin(), reminders_.end(),
                                    [t](const ScheduledNotification& r) { return r.due > t; });
    if (firstToCome != reminders_.begin()) {
      // The player opens the app from the newest reminder; the older ones went by unopened.
      const ScheduledNotification& opened = *std::prev(firstToCome);
      launch_ = NotificationEvent{"local", opened.badge, opened.alert, opened.sound, opened.id, ""};
      if (opened.badge > 0) device_.setBadge(opened.badge);
      calls_.record({"notifications", "launchedFrom", {{"id", opened.id}, {"alert", opened.alert}}});
      reminders_.erase(reminders_.begin(), firstToCome);
      saveSoon();
    }
    for (const auto& r : reminders_) arm(r);
  }

  void arm(const ScheduledNotification& r) {
    const std::string id = r.id;
    later(std::max(0.0, (r.due - now()) * 1000), [this, id] { arrive(id); });
  }

  // A reminder comes due while the game runs; a cancelled one has left the list and is not delivered.
  void arrive(const std::string& id) {
    auto it = std::find_if(reminders_.begin(), reminders_.end(),
                           [&id](const ScheduledNotification& r) { return r.id == id; });
    if (it == reminders_.end()) return;
    const ScheduledNotification r = *it;
    reminders_.erase(it);
    saveSoon();
    if (r.badge > 0) device_.setBadge(r.badge);
    calls_.record({"notifications", "delivered", {{"id", r.id}, {"alert", r.alert}}});
    deliver(NotificationEvent{"local", r.badge, r.alert, r.sound, r.id, ""});
  }

  void deliver(const NotificationEvent& e) {
    if (listener_) listener_(e);
  }

  void load() {
    const auto text = files_.read(Dir::Documents, kFile);
    if (!text) return;
    const json j = json::parse(*text, nullptr, false);
    if (!j.is_object()) return;
    token_ = j.value("token", "");
    nextId_ = j.value("nextId", 1);
    if (!j.contains("reminders") || !j["reminders"].is_array()) return;
    for (const auto& r : j["reminders"]) {
      if (!r.is_object() || !r.contains("due") || !r["due"].is_number()) continue;
      reminders_.push_back({r.value("id", ""), r["due"].get<double>(), r.value("text", ""), r.value("badge", 0),
                            r.value("sound", "")});
    }
    std::stable_sort(reminders_.begin(), reminders_.end(),
                     [](const ScheduledNotification& a, const ScheduledNotification& b) { return a.due < b.due; });
  }

  // A series is a cancel and seventeen schedules in one go: the file is written once, after them.
  void saveSoon() {
    if (!post_) return save();
    if (savePending_) return;
    savePending_ = true;
    later(0, [this] {
      savePending_ = false;
      save();
    });
  }

  void save() {
    json list = json::array();
    for (const auto& r : reminders_)
      list.push_back({{"id", r.id}, {"due", r.due}, {"text", r.alert}, {"badge", r.badge}, {"sound", r.sound}});
    const json j = {{"token", token_}, {"nextId", nextId_}, {"reminders", list}};
    files_.writeAtomic(Dir::Documents, kFile, j.dump(1));
  }

  bool savePending_ = false;
  Files& files_;
  Device& device_;
  CallLog& calls_;
  Post post_;
  std::function<double()> clock_;
  std::function<void(const NotificationEvent&)> listener_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool started_ = false;
  std::vector<ScheduledNotification> reminders_;  // soonest first
  std::optional<NotificationEvent> launch_;
  std::string token_;
  int nextId_ = 1;
};

}  // namespace

std::unique_ptr<Notifications> newDesktopNotifications(const DesktopSetup& setup, Platform& p) {
  return std::make_unique<DesktopNotifications>(setup, p);
}

}  // namespace platform

#pragma once
// The desktop's services: real ones where Linux has them (files, HTTP, the browser), stand-ins drawn in the
// game's own window where it does not (alert boxes, text fields), and stand-ins for the phone-only services.

#include <functional>
#include <string>
#include <utility>

#include "engine/stage.h"
#include "platform/platform.h"

namespace platform {

// Runs a function on the event thread after a delay in milliseconds.
using Post = std::function<void(double ms, std::function<void()>)>;

struct Profile {
  std::string platform = "desktop";  // android, ios, simulator or desktop
  std::string store = "none";        // google, apple, amazon or none
  float safeTop = 0;
  float width = 540, height = 960;
  std::string deviceId;              // empty: derived from this machine
  std::string gameCenter = "not signed in";  // "signed in", "not signed in" or "silent"
};

struct DesktopSetup {
  Profile profile;
  std::string resourceDir, documentsDir;
  bool offline = false;
  long httpTimeoutMs = 30000;
  engine::Stage* stage = nullptr;  // where dialogs and text fields are drawn
  std::string uiFont;              // font file for the dialogs
  Post post;
};

// The desktop's device: what the game asks of it is written to the call log, links open in the system's
// browser. The browser's device is this one with the page's own vibration, links and memory.
class DesktopDevice : public Device {
 public:
  DesktopDevice(DeviceInfo info, CallLog& calls) : info_(std::move(info)), calls_(calls) {}
  DeviceInfo info() const override { return info_; }
  void keepScreenOn(bool on) override { calls_.record({"device", "keepScreenOn", {{"on", on ? "1" : "0"}}}); }
  void setStatusBarHidden(bool hidden) override {
    calls_.record({"device", "statusBar", {{"hidden", hidden ? "1" : "0"}}});
  }
  void setSystemBarMode(const std::string& mode) override { calls_.record({"device", "systemBar", {{"mode", mode}}}); }
  void vibrate() override { calls_.record({"device", "vibrate", {}}); }
  void setBadge(int number) override {
    badge_ = number;
    calls_.record({"device", "badge", {{"number", std::to_string(number)}}});
  }
  int badge() const override { return badge_; }
  // Recorded, then opened unless LUMORA_NO_BROWSER is set.
  void openUrl(const std::string& url) override;
  long memoryInUseKb() const override;

 protected:
  virtual void openLink(const std::string& url);

 private:
  DeviceInfo info_;
  CallLog& calls_;
  int badge_ = 0;
};

// Builds every service for the desktop.
std::unique_ptr<Platform> newDesktopPlatform(const DesktopSetup& setup);
// The desktop's services around the given HTTP and device; the browser's version brings its own of both and
// keeps the rest (the dialogs and text fields drawn in the game, the stand-ins of the phone-only services).
// makeDevice (empty: the desktop's) is called once the platform's call log exists.
std::unique_ptr<Platform> newPlatformWith(const DesktopSetup& setup, std::unique_ptr<Http> http,
                                          const std::function<std::unique_ptr<Device>(CallLog&)>& makeDevice);

// The device answers of a profile (also used by tests).
DeviceInfo deviceInfoFor(const Profile& profile);

}  // namespace platform

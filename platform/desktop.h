#pragma once
// The desktop's services: real ones where Linux has them (files, HTTP, the browser), stand-ins drawn in the
// game's own window where it does not (alert boxes, text fields), and stand-ins for the phone-only services.

#include <functional>
#include <string>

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

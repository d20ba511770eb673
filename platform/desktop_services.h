#pragma once
// The desktop's stand-ins for the phone-only services, one file each. They are built after files, HTTP,
// alerts, text fields and the device, which they may use through the platform.

#include <memory>

#include "platform/desktop.h"

namespace platform {

std::unique_ptr<Notifications> newDesktopNotifications(const DesktopSetup& setup, Platform& platform);
std::unique_ptr<Store> newSandboxStore(const DesktopSetup& setup, Platform& platform);
std::unique_ptr<Facebook> newSandboxFacebook(const DesktopSetup& setup, Platform& platform);
std::unique_ptr<AppleSignIn> newSandboxAppleSignIn(const DesktopSetup& setup, Platform& platform);
std::unique_ptr<GameCenter> newSandboxGameCenter(const DesktopSetup& setup, Platform& platform);
std::unique_ptr<Share> newDesktopShare(const DesktopSetup& setup, Platform& platform);

}  // namespace platform

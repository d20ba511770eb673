#pragma once
// The browser's services (the WebAssembly build): HTTP through fetch, the documents folder kept in IndexedDB,
// links in a new tab, the share sheet through the Web Share API (else the clipboard), the screen and the device
// as the page reports them. The dialogs, the text fields and the phone-only services are the desktop's.

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace platform {

// Builds every service for the browser. The page has mounted the documents folder from IndexedDB before the
// program starts.
std::unique_ptr<Platform> newWebPlatform(const DesktopSetup& setup);

// HTTP through the browser's fetch; replies are handed over by poll().
std::unique_ptr<Http> newFetchHttp(bool offline, long timeoutMs = 30000);

// Copies the documents folder to IndexedDB now (one copy at a time; a change during a copy is copied after it).
void persistDocuments();

}  // namespace platform

#pragma once
// The device: screen and random set-up at start, the device details in G, application events, memory
// warnings, and the date helpers.

#include <string>

namespace lumora {

double getDateTimeValue();   // whole seconds since the epoch
std::string getDateString();  // today's local date as YYYY-MM-DD (also logged)
void getDeviceDetails();
void system_initialize();
// event: "applicationSuspend", "applicationResume", "applicationExit", ...
void onSystemEvent(const std::string& type);
void onMemoryWarning();
std::string showMemoryInfo();
// The desktop simulator's developer key: logs every key and saves a screenshot when Space is released.
void onDeveloperKey(const std::string& name, bool down);

}  // namespace lumora

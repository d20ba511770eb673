#pragma once
// The support-us screen that now and then asks for a purchase of gold.

#include <string>

namespace lumora {

// Shows the support-us screen: four texts one after another, then "Maybe" (the gold menu in its support form)
// and "No". Both lead on to V.goHereAfterSupportUsScreen; from names the caller in the log.
void supportUsScreen(const std::string& from);

// Registers this module's operations by name.
void registerSupportUsOps();

}  // namespace lumora

#pragma once
// The support-us screen that now and then asks for a purchase of gold.

namespace lumora {

// Registers this module's operations by name.
void registerSupportUsOps();

}  // namespace lumora

#pragma once
// Asking for a rating and a share, the share sheet, and the outside links.

namespace lumora {

// Registers this module's operations by name.
void registerSharingOps();

}  // namespace lumora

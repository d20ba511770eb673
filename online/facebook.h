#pragma once
// Facebook: login with the e-mail permission, the user's details, link sharing and profile photos.

namespace lumora {

// Registers this module's operations by name.
void registerFacebookOps();

}  // namespace lumora

#pragma once
// Made-up profile pictures in the shape of the Graph API's picture path, for games tried on the desktop against a
// local server: each id gets its own stable picture, so the ranking shows faces without Facebook.

#include <optional>
#include <string>

namespace lumora::server {

// The picture path, "/v3.2/ID/picture" with ID of digits only.
inline constexpr const char* kSandboxPicturePath = R"(/v3\.2/([0-9]{1,32})/picture)";

// A 96 x 96 picture (BMP) for a Facebook id of digits; nothing for any other text.
std::optional<std::string> sandboxPicture(const std::string& facebookId);

}  // namespace lumora::server

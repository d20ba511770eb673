#pragma once
// The body of a database reply: {"success": ..., "result": rows}, the column names in the first row and every
// cell a text or null. Bytes that are not UTF-8 (never stored by the server itself) are replaced.

#include <string>

#include "server/geoip.h"
#include "server/store.h"

namespace lumora::server {

// The reply to a statement that ran.
std::string replyBody(const Rows& rows);
// The location reply: the caller's address, and what is known of where it is.
std::string locationBody(const std::string& ip, const Place& place = {});
// The reply to a refused statement: success false, an empty result and the reason.
std::string refusalBody(const std::string& reason);

}  // namespace lumora::server

#pragma once
// What counts as a reply of the game server: only an HTTP 200 whose body is the reply's shape. Anything else
// (another status, a time-out, an empty or HTML body, JSON of another shape, nesting past a bound) is no reply:
// the caller logs why and chains nothing. Only the JSON library is used, so the check is fuzzed on its own.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lumora::replycheck {

// The longest body read as a reply, and the deepest nesting: a reply is an object, its result a list of rows,
// each a list of cells (the location's result an object of values).
inline constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;
inline constexpr size_t kMaxDepth = 8;

struct Reading {
  std::optional<nlohmann::ordered_json> reply;  // set when it is a reply
  std::string why;                              // else why it is none
};

// Reads the body of an HTTP exchange for a command number. The record lookups (1, 16) and the restore (3) are
// replies only with success true and a row of column names: for them anything less is a lost reply, never
// "no such record".
Reading readReply(int number, bool transportOk, long status, const std::string& body);

// How deep brackets nest in a JSON text (outside strings), counting no further than limit + 1.
size_t nestingDepth(const std::string& text, size_t limit);
// A text as the log shows it: at most maxBytes, cut on a character boundary, with the length when cut.
std::string shortened(const std::string& text, size_t maxBytes = 300);

}  // namespace lumora::replycheck

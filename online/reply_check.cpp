#include "online/reply_check.h"

#include "online/wire.h"

namespace lumora::replycheck {

namespace {

using json = nlohmann::ordered_json;

bool cell(const json& c) { return c.is_string() || c.is_number() || c.is_null() || c.is_boolean(); }

// A list of rows, each a list of cells; the first row, when there is one, the column names.
bool rows(const json& result) {
  if (!result.is_array()) return false;
  for (const auto& row : result) {
    if (!row.is_array()) return false;
    for (const auto& c : row)
      if (!cell(c)) return false;
  }
  return true;
}

// The result of a change: a list of cells or of rows (the server sends the rows changed and the new id).
bool cellsOrRows(const json& result) {
  if (!result.is_array()) return false;
  for (const auto& element : result) {
    if (cell(element)) continue;
    if (!element.is_array()) return false;
    for (const auto& c : element)
      if (!cell(c)) return false;
  }
  return true;
}

}  // namespace

size_t nestingDepth(const std::string& text, size_t limit) {
  size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::string shortened(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  return wire::cutUtf8(text, maxBytes) + "... (" + std::to_string(text.size()) + " bytes)";
}

Reading readReply(int number, bool transportOk, long status, const std::string& body) {
  Reading r;
  if (!transportOk) return r.why = "no answer from the server", r;
  if (body.find("InvalidChecksumException") != std::string::npos)
    return r.why = "HTTP " + std::to_string(status) + ", the server rejected the checksum", r;
  if (status != 200) return r.why = "HTTP " + std::to_string(status), r;
  if (body.size() > kMaxReplyBytes) return r.why = "a body of " + std::to_string(body.size()) + " bytes", r;
  if (nestingDepth(body, kMaxDepth) > kMaxDepth) return r.why = "a body nested too deeply", r;
  json reply = json::parse(body, nullptr, false);
  if (reply.is_discarded()) return r.why = body.empty() ? "an empty body" : "a body that is not JSON", r;
  if (!reply.is_object() || !reply.contains("success") || !reply["success"].is_boolean() || !reply.contains("result"))
    return r.why = "JSON that is not a reply", r;
  const json& result = reply["result"];
  // The selects' results are read cell by cell; of a change the game only asks whether the list is empty.
  const bool select = number == 1 || number == 3 || number == 9 || number == 10 || number == 16 || number == 18 ||
                      number == 19 || number == 27 || number == 28;
  const bool ok = number == 22 ? result.is_object() || (result.is_array() && result.empty())
                               : select ? rows(result) : cellsOrRows(result);
  if (!ok) return r.why = "a result of the wrong shape", r;
  if (number == 1 || number == 3 || number == 16) {
    if (reply["success"] != true) return r.why = "the statement was not run", r;
    if (result.empty()) return r.why = "no column names", r;
  }
  r.reply = std::move(reply);
  return r;
}

}  // namespace lumora::replycheck

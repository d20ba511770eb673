#include "server/reply.h"

#include <nlohmann/json.hpp>

#include "online/wire.h"

namespace lumora::server {

namespace {

std::string dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// A text as a JSON string, the same bytes as the JSON library writes.
void appendString(std::string& out, const std::string& text) {
  if (!wire::validUtf8(text)) {
    out += dump(text);  // the library's own replacement of bytes that are not UTF-8
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;  // start of the run of bytes that need no escape
  for (size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, k - plain);
    plain = k + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text, plain, std::string::npos);
  out += '"';
}

}  // namespace

std::string replyBody(const Rows& rows) {
  // Written straight out rather than through a JSON tree: a ranking reply is some 2,000 cells.
  size_t size = 32;
  for (const auto& row : rows)
    for (const auto& cell : row) size += (cell ? cell->size() + 3 : 5);
  std::string out;
  out.reserve(size + size / 8);
  out += "{\"result\":[";
  for (size_t r = 0; r < rows.size(); ++r) {
    out += r ? ",[" : "[";
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (c) out += ',';
      if (rows[r][c])
        appendString(out, *rows[r][c]);
      else
        out += "null";
    }
    out += ']';
  }
  out += "],\"success\":true}";
  return out;
}

std::string locationBody(const std::string& ip, const Place& place) {
  nlohmann::json result = {{"ip", ip}};
  if (place.country) result["country"] = *place.country;
  if (place.cityAndState) result["cityAndState"] = *place.cityAndState;
  if (place.longitude) result["longitude"] = *place.longitude;
  if (place.latitude) result["latitude"] = *place.latitude;
  return dump({{"success", true}, {"result", std::move(result)}});
}

std::string refusalBody(const std::string& reason) {
  return dump({{"success", false}, {"result", nlohmann::json::array()}, {"error", reason}});
}

}  // namespace lumora::server

// Any rows through the reply: the body is always JSON, and decoding it gives back every cell that is UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "server/reply.h"

using namespace lumora::server;

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Bytes as rows: 0x01 ends a row, 0x00 ends a cell, a cell of one 0x02 is null.
Rows rowsOf(const std::string& bytes) {
  Rows rows(1);
  std::string cell;
  for (const char c : bytes) {
    if (c == '\0' || c == '\x01') {
      rows.back().push_back(cell == "\x02" ? Cell() : Cell(cell));
      cell.clear();
      if (c == '\x01') rows.emplace_back();
    } else {
      cell += c;
    }
  }
  rows.back().push_back(cell);
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Rows rows = rowsOf(bytes);
  const std::string body = replyBody(rows);
  // The same bytes as the JSON library writes from a tree of the rows.
  nlohmann::json tree = nlohmann::json::array();
  for (const auto& row : rows) {
    nlohmann::json cells = nlohmann::json::array();
    for (const auto& cell : row) cells.push_back(cell ? nlohmann::json(*cell) : nlohmann::json(nullptr));
    tree.push_back(std::move(cells));
  }
  const nlohmann::json whole = {{"success", true}, {"result", std::move(tree)}};
  check(body == whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  const auto reply = nlohmann::json::parse(body, nullptr, false);
  check(reply.is_object() && reply["success"] == true && reply["result"].size() == rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    check(reply["result"][r].size() == rows[r].size());
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const auto& cell = reply["result"][r][c];
      if (!rows[r][c]) {
        check(cell.is_null());
        continue;
      }
      check(cell.is_string());
      const auto back = nlohmann::json::parse(nlohmann::json(*rows[r][c]).dump(-1, ' ', false,
                                              nlohmann::json::error_handler_t::replace));
      check(cell == back);
    }
  }
  const auto refusal = nlohmann::json::parse(refusalBody(bytes), nullptr, false);
  check(refusal.is_object() && refusal["success"] == false);
  (void)nlohmann::json::parse(bytes, nullptr, false);  // a reply from anywhere decodes or is discarded
  return 0;
}

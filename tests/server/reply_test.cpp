// The reply body is written straight out: the same bytes as the JSON library writes from a tree of the rows.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/reply.h"

using namespace lumora::server;

// Builds the expected reply as a JSON tree and compares its dump with replyBody's output byte for
// byte, over quotes, control characters, broken UTF-8, an absent cell and an empty row.
TEST(ReplyBody, IsTheJsonLibrarysBytesForEveryKindOfCell) {
  const Rows rows = {
      {std::string("id"), std::string("nickName"), std::string("note")},
      {std::string("1"), std::string("Zoë O'Hara \"Z\" \\ / ✓ 😀"), Cell()},
      {std::string(""), std::string("tab\there\nline\rreturn\bbell\x07\x01\x1f\x7f end"), std::string("\f")},
      {std::string("bad \xff\xfe bytes"), std::string("cut \xe2\x9c"), std::string("surrogate \xed\xa0\x80")},
      {},
  };
  // Made as an array from the start, so that no rows give [] and not null.
  nlohmann::json tree = nlohmann::json::array();
  for (const auto& row : rows) {
    nlohmann::json cells = nlohmann::json::array();
    for (const auto& cell : row) cells.push_back(cell ? nlohmann::json(*cell) : nlohmann::json(nullptr));
    tree.push_back(std::move(cells));
  }
  const nlohmann::json whole = {{"success", true}, {"result", tree}};
  // With replace, invalid UTF-8 becomes U+FFFD where dump would otherwise throw.
  EXPECT_EQ(replyBody(rows), whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  // The library sorts keys, so result precedes success.
  EXPECT_EQ(replyBody({}), "{\"result\":[],\"success\":true}");
}

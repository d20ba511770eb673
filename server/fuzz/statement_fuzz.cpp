// Any bytes into the statement reader: it never crashes, and whatever it accepts keeps its promises.

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/schema.h"
#include "server/statements.h"

using namespace lumora::server;

namespace {

void check(bool condition) {
  // A trap rather than an assert, so the check also holds when NDEBUG is defined.
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Parsed parsed = parseStatement(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok) {
    check(!parsed.error.empty());
    return 0;
  }
  const Statement& s = parsed.statement;
  check(!s.shape.empty());
  const Table* table = findTable(s.table);
  check(table != nullptr);
  // Eighteen digits are the most that surely fit a signed 64-bit integer: 999999999999999999 does,
  // while a 19-digit number may not.
  if (s.keyColumn == "id") check(!s.key.empty() && s.key.size() <= 18 && s.key.find_first_not_of("0123456789") == std::string::npos);
  // An empty keyColumn means a statement without a key; rank may be a key even when the table has
  // no column of that name.
  if (!s.keyColumn.empty()) check(table->find(s.keyColumn) != nullptr || s.keyColumn == "rank");
  for (const auto& a : s.assignments) {
    const Column* column = table->find(a.column);
    check(column != nullptr && a.column != "id");
    check(a.value.text.size() <= column->maxBytes);
    check(a.value.text.find('\0') == std::string::npos);
  }
  check(s.limit <= 41);
  return 0;
}

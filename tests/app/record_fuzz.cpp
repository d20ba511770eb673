// Any bytes as game.json: reading never crashes, what it accepts is a record within the limits, the repair keeps
// it a record, and what is written back reads again as the same record.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/record.h"

using namespace lumora;

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  auto parsed = parseRecord(text, why);
  if (!parsed) {
    check(!why.empty());
    return 0;
  }
  check(parsed->is_object());
  Record record;
  record.data = std::move(*parsed);
  repairFields(record);
  for (const GamerField& f : gamerFields()) (void)record.text(f.name), (void)record.integer(f.name);
  const std::string written = recordText(record.data);
  auto again = parseRecord(written, why);
  check(again && *again == record.data);
  return 0;
}

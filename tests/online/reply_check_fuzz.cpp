// Any bytes as the game's reply to any command: the check never crashes, and what it lets through is a reply of
// the shape the handlers read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "online/reply_check.h"
#include "online/wire.h"

using namespace lumora;

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int number = data[0] % 32;
  const long statuses[] = {200, 200, 200, 200, 0, 400, 429, 500, 503};
  const long status = statuses[data[1] % 9];
  const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto reading = replycheck::readReply(number, data[1] != 255, status, body);
  if (reading.reply) {
    const auto& reply = *reading.reply;
    check(status == 200 && reply.is_object() && reply["success"].is_boolean() && reply.contains("result"));
    check(number == 22 || reply["result"].is_array());
    check(replycheck::nestingDepth(body, replycheck::kMaxDepth) <= replycheck::kMaxDepth);
  } else {
    check(!reading.why.empty());
  }
  const std::string logged = replycheck::shortened(body, 300);
  check(logged.size() <= 300 + 32);
  if (wire::validUtf8(body)) check(wire::validUtf8(logged));
  return 0;
}

// Any bytes through the wire encodings: encoding then decoding gives them back, and decoding anything is safe.

#include <cstddef>
#include <cstdint>
#include <string>

#include "online/wire.h"

using namespace lumora;

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check(wire::urldecode(wire::urlencode(bytes)) == bytes);
  const std::string quoted = wire::quoteLiteral(bytes);
  size_t pos = 0;
  check(wire::unquoteLiteral(quoted, pos) == bytes && pos == quoted.size());
  (void)wire::urldecode(bytes);
  pos = 0;
  if (wire::unquoteLiteral(bytes, pos)) check(pos <= bytes.size());
  return 0;
}

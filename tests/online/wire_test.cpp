// What the game and its server agree on for the wire: encodings that round-trip, numbers and the checksum.

#include <gtest/gtest.h>

#include "online/wire.h"

using namespace lumora;

namespace {

std::string everyByte() {
  std::string all;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop. The zero byte is included.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  return all;
}

}  // namespace

TEST(Wire, EveryByteAndUtf8RoundTripThroughBothEncodings) {
  const std::string values[] = {everyByte(), "O'Brien \"Bo\" \\ \r\n\x1a", "Zoë 🙏 Ἰησοῦς שָׁלוֹם", "", "-",
                                "\n\n", "\r", "%2D%", "a+b"};
  for (const auto& v : values) {
    const std::string quoted = wire::quoteLiteral(v);
    size_t pos = 0;
    // The added tail shows that reading stops at the closing quote, with pos just behind it, and
    // does not run to the end of the text.
    EXPECT_EQ(wire::unquoteLiteral(quoted + " tail", pos), v);
    EXPECT_EQ(pos, quoted.size());
    EXPECT_EQ(wire::urldecode(wire::urlencode(v)), v);
    EXPECT_EQ(wire::urldecode(wire::urlencode(quoted)), quoted);
  }
}

TEST(Wire, UrlencodeKeepsLettersDigitsAndHyphens) {
  EXPECT_EQ(wire::urlencode("a b-c'd"), "a+b-c%27d");
  // A line feed is sent as CR LF, yet the test above demands that a lone one comes back as it was.
  EXPECT_EQ(wire::urlencode("\n"), "%0D%0A");
  // The underscore is escaped as well, and é becomes two escapes, one for each of its UTF-8 bytes.
  EXPECT_EQ(wire::urlencode("id=5_é"), "id%3D5%5F%C3%A9");
  EXPECT_EQ(wire::urldecode("id%3d5+x"), "id=5 x");
}

TEST(Wire, MalformedInputIsRefused) {
  // A percent sign needs two hex digits after it: "%4" is cut short and "%G0" has a wrong digit.
  for (const char* bad : {"%", "%4", "%G0", "abc%2"}) EXPECT_EQ(wire::urldecode(bad), std::nullopt) << bad;
  struct Case {
    std::string text;
  } literals[] = {{"'open"}, {"'bad \\x escape'"}, {"'ends in backslash\\"}, {"no quote"}, {""}};
  for (const auto& c : literals) {
    size_t pos = 0;
    EXPECT_EQ(wire::unquoteLiteral(c.text, pos), std::nullopt) << c.text;
    // A refused literal leaves the position where it was.
    EXPECT_EQ(pos, 0u);
  }
  size_t pos = 0;
  EXPECT_EQ(wire::unquoteLiteral("\"it\\'s\"", pos), "it's");  // double-quoted values carry the same escapes
}

TEST(Wire, NumbersAsStatementsCarryThem) {
  // 0.1 + 0.2 is slightly more than 0.3 in binary and must print as 0.3. Two thirds of 100 stops
  // at 14 significant digits, while 1e15 is written out in full without an exponent.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{12, "12"},       {87.5, "87.5"},  {66.6, "66.6"},     {0, "0"},
               {-3.25, "-3.25"}, {0.1 + 0.2, "0.3"}, {200.0 / 3, "66.666666666667"},
               {1e15, "1000000000000000"}, {0.00012, "0.00012"}};
  for (const auto& c : cases) EXPECT_EQ(wire::formatStatementNumber(c.value), c.text);
}

TEST(Wire, ChecksumIsTheLengthOfTheQueryTimesTheMultiplier) {
  // Two is added to the length first: 100 bytes give 102 * 7919 = 807738.
  EXPECT_EQ(wire::checksum(std::string(100, 'x'), 7919), 102 * 7919);
  EXPECT_EQ(wire::checksum("é", 3), 4 * 3);  // bytes, not characters
}

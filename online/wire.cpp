/*
 * Converts values, numbers and whole statements to the form they have on the wire, and back. On
 * the way out quoteLiteral makes a value part of a statement and urlencode then makes text fit a
 * URL; the way back is urldecode first and unquoteLiteral second. Each pair must change together,
 * or one side no longer reads what the other writes. The functions share no state.
 */
#include "online/wire.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lumora::wire {

namespace {

// Tests the ranges itself because isalnum follows the C locale, and the encoding must not vary
// with it.
bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Gives -1 for a character that is no hex digit. Lower case is read too, although urlencode writes
// upper case.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string urlencode(const std::string& text) {
  static const char* const digits = "0123456789ABCDEF";
  std::string out;
  // Three bytes for each input byte covers all but line feeds, which take six; the string then
  // simply grows.
  out.reserve(text.size() * 3);
  auto percent = [&](unsigned char c) {
    out += '%';
    // The high and low four bits each pick a digit: byte 0xE9 gives %E9.
    out += digits[c >> 4];
    out += digits[c & 15];
  };
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      // A line feed becomes %0D%0A. A CR LF already in the text becomes %0D%0D%0A, and urldecode
      // takes away only one CR, so it comes back unchanged.
      percent('\r');
      percent('\n');
    } else if (c == ' ') {
      out += '+';
    } else if (isAsciiAlnum(c) || c == '-') {
      // The hyphen travels unencoded ("%2D" goes back to '-').
      out += ch;
    } else {
      percent(c);
    }
  }
  return out;
}

std::optional<std::string> urldecode(const std::string& text) {
  // One pass into room of the encoded length (decoding only shortens): a statement of the game is kilobytes.
  std::string out(text.size(), '\0');
  // Bytes written so far. It never passes i, so writing to out stays within its size.
  size_t length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      c = ' ';
    } else if (c == '%') {
      // Both digits must be there: "%4" at the end of the text is malformed.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // The encoder sends every line feed as CR LF; undo exactly that.
    if (c == '\n' && length > 0 && out[length - 1] == '\r') --length;
    out[length++] = c;
  }
  out.resize(length);
  return out;
}

std::int64_t checksum(const std::string& statement, std::int64_t multiplier) {
  // The 2 stands for the bytes of "q=": a statement of 10 bytes with multiplier 7 gives 84. Bytes
  // are counted, so an é in UTF-8 counts as two.
  return static_cast<std::int64_t>(statement.size() + 2) * multiplier;
}

// Escapes both kinds of quote whatever the delimiter; doubleLiteral in the statements relies on
// this when it swaps the outer quotes.
std::string quoteLiteral(const std::string& value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '\'';
  for (const char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\0': out += "\\0"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\x1a': out += "\\Z"; break;
      default: out += c;
    }
  }
  out += '\'';
  return out;
}

std::optional<std::string> unquoteLiteral(const std::string& text, size_t& pos) {
  // Values quoted with double quotes carry the same escapes, so both delimiters are read.
  if (pos >= text.size() || (text[pos] != '\'' && text[pos] != '"')) return std::nullopt;
  const char quote = text[pos];
  std::string value;
  // pos changes only on success, so after a failure it still marks the start of the literal.
  for (size_t i = pos + 1; i < text.size(); ++i) {
    // The plain run up to the next quote or escape, in one piece.
    size_t plain = i;
    while (plain < text.size() && text[plain] != quote && text[plain] != '\\') ++plain;
    value.append(text, i, plain - i);
    i = plain;
    if (i >= text.size()) break;
    if (text[i] == quote) {
      pos = i + 1;
      return value;
    }
    // Steps onto the character after the backslash; a text that ends in a backslash is malformed.
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': value += '\\'; break;
      case '\'': value += '\''; break;
      case '"': value += '"'; break;
      case '0': value += '\0'; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 'Z': value += '\x1a'; break;
      // Stricter than MySQL, which reads an unknown escape as the bare character: only what
      // quoteLiteral writes is accepted.
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string formatStatementNumber(double value) {
  // NaN, the infinities and minus zero are also written as 0.
  if (!std::isfinite(value) || value == 0) return "0";
  // 14 significant digits as d.ddddddddddddde±x, then written out without an exponent.
  char buffer[40];
  // 87.5 becomes 8.7500000000000e+01. Rounding to 14 digits also drops binary noise, so 0.1 + 0.2
  // ends as 0.3.
  std::snprintf(buffer, sizeof buffer, "%.13e", value);
  std::string text = buffer;
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  // Joins the digits around the decimal point, skipping it by position: for 87.5 this leaves 875
  // with exponent 1 once the zeros are gone.
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  if (exponent < 0) {
    // 0.05 has digit 5 and exponent -2, so one zero follows the point.
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
    // The digits end before the units place: 1200 has digits 12 and exponent 3, so two zeros are
    // added.
    out = digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    // The point falls inside the digits: 875 with exponent 1 is split after two digits into 87.5.
    out = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
          digits.substr(static_cast<size_t>(exponent) + 1);
  }
  return negative ? "-" + out : out;
}


bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    unsigned long code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // Lead bytes 0xC0 and 0xC1 are left out of this range, since they could only start overlong
      // forms.
      extra = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    // The whole sequence must fit, so that the loop below never reads past the end.
    if (i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 gives 3 * 64 + 41 = 0xE9.
      code = (code << 6) | (d & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 is an overlong zero, ED A0 80 the
    // surrogate 0xD800, and F4 90 80 80 is 0x110000, past the last code point.
    if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

std::string cutUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // The early return guarantees that text[end] exists. "aé" is 61 C3 A9: with maxBytes 2 the cut
  // falls on A9, steps back to C3 and leaves "a".
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the character that would be split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace lumora::wire

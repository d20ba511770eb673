#pragma once
// What the game and its server share on the wire: the URL encoding of the query, the checksum, and the
// escaping of values placed in statements as quoted literals. The server includes this file too.

#include <cstdint>
#include <optional>
#include <string>

namespace lumora::wire {

// The query text as the game sends it: line feeds become CR LF, every byte but letters, digits and blanks
// becomes %XX (upper case), blanks become '+', and "%2D" goes back to '-'.
std::string urlencode(const std::string& text);
// The inverse of urlencode for one query value ('+' is a blank, %XX a byte); nothing when an escape is malformed.
std::optional<std::string> urldecode(const std::string& text);

// The checksum of a statement: the byte length of "q=" + statement, times the request multiplier.
std::int64_t checksum(const std::string& statement, std::int64_t multiplier);

// A value as a quoted MySQL literal: backslash, single quote, double quote, NUL, line feed, carriage return and
// Ctrl-Z are written as a backslash and the character (NUL as \0, line feed \n, carriage return \r, Ctrl-Z \Z).
std::string quoteLiteral(const std::string& value);
// The value of a quoted literal that starts at text[pos] (a single quote); pos moves past its closing quote.
// Nothing when the literal is malformed (no closing quote, a bad escape).
std::optional<std::string> unquoteLiteral(const std::string& text, size_t& pos);

// A number as statements carry it: at most 14 significant digits, no trailing zeros or point (12, 87.5, 66.6).
std::string formatStatementNumber(double value);

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates, nothing past U+10FFFF.
bool validUtf8(const std::string& text);
// The text cut to at most maxBytes bytes without splitting a character (a UTF-8 sequence is kept whole or left out).
std::string cutUtf8(const std::string& text, size_t maxBytes);

}  // namespace lumora::wire

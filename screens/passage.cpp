/*
 * Splits a passage reference at its colons and hyphen, and cuts single verses out of a text in
 * which a marker such as {3:16} precedes each verse. The two halves share no state; a caller
 * reading a range keeps the position that findVerseFrom updates and passes it on to the next call.
 */
#include "screens/passage.h"

#include <cctype>

namespace lumora {

namespace {

// A whole number written in decimal, blanks around it allowed; 0 (a chapter and verse no book has) otherwise,
// and for a number larger than any chapter or verse.
int wholeNumber(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
  int n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    n = n * 10 + (text[i] - '0');
    // Checking after each digit keeps n at 9999 or less, so long digit strings cannot overflow.
    if (n > kLargestNumber) return 0;
  }
  return text.find_first_not_of(' ', i) == std::string::npos ? n : 0;
}

}  // namespace

std::optional<PassageRef> parsePassageReference(const std::string& reference) {
  const size_t first = reference.find_first_not_of(' ');
  const std::string ref = first == std::string::npos ? "" : reference.substr(first);
  const size_t colon = ref.find(':');
  if (colon == std::string::npos) return std::nullopt;
  PassageRef p;
  // The end chapter starts out equal to the first, so "3:16-18" ends in chapter 3; only a second
  // colon, as in "3:16-4:2", replaces it. Unreadable numbers become 0 and still give a result.
  p.startChapter = p.endChapter = wholeNumber(ref.substr(0, colon));
  const std::string rest = ref.substr(colon + 1);
  const size_t hyphen = rest.find('-');
  if (hyphen == std::string::npos) {
    p.startVerse = p.endVerse = wholeNumber(rest);
    return p;
  }
  p.startVerse = wholeNumber(rest.substr(0, hyphen));
  const std::string end = rest.substr(hyphen + 1);
  const size_t endColon = end.find(':');
  if (endColon == std::string::npos) {
    p.form = 2;
    p.endVerse = wholeNumber(end);
  } else {
    p.form = 3;
    p.endChapter = wholeNumber(end.substr(0, endColon));
    p.endVerse = wholeNumber(end.substr(endColon + 1));
  }
  return p;
}

std::optional<std::string> findVerseFrom(const std::string& text, int chapter, int verse, std::size_t& from) {
  const std::string marker = "{" + std::to_string(chapter) + ":" + std::to_string(verse) + "}";
  size_t at = text.find(marker, from);
  if (at == std::string::npos && from > 0) at = text.find(marker);
  if (at == std::string::npos) return std::nullopt;
  const size_t start = at + marker.size();
  size_t end = text.find('{', start);
  if (end == std::string::npos) end = text.size();
  // Leaves the position at the next marker, so verses read in order are found at once.
  from = end;
  std::string verseText = text.substr(start, end - start);
  // A verse consisting of a lone line feed keeps it.
  if (verseText.size() > 1 && verseText.back() == '\n') verseText.pop_back();
  return verseText;
}

std::optional<std::string> findVerse(const std::string& fileText, int chapter, int verse) {
  std::size_t from = 0;
  return findVerseFrom(fileText, chapter, verse, from);
}

}  // namespace lumora

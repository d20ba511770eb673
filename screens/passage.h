#pragma once
// Passage references ("3:16", "3:16-18", "3:16-4:2") and verses in a verse file's text; no game state needed.

#include <cstddef>
#include <optional>
#include <string>

namespace lumora {

// The largest chapter or verse number any book has is 176 (Psalm 119); a reference beyond this is damage.
inline constexpr int kLargestNumber = 999;

// A parsed passage reference. Form 1 is one verse, form 2 a range in one chapter, form 3 a range across chapters.
struct PassageRef {
  int form = 1;
  int startChapter = 0, startVerse = 0, endChapter = 0, endVerse = 0;
};

// Parses a reference after skipping its leading blanks; nothing when it has no colon.
std::optional<PassageRef> parsePassageReference(const std::string& reference);

// The text of verse chapter:verse in a verse file's content, without its one trailing line feed; nothing when the
// file has no marker for it.
std::optional<std::string> findVerse(const std::string& fileText, int chapter, int verse);

// The same, searching from byte `from` on first (then from the start); from moves past the verse found.
std::optional<std::string> findVerseFrom(const std::string& fileText, int chapter, int verse, std::size_t& from);

}  // namespace lumora

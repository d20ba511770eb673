#pragma once
// The Bible text: one verse file per book and translation in bibles/ENG_<translation>/, passage references
// ("3:16", "3:16-18", "3:16-4:2") and the lookup that turns a book and a reference into display lines.

#include <optional>
#include <string>
#include <vector>

#include "screens/passage.h"

namespace lumora {

// The book number that stands for the table of contents.
inline constexpr int kContentsBook = 67;

// The translation whose folder is read: G.translation, with records that name one we do not ship read as "WEB".
std::string bibleTranslation();
// "bibles/ENG_<translation>/", the folder of a translation's verse files.
std::string bibleFolder(const std::string& translation);
// The verse file of a book (1 to 66) in a translation, e.g. "43-John.ENG_WEB.txt".
std::string bibleFilename(int bookNumber, const std::string& translation);

// The table of contents: a heading line and one line per book, 67 in all.
std::vector<std::string> bibleTableOfContents();

// The display lines of a passage in G.translation: "<verse>  <text>" per verse, the table of contents for book 67.
// A verse that is missing gives an "ERROR filename:..." line in its place; the same text is logged.
std::vector<std::string> loadAndGetBibleVerses(int bookNumber, const std::string& reference);

}  // namespace lumora

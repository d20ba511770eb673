#include "screens/bible.h"

#include <cctype>
#include <cstdio>

#include "app/game.h"
#include "app/saved_game.h"
#include "screens/passage.h"

namespace lumora {

namespace {

// The longest passage the reader shows; more than any question needs, and a bound on a damaged reference.
constexpr int kMostVerses = 500;

std::string twoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// Finds verses of one file, starting each search where the last one ended: a passage is read in file order.
class VerseReader {
 public:
  VerseReader(const std::string& text, std::string filename) : text_(text), filename_(std::move(filename)) {}

  std::optional<std::string> find(int chapter, int verse) { return findVerseFrom(text_, chapter, verse, from_); }

  // Adds the verse's line, or its error line (logged too) when the file lacks it; true when it was found.
  bool addLine(std::vector<std::string>& lines, int chapter, int verse) {
    if (auto text = find(chapter, verse)) {
      lines.push_back(std::to_string(verse) + "  " + *text);
      return true;
    }
    const std::string error =
        "ERROR filename:" + filename_ + ", chapter:" + std::to_string(chapter) + ", verse:" + std::to_string(verse);
    zprint('d', error);
    lines.push_back(std::to_string(verse) + "  " + error);
    return false;
  }

  // Adds the verses of a chapter from verse `from` up to the last one the file holds; false when the file lacks
  // the first of them.
  bool addRestOfChapter(std::vector<std::string>& lines, int chapter, int from) {
    if (!addLine(lines, chapter, from)) return false;  // a passage that starts at a verse the file lacks
    for (int v = from + 1; v <= kLargestNumber; ++v) {
      auto text = find(chapter, v);
      if (!text) break;
      lines.push_back(std::to_string(v) + "  " + *text);
    }
    return true;
  }

 private:
  const std::string& text_;
  std::string filename_;
  size_t from_ = 0;
};

std::vector<std::string> referenceError(const std::string& text) {
  zprint('d', text);
  return {text};
}

}  // namespace

std::string bibleTranslation() {
  const std::string t = G().text("translation", "WEB");
  return t == "KJV" ? "KJV" : "WEB";
}

std::string bibleFolder(const std::string& translation) { return "bibles/ENG_" + translation + "/"; }

std::string bibleFilename(int bookNumber, const std::string& translation) {
  return twoDigits(bookNumber) + "-" + V().bookFilenames.at(static_cast<size_t>(bookNumber - 1)) + ".ENG_" +
         translation + ".txt";
}


std::vector<std::string> bibleTableOfContents() {
  std::vector<std::string> lines{"#  OT NT Bible Book"};
  const std::vector<std::string>& names = V().bookNames;
  for (int n = 1; n <= 66; ++n) {
    const std::string& name = names.at(static_cast<size_t>(n - 1));
    if (n < 40)
      lines.push_back(twoDigits(n) + " " + twoDigits(n) + "    " + name);
    else
      lines.push_back(twoDigits(n) + "   " + twoDigits(n - 39) + "  " + name);
  }
  return lines;
}

std::vector<std::string> loadAndGetBibleVerses(int bookNumber, const std::string& reference) {
  const size_t first = reference.find_first_not_of(' ');
  const std::string ref = first == std::string::npos ? "" : reference.substr(first);
  if (bookNumber == kContentsBook) return bibleTableOfContents();
  if (bookNumber < 1 || bookNumber > 66)
    return referenceError("ERROR book number:" + std::to_string(bookNumber) + ", answerVerse:" + ref);

  const auto p = parsePassageReference(ref);
  if (!p) {
    zprint('d', "ERROR WITH AnswerVerseA, answerVerse:" + ref);
    return referenceError("ERROR WITH AnswerVerseB, answerVerse:" + ref);
  }
  const std::string translation = bibleTranslation();
  const std::string folder = bibleFolder(translation);
  const std::string filename = bibleFilename(bookNumber, translation);
  const auto text = loadFile({filename, platform::Dir::Resources, folder});
  if (!text) return referenceError("ERROR filename:" + filename + " cannot be read from " + folder);

  VerseReader reader(*text, filename);
  std::vector<std::string> lines;
  const bool oneChapter = p->form != 3 || p->endChapter == p->startChapter;
  const bool backwards = oneChapter ? p->endVerse < p->startVerse : p->endChapter < p->startChapter;
  if (backwards) return referenceError("ERROR WITH answerVerse:" + ref + ", its end comes before its start");
  if (oneChapter) {
    if (p->endVerse - p->startVerse >= kMostVerses)
      return referenceError("ERROR WITH answerVerse:" + ref + ", more than " + std::to_string(kMostVerses) + " verses");
    for (int v = p->startVerse; v <= p->endVerse; ++v) reader.addLine(lines, p->startChapter, v);
    return lines;
  }
  // Whole chapters in between; a chapter the file lacks ends the passage with its one error line.
  if (!reader.addRestOfChapter(lines, p->startChapter, p->startVerse)) return lines;
  for (int c = p->startChapter + 1; c < p->endChapter; ++c) {
    if (!reader.addRestOfChapter(lines, c, 1)) return lines;
    if (lines.size() > static_cast<size_t>(kMostVerses))
      return referenceError("ERROR WITH answerVerse:" + ref + ", more than " + std::to_string(kMostVerses) + " verses");
  }
  for (int v = 1; v <= p->endVerse; ++v)
    if (!reader.addLine(lines, p->endChapter, v)) break;
  return lines;
}

}  // namespace lumora

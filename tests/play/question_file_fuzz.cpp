// Any bytes as a question file, and any reference and verse file text: decoding never crashes, what it accepts
// has lists of one length, bounding keeps every text within its limit, and a passage lookup stays bounded.

#include <cstddef>
#include <cstdint>
#include <string>

#include "play/question_file.h"
#include "screens/passage.h"

using namespace lumora;

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    std::string error;
    auto set = decodeQuestionSet(text, error);
    if (!set) return 0;
    boundTexts(*set);
    check(set->answers1.size() == set->size() && set->levels.size() == set->size());
    for (const std::string& q : set->questions) check(q.size() <= 1000);
    for (const std::string& a : set->answers4) check(a.size() <= 200);
    return 0;
  }
  // A reference, a line feed, then the text of a verse file.
  const size_t cut = text.find('\n');
  const std::string reference = text.substr(0, cut);
  const std::string verses = cut == std::string::npos ? "" : text.substr(cut + 1);
  const auto ref = parsePassageReference(reference);
  if (!ref) return 0;
  for (int n : {ref->startChapter, ref->startVerse, ref->endChapter, ref->endVerse}) check(n >= 0 && n <= kLargestNumber);
  std::size_t from = 0;
  for (int v = ref->startVerse; v <= ref->endVerse && v <= ref->startVerse + 20; ++v)
    if (auto verse = findVerseFrom(verses, ref->startChapter, v, from)) check(from <= verses.size());
  return 0;
}

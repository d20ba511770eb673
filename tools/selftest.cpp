/*
 * Tries out the loaded question bank by looking up every named passage in each shipped
 * translation, and counts the problems. The books and references of a question are paired by
 * position, checked, and passed to the Bible loader. Findings are not collected directly: they are
 * counted from the log lines written during the run, so the wording of those lines matters.
 */
#include "tools/selftest.h"

#include <algorithm>

#include "app/game.h"
#include "screens/bible.h"

namespace lumora {

namespace {

std::vector<std::string> splitList(const std::string& joined) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The <= lets the part after a final ";" be read as well: "Mark; Luke;" gives "Mark", "Luke" and
  // "", of which the last is dropped below. An empty text keeps its single empty part, so the
  // caller still sees a passage to complain about.
  while (start <= joined.size()) {
    size_t at = joined.find(';', start);
    if (at == std::string::npos) at = joined.size();
    std::string part = joined.substr(start, at - start);
    const size_t first = part.find_first_not_of(' ');
    part = first == std::string::npos ? "" : part.substr(first, part.find_last_not_of(' ') - first + 1);
    parts.push_back(part);
    start = at + 1;
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();  // the trailing ";"
  return parts;
}

bool isProblemLine(const std::string& line) {
  // A message with neither of these words is not counted, so new problem messages need one of
  // them.
  return line.find("DATA PROBLEM") != std::string::npos || line.find("ERROR") != std::string::npos;
}

}  // namespace

const std::vector<std::string>& shippedTranslations() {
  static const std::vector<std::string> translations{"WEB", "KJV"};
  return translations;
}

std::vector<NamedPassage> namedPassages(const std::string& answerbooks, const std::string& answerverses) {
  const std::vector<std::string> books = splitList(answerbooks), refs = splitList(answerverses);
  // The longer list sets the size: "Mark;Luke" with "1:1" gives a second passage with an empty
  // reference, which the self-test reports.
  std::vector<NamedPassage> out(std::max(books.size(), refs.size()));
  for (size_t i = 0; i < books.size(); ++i) out[i].book = books[i];
  for (size_t i = 0; i < refs.size(); ++i) out[i].reference = refs[i];
  return out;
}

int testAllQuestionAnswers() {
  Vars& v = V();
  // Marks where this run's lines begin, so that earlier problems in the log are not counted.
  const size_t firstLine = game().log.lines().size();
  const std::string translationBefore = G().text("translation", "WEB");
  if (v.questions.size() < 2) zprint('e', "DATA PROBLEM: no question files are loaded");
  for (const std::string& translation : shippedTranslations()) {
    G().set("translation", translation);
    zprint('e', "testAllQuestionAnswers in " + bibleFolder(translation));
    for (size_t slot = 2; slot <= v.questions.size(); ++slot) {
      static const QuestionSet none;
      // A slot without questions is read as an empty set, and its loop does not run.
      const QuestionSet& set = v.questions[slot - 1] ? *v.questions[slot - 1] : none;
      // at() throws when a slot has no file name, so both lists must have the same length.
      const std::string& file = v.categoryFilenames.at(slot - 1);
      bool categoryOk = true;
      for (size_t n = 1; n <= set.size() && categoryOk; ++n) {
        const std::string& question = set.questions[n - 1];
        for (const NamedPassage& p : namedPassages(set.answerbooks[n - 1], set.answerverses[n - 1])) {
          const auto book = std::find(v.bookNames.begin(), v.bookNames.end(), p.book);
          if (question.empty() || p.book.empty() || p.reference.empty() || book == v.bookNames.end()) {
            zprint('e', "DATA PROBLEM category:" + std::to_string(slot) + ", question:" + std::to_string(n) +
                            ", text:" + question + ", book:" + p.book + ", passage:" + p.reference);
            // break leaves only the passages of this question; the flag ends the loop over the
            // category's questions.
            categoryOk = false;  // on with the next category
            break;
          }
          zprint('e', file + " #" + std::to_string(n) + " " + p.book + " " + p.reference);
          // The loader takes book numbers from 1, so the first entry of bookNames, at index 0, is
          // passed as 1.
          loadAndGetBibleVerses(static_cast<int>(book - v.bookNames.begin()) + 1, p.reference);
        }
      }
    }
  }
  // The test has switched the game's translation, so the player's own choice is put back.
  G().set("translation", translationBefore);
  const auto& lines = game().log.lines();
  const int problems =
      static_cast<int>(std::count_if(lines.begin() + static_cast<long>(firstLine), lines.end(), isProblemLine));
  zprint('e', "done with testAllQuestionAnswers");
  return problems;
}

}  // namespace lumora

#include "tools/content_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>

#include "app/game.h"
#include "screens/bible.h"
#include "tools/selftest.h"

namespace lumora {

namespace {

// Words too common to tell whether a passage holds an answer.
const std::set<std::string> kSmallWords{"a",    "an",   "the",  "of",   "and",  "or",    "to",    "in", "on",   "at",
                                        "by",   "for",  "with", "from", "into", "upon",  "unto",  "as", "is",   "was",
                                        "be",   "are",  "were", "his",  "her",  "its",   "their", "he", "she",  "it",
                                        "they", "them", "him",  "that", "this", "who",   "i",     "my", "your", "our",
                                        "we",   "you",  "not",  "no",   "all",  "those", "these"};

// Plural and singular count as one word.
std::string stem(const std::string& word) {
  if (word.size() > 3 && word.back() == 's' && word[word.size() - 2] != 's') return word.substr(0, word.size() - 1);
  return word;
}

bool allDigits(const std::string& word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The words of a number in words, or none for a number too long to be one.
std::vector<std::string> numberWords(const std::string& digits) {
  if (digits.size() > 9) return {};
  return wordsOf(numberInWords(std::stol(digits)));
}

std::string share(int count, size_t total) {
  return std::to_string(count) + " (" + std::to_string(total ? count * 100 / static_cast<int>(total) : 0) + " %)";
}

// The text of a passage's verses without their numbers (the table of contents keeps its numbers); error lines
// left out.
std::string passageText(int bookNumber, const std::string& reference) {
  std::string text;
  for (const std::string& line : loadAndGetBibleVerses(bookNumber, reference)) {
    const size_t gap = bookNumber == kContentsBook ? std::string::npos : line.find("  ");
    const std::string verse = gap == std::string::npos ? line : line.substr(gap + 2);
    if (verse.rfind("ERROR", 0) == 0) continue;
    text += verse + "\n";
  }
  return text;
}

}  // namespace

std::string numberInWords(long n) {
  static const char* ones[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                               "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                               "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static const char* tens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
  if (n < 20) return ones[n];
  if (n < 100) return std::string(tens[n / 10]) + (n % 10 ? std::string(" ") + ones[n % 10] : "");
  struct Scale {
    long size;
    const char* name;
  };
  for (const Scale s : {Scale{1000000, "million"}, Scale{1000, "thousand"}, Scale{100, "hundred"}}) {
    if (n < s.size) continue;
    // "an hundred", "a thousand": a leading one is not written out.
    const std::string head = n / s.size == 1 ? s.name : numberInWords(n / s.size) + " " + s.name;
    return n % s.size ? head + " " + numberInWords(n % s.size) : head;
  }
  return "";
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  auto endWord = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\'') continue;
    if (c == 0xE2 && next == 0x80 && i + 2 < text.size() &&
        (static_cast<unsigned char>(text[i + 2]) == 0x98 || static_cast<unsigned char>(text[i + 2]) == 0x99)) {
      i += 2;  // a curly apostrophe
      continue;
    }
    if (c == 0xC3 && (next == 0xA6 || next == 0x86)) {  // æ, Æ
      word += "ae";
      ++i;
      continue;
    }
    if (c == ',' && !word.empty() && allDigits(word) && std::isdigit(next)) continue;  // 5,000
    if (std::isalnum(c) && c < 0x80)
      word += static_cast<char>(std::tolower(c));
    else
      endWord();
  }
  endWord();
  return words;
}

std::set<std::string> passageWords(const std::string& text) {
  std::set<std::string> out;
  for (const std::string& w : wordsOf(text)) {
    out.insert(stem(w));
    if (allDigits(w))
      for (const std::string& n : numberWords(w)) out.insert(stem(n));
  }
  // A hyphenated name (Maher-shalal-hash-baz) also counts as one word.
  std::string joined = text;
  joined.erase(std::remove(joined.begin(), joined.end(), '-'), joined.end());
  for (const std::string& w : wordsOf(joined)) out.insert(stem(w));
  return out;
}

bool answerFoundIn(const std::string& answer, const std::set<std::string>& passage) {
  const std::vector<std::string> words = wordsOf(answer);
  std::vector<std::string> content;
  std::copy_if(words.begin(), words.end(), std::back_inserter(content),
               [](const std::string& w) { return !kSmallWords.count(w); });
  if (content.empty()) content = words;
  return std::all_of(content.begin(), content.end(), [&](const std::string& w) {
    if (passage.count(stem(w))) return true;
    if (!allDigits(w)) return false;
    const std::vector<std::string> spelled = numberWords(w);
    return !spelled.empty() && std::all_of(spelled.begin(), spelled.end(),
                                           [&](const std::string& s) { return passage.count(stem(s)) > 0; });
  });
}

ContentReport checkContent() {
  Vars& v = V();
  ContentReport report;
  const std::string translationBefore = G().text("translation", "WEB");
  std::map<std::string, std::string> seen;  // a question's words -> where it first stands
  for (size_t slot = 2; slot <= v.questions.size(); ++slot) {
    if (!v.questions[slot - 1]) continue;
    const QuestionSet& set = *v.questions[slot - 1];
    const std::string category = slot - 2 < v.categories.size() ? v.categories[slot - 2] : std::to_string(slot);
    int levels[6] = {}, positions[5] = {};
    for (size_t n = 1; n <= set.size(); ++n) {
      const size_t i = n - 1;
      const std::string where = category + " #" + std::to_string(n);
      const std::string& question = set.questions[i];
      const std::string answers[4] = {set.answers1[i], set.answers2[i], set.answers3[i], set.answers4[i]};
      if (question.size() > kQuestionByteLimit)
        report.problems.push_back(where + ": the question has " + std::to_string(question.size()) + " bytes, over " +
                                  std::to_string(kQuestionByteLimit) + ": " + question);
      for (int a = 0; a < 4; ++a) {
        if (answers[a].size() > kAnswerByteLimit)
          report.problems.push_back(where + ": answer " + std::to_string(a + 1) + " has " +
                                    std::to_string(answers[a].size()) + " bytes, over " +
                                    std::to_string(kAnswerByteLimit) + ": " + answers[a]);
        for (int b = a + 1; b < 4; ++b)
          if (wordsOf(answers[a]) == wordsOf(answers[b]))
            report.problems.push_back(where + ": answers " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                                      " are the same: " + answers[a]);
      }
      std::string key;
      for (const std::string& w : wordsOf(question)) key += w + " ";
      const auto [first, isNew] = seen.emplace(key, where);
      if (!isNew) report.problems.push_back(where + ": the same question as " + first->second + ": " + question);
      if (set.levels[i] >= 1 && set.levels[i] <= 5) ++levels[set.levels[i]];
      const int right = std::atoi(set.correctanswer[i].c_str());
      if (right < 1 || right > 4) {
        report.problems.push_back(where + ": the right answer \"" + set.correctanswer[i] + "\" is not 1 to 4");
        continue;
      }
      ++positions[right];
      bool found = false;
      for (const NamedPassage& p : namedPassages(set.answerbooks[i], set.answerverses[i])) {
        const auto book = std::find(v.bookNames.begin(), v.bookNames.end(), p.book);
        if (book == v.bookNames.end() || p.reference.empty()) continue;
        for (const std::string& translation : shippedTranslations()) {
          G().set("translation", translation);
          if (answerFoundIn(answers[right - 1],
                            passageWords(passageText(static_cast<int>(book - v.bookNames.begin()) + 1, p.reference)))) {
            found = true;
            break;
          }
        }
        if (found) break;
      }
      if (!found)
        report.answerNotInPassage.push_back(where + " (" + set.answerbooks[i] + " " + set.answerverses[i] +
                                            "): " + question + " -> " + answers[right - 1]);
    }
    const size_t total = set.size();
    const int least = static_cast<int>(std::ceil(kLeastShare * static_cast<double>(total)));
    std::string spread = category + ": " + std::to_string(total) + " questions; levels";
    for (int l = 1; l <= 5; ++l) {
      spread += " " + std::to_string(l) + ":" + share(levels[l], total);
      if (levels[l] < least)
        report.problems.push_back(category + ": level " + std::to_string(l) + " has " + share(levels[l], total) +
                                  " of the questions, under 15 %");
    }
    spread += "; right answer at";
    for (int a = 1; a <= 4; ++a) {
      spread += " " + std::to_string(a) + ":" + share(positions[a], total);
      if (positions[a] < least)
        report.problems.push_back(category + ": the right answer is answer " + std::to_string(a) + " in " +
                                  share(positions[a], total) + " of the questions, under 15 %");
    }
    report.spreads.push_back(spread);
  }
  G().set("translation", translationBefore);
  return report;
}

int runContentCheck() {
  const ContentReport r = checkContent();
  logLine("Content check of " + std::to_string(V().totalNumberOfQuestions) + " questions");
  for (const std::string& line : r.spreads) logLine("  " + line);
  logLine("Answer not found in its passages, for review: " + std::to_string(r.answerNotInPassage.size()));
  for (const std::string& line : r.answerNotInPassage) logLine("  " + line);
  if (V().totalNumberOfQuestions == 0) logLine("PROBLEM: no questions are loaded");
  for (const std::string& line : r.problems) logLine("PROBLEM: " + line);
  const bool failed = !r.problems.empty() || V().totalNumberOfQuestions == 0;
  logLine(failed ? "Content check failed: " + std::to_string(r.problems.size()) + " problems" : "Content check passed");
  return failed ? 1 : 0;
}

}  // namespace lumora

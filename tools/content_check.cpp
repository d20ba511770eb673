/*
 * Checks the loaded question bank for answers its passages don't hold, options that give the
 * answer away, uneven spreads and facts asked twice. runContentCheck reads the exception and limit
 * files into ContentSettings, hands them to checkContent, logs the report and turns it into an
 * exit status. checkContent first goes through the questions one by one, then compares them in
 * pairs. Texts are compared as sets of lower-case, stemmed words: passageWords builds the set and
 * answerFoundIn looks an answer up in it. The bank must be loaded beforehand, and the game's
 * translation setting is switched during the check and put back.
 */
#include "tools/content_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>

#include "app/game.h"
#include "app/saved_game.h"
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
  // "vines" becomes "vine", while "his" is too short and "glass" ends in a double s, so both stay.
  // The result need not be a real word ("moses" gives "mose"): it only has to come out the same on
  // both sides of a comparison, so stem both.
  if (word.size() > 3 && word.back() == 's' && word[word.size() - 2] != 's') return word.substr(0, word.size() - 1);
  return word;
}

bool allDigits(const std::string& word) {
  // The test for empty is needed because all_of is true for an empty range.
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The words of a number in words, or none for a number too long to be one.
std::vector<std::string> numberWords(const std::string& digits) {
  // Nine digits fit even a 32-bit long, so std::stol can't overflow here. The caller passes digits
  // only.
  if (digits.size() > 9) return {};
  return wordsOf(numberInWords(std::stol(digits)));
}

std::string share(int count, size_t total) {
  // The percentage is cut, not rounded: 2 of 3 gives "2 (66 %)". A total of zero gives 0 % instead
  // of a division by zero.
  return std::to_string(count) + " (" + std::to_string(total ? count * 100 / static_cast<int>(total) : 0) + " %)";
}

// The text of a passage's verses without their numbers (the table of contents keeps its numbers); error lines
// left out.
std::string passageText(int bookNumber, const std::string& reference) {
  // The verses come in whatever translation the game is set to, so checkContent sets it before
  // each call.
  std::string text;
  for (const std::string& line : loadAndGetBibleVerses(bookNumber, reference)) {
    const size_t gap = bookNumber == kContentsBook ? std::string::npos : line.find("  ");
    const std::string verse = gap == std::string::npos ? line : line.substr(gap + 2);
    // The words of an error message must not count as words of the passage, or an answer could be
    // found in them.
    if (verse.rfind("ERROR", 0) == 0) continue;
    text += verse + "\n";
  }
  return text;
}

}  // namespace

// Works from the largest scale down and calls itself for the count and the remainder. 5120 gives
// "five thousand", then 120 gives "hundred" and "twenty": "five thousand hundred twenty". There is
// no "and" and no hyphen, so wordsOf can split the result. n must not be negative, since small
// values index the tables directly.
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

// Splits text into lower-case runs of ASCII letters and digits. Other characters end a word, apart
// from the cases handled below, so "Two-edged" gives "two" and "edged", and empty words are not
// stored.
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
    // Dropped without ending the word: "Lord's" becomes "lords", which stem then makes "lord".
    if (c == '\'') continue;
    // The curly quotes are three bytes in UTF-8. Two are skipped here and the loop's own step
    // takes the third.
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
    // The comma goes only between digits, so "5,000" is the one word "5000", while "5, 6" stays
    // two words because a space follows the comma.
    if (c == ',' && !word.empty() && allDigits(word) && std::isdigit(next)) continue;  // 5,000
    // The limit to ASCII keeps the result independent of the locale, in which isalnum may accept
    // higher bytes.
    if (std::isalnum(c) && c < 0x80)
      word += static_cast<char>(std::tolower(c));
    else
      endWord();
  }
  // The last word has no separator after it to end it.
  endWord();
  return words;
}

namespace {

// 1 to 19 for "one" to "nineteen", else 0.
long unitValue(const std::string& word) {
  // Zero serves as "not a number word", so "zero" itself is not told apart from other words.
  for (long n = 1; n < 20; ++n)
    if (numberInWords(n) == word) return n;
  return 0;
}

// The KJV counts in scores: "threescore and ten", "fourscore and five", "threescore years and ten", "sixscore
// thousand". Each such count also stands in the passage as the number it makes, in words ("seventy").
void addScores(const std::vector<std::string>& words, std::set<std::string>& out) {
  const std::string score = "score";
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // The word has to end in "score"; what stands before it is the multiplier. "threescore" leaves
    // "three" and gives 60, a bare "score" gives 20.
    if (w.size() < score.size() || w.compare(w.size() - score.size(), score.size(), score) != 0) continue;
    const std::string times = w.substr(0, w.size() - score.size());
    long value = 20 * (times.empty() || times == "a" ? 1 : unitValue(times));
    // Some other word that merely ends in "score", such as "underscore", has no number in front.
    if (value == 0) continue;
    // Looks for "and" directly after the score or one word later. "threescore years and ten" finds
    // it at the second place and makes 60 + 10 = 70. The bound on j + 1 keeps the look at the
    // following word inside the list.
    for (size_t j = i + 1; j <= i + 2 && j + 1 < words.size(); ++j)
      if (words[j] == "and" && unitValue(words[j + 1]) > 0) {
        value += unitValue(words[j + 1]);
        break;
      }
    // For "sixscore thousand" this adds "hundred" and "twenty", and "thousand" is in the passage
    // already. An answer of "120,000" is spelled "hundred twenty thousand" and so is found.
    for (const std::string& n : wordsOf(numberInWords(value))) out.insert(stem(n));
  }
}

}  // namespace

// Builds a generous set: the plain words plus other ways of writing them. Extra entries can only
// make an answer easier to find, never harder. The order and number of the words are lost.
std::set<std::string> passageWords(const std::string& text) {
  std::set<std::string> out;
  for (const std::string& w : wordsOf(text)) {
    out.insert(stem(w));
    // Digits go in both as they stand and spelled out, so "12" in the passage also answers to
    // "twelve".
    if (allDigits(w))
      for (const std::string& n : numberWords(w)) out.insert(stem(n));
  }
  // A hyphenated name (Maher-shalal-hash-baz) also counts as one word.
  std::string joined = text;
  joined.erase(std::remove(joined.begin(), joined.end(), '-'), joined.end());
  for (const std::string& w : wordsOf(joined)) out.insert(stem(w));
  // So do two words one translation writes apart ("tent makers" for "tentmakers").
  const std::vector<std::string> words = wordsOf(text);
  // Every pair of neighbours is joined, not only those that make a real word. "tent" and "makers"
  // give "tentmakers", stored as "tentmaker".
  for (size_t i = 1; i < words.size(); ++i) out.insert(stem(words[i - 1] + words[i]));
  addScores(words, out);
  return out;
}

namespace {

// True when each word that matters is somewhere in the passage, in whatever order. An answer
// without words counts as found, because nothing is left to look for.
bool allContentWordsIn(const std::string& answer, const std::set<std::string>& passage) {
  const std::vector<std::string> words = wordsOf(answer);
  std::vector<std::string> content;
  std::copy_if(words.begin(), words.end(), std::back_inserter(content),
               [](const std::string& w) { return !kSmallWords.count(w); });
  // An answer made up of small words alone, such as "It is I", is looked up with all of them;
  // otherwise it would pass with nothing checked.
  if (content.empty()) content = words;
  return std::all_of(content.begin(), content.end(), [&](const std::string& w) {
    if (passage.count(stem(w))) return true;
    // A number may stand in the passage as digits, matched above, or in words. "5000" is also
    // found where both "five" and "thousand" occur.
    if (!allDigits(w)) return false;
    const std::vector<std::string> spelled = numberWords(w);
    // numberWords gives nothing for a number of more than nine digits, and all_of over nothing
    // would call it found.
    return !spelled.empty() && std::all_of(spelled.begin(), spelled.end(),
                                           [&](const std::string& s) { return passage.count(stem(s)) > 0; });
  });
}

}  // namespace

bool answerFoundIn(const std::string& answer, const std::set<std::string>& passage) {
  // "A vine (gourd)": the words of two translations; either reading will do.
  const size_t open = answer.find('('), close = answer.find(')', open == std::string::npos ? 0 : open);
  // Tries "A vine " and then "gourd". Each call gets a shorter text, so further brackets are
  // worked off the same way and the recursion ends.
  if (open != std::string::npos && close != std::string::npos)
    return answerFoundIn(answer.substr(0, open) + answer.substr(close + 1), passage) ||
           answerFoundIn(answer.substr(open + 1, close - open - 1), passage);
  if (allContentWordsIn(answer, passage)) return true;
  // "Two-edged" for "twoedged".
  std::string joined = answer;
  joined.erase(std::remove(joined.begin(), joined.end(), '-'), joined.end());
  // Without a hyphen the text is unchanged and a second search would only repeat the first.
  return joined != answer && allContentWordsIn(joined, passage);
}

namespace {

// The fields of a tab-separated line.
std::vector<std::string> tabFields(const std::string& line) {
  // Empty fields are kept, so two tabs in a row give an empty field between them. There is at
  // least one field in the result, which lets readContentLimits use f[0] without a check.
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// Calls each(line number, fields) for every line that is neither empty nor a comment.
template <class Each>
void eachSettingLine(const std::string& text, Each each) {
  size_t start = 0, number = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Counted before the skip below, so comments and blank lines are included in the numbers that
    // error messages give.
    ++number;
    start = end + 1;
    // Only a # in the first column makes a comment; after a space it belongs to the setting.
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    each(number, tabFields(line));
  }
}

// The smaller text goes first, so a pair has one key whichever question is named first. A tab
// can't occur inside a field read by tabFields, which makes it a clear divider.
std::string pairKey(const std::string& a, const std::string& b) { return a < b ? a + "\t" + b : b + "\t" + a; }

// A passage as a span of verses of one book; chapter and verse packed as chapter * 1000 + verse.
struct Span {
  int book = 0;
  // Both ends belong to the span: 3:16-18 is 3016 to 3018. The packing keeps the order of verses
  // as long as verse numbers stay below 1000.
  long first = 0, last = 0;
};

// Reads a number at position at and moves at just past it. When no number can be read there, as at
// the end of "3:", the result is -1 and at stays where it was.
long verseNumber(const std::string& text, size_t& at) {
  size_t used = 0;
  long n = 0;
  try {
    n = std::stol(text.substr(at), &used);
  } catch (const std::exception&) {
    return -1;
  }
  at += used;
  return n;
}

// "3:16", "3:16-18" or "3:16-4:2"; nothing when the reference has another form.
std::optional<Span> parseSpan(int book, const std::string& reference) {
  size_t at = 0;
  const long c1 = verseNumber(reference, at);
  if (c1 < 0 || at >= reference.size() || reference[at] != ':') return std::nullopt;
  const long v1 = verseNumber(reference, ++at);
  if (v1 < 0) return std::nullopt;
  long c2 = c1, v2 = v1;
  if (at < reference.size() && reference[at] == '-') {
    // The number after the dash is first taken for a verse. In "3:16-4:2" it is 4, and the colon
    // after it shows that it was a chapter: c2 becomes 4, v2 is read again as 2, and the span is
    // 3016 to 4002.
    v2 = verseNumber(reference, ++at);
    if (v2 < 0) return std::nullopt;
    if (at < reference.size() && reference[at] == ':') {
      c2 = v2;
      v2 = verseNumber(reference, ++at);
      if (v2 < 0) return std::nullopt;
    }
  }
  // Spaces may follow, but other text, such as the rest of "3:16, 18", means the span would cover
  // only part of the reference.
  if (reference.find_first_not_of(' ', at) != std::string::npos) return std::nullopt;
  return Span{book, c1 * 1000 + v1, c2 * 1000 + v2};
}

// One shared verse is enough: 3:16-18 and 3:18-20 overlap at 3018.
bool sameVerses(const Span& a, const Span& b) { return a.book == b.book && a.first <= b.last && b.first <= a.last; }
// Within three verses of each other in one chapter: the same scene.
bool nearVerses(const Span& a, const Span& b) {
  // 3:16 and 3:19 are near, since 3019 - 3 = 3016; 3:20 is too far. The gap between packed
  // chapters keeps 3:36 and 4:1 apart, since 4001 - 3 is still above 3036. Spans that overlap are
  // also near, which checkContent relies on when it drops pairs that are not near.
  return a.book == b.book && a.first - 3 <= b.last && b.first - 3 <= a.last;
}

// The words that carry an answer's meaning, plural as singular: "The serpent" and "A serpent" say the same.
std::vector<std::string> contentStems(const std::string& text) {
  // Order and repeats are kept, so "bread and fish" and "fish and bread" do not compare as equal.
  // A text of small words alone gives an empty list.
  std::vector<std::string> out;
  for (const std::string& w : wordsOf(text))
    if (!kSmallWords.count(w)) out.push_back(stem(w));
  return out;
}

// Characters, not bytes: a UTF-8 continuation byte adds nothing.
size_t lengthOf(const std::string& text) {
  // "Cæsar" has six bytes but counts as five characters.
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// "a", "an" or "the" when the option starts with it, else "".
std::string articleOf(const std::string& option) {
  const std::vector<std::string> words = wordsOf(option);
  if (words.empty()) return "";
  const std::string& w = words.front();
  return w == "a" || w == "an" || w == "the" ? w : "";
}

// One question with what the rules compare, worked out once.
struct Checked {
  std::string where, question, books, verses;
  std::string answers[4];
  int right = 0;  // 0-based
  // References that parseSpan can't read, and the table of contents, leave no span here. A
  // question without spans takes no part in the comparison of pairs.
  std::vector<Span> spans;
  std::vector<std::string> rightStems;
  std::set<std::string> questionWords;
};

std::string percent(long part, long whole) {
  return std::to_string(whole ? part * 100 / whole : 0) + " %";
}

}  // namespace

// Each line is "translation, question, reason". The question must be written exactly as in the
// bank, because checkContent looks it up by its full text. A bad line is reported and skipped
// while the others still count, and a repeated key takes the later reason.
void readMissExceptions(const std::string& text, ContentSettings& settings, std::vector<std::string>& errors) {
  eachSettingLine(text, [&](size_t line, const std::vector<std::string>& f) {
    const auto& translations = shippedTranslations();
    if (f.size() != 3 || f[1].empty() || f[2].empty() ||
        std::find(translations.begin(), translations.end(), f[0]) == translations.end())
      errors.push_back("translation exceptions, line " + std::to_string(line) +
                       ": want a shipped translation, a question and a reason, separated by tabs");
    else
      settings.misses[f[0] + "\t" + f[1]] = f[2];
  });
}

void readPairExceptions(const std::string& text, ContentSettings& settings, std::vector<std::string>& errors) {
  eachSettingLine(text, [&](size_t line, const std::vector<std::string>& f) {
    if (f.size() != 3 || f[0].empty() || f[1].empty() || f[2].empty())
      errors.push_back("pair exceptions, line " + std::to_string(line) +
                       ": want two questions and a reason, separated by tabs");
    else
      settings.pairs[pairKey(f[0], f[1])] = f[2];
  });
}

void readContentLimits(const std::string& text, ContentSettings& settings, std::vector<std::string>& errors) {
  eachSettingLine(text, [&](size_t line, const std::vector<std::string>& f) {
    const std::string& l = f[0];
    const std::string key = "least-per-category ";
    char* end = nullptr;
    // "least-per-category 40" gives 40 and leaves end on the closing zero byte. A line with
    // another beginning gives -1 and leaves end null.
    const long n = l.rfind(key, 0) == 0 ? std::strtol(l.c_str() + key.size(), &end, 10) : -1;
    // n < 0 has to be tested before *end, because end is null when the key did not match. An end
    // that has not moved means there were no digits, and a byte other than zero means there is
    // text after the number.
    if (f.size() != 1 || n < 0 || end == l.c_str() + key.size() || *end != '\0')
      errors.push_back("limits, line " + std::to_string(line) + ": want least-per-category N");
    else
      settings.leastPerCategory = static_cast<int>(n);
  });
}

// Questions that break a rule are reported and the check goes on, so one run shows every finding.
// An excused finding goes to report.excused and does not count as a problem.
ContentReport checkContent(const ContentSettings& settings) {
  Vars& v = V();
  ContentReport report;
  const std::string translationBefore = G().text("translation", "WEB");
  // The prefixes "M" and "P" keep translation and pair exceptions apart in one set. Whatever is
  // not in it at the end has excused nothing.
  std::set<std::string> usedExceptions;
  std::map<std::string, int> misses, excusedMisses;  // per translation
  std::vector<Checked> bank;
  long withOneLongest = 0, longestRight = 0, articleGiveaways = 0, wordGiveaways = 0, longRight = 0;
  std::map<std::string, std::string> seen;  // a question's words -> where it first stands
  // Slots count from 1 and the first one looked at is slot 2, which goes with the first category
  // name. A slot without a name is called by its number.
  for (size_t slot = 2; slot <= v.questions.size(); ++slot) {
    if (!v.questions[slot - 1]) continue;
    const QuestionSet& set = *v.questions[slot - 1];
    const std::string category = slot - 2 < v.categories.size() ? v.categories[slot - 2] : std::to_string(slot);
    // Indexed by the level 1 to 5 and the position 1 to 4 themselves; element 0 stays unused.
    int levels[6] = {}, positions[5] = {};
    for (size_t n = 1; n <= set.size(); ++n) {
      const size_t i = n - 1;
      Checked q;
      q.where = category + " #" + std::to_string(n);
      q.question = set.questions[i];
      q.books = set.answerbooks[i];
      q.verses = set.answerverses[i];
      const std::string answers[4] = {set.answers1[i], set.answers2[i], set.answers3[i], set.answers4[i]};
      std::copy(std::begin(answers), std::end(answers), q.answers);
      const std::string& where = q.where;
      const std::string& question = q.question;
      // This limit and the one for answers are in bytes, not characters, so an accented letter
      // takes more than one.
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
      // seen spans all categories. emplace leaves an existing entry alone, so a third copy is also
      // reported against the first place.
      const auto [first, isNew] = seen.emplace(key, where);
      if (!isNew) report.problems.push_back(where + ": the same question as " + first->second + ": " + question);
      if (set.levels[i] >= 1 && set.levels[i] <= 5) ++levels[set.levels[i]];
      // atoi gives 0 for text that is not a number, and the range check below catches that.
      const int right = std::atoi(set.correctanswer[i].c_str());
      if (right < 1 || right > 4) {
        report.problems.push_back(where + ": the right answer \"" + set.correctanswer[i] + "\" is not 1 to 4");
        // Without a right answer there is nothing for the later rules to compare, and q.right
        // would not be a valid index. The question stays out of bank but still counts in the
        // category's total.
        continue;
      }
      ++positions[right];
      q.right = right - 1;
      const std::string& rightAnswer = answers[q.right];

      // In every translation on its own, some passage of the question holds the right answer.
      std::vector<std::pair<int, std::string>> passages;  // book number, reference
      for (const NamedPassage& p : namedPassages(q.books, q.verses)) {
        const auto book = std::find(v.bookNames.begin(), v.bookNames.end(), p.book);
        // A passage with an unknown book or no reference can't be loaded. If no other passage is
        // left, the answer counts as missing in each translation.
        if (book == v.bookNames.end() || p.reference.empty()) continue;
        const int number = static_cast<int>(book - v.bookNames.begin()) + 1;
        passages.emplace_back(number, p.reference);
        if (number == kContentsBook) continue;  // the table of contents has no verses to share
        if (const auto span = parseSpan(number, p.reference)) q.spans.push_back(*span);
      }
      for (const std::string& translation : shippedTranslations()) {
        G().set("translation", translation);
        // One passage must hold the answer by itself; words are not gathered from several.
        const bool found = std::any_of(passages.begin(), passages.end(), [&](const auto& p) {
          return answerFoundIn(rightAnswer, passageWords(passageText(p.first, p.second)));
        });
        if (found) continue;
        const std::string finding = where + " (" + q.books + " " + q.verses + "): the right answer \"" + rightAnswer +
                                    "\" is not in the " + translation + ": " + question;
        const auto exception = settings.misses.find(translation + "\t" + question);
        if (exception != settings.misses.end()) {
          // Noted for each translation, so an exception for one does not hide that the other's is
          // no longer needed.
          usedExceptions.insert("M\t" + exception->first);
          ++excusedMisses[translation];
          report.excused.push_back(finding + " [" + exception->second + "]");
        } else {
          ++misses[translation];
          report.problems.push_back(finding);
        }
      }

      // Give-aways in the options: length, article, a word of the question.
      size_t lengths[4];
      for (int a = 0; a < 4; ++a) lengths[a] = lengthOf(answers[a]);
      const size_t longest = *std::max_element(std::begin(lengths), std::end(lengths));
      // With two options tied for the longest, length gives nothing away, so the question is left
      // out of both tallies.
      if (std::count(std::begin(lengths), std::end(lengths), longest) == 1) {
        ++withOneLongest;
        if (lengths[q.right] == longest) ++longestRight;
      }
      bool allShorter = true, othersAlike = true, othersRepeat = false;
      const std::set<std::string> asked = [&] {
        std::set<std::string> s;
        for (const std::string& w : contentStems(question)) s.insert(w);
        return s;
      }();
      auto repeats = [&](const std::string& option) {
        const std::vector<std::string> stems = contentStems(option);
        return std::any_of(stems.begin(), stems.end(), [&](const std::string& w) { return asked.count(w) > 0; });
      };
      // The wrong option that the others' articles are compared with: answer 0, or 1 when 0 is the
      // right one.
      const int firstWrong = q.right == 0 ? 1 : 0;
      for (int a = 0; a < 4; ++a) {
        if (a == q.right) continue;
        // The factor 1.5 in whole numbers: 15 characters against 10 gives 30 >= 30 and is
        // reported, 14 gives 28 and is not.
        allShorter = allShorter && 2 * lengths[q.right] >= 3 * lengths[a];
        othersAlike = othersAlike && articleOf(answers[a]) == articleOf(answers[firstWrong]);
        othersRepeat = othersRepeat || repeats(answers[a]);
      }
      if (allShorter) {
        ++longRight;
        report.problems.push_back(where + ": the right answer is 1.5 times as long as every wrong one: " +
                                  rightAnswer);
      }
      // "The sword" among "A bow", "A spear" and "A net" is reported. Having no article counts as
      // a kind of its own, so wrong options without one are also alike.
      if (othersAlike && articleOf(rightAnswer) != articleOf(answers[firstWrong])) {
        ++articleGiveaways;
        report.problems.push_back(where + ": only the right answer differs in its article: " + rightAnswer);
      }
      if (!othersRepeat && repeats(rightAnswer)) {
        ++wordGiveaways;
        report.problems.push_back(where + ": only the right answer repeats a word of the question: " + rightAnswer);
      }
      q.rightStems = contentStems(rightAnswer);
      // Digits in a question are its references ("Revelation 1:7"), not a count that could give an answer away.
      std::string withoutDigits = question;
      // passageWords would turn the "1:7" of a reference into "one" and "seven", and the question
      // would then seem to name another question's answer "Seven".
      std::replace_if(withoutDigits.begin(), withoutDigits.end(),
                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }, ' ');
      q.questionWords = passageWords(withoutDigits);
      // where and question refer to strings inside q, so they must not be used after this move.
      bank.push_back(std::move(q));
    }
    const size_t total = set.size();
    // Rounded up, so that a count just under the share is not let through. In an empty category
    // this is 0 and no level or position is reported.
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
    // Zero means no limit. It is tested first, so that the cast to size_t does not see a negative
    // number.
    if (settings.leastPerCategory > 0 && total < static_cast<size_t>(settings.leastPerCategory))
      report.problems.push_back(category + ": " + std::to_string(total) + " questions, under " +
                                std::to_string(settings.leastPerCategory));
    report.spreads.push_back(spread);
  }
  // Must run after the last passage lookup, or the player would be left in the last translation
  // checked. Nothing in the loops above returns early past it.
  G().set("translation", translationBefore);

  // No fact twice: two questions on the same verses with the same right answer, or a question that names the right
  // answer of another on the same scene (within three verses).
  int pairs = 0, excusedPairs = 0;
  for (size_t a = 0; a < bank.size(); ++a) {
    // Starting after a compares each pair once and no question with itself, across categories too.
    // The work grows with the square of the bank's size.
    for (size_t b = a + 1; b < bank.size(); ++b) {
      const Checked &p = bank[a], &q = bank[b];
      bool near = false, verses = false;
      for (const Span& x : p.spans)
        for (const Span& y : q.spans) {
          near = near || nearVerses(x, y);
          verses = verses || sameVerses(x, y);
        }
      if (!near) continue;
      std::string finding;
      // Two right answers of small words alone both have empty stems and would compare as equal,
      // so empty ones are left out.
      if (verses && !p.rightStems.empty() && p.rightStems == q.rightStems)
        finding = p.where + " and " + q.where + ": the same passage and right answer (" + p.answers[p.right] + ")";
      else if (answerFoundIn(q.answers[q.right], p.questionWords))
        finding = p.where + " names the right answer of " + q.where + " (" + q.answers[q.right] + ")";
      else if (answerFoundIn(p.answers[p.right], q.questionWords))
        finding = q.where + " names the right answer of " + p.where + " (" + p.answers[p.right] + ")";
      else
        continue;
      finding += ": " + p.question + " / " + q.question;
      const auto exception = settings.pairs.find(pairKey(p.question, q.question));
      if (exception != settings.pairs.end()) {
        usedExceptions.insert("P\t" + exception->first);
        ++excusedPairs;
        report.excused.push_back(finding + " [" + exception->second + "]");
      } else {
        ++pairs;
        report.problems.push_back(finding);
      }
    }
  }

  // An exception that allows nothing is out of date: its question was mended or reworded.
  for (const auto& [key, reason] : settings.misses)
    if (!usedExceptions.count("M\t" + key))
      report.problems.push_back("the translation exception allows nothing: " + key);
  // Keys are compared by exact text, so an exception whose question was mistyped also turns up
  // here.
  for (const auto& [key, reason] : settings.pairs)
    if (!usedExceptions.count("P\t" + key)) report.problems.push_back("the pair exception allows nothing: " + key);

  // Reading a map with [] adds a zero for a translation without findings, so each one gets its
  // line.
  for (const std::string& translation : shippedTranslations())
    report.figures.push_back("Right answers not in the " + translation + ": " + std::to_string(misses[translation]) +
                             " (and " + std::to_string(excusedMisses[translation]) + " excepted)");
  report.figures.push_back("Pairs with the same passage and answer, or naming another's answer: " +
                           std::to_string(pairs) + " (and " + std::to_string(excusedPairs) + " excepted)");
  // The added 0.5 rounds the limit before the cast cuts it: 0.29 * 100 comes out just below 29 and
  // would otherwise print as 28.
  report.figures.push_back("Longest option right: " + std::to_string(longestRight) + " of the " +
                           std::to_string(withOneLongest) + " questions with one longest option, " +
                           percent(longestRight, withOneLongest) + " (limit " +
                           std::to_string(static_cast<int>(kLongestRightLimit * 100 + 0.5)) + " %)");
  // Compared as a product, not a quotient, so no division by zero arises when no question has one
  // longest option.
  if (static_cast<double>(longestRight) > kLongestRightLimit * static_cast<double>(withOneLongest))
    report.problems.push_back("the longest option is the right one in " + percent(longestRight, withOneLongest) +
                              " of the questions with one longest option, over " +
                              std::to_string(static_cast<int>(kLongestRightLimit * 100 + 0.5)) + " %");
  report.figures.push_back("Right answers 1.5 times as long as every wrong one: " + std::to_string(longRight));
  report.figures.push_back("Only the right answer differs in its article: " + std::to_string(articleGiveaways));
  report.figures.push_back("Only the right answer repeats a word of the question: " + std::to_string(wordGiveaways));
  return report;
}

int runContentCheck() {
  ContentSettings settings;
  std::vector<std::string> errors;
  auto read = [&](const std::string& file, void (*reader)(const std::string&, ContentSettings&,
                                                          std::vector<std::string>&)) {
    // A file that can't be loaded is passed over: its exceptions are then absent, or its limit
    // keeps the default.
    if (const auto text = loadFile({file, platform::Dir::Resources, "questions/"})) reader(*text, settings, errors);
  };
  read(kMissExceptionsFile, readMissExceptions);
  read(kPairExceptionsFile, readPairExceptions);
  read(kContentLimitsFile, readContentLimits);
  ContentReport r = checkContent(settings);
  // Mistakes in the settings files come first and count as problems, so a bad line alone makes the
  // check fail.
  r.problems.insert(r.problems.begin(), errors.begin(), errors.end());
  logLine("Content check of " + std::to_string(V().totalNumberOfQuestions) + " questions");
  for (const std::string& line : r.spreads) logLine("  " + line);
  for (const std::string& line : r.figures) logLine(line);
  logLine("Allowed by a reviewed exception: " + std::to_string(r.excused.size()));
  for (const std::string& line : r.excused) logLine("  " + line);
  if (V().totalNumberOfQuestions == 0) logLine("PROBLEM: no questions are loaded");
  for (const std::string& line : r.problems) logLine("PROBLEM: " + line);
  // An empty bank breaks none of the rules for questions, so it has to be made a failure here.
  const bool failed = !r.problems.empty() || V().totalNumberOfQuestions == 0;
  logLine(failed ? "Content check failed: " + std::to_string(r.problems.size()) + " problems" : "Content check passed");
  // Serves as a process exit status, with zero for success.
  return failed ? 1 : 0;
}

}  // namespace lumora

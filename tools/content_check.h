#pragma once
// The content check of the question bank: every right answer in its passages in each shipped translation, no fact
// asked twice, no option that gives the answer away, the sizes and spreads per category, and the limits on length.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace lumora {

inline constexpr size_t kQuestionByteLimit = 200;
inline constexpr size_t kAnswerByteLimit = 60;
inline constexpr double kLeastShare = 0.15;  // of a category's questions, for every level and every answer position
// Of the questions with one longest option, the share in which that option is the right one (a quarter by chance).
inline constexpr double kLongestRightLimit = 0.28;

// The settings files, in questions/ beside the question table.
inline constexpr const char* kMissExceptionsFile = "translation-exceptions.txt";
inline constexpr const char* kPairExceptionsFile = "pair-exceptions.txt";
inline constexpr const char* kContentLimitsFile = "content-limits.txt";

// The reviewed exceptions and the size limit, read from files beside the question table.
struct ContentSettings {
  // A translation and a question text, joined by a tab -> why its right answer may be missing from that translation.
  std::map<std::string, std::string> misses;
  // Two question texts in byte order, joined by a tab -> why the two may share a passage and an answer.
  std::map<std::string, std::string> pairs;
  int leastPerCategory = 0;  // 0 when the bank is not yet held to a size
};

struct ContentReport {
  std::vector<std::string> problems;  // each fails the check
  std::vector<std::string> figures;   // misses per translation, pairs, the longest-answer share, give-aways
  std::vector<std::string> spreads;   // the size, level and position counts per category
  std::vector<std::string> excused;   // the findings an exception allows, with its reason
};

// A number written out in words ("forty", "hundred twenty" for 120, "five thousand"), as old translations print them.
std::string numberInWords(long n);
// The words of a text in lower case, punctuation ignored, apostrophes joined ("Peter's" is "peters").
std::vector<std::string> wordsOf(const std::string& text);
// The words of a passage with each number also in words (a count in scores too), each hyphenated word and each two
// neighbours also joined, for finding answers in it.
std::set<std::string> passageWords(const std::string& text);
// True when every content word of the answer (every word, when all are small words) occurs in the passage's words;
// a number counts as found in digits or in words. "A vine (gourd)" is found when "A vine" or "gourd" is, and
// "Two-edged" also as "Twoedged".
bool answerFoundIn(const std::string& answer, const std::set<std::string>& passage);

// Reads the exception lists and the limits: "TRANSLATION<TAB>question<TAB>reason" lines for misses,
// "question<TAB>question<TAB>reason" lines for pairs, "least-per-category N" for the limits; '#' starts a comment
// line. Each line that breaks its form is added to errors.
void readMissExceptions(const std::string& text, ContentSettings& settings, std::vector<std::string>& errors);
void readPairExceptions(const std::string& text, ContentSettings& settings, std::vector<std::string>& errors);
void readContentLimits(const std::string& text, ContentSettings& settings, std::vector<std::string>& errors);

// Checks the loaded bank; passages are read in every shipped translation.
ContentReport checkContent(const ContentSettings& settings = {});
// Reads the settings from questions/ of the resources, checks and logs the report; 0 when nothing failed, else 1.
int runContentCheck();

}  // namespace lumora

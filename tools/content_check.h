#pragma once
// The content check of the question bank: duplicates, equal answers, over-long texts, the spread of levels and of
// right-answer positions per category, and the questions whose right answer their passages do not contain.

#include <set>
#include <string>
#include <vector>

namespace lumora {

inline constexpr size_t kQuestionByteLimit = 200;
inline constexpr size_t kAnswerByteLimit = 60;
inline constexpr double kLeastShare = 0.15;  // of a category's questions, for every level and every answer position

struct ContentReport {
  std::vector<std::string> problems;            // each fails the check
  std::vector<std::string> spreads;             // the level and position counts per category
  std::vector<std::string> answerNotInPassage;  // for review; not a failure
};

// A number written out in words ("forty", "hundred twenty" for 120, "five thousand"), as old translations print them.
std::string numberInWords(long n);
// The words of a text in lower case, punctuation ignored, apostrophes joined ("Peter's" is "peters").
std::vector<std::string> wordsOf(const std::string& text);
// The words of a passage with each number also in words, for finding answers in it.
std::set<std::string> passageWords(const std::string& text);
// True when every content word of the answer (every word, when all are small words) occurs in the passage's words;
// a number counts as found in digits or in words.
bool answerFoundIn(const std::string& answer, const std::set<std::string>& passage);

// Checks the loaded bank; passages are read in every shipped translation.
ContentReport checkContent();
// Logs the report; 0 when nothing failed, else 1.
int runContentCheck();

}  // namespace lumora

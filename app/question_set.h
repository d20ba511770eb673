#pragma once
// One decoded question file, as the bank keeps it.

#include <string>
#include <vector>

namespace lumora {

// One decoded question file: parallel lists, element n belongs to question n.
struct QuestionSet {
  std::vector<std::string> questions, answers1, answers2, answers3, answers4, correctanswer, answerbooks,
      answerverses;
  std::vector<int> levels;
  size_t size() const { return questions.size(); }
};

}  // namespace lumora

// Question files with damaged texts load bounded, with a line for each damaged text.

#include "play/bank.h"

#include <gtest/gtest.h>

#include "tools/bank_fixture.h"

using namespace lumora;
using lumora::testing::BankGame;
using lumora::testing::FixtureQuestion;

TEST(QuestionBank, TextsLongerThanAQuestionCanBeAreCutOnACharacterBoundaryAndNamed) {
  BankGame b;
  std::vector<FixtureQuestion> questions(3);
  questions[0].question = std::string(10 << 20, 'q');                    // a 10 MB question
  questions[1].answers[2] = std::string(199, 'a') + "\xC3\xA9" + "tail";  // é across the limit
  questions[2].verses = std::string(5000, '1') + ":1";
  questions[2].question = "Fine?";
  b.loadBank({{"Damaged", questions}});
  const QuestionSet& set = *V().questions.at(1);
  EXPECT_EQ(set.questions[0].size(), 1000u);
  EXPECT_EQ(set.answers3[1], std::string(199, 'a')) << "the two-byte character is left out whole";
  EXPECT_EQ(set.answerverses[2].size(), 100u);
  EXPECT_EQ(set.questions[2], "Fine?");
  EXPECT_EQ(b.test().countLogged("it is cut to fit"), 3u);
  EXPECT_TRUE(b.logged("the text of question 1 has 10485760 bytes, more than 1000"));
}

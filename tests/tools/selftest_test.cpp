// The self-test on small banks, and on the shipped bank through the game binary.

#include "tools/selftest.h"

#include <gtest/gtest.h>

#include "tools/bank_fixture.h"

using namespace lumora;
using lumora::testing::BankGame;
using lumora::testing::FixtureQuestion;
using lumora::testing::runLumora;
using lumora::testing::TempDir;

namespace {

// John has 3:16 and nothing else, Acts has 1:8 and 1:9, so a question on John 3:17 or Acts 1:10
// asks for a verse that is not there.
const char* kJohn = "{3:16}For God so loved the world.\n";
const char* kActs = "{1:8}You will receive power.\n{1:9}He was taken up.\n";

// Both translations start with the same verses, so a bad passage counts twice, once for each. A
// test that wants them to differ rewrites one book after construction.
struct SelfTest : BankGame {
  SelfTest() {
    for (const char* t : {"WEB", "KJV"}) {
      verses(t, "43-John", kJohn);
      verses(t, "44-Acts", kActs);
    }
  }
};

}  // namespace

TEST(SelfTest, NamedPassagesPairBooksAndReferencesByPosition) {
  // The closing semicolons add no empty third pair. In the uneven lists below, the reference
  // without a book still gets its entry, with the book left empty.
  const auto p = namedPassages("John; Acts;", "3:16;1:8-9;");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].book, "Acts");
  EXPECT_EQ(p[1].reference, "1:8-9");
  const auto uneven = namedPassages("John", "3:16;1:8");
  ASSERT_EQ(uneven.size(), 2u);
  EXPECT_EQ(uneven[1].book, "");
}

TEST(SelfTest, EveryPassageIsLookedUpInBothTranslations) {
  struct Case {
    const char* name;
    std::vector<FixtureQuestion> questions;
    const char* missingKjvActs;  // the KJV's Acts, when it is to differ from the WEB's
    // The sum over both translations: 2 is one problem in each, 1 is a problem in the KJV alone,
    // and the 4 for "316" is two in each.
    int problems;
    const char* logged;
  } cases[] = {
      {"all there",
       {{.question = "q1", .books = "John;Acts;", .verses = "3:16;1:8-9;"}},
       nullptr,
       0,
       "||||e|1.json #1 Acts 1:8-9"},
      {"a later passage is missing",
       {{.question = "q1", .books = "John;Acts", .verses = "3:16;1:10"}},
       nullptr,
       2,
       "ERROR filename:44-Acts.ENG_WEB.txt, chapter:1, verse:10"},
      {"missing in the KJV only",
       {{.question = "q1", .books = "Acts", .verses = "1:9"}},
       "{1:8}Ye shall receive.\n",
       1,
       "ERROR filename:44-Acts.ENG_KJV.txt, chapter:1, verse:9"},
      {"a book outside the list",
       {{.question = "q1", .books = "Hezekiah", .verses = "1:1"}},
       nullptr,
       2,
       "||||e|DATA PROBLEM category:2, question:1, text:q1, book:Hezekiah, passage:1:1"},
      {"a passage without its book",
       {{.question = "q1", .books = "John", .verses = "3:16;1:8"}},
       nullptr,
       2,
       "DATA PROBLEM category:2, question:1, text:q1, book:, passage:1:8"},
      {"a reference without a colon",
       {{.question = "q1", .books = "John", .verses = "316"}},
       nullptr,
       4,
       "ERROR WITH AnswerVerseA, answerVerse:316"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case writes both books again, so the KJV's changed Acts does not
    // carry over into the cases after it.
    SelfTest s;
    if (c.missingKjvActs) s.verses("KJV", "44-Acts", c.missingKjvActs);
    s.loadBank({{"New Testament", c.questions}});
    EXPECT_EQ(testAllQuestionAnswers(), c.problems) << c.name;
    EXPECT_TRUE(s.logged(c.logged)) << c.name;
    EXPECT_TRUE(s.logged("||||e|done with testAllQuestionAnswers")) << c.name;
    EXPECT_EQ(G().text("translation"), "WEB") << "the player's translation is left as it was";
  }
}

TEST(SelfTest, ADataProblemGoesOnWithTheNextCategory) {
  SelfTest s;
  // q1 has a reference but no book, which ends its category, so the missing 9:9 of q2 is not
  // looked up. q3, in the next category, still is.
  s.loadBank({{"First", {{.question = "q1", .books = "", .verses = "3:16"}, {.question = "q2", .verses = "9:9"}}},
              {"Second", {{.question = "q3", .verses = "3:17"}}}});
  EXPECT_EQ(testAllQuestionAnswers(), 4);  // a data problem and a missing verse, in each translation
  EXPECT_FALSE(s.logged("verse:9")) << "the rest of the first category is passed over";
  EXPECT_TRUE(s.logged("ERROR filename:43-John.ENG_KJV.txt, chapter:3, verse:17"));
}

TEST(SelfTest, TheShippedBankPassesInBothTranslations) {
  TempDir dir;
  // Error output goes to a file of its own so that a failing run can show it in the test message.
  EXPECT_EQ(runLumora("--self-test --resources '" + std::string(LUMORA_SOURCE_DIR) + "/assets' --log '" + dir.path() +
                      "/log.txt' 2>'" + dir.path() + "/err.txt'"),
            0)
      << dir.read("err.txt");
  const std::string log = dir.read("log.txt");
  // Shows that the KJV had its turn, so the absence of ERROR checked below is not due to its being
  // left out.
  EXPECT_NE(log.find("testAllQuestionAnswers in bibles/ENG_KJV/"), std::string::npos);
  EXPECT_NE(log.find("done with testAllQuestionAnswers"), std::string::npos);
  EXPECT_EQ(log.find("ERROR"), std::string::npos);
}

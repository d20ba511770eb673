// The content check on small banks, and on the shipped bank through the game binary.

#include "tools/content_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/bank_fixture.h"

using namespace lumora;
using lumora::testing::BankGame;
using lumora::testing::FixtureQuestion;
using lumora::testing::runLumora;
using lumora::testing::TempDir;

namespace {

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Five questions, one per level, the right answer in every position, each found in John 3:16.
std::vector<FixtureQuestion> wellSpread(const std::string& name) {
  std::vector<FixtureQuestion> out;
  for (int n = 1; n <= 5; ++n)
    out.push_back({.question = name + " " + std::to_string(n) + "?",
                   .right = std::to_string((n - 1) % 4 + 1),
                   .answers = {"God", "world", "loved", "so loved"},
                   .level = n});
  return out;
}

}  // namespace

TEST(ContentCheck, NumbersAreWrittenAsOldTranslationsWriteThem) {
  struct Case {
    long n;
    const char* words;
  } cases[] = {{7, "seven"},       {40, "forty"},           {99, "ninety nine"},
               {100, "hundred"},   {120, "hundred twenty"}, {969, "nine hundred sixty nine"},
               {1000, "thousand"}, {5000, "five thousand"}, {144000, "hundred forty four thousand"}};
  for (const Case& c : cases) EXPECT_EQ(numberInWords(c.n), c.words) << c.n;
}

TEST(ContentCheck, AnAnswerIsFoundWhenAllItsContentWordsAreInThePassage) {
  struct Case {
    const char* answer;
    const char* passage;
    bool found;
  } cases[] = {
      {"Damascus", "As he travelled, he came near Damascus.", true},
      {"The Sea of Galilee", "walking by the sea of Galilee", true},
      {"Peter's house", "he came into Peter\xE2\x80\x99s house", true},
      {"Twelve", "he called his 12 disciples", true},
      {"12", "he called his twelve disciples", true},
      {"120", "about an hundred and twenty", true},
      {"5,000", "about five thousand men", true},
      {"Sons", "he had a son", true},
      {"Caesar", "render unto C\xC3\xA6sar", true},
      {"Maher-shalal-hash-baz", "Call his name Maher-shalal-hash-baz.", true},
      {"Mahershalalhashbaz", "Call his name Maher-shalal-hash-baz.", true},
      {"Those with fins and scales", "whatever has fins and scales", true},
      {"Fire and brimstone", "fire fell", false},
      {"Forty days", "four days", false},
      {"Judas", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(answerFoundIn(c.answer, passageWords(c.passage)), c.found) << c.answer;
}

TEST(ContentCheck, ABankWithoutFlawsPasses) {
  BankGame b;
  b.verses("WEB", "43-John", "{3:16}For God so loved the world.\n");
  b.verses("KJV", "43-John", "{3:16}For God so loved the world.\n");
  b.loadBank({{"The Gospels", wellSpread("Gospel")}});
  const ContentReport r = checkContent();
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  EXPECT_TRUE(r.answerNotInPassage.empty());
  ASSERT_EQ(r.spreads.size(), 1u);
  EXPECT_NE(r.spreads[0].find("levels 1:1 (20 %)"), std::string::npos) << r.spreads[0];
}

TEST(ContentCheck, EachFlawIsReported) {
  BankGame b;
  b.verses("WEB", "43-John", "{3:16}For God so loved the world.\n");
  b.verses("KJV", "44-Acts", "{1:8}Ye shall receive power.\n");
  std::vector<FixtureQuestion> flawed = wellSpread("Flawed");
  flawed[1].question = "flawed 1";  // the same words as "Flawed 1?"
  flawed[2].answers[3] = "LOVED";
  flawed[3].question = std::string(201, 'x');
  flawed[4].answers[1] = std::string(61, 'y');
  std::vector<FixtureQuestion> found = wellSpread("Found");
  found[0] = {.question = "Only in the KJV?",
              .books = "John;Acts",
              .verses = "3:16;1:8",
              .right = "1",
              .answers = {"Power", "b", "c", "d"},
              .level = 1};
  found[1] = {.question = "Nowhere?", .right = "2", .answers = {"a", "Judas", "c", "d"}, .level = 2};
  std::vector<FixtureQuestion> allLevelOne = wellSpread("Lopsided");
  for (auto& q : allLevelOne) {
    q.level = 1;
    q.right = "3";
  }
  b.loadBank({{"Flawed", flawed}, {"Found", found}, {"Lopsided", allLevelOne}});
  const ContentReport r = checkContent();
  for (const char* text :
       {"Flawed #2: the same question as Flawed #1", "Flawed #3: answers 3 and 4 are the same: loved",
        "Flawed #4: the question has 201 bytes, over 200", "Flawed #5: answer 2 has 61 bytes, over 60",
        "Lopsided: level 2 has 0 (0 %) of the questions, under 15 %",
        "Lopsided: the right answer is answer 1 in 0 (0 %)"})
    EXPECT_TRUE(anyContains(r.problems, text)) << text;
  EXPECT_EQ(r.problems.size(), 4u + 4u + 3u);  // four flaws; four levels and three positions of Lopsided
  EXPECT_EQ(r.answerNotInPassage, std::vector<std::string>({"Found #2 (John 3:16): Nowhere? -> Judas"}));
}

TEST(ContentCheck, TheShippedBankPasses) {
  TempDir dir;
  const int code = runLumora("--check-content --resources '" + std::string(LUMORA_SOURCE_DIR) + "/assets' --log '" +
                             dir.path() + "/log.txt'");
  const std::string log = dir.read("log.txt");
  EXPECT_EQ(code, 0) << log.substr(log.find("Content check of"));
  EXPECT_NE(log.find("Content check passed"), std::string::npos);
}

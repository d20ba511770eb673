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

// Matches part of a line, so a test can name the telling words and leave out the rest; an empty
// list gives false.
bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Four options of one length for question n.
std::vector<std::string> options(int n) {
  // n = 1 gives the tag "b", so question 1 has Redwoodb, Tanagerb, Skylarkb and Inkwellb. The four
  // stems have seven letters each, so no option is the longest, and the tag keeps the answers of
  // different questions apart.
  const std::string tag(1, static_cast<char>('a' + n));
  return {"Redwood" + tag, "Tanager" + tag, "Skylark" + tag, "Inkwell" + tag};
}

// Five questions, one per level, the right answer in every position; question n stands on John C:(10 n), which
// holds its four options. Nothing ties one question to another, nor to those of another chapter.
std::vector<FixtureQuestion> wellSpread(const std::string& name, int chapter = 3) {
  // For n = 1 this makes "... question b?" on 3:10 with right answer 1 and level 1; n = 5 makes
  // "... question f?" on 3:50 with right answer 1 again, since (5 - 1) % 4 + 1 = 1. Each level
  // holds 20 % of the questions, and positions 2 to 4 hold 20 % each. Tests index from 0, so
  // element 0 is question b and the report calls it #1.
  std::vector<FixtureQuestion> out;
  for (int n = 1; n <= 5; ++n)
    out.push_back({.question = name + " question " + std::string(1, static_cast<char>('a' + n)) + "?",
                   .verses = std::to_string(chapter) + ":" + std::to_string(10 * n),
                   .right = std::to_string((n - 1) % 4 + 1),
                   .answers = options(n),
                   .level = n});
  return out;
}

// John in both translations with the verses wellSpread needs in chapters 3 and 4, and any more given.
void writeJohn(const BankGame& b, const std::string& more = "", const std::string& kjvMore = "") {
  // Every verse holds all four options of its question, so a test may move the right answer to
  // another position and it is still found. The first line is "{3:10}Redwoodb Tanagerb Skylarkb
  // Inkwellb".
  std::string text;
  for (int chapter : {3, 4})
    for (int n = 1; n <= 5; ++n) {
      text += "{" + std::to_string(chapter) + ":" + std::to_string(10 * n) + "}";
      for (const std::string& o : options(n)) text += o + " ";
      text += "\n";
    }
  // The KJV gets the same extra verses as the WEB unless it is given its own.
  b.verses("WEB", "43-John", text + more);
  b.verses("KJV", "43-John", text + (kjvMore.empty() ? more : kjvMore));
}

}  // namespace

// The words carry no "and" and no hyphen, and a leading "one" is dropped before hundred and
// thousand: 120 is "hundred twenty", and 144000 is "hundred forty four thousand".
TEST(ContentCheck, NumbersAreWrittenAsOldTranslationsWriteThem) {
  struct Case {
    long n;
    const char* words;
  } cases[] = {{7, "seven"},       {40, "forty"},           {99, "ninety nine"},
               {100, "hundred"},   {120, "hundred twenty"}, {969, "nine hundred sixty nine"},
               {1000, "thousand"}, {5000, "five thousand"}, {144000, "hundred forty four thousand"}};
  for (const Case& c : cases) EXPECT_EQ(numberInWords(c.n), c.words) << c.n;
}

// Each row pairs an answer with a passage and says whether it counts as found. Digits and number
// words must match in both directions, and so must plurals, hyphens and joined words. The false
// rows matter as much: one shared word ("fire", "days") must not be enough, and an empty passage
// holds nothing.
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
      // Two translations' words in one answer: either reading will do.
      {"A vine (gourd)", "prepared a gourd", true},
      {"A vine (gourd)", "prepared a vine", true},
      {"A vine (gourd)", "prepared a tree", false},
      {"The chosen (elect) lady", "unto the elect lady", true},
      {"The chosen (elect) lady", "to the chosen lady", true},
      // Words one translation joins and another writes apart or with a hyphen.
      {"Tentmakers", "they were tent makers", true},
      {"Two-edged sword", "any twoedged sword", true},
      // Counts in scores.
      {"Seventy", "threescore years and ten", true},
      {"Sixty", "threescore years and ten", false},
      {"Two hundred seventy-six", "two hundred threescore and sixteen souls", true},
      {"Eighty-five", "fourscore and five years old", true},
      {"120,000", "more than sixscore thousand persons", true},
      {"1,260 days", "a thousand two hundred and threescore days", true},
  };
  // Scores are added up before comparing: "threescore years and ten" is 3 x 20 + 10 = 70, so it
  // holds "Seventy" but not "Sixty", though threescore alone is 60. In the same way "two hundred
  // threescore and sixteen" is 200 + 60 + 16 = 276, and "sixscore thousand" is 6 x 20 x 1000 =
  // 120,000.
  for (const Case& c : cases) EXPECT_EQ(answerFoundIn(c.answer, passageWords(c.passage)), c.found) << c.answer;
}

// The baseline for the tests below: since wellSpread with writeJohn raises no problem, a problem
// in another test comes from what that test changed.
TEST(ContentCheck, ABankWithoutFlawsPasses) {
  BankGame b;
  writeJohn(b);
  b.loadBank({{"The Gospels", wellSpread("Gospel")}});
  const ContentReport r = checkContent();
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  EXPECT_TRUE(r.excused.empty());
  // An ASSERT, because the next line reads the first spread and must not run without one.
  ASSERT_EQ(r.spreads.size(), 1u);
  EXPECT_NE(r.spreads[0].find("5 questions; levels 1:1 (20 %)"), std::string::npos) << r.spreads[0];
  for (const char* figure : {"Right answers not in the WEB: 0", "Right answers not in the KJV: 0",
                             "Pairs with the same passage and answer, or naming another's answer: 0",
                             "Longest option right: 0 of the 0 questions"})
    EXPECT_TRUE(anyContains(r.figures, figure)) << figure;
}

// Puts one flaw in each of four questions of the first category and lopsided levels and positions
// in the second. The total is checked as well, so a flaw reported twice or a side effect of
// another flaw fails the test.
TEST(ContentCheck, EachFlawIsReported) {
  BankGame b;
  writeJohn(b);
  std::vector<FixtureQuestion> flawed = wellSpread("Flawed");
  flawed[1].question = "flawed QUESTION b";  // the same words as "Flawed question b?"
  // Question 3 has the tag "d", so this equals its answer 3, "Skylarkd", but for the case.
  flawed[2].answers[3] = "SKYLARKD";
  flawed[3].question = std::string(201, 'x');
  // Question 5's right answer is 1, so the overlong answer 2 is a wrong one, and the verse need
  // not hold it.
  flawed[4].answers[1] = std::string(61, 'y');
  // Chapter 4 keeps these questions off the passages of the first category. Both use the same
  // options, and the same passage with the same right answer would count as a pair.
  std::vector<FixtureQuestion> allLevelOne = wellSpread("Lopsided", 4);
  for (auto& q : allLevelOne) {
    q.level = 1;
    q.right = "3";
  }
  b.loadBank({{"Flawed", flawed}, {"Lopsided", allLevelOne}});
  // Each category has five questions, so a least size of 6 reports both.
  const ContentReport r = checkContent({.leastPerCategory = 6});
  for (const char* text :
       {"Flawed #2: the same question as Flawed #1", "Flawed #3: answers 3 and 4 are the same: Skylarkd",
        "Flawed #4: the question has 201 bytes, over 200", "Flawed #5: answer 2 has 61 bytes, over 60",
        "Lopsided: level 2 has 0 (0 %) of the questions, under 15 %",
        "Lopsided: the right answer is answer 1 in 0 (0 %)", "Flawed: 5 questions, under 6"})
    EXPECT_TRUE(anyContains(r.problems, text)) << text;
  // Four flaws, four levels and three positions of Lopsided, and both categories under the size.
  EXPECT_EQ(r.problems.size(), 4u + 4u + 3u + 2u) << r.problems.front();
}

// Builds one question that fails in the KJV alone and one that fails in the WEB alone, then
// excuses both. An exception holds for one translation and one question text.
TEST(ContentCheck, EachTranslationMustHoldTheAnswerUnlessAReviewedExceptionAllowsIt) {
  BankGame b;
  writeJohn(b, "{3:60}For God so loved the world.\n", "{3:60}For God so loved the earth.\n");
  std::vector<FixtureQuestion> bank = wellSpread("Gospel");
  bank[0].answers = {"World", "Ocean", "Skies", "Stars"};  // the KJV's verse says "earth"
  bank[0].verses = "3:60";
  // Right answer 2 is "Earth". Books and verses are lists matched by position, so this stands on
  // John 3:20 and John 3:60, and the answer may be in either.
  bank[1].answers = {"Moons", "Earth", "Stars", "Rains"};  // a second passage of the same book holds it in the KJV
  bank[1].books = "John;John";
  bank[1].verses = "3:20;3:60";
  b.loadBank({{"The Gospels", bank}});

  ContentReport r = checkContent();
  EXPECT_EQ(r.problems, std::vector<std::string>({"The Gospels #1 (John 3:60): the right answer \"World\" is not in "
                                                  "the KJV: Gospel question b?",
                                                  "The Gospels #2 (John;John 3:20;3:60): the right answer \"Earth\" "
                                                  "is not in the WEB: Gospel question c?"}));
  EXPECT_TRUE(anyContains(r.figures, "Right answers not in the KJV: 1 (and 0 excepted)"));

  ContentSettings settings;
  std::vector<std::string> errors;
  // The fields are separated by tabs. The first row ends in a carriage return as well, which must
  // not end up in the reason checked below.
  readMissExceptions(
      "# translation, question, reason\n"
      "KJV\tGospel question b?\tthe KJV says earth\r\n"
      "WEB\tGospel question c?\twhere the WEB says world\n"
      "KJV\tNo such question?\tleft over\n",
      settings, errors);
  EXPECT_TRUE(errors.empty());
  r = checkContent(settings);
  // An exception that matches no miss is itself a problem, so the list cannot keep entries for
  // questions that were changed or removed.
  EXPECT_EQ(r.problems, std::vector<std::string>({"the translation exception allows nothing: KJV\tNo such question?"}));
  EXPECT_TRUE(anyContains(r.excused, "Gospel question b? [the KJV says earth]"));
  EXPECT_TRUE(anyContains(r.figures, "Right answers not in the KJV: 0 (and 1 excepted)"));

  // The first line names a translation that is not accepted, the second has no reason; each adds
  // one error to the list, which was empty until here.
  readMissExceptions("NASB\tGospel question b?\treason\nKJV\tGospel question b?\n", settings, errors);
  EXPECT_EQ(errors.size(), 2u);
}

// Covers two ways in which questions spoil each other: asking the same fact twice, and naming the
// answer of another question set close by. Each near miss beside them must stay out of the exact
// list of problems.
TEST(ContentCheck, AFactAskedTwiceOrGivenAwayByAnotherQuestionIsFound) {
  BankGame b;
  writeJohn(b, "{3:61}Jesus went over the brook Kidron.\n{3:62}There was a gate.\n{3:63}Seven loaves.\n"
               "{3:64}Peter stood at the door.\n{3:70}Peter was there.\n");
  std::vector<FixtureQuestion> a = wellSpread("First"), c = wellSpread("Second", 4);
  a[0] = {.question = "Over which brook did Jesus go?", .verses = "3:61", .answers = {"Kidron", "Jordan", "Arnon", "Kishon"}};
  // The passage 3:61-62 takes in the 3:61 of First #1, and "The Kidron" equals "Kidron" without
  // its article, so the two count as one fact.
  c[0] = {.question = "Which brook did Jesus cross to the garden?", .verses = "3:61-62", .right = "2",
          .answers = {"The Jordan", "The Kidron", "The Arnon", "The Kishon"}};
  // Three verses on from the brook: the same scene, and the question names the brook.
  c[1] = {.question = "Beyond the Kidron, who stood at the door?", .verses = "3:64", .right = "2",
          .answers = {"John", "Peter", "Simon", "James"}, .level = 2};
  // Further on, a question may name it.
  a[1] = {.question = "At the Kidron later, who was there?", .verses = "3:70", .right = "2",
          .answers = {"John", "Peter", "Simon", "James"}, .level = 2};
  // The digits of a reference in a question are no count: "3:7" does not name the answer "Seven".
  a[2] = {.question = "How many loaves?", .verses = "3:63", .right = "3", .answers = {"Three", "Eight", "Seven", "Forty"},
          .level = 3};
  c[2] = {.question = "Near the brook, in John 3:7 and on, what was there?", .verses = "3:62", .right = "3",
          .answers = {"A field", "A tower", "A gate", "A house"}, .level = 3};
  b.loadBank({{"First", a}, {"Second", c}});
  ContentReport r = checkContent();
  // Second #2 appears twice because its question names the Kidron, the right answer of both brook
  // questions. The question at 3:70 is nine verses from 3:61 and is not reported.
  EXPECT_EQ(r.problems,
            std::vector<std::string>(
                {"First #1 and Second #1: the same passage and right answer (Kidron): Over which brook did Jesus go? / "
                 "Which brook did Jesus cross to the garden?",
                 "Second #2 names the right answer of First #1 (Kidron): Over which brook did Jesus go? / Beyond the "
                 "Kidron, who stood at the door?",
                 "Second #2 names the right answer of Second #1 (The Kidron): Which brook did Jesus cross to the "
                 "garden? / Beyond the Kidron, who stood at the door?"}));

  ContentSettings settings;
  std::vector<std::string> errors;
  // The exception gives the two questions in the opposite order to the report, so it must hold
  // either way round. The bad second line is reported by its number and does not undo the first.
  readPairExceptions("Which brook did Jesus cross to the garden?\tOver which brook did Jesus go?\tasked at two levels\n"
                     "Only one question\treason\n",
                     settings, errors);
  EXPECT_EQ(errors, std::vector<std::string>(
                        {"pair exceptions, line 2: want two questions and a reason, separated by tabs"}));
  r = checkContent(settings);
  // Only the doubled fact is excused; the two problems of Second #2 stay, since the exception
  // covers one pair.
  EXPECT_EQ(r.problems.size(), 2u);
  EXPECT_TRUE(anyContains(r.excused, "[asked at two levels]"));
  EXPECT_TRUE(anyContains(r.figures, "naming another's answer: 2 (and 1 excepted)"));
}

// Sets one giveaway in each of the first three questions and leaves the last two with options of
// equal length. The wrong options are chosen so that no question trips a second check.
TEST(ContentCheck, OptionsThatGiveTheAnswerAwayAreFound) {
  BankGame b;
  writeJohn(b, "{3:60}The great red fish swam by the shepherds.\n{3:66}A fish swam by the shepherds.\n");
  std::vector<FixtureQuestion> bank = wellSpread("Gospel");
  // Works on a copy and returns it, so the question keeps its level and the position of its right
  // answer; the new answers must put the right one there.
  auto onVerse60 = [](FixtureQuestion q, std::vector<std::string> answers) {
    q.verses = "3:60";
    q.answers = std::move(answers);
    return q;
  };
  // 1.5 times as long as every wrong one (and so the one longest option).
  bank[0] = onVerse60(bank[0], {"A great red fish", "A cow", "A ship", "A net"});
  // The only one without the article the three others share.
  bank[1] = onVerse60(bank[1], {"A lean dog", "Shepherds", "A black cat", "A brown cow"});
  // The only one to repeat a word of the question, here as a plural.
  bank[2] = onVerse60(bank[2], {"The priests", "The sailors", "The shepherds", "The fishermen"});
  bank[2].question = "Which shepherd did the fish swim by?";
  // Question 2 has the same right answer on 3:60, and on that verse the two would be reported as
  // one fact asked twice. Six verses on, they are not.
  bank[2].verses = "3:66";
  b.loadBank({{"The Gospels", bank}});
  const ContentReport r = checkContent();
  // The last problem follows from question 1 alone. In question 2 two wrong options tie at 11
  // letters and spaces, in question 3 "The shepherds" ties with "The fishermen" at 13, so one
  // question has a single longest option and it is the right one: 100 %.
  EXPECT_EQ(r.problems,
            std::vector<std::string>(
                {"The Gospels #1: the right answer is 1.5 times as long as every wrong one: A great red fish",
                 "The Gospels #2: only the right answer differs in its article: Shepherds",
                 "The Gospels #3: only the right answer repeats a word of the question: The shepherds",
                 "the longest option is the right one in 100 % of the questions with one longest option, over 28 %"}));
  for (const char* figure : {"Longest option right: 1 of the 1 questions with one longest option, 100 % (limit 28 %)",
                             "Right answers 1.5 times as long as every wrong one: 1",
                             "Only the right answer differs in its article: 1",
                             "Only the right answer repeats a word of the question: 1"})
    EXPECT_TRUE(anyContains(r.figures, figure)) << figure;
}

TEST(ContentCheck, TheLongestOptionMayBeRightInAtMostAShareOfTheQuestions) {
  // One of seven is 14 % and passes; two of seven is 28.57 % and fails.
  for (const int longRight : {1, 2}) {
    BankGame b;
    writeJohn(b);
    std::vector<FixtureQuestion> bank = wellSpread("A"), more = wellSpread("B", 4);
    bank.insert(bank.end(), more.begin(), more.end());
    // Seven of the ten questions get one longest option; in longRight of them it is the right one, made longer as a
    // plural, which its verse still holds.
    for (size_t i = 0; i < 7; ++i) {
      // The bank counts positions from 1, the vector from 0.
      const size_t right = static_cast<size_t>(std::atoi(bank[i].right.c_str()) - 1);
      // The right option grows from 8 letters to 9 in the first longRight questions. In the others
      // the next option does, wrapping from the fourth to the first, and that is always a wrong
      // one.
      if (static_cast<int>(i) < longRight)
        bank[i].answers[right] += "s";
      else
        bank[i].answers[(right + 1) % 4] += "x";
    }
    b.loadBank({{"The Gospels", bank}});
    const ContentReport r = checkContent();
    // The message shows 28.57 % cut to 28, yet it is over the limit of 28: the comparison must use
    // the exact share, not the printed figure.
    const std::vector<std::string> overTheShare{
        "the longest option is the right one in 28 % of the questions with one longest option, over 28 %"};
    EXPECT_EQ(r.problems, longRight == 2 ? overTheShare : std::vector<std::string>{}) << longRight;
  }
}

// A good line sets its value, and comment lines are passed over without an error.
TEST(ContentCheck, TheLimitsAreReadWithTheirErrors) {
  ContentSettings settings;
  std::vector<std::string> errors;
  readContentLimits("# off until the bank has grown\nleast-per-category 380\n", settings, errors);
  EXPECT_EQ(settings.leastPerCategory, 380);
  EXPECT_TRUE(errors.empty());
  // A value that is no number and an unknown name get the same message, told apart by their line
  // number counted from 1.
  readContentLimits("least-per-category lots\nmost 3\n", settings, errors);
  EXPECT_EQ(errors, std::vector<std::string>({"limits, line 1: want least-per-category N",
                                              "limits, line 2: want least-per-category N"}));
}

// Runs the check as a separate process on the real assets, so it covers the launch option, the
// exit code and the log together.
TEST(ContentCheck, TheShippedBankPasses) {
  TempDir dir;
  // Paths are in single quotes because the arguments go through a shell. The log is written to the
  // scratch folder and read back before that folder goes.
  const int code = runLumora("--check-content --resources '" + std::string(LUMORA_SOURCE_DIR) + "/assets' --log '" +
                             dir.path() + "/log.txt'");
  const std::string log = dir.read("log.txt");
  EXPECT_EQ(code, 0) << log.substr(log.find("Content check of"));
  EXPECT_NE(log.find("Content check passed"), std::string::npos);
}

// The question converter on small tables, in the process and through the game binary.

#include "tools/questions.h"

#include <gtest/gtest.h>

#include "tools/bank_fixture.h"

using namespace lumora;
using lumora::testing::BankGame;
using lumora::testing::runLumora;
using lumora::testing::TempDir;
using lumora::testing::TestGame;

namespace {

const char* kHeader = "#\tQuestion\tAnswers\tCorrect\tLevel\tBook\tPassage\tCategory";

// The defaults form a record that converts without an error, so a test names just the fields it is
// about. Designated initializers have to follow the order of these members.
struct Row {
  std::string question, answers = "a;b;c;d", correct = "1", level = "1", book = "John", passage = "3:16",
                        category = "The Gospels";
};

// A table as the spreadsheet exports it: a header, then one record per row, each ended by a carriage return.
std::string table(const std::vector<Row>& rows) {
  std::string text = std::string(kHeader) + "\r";
  // The # column counts from 1 below the header, so record n stands on line n + 1. The line and #
  // numbers expected in the error messages rest on this.
  int n = 0;
  for (const Row& r : rows)
    text += std::to_string(++n) + "\t" + r.question + "\t" + r.answers + "\t" + r.correct + "\t" + r.level + "\t" +
            r.book + "\t" + r.passage + "\t" + r.category + "\r";
  return text;
}

// Converts a table put into the resources; the files land in the documents.
struct Converter {
  // b has to stay declared before t: members are initialized in declaration order, and t refers
  // into b.
  BankGame b;
  TestGame& t = b.test();
  bool convert(const std::string& text) {
    // The table is stored under questions/, while the converter is given the bare file name.
    t.resources().write("questions/q-lumora.txt", text);
    return convertExcelExportedTabDelimitedTriviaQuestionsToSeveralCategoryJSONfiles("q-lumora.txt");
  }
  json file(const std::string& name) { return json::parse(t.documents().read(name)); }
};

}  // namespace

TEST(QuestionConverter, EachCategoryIsSortedByLevelKeepingTableOrderWithinALevel) {
  Converter c;
  // Both level 3 rows precede the level 1 row, so the levels 3, 3, 1 must become 1, 3, 3 without
  // swapping the two equal ones, which takes a stable sort.
  ASSERT_TRUE(c.convert(table({{.question = "first of level 3", .level = "3"},
                               {.question = "second of level 3", .level = "3"},
                               {.question = "the level 1", .level = "1"}})));
  const json q = c.file("thegospels.json");
  EXPECT_EQ(q["questions"], json({"the level 1", "first of level 3", "second of level 3"}));
  EXPECT_EQ(q["levels"], json({1, 3, 3}));
}

TEST(QuestionConverter, TwoCategoriesGoInTheOrderTheyFirstOccur) {
  Converter c;
  // The Old Testament row lies between the two Gospels rows, so g2 has to join the category
  // already begun instead of opening a third one. The file names are the categories in lower case
  // without their blanks.
  ASSERT_TRUE(c.convert(table({{.question = "g1", .category = "The Gospels"},
                               {.question = "o1", .category = "Old Testament"},
                               {.question = "g2", .correct = "2", .level = "2", .category = "The Gospels"}})));
  EXPECT_EQ(
      c.file("categories.json"),
      json::parse(R"({"texts":["The Gospels","Old Testament"],"filenames":["thegospels.json","oldtestament.json"]})"));
  const json g = c.file("thegospels.json");
  EXPECT_EQ(g["questions"], json({"g1", "g2"}));
  EXPECT_EQ(g["correctanswer"], json({"1", "2"})) << "the source's text, not a number";
  EXPECT_EQ(c.file("oldtestament.json")["questions"], json({"o1"}));
  EXPECT_TRUE(c.t.logged("filename:thegospels.json with 2 questions"));
  EXPECT_TRUE(c.t.logged("Total # of questions:3"));
  EXPECT_TRUE(c.t.logged("# of categories:2"));
}

TEST(QuestionConverter, FieldsAreReadAsTheExportWritesThem) {
  // Quotes around a whole field go and doubled ones inside it become single, while quotes within
  // an unquoted field stay. Answers split at the first three semicolons, so "a;b;c;d;e" leaves
  // "d;e" as the fourth, and the parts lose surrounding blanks and quotes. Byte E2 becomes an
  // apostrophe; C2, A0 and CA become one space each, hence two spaces after "here". Book and
  // passage lists keep their closing semicolon. The byte literal is cut after its escapes because
  // a hex escape would swallow following hex digits, such as the first letter of "and".
  struct Case {
    Row row;
    const char* member;
    std::string expected;
  } cases[] = {
      {{.question = R"("He said ""Go"" to ""them""")"}, "questions", R"(He said "Go" to "them")"},
      {{.question = "plain \"quoted\" word"}, "questions", "plain \"quoted\" word"},
      {{.question = "q", .answers = "a;b;c;d;e"}, "answers4", "d;e"},
      {{.question = "q", .answers = "\"a\"; b ;c;d"}, "answers1", "a"},
      {{.question = "q", .answers = "\"a\"; b ;c;d"}, "answers2", "b"},
      {{.question = "It\xE2"
                    "s here\xC2\xA0"
                    "and\xCA"
                    "there "},
       "questions",
       "It's here  and there"},
      {{.question = "q", .book = "John;Acts;", .passage = "3:16;1:8;"}, "answerbooks", "John;Acts;"},
      {{.question = "q", .book = "John;Acts;", .passage = "3:16;1:8;"}, "answerverses", "3:16;1:8;"},
  };
  for (const Case& k : cases) {
    Converter c;
    ASSERT_TRUE(c.convert(table({k.row}))) << k.row.question;
    EXPECT_EQ(c.file("thegospels.json")[k.member][0], k.expected) << k.row.question;
  }
}

TEST(QuestionConverter, ALineFeedAfterEachCarriageReturnIsTolerated) {
  Converter c;
  std::string text = table({{.question = "one"}, {.question = "two", .level = "2"}});
  // at stops on a carriage return and the line feed goes in right behind it. The step of 2 passes
  // both, so the same return is not found again.
  for (size_t at = 0; (at = text.find('\r', at)) != std::string::npos; at += 2) text.insert(at + 1, "\n");
  ASSERT_TRUE(c.convert(text));
  EXPECT_EQ(c.file("thegospels.json")["questions"], json({"one", "two"}));
}

TEST(QuestionConverter, AnEmptyQuestionEndsTheTable) {
  Converter c;
  // The third row is valid by itself but lies behind the empty question, so it is dropped. The
  // conversion still counts as a success.
  ASSERT_TRUE(c.convert(table({{.question = "kept"}, {.question = ""}, {.question = "after the end"}})));
  EXPECT_EQ(c.file("thegospels.json")["questions"], json({"kept"}));
}

TEST(QuestionConverter, AnUnknownBookIsLoggedAndKept) {
  Converter c;
  // A book that is not found gives a log line, not an error: the conversion succeeds and the list
  // is written unchanged. John, in the same list, is a known name.
  ASSERT_TRUE(c.convert(table({{.question = "q", .book = "John;Hezekiah"}})));
  EXPECT_TRUE(c.t.logged("||||d|filename:q-lumora.txt, Line:2 = BOOK NAME NOT FOUND:Hezekiah"));
  EXPECT_EQ(c.file("thegospels.json")["answerbooks"][0], "John;Hezekiah");
}

TEST(QuestionConverter, ABrokenRecordIsNamedAndNothingIsWritten) {
  // error is a part to be found in the message, so it may leave out the file name. Levels 0 and 6
  // lie just outside the range 1 to 5. The handmade record stops after the book and so has 6
  // columns. A question of 50 letters is cut to 40 and "..." in the message.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {table({{.question = "fine"}, {.question = "q", .level = "6"}}),
       "q-lumora.txt, line 3 (#2 \"q\"): the level \"6\" is not 1 to 5"},
      {table({{.question = "q", .level = "0"}}), "line 2 (#1 \"q\"): the level \"0\""},
      {table({{.question = "q", .correct = "5"}}), "): the number of the right answer \"5\" is not 1 to 4"},
      {table({{.question = "q", .correct = "x"}}), "): the number of the right answer \"x\""},
      {table({{.question = "q", .answers = "a;b;c"}}), "): the answers \"a;b;c\" are not four parts"},
      {table({{.question = "q", .category = ""}}), "): the category is empty"},
      {std::string(kHeader) + "\r1\tq\ta;b;c;d\t1\t1\tJohn\r",
       "line 2 (#1 \"q\"): the record has 6 columns, 8 are needed"},
      {table({{.question = std::string(50, 'w'), .level = "9"}}),
       "(#1 \"" + std::string(40, 'w') + "...\"): the level"},
  };
  for (const Case& k : cases) {
    BankGame b;
    std::string error;
    EXPECT_FALSE(readQuestionTable(k.text, "q-lumora.txt", error));
    EXPECT_NE(error.find(k.error), std::string::npos) << error;
  }
  // Through the binary: a message naming the record, a failing exit code, and an untouched output folder.
  TempDir dir;
  // The good record comes first, so a converter that wrote while still reading would already have
  // left something in out when it reached the bad one.
  dir.write("q.txt", table({{.question = "fine"}, {.question = "q", .correct = "7"}}));
  EXPECT_EQ(runLumora("--convert-questions '" + dir.path() + "/q.txt' '" + dir.path() + "/out' >/dev/null 2>'" +
                      dir.path() + "/err.txt'"),
            1);
  EXPECT_NE(dir.read("err.txt").find("line 3 (#2 \"q\"): the number of the right answer \"7\""), std::string::npos)
      << dir.read("err.txt");
  EXPECT_FALSE(dir.exists("out"));
}

TEST(QuestionConverter, TheBinaryWritesTheFilesIntoTheGivenFolder) {
  TempDir dir;
  dir.write("q.txt", table({{.question = "g1"}, {.question = "n1", .category = "New Testament"}}));
  // The folder out does not exist yet, so the binary has to create it.
  ASSERT_EQ(runLumora("--convert-questions '" + dir.path() + "/q.txt' '" + dir.path() + "/out' >/dev/null"), 0);
  EXPECT_EQ(json::parse(dir.read("out/categories.json"))["filenames"], json({"thegospels.json", "newtestament.json"}));
  EXPECT_EQ(json::parse(dir.read("out/newtestament.json"))["questions"], json({"n1"}));
  EXPECT_EQ(runLumora("--convert-questions '" + dir.path() + "/none.txt' '" + dir.path() + "/out2' >/dev/null 2>&1"),
            1);
}

TEST(QuestionTools, ShowBytesInStringLogsPositionCharacterAndValue) {
  TestGame t{Options{}, false};
  // Positions count from 1. The line feed and the byte E2 are shown as a dot, and the value is
  // that of the unsigned byte: 226, where a signed char would give -30.
  showBytesInString("A\n\xE2");
  EXPECT_TRUE(t.logged("1\tA\t65"));
  EXPECT_TRUE(t.logged("2\t.\t10"));
  EXPECT_TRUE(t.logged("3\t.\t226"));
}

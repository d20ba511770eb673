// The game's side of a question report: the text check of the sheet, the statement the server accepts, and the
// list of reports kept while the server has not stored them.

#include <gtest/gtest.h>

#include "app/game.h"
#include "online/question_reports.h"
#include "server/statements.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;

// Quotes, a dash outside ASCII and line breaks are allowed, and so is a text of exactly
// kMaxReportTextChars. One character more, a NUL, a tab or broken UTF-8 is refused. The NUL case
// gives its length, 3 + 1 + 6 = 10, to keep what follows the NUL.
TEST(QuestionReports, TheTextIsCheckedLikeTheFormsFields) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {{"", true},
               {"It's \"Bethlehem\", not Nazareth \xE2\x80\x94 Luke 2:4", true},
               {"two\nlines", true},
               {std::string(kMaxReportTextChars, 'x'), true},
               {std::string(kMaxReportTextChars / 2, 'x') + std::string(kMaxReportTextChars / 2, 'x'), true},
               {std::string(kMaxReportTextChars + 1, 'x'), false},
               {std::string("nul\0inside", 10), false},
               {"caf\xE9", false},
               {"tab\there", false}};
  for (const Case& c : cases) EXPECT_EQ(reportTextProblem(c.text).empty(), c.ok) << c.text.substr(0, 30);
  // 500 characters of two bytes each are 1000 bytes and still one report.
  std::string accents;
  for (size_t i = 0; i < kMaxReportTextChars; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(reportTextProblem(accents), "");
  EXPECT_NE(reportTextProblem(accents + "e"), "");
}

// The game's statement goes straight into the server's own parser, without a network, so a change
// on either side that breaks the agreement shows here.
TEST(QuestionReports, TheStatementIsOneTheServerAccepts) {
  TestGame t;
  t.start();
  // The report itself has no device id; the statement takes it from G.
  G().set("deviceID", "phone-1");
  const json report = {{"questionId", "thegospels#12"}, {"category", "The Gospels"}, {"translation", "KJV"},
                       {"reason", "Spelling or wording"}, {"text", "O'Neil \"quoted\" \\ back"},
                       {"gameVersion", "1.926"}};
  const server::Parsed parsed = server::parseStatement(questionReportStatement(report));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.statement.shape, "reportQuestion");
  EXPECT_EQ(parsed.statement.table, "question_reports");
  std::map<std::string, std::string> values;
  for (const auto& a : parsed.statement.assignments) values[a.column] = a.value.text;
  // The text comes back without its escapes, exactly as the player typed it.
  EXPECT_EQ(values["reportText"], "O'Neil \"quoted\" \\ back");
  EXPECT_EQ(values["questionId"], "thegospels#12");
  EXPECT_EQ(values["deviceID"], "phone-1");
  EXPECT_EQ(values["translation"], "KJV");
}

// Both reports are made without the clock moving in between, yet they need different reportIds, so
// an id cannot rest on the time alone.
TEST(QuestionReports, KeptOfflineUntilTheServerHasStoredThem) {
  TestGame t;  // a test game has no connection
  t.start();
  t.advance(100);
  reportQuestion({{"questionId", "a#1"}, {"category", "A"}, {"translation", "WEB"}, {"reason", "Other"},
                  {"text", ""}});
  reportQuestion({{"questionId", "a#2"}, {"category", "A"}, {"translation", "WEB"}, {"reason", "Other"},
                  {"text", ""}});
  t.advance(200);
  const json saved = json::parse(t.savedGame());
  ASSERT_EQ(saved["pendingQuestionReports"].size(), 2u);
  EXPECT_NE(saved["pendingQuestionReports"][0]["reportId"], saved["pendingQuestionReports"][1]["reportId"]);
  EXPECT_TRUE(t.logged("kept until the next start"));
}

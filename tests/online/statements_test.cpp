/*
 * Checks the SQL text that buildStatement makes for numbered commands from the game's state. The
 * tests set fields through G() and V(), build a statement and compare it whole, or search it for
 * the parts that matter. The state is read when a statement is built, so fields must be set before
 * the call, and they stay set for later calls in the same test. Two counting helpers check that
 * long column and argument lists keep their length. The last test runs the game binary instead and
 * reads the statements it prints.
 */
#include "online/statements.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <vector>

#include "online/db_fixture.h"

using namespace lumora;
using lumora::testing::DBTest;

namespace {

// A command without a statement yields "(none)", so a comparison fails with readable text instead
// of an exception from an empty optional.
std::string statement(int number) { return buildStatement(number).value_or("(none)"); }
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The column names of an INSERT: the first parenthesised list.
size_t insertedColumns(const std::string& s) {
  // The first closing parenthesis ends the list, which holds because column names contain none;
  // calls such as CURDATE() come later, among the values. Counting starts at 1 as commas only
  // separate: (deviceID, serverDateOfSession, serverTimeOfSession) has two commas and gives 3.
  const size_t open = s.find('('), close = s.find(')');
  size_t n = 1;
  for (size_t i = open; i < close; ++i) n += s[i] == ',';
  return n;
}

// The arguments of a CALL, counted outside the quoted literals.
size_t callArguments(const std::string& s) {
  size_t n = 1;
  bool inLiteral = false;
  // The scan starts behind the opening parenthesis and leaves out the last character, the closing
  // one. Nested calls are not tracked, so the count is right only while they carry no commas of
  // their own, as with CURDATE().
  for (size_t i = s.find('(') + 1; i + 1 < s.size(); ++i) {
    // A backslash takes the next character with it. Otherwise the \' in 'O\'Brien' would end the
    // literal early, and every comma after it would be judged on the wrong side of the quotes.
    if (inLiteral && s[i] == '\\') ++i;
    else if (s[i] == '\'') inLiteral = !inLiteral;
    else if (!inLiteral && s[i] == ',') ++n;
  }
  return n;
}

}  // namespace

using StatementTest = DBTest;

TEST_F(StatementTest, TheSimpleShapes) {
  G().set("page", 5);
  EXPECT_EQ(statement(1), "SELECT id, email FROM players WHERE deviceID = 'dev-1'");
  EXPECT_EQ(statement(2),
            "INSERT INTO players (deviceID, emailValidationCode, gameName, dateFirstPlayed, gameVersion) VALUES "
            "('dev-1', 0, 'LumoraTrivia', CURDATE(), '1.926')");
  EXPECT_EQ(statement(3), "SELECT * FROM players WHERE id = '12'");
  EXPECT_EQ(statement(8), "UPDATE players SET numberOfAdditionalValidationSends = 0, emailValidationCode = 1 WHERE id = 12");
  EXPECT_EQ(statement(9), "SELECT emailValidationCode FROM players WHERE id = 12");
  // Commands 10 and 11 must give the same text as 9 and 8, so they are compared with those and the
  // SQL is spelled out once.
  EXPECT_EQ(statement(10), statement(9));
  EXPECT_EQ(statement(11), statement(8));
  EXPECT_EQ(statement(19), "SELECT bestFinishedAccuracy FROM players WHERE id = '12'");
  EXPECT_EQ(statement(20), "UPDATE players SET bestFinishedAccuracy = '0', bestFinishedScore = '0' WHERE id = '12'");
  EXPECT_EQ(statement(21), "UPDATE players SET page = '5' WHERE deviceID = 'dev-1'");
  EXPECT_EQ(statement(25), "INSERT INTO sessions (deviceID, serverDateOfSession, serverTimeOfSession) VALUES "
                           "('dev-1', CURDATE(), CURTIME())");
  // The window is the player with 20 ranks on either side. At rank 100 the condition is rank > 79,
  // and with consecutive ranks the 41 rows run from 80 to 120.
  EXPECT_EQ(statement(27), "SELECT * FROM sortedplayers_cron JOIN players ON sortedplayers_cron.id = players.id WHERE "
                           "sortedplayers_cron.rank > (SELECT rank FROM sortedplayers_cron WHERE id = 12) - 21 "
                           "ORDER BY sortedplayers_cron.rank ASC LIMIT 0, 41");
  EXPECT_EQ(statement(28), "SELECT * FROM sortedplayers_cron JOIN players ON sortedplayers_cron.id = players.id WHERE "
                           "sortedplayers_cron.rank = 1");
  // These seven numbers have no statement. They are also the seven missing from the lines counted
  // in PrintStatements below, 31 - 7 = 24.
  for (int none : {12, 13, 14, 15, 22, 26, 30}) EXPECT_FALSE(buildStatement(none)) << none;
}

TEST_F(StatementTest, ValuesAreEscapedAndNumbersKeptShort) {
  G().set("nickName", "O'Brien \"Bo\"\n");
  G().set("firstName", "Ann\\");
  // Whole numbers must lose their fraction, 12.0 becoming '12', and 66.6 must not show the digits
  // of its binary approximation.
  G().set("score", 12.0);
  G().set("accuracy", 87.5);
  G().set("amountSpent", 66.6);
  const std::string update = statement(6);
  EXPECT_TRUE(contains(update, "score = '12',")) << update;
  EXPECT_TRUE(contains(update, "accuracy = '87.5',"));
  EXPECT_TRUE(contains(update, "amountSpent = '66.6',"));
  EXPECT_TRUE(contains(update, "rating = \"none\","));
  const std::string registration = statement(7);
  // In the raw string the \n is a backslash and a letter: the real line feed in the nickname must
  // leave as that escape. The single quote is escaped too, although this literal stands in double
  // quotes.
  EXPECT_TRUE(contains(registration, R"(nickName = "O\'Brien \"Bo\"\n")")) << registration;
  EXPECT_TRUE(contains(registration, R"(firstName = "Ann\\")"));
  EXPECT_TRUE(contains(registration, R"(auth_type = "", )"));
  EXPECT_TRUE(contains(statement(29), R"('O\'Brien \"Bo\"\n')"));
}

TEST_F(StatementTest, TheLocalTimeHasNoSeconds) {
  EXPECT_TRUE(std::regex_match(localTimeOfDay(), std::regex("[0-2][0-9]:[0-5][0-9]:00")));
  EXPECT_TRUE(contains(statement(4), "localTimeLastPlayed = '" + localTimeOfDay() + "'"));
  EXPECT_TRUE(contains(statement(23), "timeLastPlayed = CURTIME(), localTimeLastPlayed = '"));
}

TEST_F(StatementTest, TheMainUpdateWritesItsOptionalColumnsOnlyWhenDue) {
  // The rows vary the conditions together. An ID of "0" leaves out facebook_ID, and the validation
  // code is touched only when a real ID meets an auth_type of exactly "FB"; "ASI+FB" with the same
  // ID does not do it. The date goes to dateCert3Earned but not to dateCert7Earned or score, so a
  // stored field name is not simply taken over as a column.
  struct Case {
    const char* facebookId;
    const char* authType;
    const char* supportUs;
    const char* age;  // nullptr: unset
    const char* certField;
    bool facebook, validated, support, withAge;
    const char* certColumn;
  } cases[] = {
      {"0", "FB", "", nullptr, nullptr, false, false, false, false, nullptr},
      {"1234567890", "ASI+FB", "", nullptr, nullptr, true, false, false, false, nullptr},
      {"1234567890", "FB", "yes", "19plus", "dateCert3Earned", true, true, true, true, "dateCert3Earned = CURDATE()"},
      {"0", "email", "", nullptr, "dateCert7Earned", false, false, false, false, nullptr},
      {"0", "email", "", nullptr, "score", false, false, false, false, nullptr},
  };
  for (const auto& c : cases) {
    G().set("facebook_ID", c.facebookId);
    G().set("auth_type", c.authType);
    G().set("supportUs", c.supportUs);
    // The state outlives each round of the loop, so an unset field has to be erased. Otherwise the
    // "19plus" of the third row would still be written in the fourth.
    if (c.age) G().set("ageRangeGiven", c.age); else G().erase("ageRangeGiven");
    if (c.certField) G().set("reportDateCertEarnedToThisField", c.certField);
    else G().erase("reportDateCertEarnedToThisField");
    const std::string s = statement(6);
    SCOPED_TRACE(s);
    EXPECT_EQ(contains(s, "facebook_ID = "), c.facebook);
    EXPECT_EQ(contains(s, "emailValidationCode = ''"), c.validated);
    EXPECT_EQ(contains(s, "supportUs = "), c.support);
    EXPECT_EQ(contains(s, "age = '19plus'"), c.withAge);
    EXPECT_EQ(contains(s, "Earned = CURDATE()"), c.certColumn != nullptr);
    if (c.certColumn) {
      EXPECT_TRUE(contains(s, c.certColumn));
    }
    // The last row names score, which is a real column of this statement and must keep its own
    // value.
    EXPECT_FALSE(contains(s, "score = CURDATE()"));
    // The fixed start and end are checked for each row, so optional columns can only appear
    // between them.
    EXPECT_TRUE(s.starts_with("UPDATE players SET gameName = 'LumoraTrivia', dateLastPlayed = CURDATE(), "));
    EXPECT_TRUE(s.ends_with(", completedCategories = '00000' WHERE id = 12"));
  }
}

TEST_F(StatementTest, TheMainUpdateCarriesTheFiveCategoryCounters) {
  // Six counters go in and five come out: element 0 is not written, and elements 1 to 5 become
  // categoryIndex1 to categoryIndex5.
  G().set("questionCounterPerCategory", json::array({0, 3, 1, 7, 1, 9}));
  EXPECT_TRUE(contains(statement(6), "categoryIndex1 = '3', categoryIndex2 = '1', categoryIndex3 = '7', "
                                     "categoryIndex4 = '1', categoryIndex5 = '9', score = "));
}

TEST_F(StatementTest, RegistrationWithAndWithoutTheFacebookId) {
  G().set("facebook_ID", "1234567890");
  EXPECT_TRUE(contains(statement(7), "facebook_ID = '1234567890', email = "));
  // Command 31 leaves the ID out even when there is one, whereas command 7 leaves it out only for
  // "0".
  EXPECT_FALSE(contains(statement(31), "facebook_ID"));
  G().set("facebook_ID", "0");
  EXPECT_FALSE(contains(statement(7), "facebook_ID"));
  EXPECT_TRUE(contains(statement(31), "dateRegistered = CURDATE(), firstName = \"none\""));
}

TEST_F(StatementTest, APurchaseHas26ColumnsWithoutAName) {
  // The price is written twice, once as shown to the player, '$2.99', and once as the bare amount
  // '2.99'.
  V().price = "$2.99";
  EXPECT_EQ(insertedColumns(statement(17)), 26u);
  EXPECT_TRUE(contains(statement(17), "'$2.99', '2.99', 'nothing', '0', CURDATE(), "));
  G().set("firstName", "Jane");
  G().set("lastName", "Doe");
  // The name adds one column. The comma inside 'Doe, Jane' cannot disturb the count, since only
  // the list of column names is counted.
  EXPECT_EQ(insertedColumns(statement(17)), 27u);
  EXPECT_TRUE(contains(statement(17), "playerFirstLastName, businessModel"));
  EXPECT_TRUE(contains(statement(17), "'Doe, Jane', "));
  EXPECT_TRUE(statement(17).ends_with("'LumoraTrivia', '', '', '', '')"));
}

TEST_F(StatementTest, PurchasesAreSummedByDeviceUnlessAGameCenterIdIsKnown) {
  // Summing by the Game Center ID takes both the ios platform and an ID other than "none"; the
  // android row has such an ID and still goes by device.
  struct Case {
    const char* platform;
    const char* playerId;
    const char* where;
  } cases[] = {
      {"ios", "none", "deviceID = 'dev-1'"},
      {"ios", "G:12345", "iOSplayerID = 'G:12345'"},
      {"android", "G:12345", "deviceID = 'dev-1'"},
  };
  for (const auto& c : cases) {
    G().set("platform", c.platform);
    G().set("iOSplayerID", c.playerId);
    EXPECT_EQ(statement(18), std::string("SELECT sum(amount) FROM purchases WHERE ") + c.where);
  }
}

TEST_F(StatementTest, TheFinishersReportHas32Arguments) {
  // The comma in the name must not raise the number of arguments, which is why callArguments skips
  // quoted text.
  G().set("firstName", "Doe, Jane");
  const std::string s = statement(29);
  EXPECT_TRUE(s.starts_with("CALL updateFinishers('dev-1', CURDATE(), ")) << s;
  EXPECT_EQ(callArguments(s), 32u);
}

TEST_F(StatementTest, TradesAndLocation) {
  V().numberOfLivesReceivedForTradingGold = 4;
  V().numberOfGoldTradedForLives = 50;
  EXPECT_EQ(statement(24), "INSERT INTO lives_for_gold (deviceID, lives, gold, dateTraded) VALUES "
                           "('dev-1', '4', '50', CURDATE())");
  G().set("cityAndState", "Salem, OR");
  EXPECT_TRUE(statement(23).starts_with("UPDATE players SET ipAddress = 'none', cityAndState = 'Salem, OR', "));
  EXPECT_TRUE(statement(23).ends_with(", ipCountry = 'none' WHERE id = 12"));
}

TEST(PrintStatements, OneLinePerStatementAfterItsCommand) {
  lumora::testing::TempDir docs;
  docs.write("game.json", R"({"DB_id":"12","deviceID":"dev-9","nickName":"O'Hara\nJr"})");
  // The paths are quoted for the shell. Error output goes into the same file, so a stray message
  // would upset the line count and show up in the failure text.
  const std::string cmd = std::string("'") + LUMORA_BINARY + "' --print-statements --documents '" + docs.path() +
                          "' > '" + docs.path() + "/out.txt' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<std::string> lines;
  std::string all = docs.read("out.txt"), line;
  // A line counts only once its line feed is read, so the last statement must end with one too.
  for (char c : all) {
    if (c != '\n') {
      line += c;
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  ASSERT_EQ(lines.size(), 24u) << all;  // 31 commands, 7 of them without a statement
  // A tab parts the command's name from its SQL. Commands 1 to 3 all have statements, so command 3
  // is at index 2.
  EXPECT_EQ(lines[0], "getDB_id\tSELECT id, email FROM players WHERE deviceID = 'dev-9'");
  EXPECT_EQ(lines[2], "restoreDeviceRecord\tSELECT * FROM players WHERE id = '12'");
  // The line feed in the name must stay escaped, or this statement would take up two lines.
  EXPECT_TRUE(contains(all, R"(nickName = "O\'Hara\nJr")"));
}

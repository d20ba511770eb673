// The server reads exactly the statements the game sends and refuses everything else.

#include <gtest/gtest.h>

#include "server/statements.h"
#include "server/game_statements.h"

using namespace lumora;
using namespace lumora::server;
using servertest::q;

namespace {

// The result points into s.assignments, so the Statement has to outlive it; null means that the
// statement sets no such column. With a column set twice the first would win, but the parser
// refuses such a statement.
const Assignment* find(const Statement& s, const std::string& column) {
  for (const auto& a : s.assignments)
    if (a.column == column) return &a;
  return nullptr;
}

}  // namespace

// everyShape pairs each statement of the test helper with the name of its shape. A text must be
// read as its own shape: one that parsed but was taken for a neighbouring shape would fail here
// too.
TEST(ServerStatements, EveryShapeOfTheGameIsRead) {
  servertest::Player player;
  player.id = "42";
  for (const auto& [shape, text] : servertest::everyShape(player)) {
    const Parsed parsed = parseStatement(text);
    ASSERT_TRUE(parsed.ok) << shape << ": " << parsed.error << "\n" << text;
    EXPECT_EQ(parsed.statement.shape, shape) << text;
  }
}

TEST(ServerStatements, ValuesAreDecodedAndKeysKept) {
  servertest::Player player;
  player.id = "42";
  // The nickname mixes what a literal has to escape (single quote, double quotes, backslash) with
  // a two-byte letter and a four-byte emoji, so wrong unescaping or a cut in the middle of a
  // character shows in the comparison.
  player.values["nickName"] = "O'Brien \"Bo\" \\ Zoë 🙏";
  player.values["firstName"] = "Line\none";
  const Parsed reg = parseStatement(player.registration(false));
  ASSERT_TRUE(reg.ok) << reg.error;
  EXPECT_EQ(reg.statement.action, Action::Update);
  EXPECT_EQ(reg.statement.keyColumn, "id");
  EXPECT_EQ(reg.statement.key, "42");
  EXPECT_EQ(find(reg.statement, "nickName")->value.text, player.values["nickName"]);
  EXPECT_EQ(find(reg.statement, "firstName")->value.text, "Line\none");
  // Dates and times of the server's clock have no text in the statement. The parser reports only
  // their kind, and the storage fills in the value when it runs the statement.
  EXPECT_EQ(find(reg.statement, "dateRegistered")->value.kind, Value::Kind::ServerDate);
  EXPECT_EQ(find(reg.statement, "timeLastPlayed")->value.kind, Value::Kind::ServerTime);

  const Parsed range = parseStatement(player.rankPlayersAndGetRange());
  ASSERT_TRUE(range.ok) << range.error;
  EXPECT_EQ(range.statement.action, Action::RankWindow);
  EXPECT_EQ(range.statement.key, "42");
  // The condition is rank > own rank - 21 with at most 41 rows. For rank 30 that gives ranks 10 to
  // 50: twenty above, the player, twenty below.
  EXPECT_EQ(range.statement.limit, 41);

  const Parsed finish = parseStatement(player.addToFinishers());
  ASSERT_TRUE(finish.ok) << finish.error;
  // An ASSERT, because the next line reads index 1 and must not do so on a shorter list.
  ASSERT_EQ(finish.statement.assignments.size(), 32u);
  EXPECT_EQ(finish.statement.assignments[1].value.kind, Value::Kind::ServerDate);
  // The call passes its arguments by position, without column names. The parser gives each one its
  // column, so a lookup by name works here as it does for an update.
  EXPECT_EQ(find(finish.statement, "nickName")->value.text, player.values["nickName"]);
}

TEST(ServerStatements, HarmlessVariantsOfTheSameShapesAreRead) {
  // The variants differ from the game's texts in letter case, backquotes, order of columns, white
  // space, a closing semicolon, table prefixes, a bare number as key, double quotes, the spelling
  // of the server's date and the form of the join. A change to the tokenizer or to the join rule
  // has to keep them all.
  const char* variants[] = {
      "select id, email from players where deviceID = 'd'",
      "SELECT `email`,`id` FROM `players` WHERE `deviceID`='d';",
      "SELECT id,\r\n  email\r\nFROM players\tWHERE players.deviceID = 'd'",
      "SELECT * FROM players WHERE id = 7",
      "SELECT SUM(amount) FROM purchases WHERE iOSplayerID = 'G:1'",
      "INSERT INTO sessions SET deviceID = 'd', serverDateOfSession = CURRENT_DATE, serverTimeOfSession = CURRENT_TIME()",
      "UPDATE players SET page = \"x\" WHERE deviceID = 'd'",
      "SELECT * FROM sortedplayers_cron INNER JOIN players ON players.id = sortedplayers_cron.id WHERE rank > "
      "(SELECT rank FROM sortedplayers_cron WHERE id = '7') - 21 ORDER BY rank LIMIT 41",
      "SELECT * FROM sortedplayers_cron JOIN players USING (id) WHERE `rank` = 1",
  };
  for (const char* text : variants) {
    const Parsed parsed = parseStatement(text);
    EXPECT_TRUE(parsed.ok) << text << ": " << parsed.error;
  }
}

TEST(ServerStatements, HostileStatementsAreRefused) {
  servertest::Player p;
  const std::string select = "SELECT id, email FROM players WHERE deviceID = ";
  // Ends with the limit 41. The list below cuts off these two characters and puts 1000 in their
  // place, so a limit other than the game's own is tried on an otherwise correct statement.
  const std::string range = p.rankPlayersAndGetRange();
  std::string withNul = p.getDB_id();
  // A std::string keeps going after a NUL. The byte lands two characters before the end, so a
  // parser that treated the text as a C string would see only the part in front of it.
  withNul.insert(withNul.size() - 2, 1, '\0');
  const std::string hostile[] = {
      // Stacked statements, unions, comments.
      p.getDB_id() + "; DROP TABLE players",
      p.getDB_id() + ";;",
      p.getDB_id() + " UNION SELECT email, firstName FROM players",
      p.getDB_id() + " -- rest",
      p.getDB_id() + " # rest",
      "SELECT id, email /* x */ FROM players WHERE deviceID = 'd'",
      // Other conditions, other rows, other tables.
      "SELECT * FROM players WHERE id = 5 OR 1 = 1",
      "SELECT * FROM players WHERE id > 0",
      "SELECT * FROM players WHERE deviceID = 'd'",
      "SELECT * FROM players WHERE email = 'a@b.c'",
      select + "(SELECT deviceID FROM players WHERE id = 1)",
      "SELECT * FROM players WHERE id = (SELECT id FROM players WHERE email = 'a@b.c')",
      "SELECT email, firstName FROM players WHERE id = 5",
      "SELECT * FROM purchases WHERE deviceID = 'd'",
      "SELECT * FROM finishers WHERE id = 1",
      "SELECT sum(price) FROM purchases WHERE deviceID = 'd'",
      "UPDATE players SET page = 'x' WHERE id = 5 OR 1 = 1",
      "UPDATE players SET page = 'x'",
      "UPDATE players SET page = 'x' WHERE email = 'a@b.c'",
      "UPDATE players SET id = '7' WHERE id = 5",
      "UPDATE players SET emailValidationCode = '' WHERE id = 5",
      "UPDATE players SET emailValidationCode = 1 WHERE id = 5",
      "UPDATE players SET bestFinishedAccuracy = '1', bestFinishedScore = (SELECT score FROM players) WHERE id = '5'",
      "UPDATE players SET page = 'x', page = 'y' WHERE deviceID = 'd'",
      "UPDATE players SET page = 'x' WHERE id = 5",
      "DELETE FROM players WHERE id = 5",
      "DROP TABLE players",
      "SELECT * FROM sortedplayers_cron JOIN players ON sortedplayers_cron.id = players.id WHERE rank > "
      "(SELECT id FROM players WHERE email = 'a') - 21",
      "SELECT * FROM sortedplayers_cron JOIN players ON sortedplayers_cron.id = players.id WHERE rank > 0",
      range.substr(0, range.size() - 2) + "1000",
      "SELECT * FROM sortedplayers_cron JOIN purchases ON sortedplayers_cron.id = purchases.id WHERE rank = 1",
      "SELECT * FROM sortedplayers_cron JOIN players ON sortedplayers_cron.id = players.id WHERE rank = 2",
      "CALL dropEverything()",
      "CALL updateFinishers('d', CURDATE())",
      p.addToFinishers().substr(0, p.addToFinishers().size() - 1) + ", 'extra')",
      // Unknown names, wrong kinds of value.
      "SELECT id, password FROM players WHERE deviceID = 'd'",
      "SELECT id, email FROM users WHERE deviceID = 'd'",
      "UPDATE players SET isAdmin = '1' WHERE deviceID = 'd'",
      "UPDATE players SET page = NOW() WHERE deviceID = 'd'",
      "UPDATE players SET page = SLEEP(5) WHERE deviceID = 'd'",
      "UPDATE players SET page = CHAR(65) WHERE deviceID = 'd'",
      "UPDATE players SET page = 0x41 WHERE deviceID = 'd'",
      "UPDATE players SET page = 'a' 'b' WHERE deviceID = 'd'",
      "SELECT * FROM players WHERE id = 5e3",
      "SELECT * FROM players WHERE id = -5",
      "SELECT * FROM players WHERE id = '5 '",
      "SELECT * FROM players WHERE id = 1234567890123456789",
      p.updateMainGameVariables({false, false, false, false, "dateCert7Earned"}),
      [&] {
        // Each certificate column is accepted on its own, but one update may earn only one. The
        // text is kept in t because the place of WHERE has to be found in the same string that the
        // second date is inserted into.
        std::string t = p.updateMainGameVariables({false, false, false, false, "dateCert1Earned"});
        return t.insert(t.find(" WHERE"), ", dateCert2Earned = CURDATE()");
      }(),
      // Literals: too long, bad escapes, NUL, control bytes, not UTF-8, unterminated.
      "UPDATE players SET page = " + q(std::string(256, 'x')) + " WHERE deviceID = 'd'",
      select + q(std::string(256, 'x')),
      select + "'bad \\x escape'",
      select + "'ends\\'",
      select + "'open",
      withNul,
      select + q(std::string("a\0b", 3)),
      select + "'a\x01" "b'",
      select + "'a\nb'",
      select + q("\xC3\x28"),
      select + q("\xED\xA0\x80"),
      select + q("\xF8\x88\x80\x80\x80"),
      // Too long as a whole.
      select + q("d") + std::string(8000, ' '),
      "",
      "SELECT",
  };
  // Both checks are EXPECT, so one run lists every text that was wrongly accepted. A refusal must
  // also come with a reason, since an empty error would leave the caller nothing to report.
  for (const auto& text : hostile) {
    const Parsed parsed = parseStatement(text);
    EXPECT_FALSE(parsed.ok) << "accepted: " << text;
    EXPECT_FALSE(parsed.error.empty());
  }
}

// The statement is broken in two places, an unknown column and an added OR condition. Wherever the
// parser stops, its reason may not repeat the text of a value.
TEST(ServerStatements, TheReasonNamesNoValue) {
  servertest::Player p;
  p.values["nickName"] = "Secret Name";
  p.values["email"] = "secret@example.org";
  std::string text = p.registration(false);
  // The 8 is the length of nickName, so the name becomes nickNameX and the value after it stays as
  // it was.
  text.replace(text.find("nickName"), 8, "nickNameX");
  const Parsed parsed = parseStatement(text + " OR email = 'secret@example.org'");
  ASSERT_FALSE(parsed.ok);
  // The search is case-sensitive, so the nickname needs the capital S here and the address the
  // small one below.
  EXPECT_EQ(parsed.error.find("Secret"), std::string::npos) << parsed.error;
  EXPECT_EQ(parsed.error.find("secret"), std::string::npos) << parsed.error;
}

TEST(ServerStatements, MissingOrExtraColumnsOfAShapeAreRefused) {
  servertest::Player p;
  std::string text = p.createFirstFields();
  const size_t store = text.find(", store = ");
  // Drops everything from ", store = " up to WHERE and leaves the key condition whole. The reason
  // has to name the missing column, not just refuse.
  const Parsed missing = parseStatement(text.substr(0, store) + text.substr(text.find(" WHERE")));
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("store is missing"), std::string::npos) << missing.error;
  // insert changes text itself, so the shortened statement above has to be built before this line.
  // nickName is a known column, but it does not belong to this shape.
  const Parsed extra = parseStatement(text.insert(text.find(" WHERE"), ", nickName = 'x'"));
  EXPECT_FALSE(extra.ok);
}

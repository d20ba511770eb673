/*
 * Checks how database replies become game state and follow-up commands. A test passes a JSON text
 * through reply() to the real listener, then reads the game variables and the commands that
 * SentCommands recorded. State changes from a reply can be read straight away, while follow-up
 * commands leave through the loop, so the clock has to be advanced before their names or times are
 * checked. Tests that loop over cases keep one fixture for all of them, so each pass must first
 * set again whatever the previous one changed and the next one depends on.
 */
#include "online/replies.h"

#include <gtest/gtest.h>

#include "app/widgets.h"
#include "online/database.h"
#include "online/db_fixture.h"
#include "online/online_vars.h"
#include "play/progress_vars.h"

using namespace lumora;
using lumora::testing::DBTest;
using lumora::testing::SentCommands;

namespace {

// Feeds a reply text to the listener of a command, as if the server had answered it.
void reply(const std::string& command, const std::string& text) {
  // The answer goes in as unparsed text under "response", so the listener's own parsing is
  // exercised too. The looked-up command is dereferenced unchecked, so the name must be a known
  // command.
  dbReplyListener(findDBCommand(command)->number, json{{"url", "test"}, {"response", text}, {"status", 200}});
}

// Commands that only write are answered in these tests with the result [1], the others with a
// table whose first row holds the column names.
std::string rowsReply(const json& rows) { return json{{"success", true}, {"result", rows}}.dump(); }

// A result with the given columns and one row of values per element of values.
json table(const std::vector<std::string>& columns, const std::vector<std::vector<json>>& values) {
  // The column names take row 1, so data starts at row 2. That is why row 3 of a table with one
  // record is already past its end.
  json result = json::array({json(columns)});
  for (const auto& row : values) result.push_back(json(row));
  return result;
}

// The ranking range as the server sends it: rows 2 to players + 1 hold ranks 1 to players; the player's own
// record (id 12) at ownRow.
json rankingRows(int players, int ownRow) {
  std::vector<std::vector<json>> rows;
  // Rank r lands in row r + 1: ownRow 22 gives id 12 to rank 21. The other ids start at 1001 and
  // can't collide with it.
  for (int r = 1; r <= players; ++r)
    rows.push_back({std::to_string(r), r + 1 == ownRow ? "12" : std::to_string(1000 + r), "P" + std::to_string(r),
                    std::to_string(100 - r), "3", "75", "Town", "0", ""});
  return table({"rank", "id", "nickName", "score", "level", "accuracy", "cityAndState", "facebook_ID",
                "iOSplayerName"},
               rows);
}

}  // namespace

using Replies = DBTest;

// A null cell, an unknown column, a row past the end and an empty result all give nullopt, so
// callers need not tell them apart. The null email is even logged as a field that could not be
// found.
TEST_F(Replies, FieldsAreFoundByColumnName) {
  const json result = table({"id", "email"}, {{"7", nullptr}});
  EXPECT_EQ(getDBfieldResponse("id", result), "7");
  EXPECT_EQ(getDBfieldResponse("email", result), std::nullopt);
  EXPECT_EQ(getDBfieldResponse("name", result), std::nullopt);
  EXPECT_EQ(getDBfieldResponse("id", result, 3), std::nullopt);
  EXPECT_EQ(getDBfieldResponse("id", json()), std::nullopt);
  EXPECT_EQ(getDBfieldResponse("id", table({"id"}, {{nullptr}})), std::nullopt);
  EXPECT_TRUE(t.logged("ERROR - COULD NOT FIND field:email"));
}

// A dollar sign and spaces are dropped, so "  1 0 " reads as 10, and JSON numbers pass through
// unchanged. Text that still isn't one number, such as "1.2.3", gives 0 instead of its leading
// part.
TEST_F(Replies, DecimalNumbersFromText) {
  const std::pair<json, double> cases[] = {{"2.99", 2.99}, {"$2.99", 2.99}, {"1.2.3", 0}, {"abc", 0},
                                           {"", 0},        {12, 12},        {87.5, 87.5}, {"  1 0 ", 10}};
  for (const auto& [in, out] : cases) EXPECT_DOUBLE_EQ(makeStringIntoDecimalNumber(in), out) << in.dump();
}

// With noDBrecordYet at YES, a found id belongs to the record just created. It therefore leads to
// createFirstFields and not to the question whether to restore, and the answer to that sends both
// the location request and the first full update.
TEST_F(Replies, AnIdFoundForANewRecordCompletesItsFirstFields) {
  SentCommands s;
  G().set("DB_id", "0");
  onlineVars().noDBrecordYet = "YES";
  reply("getDB_id", rowsReply(table({"id", "email"}, {{"31", "none"}})));
  EXPECT_EQ(G().text("DB_id"), "31");
  t.advance(1);
  EXPECT_EQ(s.names(), std::vector<std::string>{"createFirstFields"});
  reply("createFirstFields", rowsReply(json::array({1})));
  t.advance(2);
  EXPECT_EQ(s.names(), (std::vector<std::string>{"createFirstFields", "getLocation", "updateMainGameVariables"}));
}

TEST_F(Replies, NoIdMeansANewRecordOnAndroidAndForAGameCenterPlayer) {
  for (const char* command : {"getDB_id", "findIDfromIOSplayerID"}) {
    SentCommands s;
    // The first pass leaves noDBrecordYet at YES, which would make the check below pass without
    // the second reply doing anything.
    onlineVars().noDBrecordYet.reset();
    onlineVars().recordCreated = false;
    G().set("platform", std::string(command) == "getDB_id" ? "android" : "ios");
    // Only the column row comes back, which is how an unknown device or player looks. After
    // createRecord the id is still unknown, hence the second getDB_id.
    reply(command, R"({"success":true,"result":[["id","email"]]})");
    t.advance(1);
    EXPECT_EQ(s.names(), std::vector<std::string>{"createRecord"}) << command;
    EXPECT_EQ(onlineVars().noDBrecordYet, "YES");
    reply("createRecord", rowsReply(json::array({1})));
    t.advance(1);
    EXPECT_EQ(s.names().back(), "getDB_id");
  }
}

// Times are in milliseconds and include 1 ms for sending. A player id that appears at 2500 is
// acted on at 3001, not at once, and with no id at all the wait ends at 6001. The id "none" also
// ends the wait, but leads to a new record.
TEST_F(Replies, ElsewhereTheLookupWaitsUpTo6sForGameCenter) {
  struct Case {
    double signedInAt;  // -1: never
    const char* playerId;
    const char* expected;
    double sentAt;
  } cases[] = {
      {-1, "", "createRecord", 6001},
      {2500, "G:1234", "findIDfromIOSplayerID", 3001},
      {2500, "none", "createRecord", 3001},
      {0, "G:1234", "findIDfromIOSplayerID", 1},
  };
  for (const auto& c : cases) {
    SentCommands s;
    // The clock runs on from case to case, so send times are measured from the start of each one.
    const double t0 = game().loop.now();
    G().set("platform", "ios");
    G().set("iOSplayerID", c.signedInAt == 0 ? c.playerId : "");
    if (c.signedInAt > 0) {
      const std::string id = c.playerId;
      game().loop.after(c.signedInAt, [id] { G().set("iOSplayerID", id); });
    }
    reply("getDB_id", rowsReply(table({"id", "email"}, {})));
    // Running past the 6001 ms limit also shows that no second command follows the expected one.
    t.advance(7000);
    ASSERT_EQ(s.names(), std::vector<std::string>{c.expected}) << c.signedInAt;
    EXPECT_DOUBLE_EQ(s.timeOf(c.expected) - t0, c.sentAt) << c.signedInAt;
  }
}

// Button 1 is Start Over and 2 is Restore My Game. Start Over brings up a second alert: pressing 2
// there still restores, and only a second 1 resets the game and sends an update.
TEST_F(Replies, AKnownDeviceIsAskedWhetherToRestoreOnceStartUpIsDone) {
  struct Case {
    std::vector<int> presses;
    const char* sent;
    bool restoring;
  } cases[] = {
      {{2}, "restoreDeviceRecord", true},
      {{1, 2}, "restoreDeviceRecord", true},
      {{1, 1}, "updateMainGameVariables", false},
  };
  for (const auto& c : cases) {
    SentCommands s;
    int resets = 0;
    registerOp(op("resetGame", [&resets] { ++resets; }));
    game().flags.finallyFinishedInit = false;
    game().flags.restoringGame = false;
    V().G_connect = engine::newGroup(&game().stage.root());
    reply("getDB_id", rowsReply(table({"id", "email"}, {{"12", "a@b.c"}})));
    auto& alerts = *game().platform->alerts;
    // The alert must stay away while finallyFinishedInit is false. The flag is raised at 999 ms
    // and the alert is up at 1000 ms, so the wait ends without another reply from the server.
    t.advance(999);
    EXPECT_TRUE(alerts.onDisplay().empty()) << "start-up is not complete";
    game().flags.finallyFinishedInit = true;
    t.advance(1);
    ASSERT_EQ(alerts.onDisplay().size(), 1u);
    EXPECT_EQ(alerts.onDisplay()[0].title, "New Game");
    EXPECT_EQ(alerts.onDisplay()[0].buttons, (std::vector<std::string>{"Start Over", "Restore My Game"}));
    EXPECT_EQ(onlineVars().noPromptToRestore, 1);
    for (int press : c.presses) {
      alerts.press(press);
      t.advance(1);
    }
    EXPECT_FALSE(displayed(V().G_connect));
    t.advance(20);
    EXPECT_EQ(s.names(), std::vector<std::string>{c.sent});
    EXPECT_EQ(game().flags.restoringGame, c.restoring);
    EXPECT_EQ(resets, c.restoring ? 0 : 1);
  }
}

// restoringGame is set at once, but the command is held back as long as the transition lasts and
// goes out within 251 ms of its end.
TEST_F(Replies, TheRestoreWaitsForAScreenTransition) {
  SentCommands s;
  V().transitionInStatus = true;
  restoreGame();
  EXPECT_TRUE(game().flags.restoringGame);
  t.advance(600);
  EXPECT_TRUE(s.names().empty());
  V().transitionInStatus = false;
  t.advance(251);
  EXPECT_EQ(s.names(), std::vector<std::string>{"restoreDeviceRecord"});
}

namespace {

// Pairs keep each column name beside its value, so a test lists just the columns it needs; the
// rest are absent from the reply, not null.
json restoreRow(std::vector<std::pair<std::string, json>> cells) {
  std::vector<std::string> names;
  std::vector<json> values;
  for (auto& [n, v] : cells) {
    names.push_back(n);
    values.push_back(v);
  }
  return table(names, {values});
}

}  // namespace

// The larger value wins whichever side it comes from. Id 12 matters in these rows: a record with
// another id is not merged.
TEST_F(Replies, TheRestoreKeepsTheLargerCounters) {
  struct Case {
    double localScore, serverScore, expected;
  } cases[] = {{500, 300, 500}, {300, 500, 500}};
  for (const auto& c : cases) {
    G().set("score", c.localScore);
    reply("restoreDeviceRecord", rowsReply(restoreRow({{"id", "12"}, {"score", formatNumber(c.serverScore)}})));
    EXPECT_EQ(G().num("score"), c.expected);
  }
}

// Lives don't follow the larger-value rule. From 12, a server value of 9 is ignored while 10 is
// taken although it is lower, and once reachedTitleScreen is set 10 is ignored as well.
TEST_F(Replies, TheRestoreTakesTenLivesOnlyBeforeTheTitleScreen) {
  G().set("lives", 12);
  reply("restoreDeviceRecord", rowsReply(restoreRow({{"id", "12"}, {"lives", "9"}})));
  EXPECT_EQ(G().num("lives"), 12);
  reply("restoreDeviceRecord", rowsReply(restoreRow({{"id", "12"}, {"lives", "10"}})));
  EXPECT_EQ(G().num("lives"), 10) << "the default number of lives, before the title screen";
  G().set("lives", 12);
  V().reachedTitleScreen = 1;
  reply("restoreDeviceRecord", rowsReply(restoreRow({{"id", "12"}, {"lives", "10"}})));
  EXPECT_EQ(G().num("lives"), 12);
}

// An email player counts as registered only if the validation code is an empty text; a code still
// present, or null, leaves registration at 0. For FB the code makes no difference, and the ASI
// types don't register at all.
TEST_F(Replies, TheRestoreRegistersEmailAndFacebookPlayers) {
  struct Case {
    const char* authType;
    json code;
    int registration;
  } cases[] = {
      {"email", "", 1}, {"email", "4711", 0}, {"email", nullptr, 0}, {"FB", "4711", 1},
      {"ASI", "", 0},   {"ASI+FB", "", 0},
  };
  for (const auto& c : cases) {
    // Without this, the 1 from an earlier case would remain and hide a case that should leave it
    // at 0.
    G().set("registration", 0);
    G().set("auth_type", "");
    reply("restoreDeviceRecord",
          rowsReply(restoreRow({{"id", "12"}, {"auth_type", c.authType}, {"emailValidationCode", c.code}})));
    EXPECT_EQ(G().integer("registration"), c.registration) << c.authType << " " << c.code.dump();
    EXPECT_EQ(G().text("auth_type"), c.authType);
  }
}

// facebook_ID is replaced, not compared: the local 999999999 gives way even to "0", and an empty
// or null cell becomes "0" too. The question counters keep the larger value, here 9 over 4.
TEST_F(Replies, TheRestoreMergesTheRecord) {
  struct Case {
    json facebookId;
    const char* expected;
  } cases[] = {{"0", "0"}, {"", "0"}, {nullptr, "0"}, {"1234567890", "1234567890"}};
  for (const auto& c : cases) {
    G().set("facebook_ID", "999999999");
    G().set("numberOfQuestionsAnswered", 4);
    reply("restoreDeviceRecord",
          rowsReply(restoreRow({{"id", "12"},
                                {"facebook_ID", c.facebookId},
                                {"nickName", "Zed"},
                                {"questionsAnswered", "9"},
                                {"answeredRight", "6"},
                                {"categoryIndex1", "3"},
                                {"categoryIndex5", "2"},
                                {"buyer", "1"},
                                {"amountSpent", "5.99"}})));
    EXPECT_EQ(G().text("facebook_ID"), c.expected) << c.facebookId.dump();
  }
  EXPECT_EQ(G().text("nickName"), "Zed");
  EXPECT_EQ(G().num("numberOfQuestionsAnswered"), 9);
  EXPECT_EQ(G().num("numberOfQuestionsAnsweredRight"), 6);
  // categoryIndexN fills position N, so 3 goes to position 1 and 2 to position 5. Categories 2 to
  // 4, which the row lacks, hold 1, and position 0 holds 0.
  EXPECT_EQ(G().at("questionCounterPerCategory"), json::array({0, 3, 1, 1, 1, 2}));
  EXPECT_EQ(G().at("buyer"), 1);
  EXPECT_EQ(G().num("amountSpent"), 5.99);
  EXPECT_EQ(G().text("deviceID"), "test-device") << "the device fields describe this device";
}

// Id 13 is not the player's record, so the score stays 5, yet the pause screen, the flags, the
// restart and the update are handled as for a match. Otherwise the game would stay stuck in its
// restoring state.
TEST_F(Replies, TheRestoreRestartsTheGameWhetherOrNotTheIdMatched) {
  for (const char* id : {"12", "13"}) {
    SentCommands s;
    int starts = 0;
    registerOp(op("startGame", [&starts] { ++starts; }));
    G().set("registration", 1);
    G().set("score", 5);
    game().flags.restoringGame = true;
    pauseGame("Restoring Game...");
    int callbacks = 0;
    registerOp(op("afterRestore", [&callbacks] { ++callbacks; }));
    // A callback waiting in this slot must not run during a restore; the count is still 0 after
    // the restart.
    onlineVars().afterAccessingDBgoHere[3] = "afterRestore";
    reply("restoreDeviceRecord", rowsReply(restoreRow({{"id", id}, {"score", "50"}})));
    EXPECT_EQ(G().num("score"), std::string(id) == "12" ? 50 : 5);
    EXPECT_FALSE(displayed(V().G_pause));
    EXPECT_FALSE(game().flags.restoringGame);
    EXPECT_TRUE(game().flags.justRestoredGame);
    t.advance(1999);
    EXPECT_EQ(starts, 0);
    t.advance(200);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(callbacks, 0);
    std::vector<std::string> expected{"updateMainGameVariables"};
    if (std::string(id) == "12") expected.push_back("getTopPlayerFromCronRank");
    EXPECT_EQ(s.names(), expected) << id;
  }
}

// An empty ranking list is fetched after 601 ms, while one that already has entries is refreshed
// only after 5100 ms.
TEST_F(Replies, AnUpdateOfARegisteredPlayerRefreshesTheRanking) {
  struct Case {
    bool listsEmpty;
    double fetchAt;
  } cases[] = {{true, 601}, {false, 5100}};
  for (const auto& c : cases) {
    SentCommands s;
    G().set("registration", 1);
    setRankingFlag("preparingforbusy", "test");
    V().DB_rankList = c.listsEmpty ? std::vector<std::string>{} : std::vector<std::string>{"1"};
    const double t0 = game().loop.now();
    reply("updateMainGameVariables", rowsReply(json::array({1})));
    t.advance(6000);
    EXPECT_DOUBLE_EQ(s.timeOf("getTopPlayerFromCronRank") - t0, c.fetchAt);
  }
}

// Six certificates are earned but the field just reported is the fifth, so the reply moves the
// field name on to the sixth and schedules another update. The reply to that one removes the
// field, which ends the chain.
TEST_F(Replies, TheSixthCertificateDateGoesOutWithOneMoreUpdate) {
  SentCommands s;
  G().set("certsEarned", "YYYYYY");
  G().set("reportDateCertEarnedToThisField", "dateCert5Earned");
  reply("updateMainGameVariables", rowsReply(json::array({1})));
  EXPECT_EQ(G().text("reportDateCertEarnedToThisField"), "dateCert6Earned");
  t.advance(100);
  EXPECT_EQ(s.timeOf("updateMainGameVariables"), 100);
  reply("updateMainGameVariables", rowsReply(json::array({1})));
  EXPECT_FALSE(G().has("reportDateCertEarnedToThisField"));
}

// With room for 8, rank 1 comes first, followed by ranks 17 to 23 around the player at rank 21.
// When the player is the leader, rank 1 arrives in both replies but is listed once.
TEST_F(Replies, TheRankingWindowAroundThePlayer) {
  struct Case {
    int ownRow;
    int room;  // what the progress screen found room for
    std::vector<std::string> ranks;
  } cases[] = {
      {22, 8, {"1", "17", "18", "19", "20", "21", "22", "23"}},
      {2, 8, {"1", "2", "3", "4", "5", "6"}},
  };
  for (const auto& c : cases) {
    SentCommands s;
    progressVars().totalNumberOfRankingsWeHaveRoomToDisplay = c.room;
    const json rows = rankingRows(40, c.ownRow);
    // The first reply carries just the column row and the leader; it triggers the request for the
    // range.
    reply("getTopPlayerFromCronRank", rowsReply(json::array({rows[0], rows[1]})));
    t.advance(100);
    EXPECT_EQ(s.names(), std::vector<std::string>{"rankPlayersAndGetRange"});
    setRankingFlag("busy", "test");
    reply("rankPlayersAndGetRange", rowsReply(rows));
    EXPECT_EQ(V().DB_rankList, c.ranks) << c.ownRow;
    EXPECT_EQ(V().DB_nickNameList.size(), c.ranks.size());
    EXPECT_EQ(V().DB_scoresList.size(), c.ranks.size());
    EXPECT_FALSE(V().gettingRanking);
  }
}

TEST_F(Replies, TheWindowFitsTheScreenBeforeTheProgressScreenHasMeasuredIt) {
  // 540 x 960: s = (2.166667 / (960 / 540)) * 0.8 < 1, so rows are mainFontSize high.
  progressVars().totalNumberOfRankingsWeHaveRoomToDisplay = 0;
  // With no measured room, the count comes from the row height as a share of the screen height:
  // 0.475 / 0.05 is 9.5, floored to 9, less 2 leaves 7.
  V().mainFontSize = 0.05 * V().H;
  reply("rankPlayersAndGetRange", rowsReply(rankingRows(40, 30)));
  EXPECT_EQ(V().DB_rankList.size(), 7u);  // floor(0.475 / 0.05) - 2
  EXPECT_EQ(V().DB_rankList.front(), "17");
}

// A seven-digit Facebook id is stored as "0" and gets no photo, while the eight-digit one is kept.
// A filled iOSplayerName replaces the nickname. Rows with a level that isn't a number, a null
// nickname or a rank already listed are skipped whole, so the lists stay aligned.
TEST_F(Replies, RankingRowsWithAndWithoutFacebook) {
  std::vector<std::pair<std::string, std::string>> photos;
  registerOp(opWithArgs("getFBphoto", [&photos](const Args& a) {
    photos.push_back({a.at(0).get<std::string>(), a.at(1).get<std::string>()});
  }));
  const json rows = table({"rank", "level", "accuracy", "nickName", "cityAndState", "facebook_ID", "iOSplayerName", "score"},
                          {{"1", "4", "80", "Ann", nullptr, "1234567", "", "90"},
                           {"2", "4", "80", "Bo", "Rome", "12345678", "Bobby", "80"},
                           {"3", "x", "80", "Cy", "Rome", "0", "", "70"},
                           {"4", "4", "80", nullptr, "Rome", "0", "", "60"},
                           {"2", "4", "80", "Bo again", "Rome", "0", "", "80"}});
  // The table ends at row 6; row 7 checks that a row past the end adds nothing.
  for (int row = 2; row <= 7; ++row) addToRankingList(rows, row);
  EXPECT_EQ(V().DB_rankList, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(V().DB_facebook_IDlist, (std::vector<std::string>{"0", "12345678"}));
  EXPECT_EQ(V().DB_nickNameList, (std::vector<std::string>{"Ann", "Bobby"}));
  EXPECT_EQ(V().DB_locationList, (std::vector<std::string>{"", "Rome"}));
  EXPECT_EQ(photos, (std::vector<std::pair<std::string, std::string>>{{"12345678", "Bobby"}}));
}

// The result is an object here, not a table. Fields it lacks leave the local value alone, so Salem
// survives, and sendLocation follows only while DB_id isn't "0".
TEST_F(Replies, TheLocationFillsWhatItBrings) {
  SentCommands s;
  G().set("cityAndState", "Salem");
  reply("getLocation", R"({"success":true,"result":{"country":"US","ip":"1.2.3.4","latitude":"44.9"}})");
  EXPECT_EQ(G().text("ipCountry"), "US");
  EXPECT_EQ(G().text("ipAddress"), "1.2.3.4");
  EXPECT_EQ(G().text("latitude"), "44.9");
  EXPECT_EQ(G().text("cityAndState"), "Salem");
  t.advance(1);
  EXPECT_EQ(s.names(), std::vector<std::string>{"sendLocation"});
  G().set("DB_id", "0");
  reply("getLocation", R"({"success":true,"result":{}})");
  t.advance(1);
  EXPECT_EQ(s.names().size(), 1u) << "no id, no sendLocation";
}

// A new record has already had its update sent along with the location request, and a player who
// was asked about restoring gets one from either answer, so only the remaining case needs it here.
TEST_F(Replies, TheLocationSentLeadsToAnUpdateOnlyOnAPlainStart) {
  struct Case {
    bool creating, askedToRestore, update;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    SentCommands s;
    if (c.creating)
      onlineVars().noDBrecordYet = "YES";
    else
      onlineVars().noDBrecordYet.reset();
    onlineVars().noPromptToRestore = c.askedToRestore ? 1 : 0;
    reply("sendLocation", rowsReply(json::array({1})));
    t.advance(1);
    EXPECT_EQ(!s.names().empty(), c.update);
  }
}

// The sum is stored as the text the server sent. Of the two accuracy replies, 85 below the local
// 90 and 95 above it, only one leads to setBestFinishedAccuracy. A single advance at the end is
// enough, since the commands leave in the order of their replies.
TEST_F(Replies, PurchasesAndBestResults) {
  SentCommands s;
  reply("reportPurchase", rowsReply(json::array({1})));
  reply("sumTotalPurchase", rowsReply(table({"sum(amount)"}, {{"8.98"}})));
  EXPECT_EQ(G().at("amountSpent"), "8.98");
  G().set("bestFinishedAccuracy", 90);
  reply("getBestFinishedAccuracy", rowsReply(table({"bestFinishedAccuracy"}, {{"85"}})));
  reply("getBestFinishedAccuracy", rowsReply(table({"bestFinishedAccuracy"}, {{"95"}})));
  reply("setBestFinishedAccuracy", rowsReply(json::array({1})));
  t.advance(1);
  EXPECT_EQ(s.names(), (std::vector<std::string>{"sumTotalPurchase", "updateMainGameVariables",
                                                 "setBestFinishedAccuracy", "sumTotalPurchase"}));
}

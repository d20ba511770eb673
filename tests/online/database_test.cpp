/*
 * Follows a command through accessDB: the params record names it, the command table gives its
 * number, the statement is built for that number, and a GET carries the text with a checksum.
 * FakeHttp holds each request until the test replies, so the state of the game can be checked
 * between sending and answer. Further tests cover what happens with no player id, no network, a
 * refused statement or a lost reply, and how the settings behind the URL are loaded.
 */
#include "online/database.h"

#include <gtest/gtest.h>

#include "app/widgets.h"
#include "online/db_fixture.h"
#include "online/replies.h"
#include "online/statements.h"
#include "online/wire.h"
#include "online/online_vars.h"

using namespace lumora;
using lumora::testing::DBTest;

namespace {

// Shared by the tests in this file, so each one that counts sets it back to 0 before its first
// send.
int calls = 0;
void countCalls() { registerOp(op("afterReply", [] { ++calls; })); }

}  // namespace

using AccessDB = DBTest;

TEST_F(AccessDB, TheCommandTableHas31NumberedCommands) {
  ASSERT_EQ(dbCommands().size(), 31u);
  // A command's number is its position plus one, and statements are built by that number; an entry
  // put in the middle would shift the later ones.
  for (size_t i = 0; i < dbCommands().size(); ++i) EXPECT_EQ(dbCommands()[i].number, static_cast<int>(i + 1));
  EXPECT_STREQ(findDBCommand("getLocation")->name, "getLocation");
  EXPECT_EQ(findDBCommand("sendEMAILregistrationInfoWithoutNeedForValidation")->number, 31);
  EXPECT_EQ(findDBCommand("nothing"), nullptr);
}

TEST_F(AccessDB, TheSameRecordWithin250MsGoesOutOnce) {
  // Sameness goes by the record, not by its contents: p is held back, while equal records built
  // anew go out.
  const json p = dbParams("reportSession");
  accessDB(p);
  t.advance(250);
  accessDB(p);
  EXPECT_EQ(http->requests.size(), 1u);
  // The call at 250 ms was dropped and did not start a new wait; otherwise the next one, 1 ms
  // later, would be dropped too.
  t.advance(1);
  accessDB(p);  // 251 ms after the call that passed
  EXPECT_EQ(http->requests.size(), 2u);
  accessDB(dbParams("reportSession"));  // a new record with the same contents
  accessDB(json{{"command", "reportSession"}});
  accessDB(json{{"command", "reportSession"}});
  EXPECT_EQ(http->requests.size(), 5u);
}

TEST_F(AccessDB, TheByIdCommandsWaitForTheId) {
  // An id of 0, or one that is not wholly digits such as 12a, holds back the by-id commands.
  // getDB_id has to pass with 0, since it is what asks for the id.
  struct Case {
    const char* id;
    const char* command;
    bool sent;
  } cases[] = {
      {"0", "updateMainGameVariables", false}, {"0", "restoreDeviceRecord", false},
      {"0", "rankPlayersAndGetRange", false},  {"0", "getDB_id", true},
      {"0", "reportPage", true},               {"0", "reportSession", true},
      {"0", "getTopPlayerFromCronRank", true}, {"12a", "sendLocation", false},
      {"12", "sendLocation", true},
  };
  for (const auto& c : cases) {
    http->requests.clear();
    G().set("DB_id", c.id);
    accessDB(dbParams(c.command));
    EXPECT_EQ(http->requests.size(), c.sent ? 1u : 0u) << c.command << " with id " << c.id;
    if (!c.sent) {
      EXPECT_TRUE(t.logged(std::string("QUERY ERROR - no DB_id: query ") +
                           std::to_string(findDBCommand(c.command)->number) + ", DB_id " + c.id));
    }
  }
  accessDB(dbParams("noSuchCommand"));
  EXPECT_TRUE(t.logged("command given to accessDB could not be found"));
}

TEST_F(AccessDB, TheUrlCarriesTheEncodedStatementAndItsChecksum) {
  accessDB(dbParams("reportSession"));
  ASSERT_EQ(http->requests.size(), 1u);
  // The checksum is the statement's length before encoding, plus 2, times the multiplier 7919; a
  // statement of 98 characters would give 100 * 7919 = 791900.
  const std::string s = *buildStatement(25);
  EXPECT_EQ(http->requests[0].url, V().accessDatabaseAddress + "q=" + wire::urlencode(s) + "&checksum=" +
                                       std::to_string((s.size() + 2) * 7919));
  EXPECT_EQ(http->statement(0), s);
  EXPECT_EQ(onlineVars().lastQuery, 25);
}

TEST_F(AccessDB, TheLocationGoesToItsOwnScriptWithTheAccessText) {
  accessDB(dbParams("getLocation"));
  ASSERT_EQ(http->requests.size(), 1u);
  // The sum below uses 54, which is these 52 characters plus 2, so the product is 427626.
  EXPECT_EQ(game().settings.locationAccessText.size(), 52u);
  EXPECT_EQ(http->requests[0].url, V().returnIPandLocationAddress + "q=data%3Dlumora-location-0000-0000-0000-0000-0000-"
                                                                      "000000&checksum=" + std::to_string(54 * 7919));
}

TEST_F(AccessDB, SomeCommandsChangeTheGameBeforeTheyGo) {
  G().set("registration", 1);
  accessDB(dbParams("updateMainGameVariables"));
  EXPECT_EQ(onlineVars().gettingRankingFlag, "preparingforbusy");
  EXPECT_TRUE(V().gettingRanking);
  accessDB(dbParams("rankPlayersAndGetRange"));
  EXPECT_EQ(onlineVars().gettingRankingFlag, "busy");
  accessDB(dbParams("addToFinishers"));
  // The statement is kept in the record so that a later start can send it again if no reply has
  // confirmed it.
  EXPECT_EQ(G().text("sentDBfinishedData"), *buildStatement(29));
  G().set("agreeToTerms", "not yet");
  accessDB(dbParams("restoreDeviceRecord"));
  EXPECT_EQ(G().text("agreeToTerms"), "yes");
  ASSERT_TRUE(displayed(V().G_pause));
  EXPECT_FALSE(lumora::testing::textsContaining(game().stage.root(), "Restoring Game...").empty());
}

TEST_F(AccessDB, AnUnconfirmedFinishersReportGoesBeforeTheFirstCommand) {
  const std::string stored = "CALL updateFinishers('dev-1', CURDATE())";
  G().set("sentDBfinishedData", stored);
  accessDB(dbParams("reportSession"));
  ASSERT_EQ(http->requests.size(), 1u);
  EXPECT_EQ(http->statement(0), stored);
  // The held-back command waits in the record under this field and leaves 100 ms after the
  // report's reply.
  EXPECT_EQ(G().at("doTheseParamsAfterFinishedData"), (json{{"command", "reportSession"}}));
  accessDB(dbParams("reportPage"));  // only the first command of a run waits
  EXPECT_EQ(http->statement(1), *buildStatement(21));

  http->reply(0, DBTest::rows("[[\"done\"]]"));
  EXPECT_FALSE(G().has("sentDBfinishedData"));
  EXPECT_FALSE(G().has("doTheseParamsAfterFinishedData"));
  t.advance(99);
  EXPECT_EQ(http->requests.size(), 2u);
  t.advance(1);
  ASSERT_EQ(http->requests.size(), 3u);
  EXPECT_EQ(http->statement(2), *buildStatement(25));
}

TEST_F(AccessDB, AFinishersReportTheServerRefusesNeverHoldsTheChainAndIsDroppedAfterThreeStarts) {
  G().set("sentDBfinishedData", "CALL updateFinishers('dev-1')");
  G().erase("sentDBfinishedDataRefusals");
  for (int start = 1; start <= 3; ++start) {
    http->requests.clear();
    // An empty lastQuery marks the next command as the first of a run, which lets the stored
    // report go ahead of it again.
    onlineVars().lastQuery.reset();  // a new start
    accessDB(dbParams("reportSession"));
    ASSERT_EQ(http->statement(0), "CALL updateFinishers('dev-1')") << start;
    // HTTP 200 with success false is a refusal and counts towards the three. The third erases the
    // report, and after each one the held-back command still goes.
    http->reply(0, R"({"success":false,"result":[],"error":"statement not accepted"})");
    t.advance(200);
    ASSERT_EQ(http->requests.size(), 2u) << "the held-back command goes at once, start " << start;
    EXPECT_EQ(http->statement(1), *buildStatement(25));
    EXPECT_EQ(G().has("sentDBfinishedData"), start < 3) << start;
  }
  EXPECT_TRUE(t.logged("the finishers report was refused 3 times; dropped"));
  // A lost reply keeps the report for the next start, and lets the held-back command go too.
  G().set("sentDBfinishedData", "CALL updateFinishers('dev-1')");
  http->requests.clear();
  onlineVars().lastQuery.reset();
  accessDB(dbParams("reportSession"));
  // A 503 is no verdict on the statement, so the report stays stored.
  http->answer(0, 503, "DatabaseUnavailable");
  t.advance(200);
  EXPECT_EQ(http->requests.size(), 2u);
  EXPECT_TRUE(G().has("sentDBfinishedData"));
}

TEST_F(AccessDB, WithoutAConnectionNothingIsSentAndTheCallbackComesAfter70Ms) {
  http->online = false;
  countCalls();
  calls = 0;
  accessDB(dbParams("reportSession", "afterReply"));
  EXPECT_TRUE(http->requests.empty());
  EXPECT_TRUE(t.logged("No Network Connection"));
  // The three steps add up to 70 ms: noInternet is set by 50, the callback has not run at 69 and
  // has run at 70.
  t.advance(50);
  EXPECT_TRUE(V().noInternet);
  t.advance(19);
  EXPECT_EQ(calls, 0);
  t.advance(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(AccessDB, TheCallbackOfTheLatestSendOfANumberRunsAfterEachReply) {
  countCalls();
  calls = 0;
  accessDB(dbParams("reportSession", "afterReply"));
  // The callback is kept under the command's number, so the reply to this other command leaves it
  // alone.
  accessDB(dbParams("reportPage"));
  http->reply(1, DBTest::rows("[]"));
  EXPECT_EQ(calls, 0);
  http->reply(0, "InvalidChecksumException");  // rejected, but the callback still runs
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(t.logged("no reply to query 25: HTTP 200, the server rejected the checksum"));
  accessDB(dbParams("reportSession"));  // replaces the callback of number 25 with none
  http->reply(2, DBTest::rows("[]"));
  EXPECT_EQ(calls, 1);
}

TEST_F(AccessDB, TheOpTakesItsParamsRecord) {
  go2(GoTo{1, namedOp("accessDB"), json::array({json{{"command", "getDB_id"}}})});
  t.advance(1);
  ASSERT_EQ(http->requests.size(), 1u);
  EXPECT_EQ(http->statement(0), *buildStatement(1));
}

TEST(AccessDBOffline, TheStartUpAsksForTheIdWithoutANetwork) {
  lumora::testing::TestGame t;
  t.start();
  t.advance(100);
  // The query is logged even though no network takes it; this TestGame runs without FakeHttp.
  EXPECT_TRUE(t.logged("query 1 getDB_id: SELECT id, email FROM players WHERE deviceID = 'test-device'"));
  EXPECT_TRUE(t.logged("No Network Connection"));
  EXPECT_TRUE(V().noInternet);
}

TEST(DatabaseSettings, TheMultiplierAndTheLocationTextComeFromTheSettingsFile) {
  // A multiplier of -4 falls back to 7919. A location text falls back when its length is wrong,
  // and also when it is 52 long but holds capitals, as in the last case. The second case shows
  // values that pass and are used as given.
  struct Case {
    const char* file;
    long long multiplier;
    const char* text;
  } cases[] = {
      {"{}", 7919, "data=lumora-location-0000-0000-0000-0000-0000-000000"},
      {R"({"requestMultiplier":31,"locationAccessText":"data=abcdefghij-klmnopqrst-uvwxyz0123-456789abcd-efg"})", 31,
       "data=abcdefghij-klmnopqrst-uvwxyz0123-456789abcd-efg"},
      {R"({"requestMultiplier":-4,"locationAccessText":"data=too-short"})", 7919,
       "data=lumora-location-0000-0000-0000-0000-0000-000000"},
      {R"({"locationAccessText":"data=ABCDEFGHIJ-klmnopqrst-uvwxyz0123-456789abcd-efg"})", 7919,
       "data=lumora-location-0000-0000-0000-0000-0000-000000"},
  };
  for (const auto& c : cases) {
    lumora::testing::TestGame t;
    t.resources().write("settings.json", c.file);
    const Settings s = loadSettings(*game().platform->files);
    EXPECT_EQ(s.requestMultiplier, c.multiplier) << c.file;
    EXPECT_EQ(s.locationAccessText, c.text) << c.file;
    EXPECT_EQ(s.locationAccessText.size(), 52u);
  }
}

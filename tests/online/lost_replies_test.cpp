// Only a 200 with a body of the reply's shape is a reply. Refusals, time-outs and garbage are logged, chain
// nothing and leave G as it was; the commands a player waits for are asked again with a bounded back-off.

#include <gtest/gtest.h>

#include "app/widgets.h"
#include "online/database.h"
#include "online/online_vars.h"
#include "online/replies.h"
#include "online/reply_check.h"
#include "online/statements.h"
#include "online/db_fixture.h"
#include "online/wire.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

// One way for an answer to go wrong. transportOk defaults to true, so only the time-out has to say
// that no HTTP answer arrived; its status 0 and empty body go with that.
struct Fault {
  const char* name;
  long status;
  std::string body;
  bool transportOk = true;
};

// The entries with status 200 get past a check of the status alone, so only a look at the body can
// tell them from a reply. A refusal is a fault for the three commands tried below, while
// TheReplyShapeIsChecked shows query 6 taking one as a reply.
std::vector<Fault> faults() {
  std::string deep;
  // The brackets are never closed, so this is not valid JSON either. A reader that called itself
  // once per level would be 60,000 calls deep before it found that out.
  for (int k = 0; k < 60000; ++k) deep += "[";
  return {
      {"429", 429, "TooManyRequests: slow down\n"},
      {"503", 503, "DatabaseUnavailable: the database is out of reach for a moment; nothing was changed.\n"},
      {"a time-out", 0, "", false},
      {"an empty body", 200, ""},
      {"HTML", 200, "<html><body><h1>502 Bad Gateway</h1></body></html>"},
      {"JSON of another shape", 200, R"({"success":true,"result":{"id":"9"}})"},
      {"a list", 200, R"([["id","email"],["9",null]])"},
      {"cells that are objects", 200, R"({"success":true,"result":[["id"],[{"x":1}]]})"},
      {"a refusal", 200, R"({"success":false,"result":[],"error":"statement not accepted"})"},
      {"a JSON 429", 429, R"({"success":false,"result":[],"error":"TooManyRequests"})"},
      {"60,000 levels", 200, deep},
  };
}

// The whole of G as one string, so that comparing two snapshots also catches a change to a field
// no test thought of naming.
std::string snapshot() { return G().data.dump(); }

}  // namespace

using LostReplies = DBTest;

// Three commands meet eleven faults each, all within one fixture, so every round first puts back
// the state that the round before it may have touched.
TEST_F(LostReplies, NoFaultIsReadAsAReplyAndGStaysAsItWas) {
  for (const char* command : {"getDB_id", "restoreDeviceRecord", "updateMainGameVariables"}) {
    for (const auto& fault : faults()) {
      // With the list empty, the request made by accessDB below is number 0, the one that
      // http->answer(0, ...) answers.
      http->requests.clear();
      G().set("DB_id", "12");
      G().set("score", 55555);
      G().set("registration", 1);
      // Retry counts left by the previous fault would lengthen this round's delay: a second loss
      // in a row waits 4000 ms instead of 2000, and the check after two seconds would find nothing
      // sent.
      onlineVars().retries.clear();
      game().flags.restoringGame = std::string(command) == "restoreDeviceRecord";
      accessDB(dbParams(command));
      ASSERT_EQ(http->requests.size(), 1u) << command;
      // Taken after the request went out, so whatever sending itself changes in G is not blamed on
      // the fault.
      const std::string before = snapshot();
      // Created only now because the command itself had to go out as a real request. From here on,
      // commands are recorded instead of sent.
      SentCommands sent;
      http->answer(0, fault.status, fault.body, fault.transportOk, fault.transportOk ? "" : "Timeout was reached");
      t.advance(1000);
      EXPECT_EQ(snapshot(), before) << command << " after " << fault.name;
      // front() on an empty list would be undefined, but the text streamed into an EXPECT is
      // evaluated only when the check fails, and then the list has an entry.
      EXPECT_TRUE(sent.names().empty()) << command << " after " << fault.name << ": " << sent.names().front();
      EXPECT_TRUE(t.logged("no reply to query " + std::to_string(findDBCommand(command)->number))) << fault.name;
      EXPECT_FALSE(V().gettingRanking) << "nothing waits for a ranking that will not come";
      // The commands a player waits for go out again later; the update does not.
      t.advance(1000);
      // Two advances of 1000 ms make 2000 ms since the answer, which is the first step of the
      // back-off. The check above at 1000 ms shows that nothing was sent early.
      const bool retried = std::string(command) != "updateMainGameVariables";
      EXPECT_EQ(sent.names(), retried ? std::vector<std::string>{command} : std::vector<std::string>{})
          << command << " after " << fault.name;
    }
  }
}

// Delays start at 2000 ms and double: 2000, 4000, 8000, 16000, 32000, 64000. Advancing 200000 ms
// outlasts the longest, so each retry has gone out before the next loss is reported, and the
// seventh loss finds all six tries used.
TEST_F(LostReplies, TheBackOffDoublesAndEnds) {
  G().set("DB_id", "0");
  SentCommands sent;
  for (int k = 0; k < 7; ++k) {
    dbReplyListener(1, json{{"url", "x"}, {"response", "busy"}, {"status", 503}});
    t.advance(200000);
  }
  ASSERT_EQ(sent.sent.size(), 6u) << "six tries, then no more";
  for (const char* delay : {"2000", "4000", "8000", "16000", "32000", "64000"})
    EXPECT_TRUE(t.logged(std::string("query 1 sent again in ") + delay + " ms")) << delay;
  EXPECT_TRUE(t.logged("query 1 given up after 6 tries"));
  EXPECT_EQ(G().text("DB_id"), "0");
}

// Query 1 first answers with the header row alone, meaning no record, which leads to one
// createRecord. Query 2 then reports insertId 5. Ten more empty lookups follow, and none of them
// may create a second record.
TEST_F(LostReplies, ALookupWithoutAnIdAfterACreatedRecordNeverMakesAnother) {
  G().set("DB_id", "0");
  G().set("platform", "android");
  SentCommands sent;
  const std::string none = rows(R"([["id","email"]])");
  dbReplyListener(1, json{{"response", none}, {"status", 200}});
  t.advance(1);
  dbReplyListener(2, json{{"response", rows(R"([["affectedRows","insertId"],["1","5"]])")}, {"status", 200}});
  t.advance(1);
  for (int k = 0; k < 10; ++k) {
    dbReplyListener(1, json{{"response", none}, {"status", 200}});
    // 70000 ms is longer than the longest retry delay of 64000 ms, so anything this answer set
    // going has been sent before the next one comes.
    t.advance(70000);
  }
  size_t creates = 0;
  // The comparison counts as 0 or 1, so the sum is the number of createRecord commands.
  for (const auto& name : sent.names()) creates += name == "createRecord";
  EXPECT_EQ(creates, 1u) << "one record per device";
  // There are eleven empty lookups in all, so 12 allows the create and little more than one
  // command for each lookup.
  EXPECT_LE(sent.sent.size(), 12u) << "no tight loop";
}

// An id is taken over only if it is made of digits, is not "0" and is not too long. Nineteen nines
// are more than a signed 64-bit integer holds, whose largest value is 9223372036854775807. The
// "9\0x" case needs its explicit length of 3, or the string would end at the NUL and read as a
// good "9".
TEST_F(LostReplies, OnlyIdsOfDigitsAreKept) {
  const struct {
    std::string id;
    bool kept;
  } cases[] = {{"31", true},       {std::string("9\0x", 3), false}, {"", false},    {"abc", false}, {"0", false},
               {"12a", false},     {"-5", false},                   {"1e5", false}, {" 12", false},
               {std::string(19, '9'), false}};
  for (const auto& c : cases) {
    G().set("DB_id", "0");
    onlineVars().noDBrecordYet = "YES";
    dbReplyListener(1, json{{"response", rows(json::array({json::array({"id", "email"}), json::array({c.id, nullptr})}).dump())},
                            {"status", 200}});
    EXPECT_EQ(G().text("DB_id"), c.kept ? c.id : "0") << json(c.id).dump();
  }
}

// Runs once for each button of the alert: 1 is Try Again, 2 is Play On. Both rounds share one
// fixture, so each ends by clearing what it left behind.
TEST_F(LostReplies, ALostRestoreTakesTheVeilDownWithAWayOn) {
  for (int choice : {1, 2}) {
    G().set("DB_id", "12");
    onlineVars().retries.clear();
    restoreGame();
    t.advance(1);
    ASSERT_TRUE(displayed(V().G_pause));
    auto& alerts = *game().platform->alerts;
    // Every try is lost.
    for (int k = 0; k < 22; ++k) {
      // A request still waiting has its done callback set. The comma operator clears it right
      // after the answer, so the same request is not answered again in the next simulated second.
      for (size_t i = 0; i < http->requests.size(); ++i)
        if (http->requests[i].done) http->answer(i, 503, "down"), http->requests[i].done = nullptr;
      // 22 rounds of 1000 ms make 22 s, just past the 20 s after which the restore is given up.
      t.advance(1000);
    }
    EXPECT_FALSE(displayed(V().G_pause)) << "the veil is down after 20 s";
    EXPECT_FALSE(game().flags.restoringGame) << "the buttons work again";
    ASSERT_EQ(alerts.onDisplay().size(), 1u);
    EXPECT_EQ(alerts.onDisplay()[0].title, "Restore Failed");
    EXPECT_EQ(alerts.onDisplay()[0].buttons, (std::vector<std::string>{"Try Again", "Play On"}));
    alerts.press(choice);
    t.advance(1);
    if (choice == 1) {
      EXPECT_TRUE(game().flags.restoringGame) << "Try Again asks once more";
      // Ends the restore that Try Again has just begun, so that it cannot run on into the Play On
      // round.
      game().flags.restoringGame = false;
      onlineVars().restoreGivenUp = true;
    } else {
      // Playing on with this device's game: nothing may overwrite the server's record in this run.
      EXPECT_EQ(G().text("DB_id"), "0");
      // Created after the alert was answered, so it records only what the late reply below might
      // set going. The update is judged by the request count instead.
      SentCommands sent;
      const size_t before = http->requests.size();
      accessDB(dbParams("updateMainGameVariables"));
      EXPECT_EQ(http->requests.size(), before);
      // A reply that comes late restarts nothing.
      dbReplyListener(3, json{{"response", rows(R"([["id"],["12"]])")}, {"status", 200}});
      // Three seconds also cover the first retry delay of 2000 ms, so a restore that had been
      // started again would show up here.
      t.advance(3000);
      EXPECT_TRUE(sent.names().empty());
    }
    http->requests.clear();
  }
}

// The first argument is the query number, and the shape asked for depends on it: 1 and 3 need a
// table with at least a header row, 6 takes a refusal or a plain list, and 22 takes an object.
TEST(ReplyCheck, TheReplyShapeIsChecked) {
  using replycheck::readReply;
  EXPECT_TRUE(readReply(1, true, 200, R"({"success":true,"result":[["id","email"],["7",null]]})").reply);
  EXPECT_TRUE(readReply(1, true, 200, R"({"success":true,"result":[["id","email"]]})").reply) << "no record";
  EXPECT_FALSE(readReply(1, true, 200, R"({"success":true,"result":[]})").reply);
  EXPECT_FALSE(readReply(3, true, 200, R"({"success":false,"result":[]})").reply);
  EXPECT_TRUE(readReply(6, true, 200, R"({"success":false,"result":[]})").reply) << "a refusal is a reply";
  EXPECT_TRUE(readReply(6, true, 200, R"({"success":true,"result":[1]})").reply);
  EXPECT_TRUE(readReply(22, true, 200, R"({"success":true,"result":{"ip":"1.2.3.4"}})").reply);
  EXPECT_FALSE(readReply(22, true, 200, R"({"success":true,"result":[[1]]})").reply);
  EXPECT_FALSE(readReply(27, true, 200, R"({"success":true,"result":[["rank"],[[["x"]]]]})").reply);
  // The object is level 1, the list under "b" level 2 and the list inside it level 3. The four
  // brackets under "a" belong to a string.
  EXPECT_EQ(replycheck::nestingDepth(R"({"a":"[[[[","b":[[1]]})", 10), 3u) << "brackets in strings do not count";
  // 290 letters, three two-byte characters and "tail" make 300 bytes. Byte 295 lies in the middle
  // of the third two-byte character, so a plain cut there would leave half of it and break the
  // UTF-8. The suffix with the original size is 15 characters long.
  const std::string cut = replycheck::shortened(std::string(290, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9" + "tail", 295);
  EXPECT_EQ(cut.rfind("... (300 bytes)"), cut.size() - 15) << cut;
  EXPECT_TRUE(wire::validUtf8(cut));
}

// Every query number from 1 to 31 gets each of the nine bodies. Surviving means no crash,
// exception or hang; the one value checked is DB_id, which must hold nothing but digits whatever
// the cells contained.
TEST_F(LostReplies, HostileRepliesOfTheRightShapeAreSurvivedByEveryHandler) {
  std::string many = R"([["rank","id","nickName","score","level","accuracy","cityAndState","facebook_ID","iOSplayerName"])";
  // Each of the 5000 rows has numbers as text that do not fit their types, a null, an empty text,
  // a number where text is expected and a NUL.
  for (int k = 0; k < 5000; ++k) many += R"(,["-1","x",null,"1e999","NaN","",7,"99999999999999999999999","\u0000"])";
  many += "]";
  // The body with "sum(amount)" needs the j delimiter on its raw strings, since the )" inside it
  // would end a plain raw string.
  const std::string bodies[] = {
      rows("[]"),
      rows("[[]]"),
      rows(R"([["id","id","id"],["1"],[null,null,null,null]])"),
      rows(R"([[null],[1.5e308],[-0],[true]])"),
      rows(R"j([["id","email","emailValidationCode","score","lives","sum(amount)","bestFinishedAccuracy"],)j"
           R"j(["12","\u0000",null,"-99999999999","1e400","NaN","inf"]])j"),
      rows(many),
      rows("[[\"" + std::string(200000, 'x') + "\"]]"),
      R"({"success":true,"result":{"ip":7,"country":[],"cityAndState":{},"longitude":"x","latitude":null}})",
      R"({"success":true,"result":[1,2,3]})",
  };
  SentCommands sent;  // chained commands are kept, not sent
  for (int number = 1; number <= 31; ++number) {
    for (const auto& body : bodies) {
      G().set("DB_id", "12");
      // With a restore running and not given up, replies are not turned away early as they are
      // after Play On, so the handlers get to work on the cells.
      game().flags.restoringGame = true;
      onlineVars().restoreGivenUp = false;
      dbReplyListener(number, json{{"url", "x"}, {"response", body}, {"status", 200}});
      t.advance(10000);
      const std::string id = G().text("DB_id");
      EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << number << ": " << id;
    }
  }
}

// Question reports against the game's own server, on SQLite and on MariaDB: a report made offline is kept and
// sent at the next start, stored in question_reports and listed by lumora-server --reports; hostile texts sent
// straight to the server are stored exactly or refused with a message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "online/wire.h"
#include "server/mariadb_instance.h"
#include "server/sqlite_store.h"
#include "support/records.h"
#include "support/script_run.h"
#include "support/server_process.h"
#include "support/test_game.h"
#if LUMORA_SERVER_MARIADB
#include "server/mariadb_store.h"
#endif

using namespace lumora::server;
using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::ServerProcess;
using lumora::testing::TempDir;
using nlohmann::json;

namespace {


// Each test runs once per storage named by GetParam(). Reports go in through the running server,
// and the fixture opens its own Store on the same database to read them, so a check does not
// depend on what the server says it stored.
class ReportsAgainstServer : public ::testing::TestWithParam<std::string> {
 protected:
  // Members are destroyed in reverse order, so the directory, being declared first, outlives the
  // server and the store that have files in it.
  TempDir work;
  ServerProcess server;
  std::unique_ptr<Store> store;
  std::vector<std::string> storageArgs;  // how lumora-server finds this test's database

  void SetUp() override {
    const std::string data = work.path() + "/server";
    std::filesystem::create_directories(data);
    storageArgs = {"--data", data};
    if (GetParam() == "mariadb") {
#if LUMORA_SERVER_MARIADB
      std::string why;
      lumora::servertest::MariadbInstance* mariadb = lumora::servertest::MariadbInstance::shared(why);
      // MariaDB that is installed but does not start is a failure; where it is not installed the
      // test is skipped. Without this difference a broken instance would pass unnoticed as a skip.
      if (!mariadb && lumora::servertest::MariadbInstance::installed()) FAIL() << why;
      if (!mariadb) GTEST_SKIP() << why;
      MariadbOptions options;
      options.socket = mariadb->socket();
      options.user = "root";
      // The process id in the name keeps the data of separate test processes apart.
      options.database = "reports_" + std::to_string(getpid());
      storageArgs = {"--storage", "mariadb", "--mariadb-socket", options.socket, "--mariadb-user", "root",
                     "--mariadb-database", options.database};
      startServer(data);
      // FAIL() inside startServer returns only from that function, so SetUp has to look for itself
      // and stop before it opens a store on a server that never came up.
      if (HasFatalFailure()) return;
      store = std::make_unique<MariadbStore>(options, 2);
#else
      GTEST_SKIP() << "this build has no MariaDB storage";
#endif
    } else {
      startServer(data);
      if (HasFatalFailure()) return;
      store = std::make_unique<SqliteStore>(data + "/lumora.sqlite3", 2);
    }
  }

  // GoogleTest calls this even when SetUp skipped or failed. The port is then 0 and there is no
  // server to stop. The store is closed first, so it lets go of the database while the server is
  // still up.
  void TearDown() override {
    store.reset();
    if (server.port()) EXPECT_TRUE(server.stop());
  }

  // Needs storageArgs to be filled in already. Port 0 has the system choose a free port, so the
  // tests read the real one from server.port().
  void startServer(const std::string& data) {
    std::vector<std::string> args = {LUMORA_SERVER_BINARY, "--listen", "127.0.0.1", "--port", "0",
                                     "--log", data + "/server.log", "--requests-per-minute", "0",
                                     "--ranking-interval", "3600"};
    args.insert(args.end(), storageArgs.begin(), storageArgs.end());
    std::string why;
    // Up to five starts with 200 ms after each failure; the reason reported at the end is that of
    // the last attempt.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (server.start(args, data + "/server.log", why)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    FAIL() << why;
  }

  // Every call uses the same game directory, so a second run finds the game.json that the first
  // one saved. The device id given here is the one expected later in the deviceID column.
  ScriptResult play(const std::string& script, bool offline) {
    return runScript(work.path() + "/game", script,
                     {.extra = "--platform android --device-id reporting-phone --server http://127.0.0.1:" +
                               std::to_string(server.port()),
                      .offline = offline});
  }

  // What lumora-server --reports prints for this database.
  std::string listed(const std::string& since = "") {
    std::string command = std::string(LUMORA_SERVER_BINARY) + " --reports";
    if (!since.empty()) command += " --since " + since;
    for (const auto& a : storageArgs) command += " '" + a + "'";
    std::string out;
    // Error output is merged in with 2>&1, because the complaint about a malformed date is looked
    // for in the same text as the listing.
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

  // The server's answer to one statement sent as the game sends it.
  json send(const std::string& statement) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_url_encode(false);  // the query is encoded as the game encodes it
    // The checksum is taken over the statement as written, before it is encoded for the address.
    const std::string path = "/accessTriviaLumora/accessDatabase.php?q=" + lumora::wire::urlencode(statement) +
                             "&checksum=" + std::to_string(lumora::wire::checksum(statement, 7919));
    auto res = client.Get(path);
    // An empty object makes reply["success"] null, which equals neither true nor false, so a lost
    // answer fails both kinds of check.
    if (!res) return json::object();
    // The last argument turns exceptions off: a body that is not JSON gives a discarded value,
    // which is not an object and is wrapped below.
    json reply = json::parse(res->body, nullptr, false);
    // A request the HTTP front refuses before any statement is read (too long a query) is answered in plain text.
    if (!reply.is_object()) reply = {{"success", false}, {"error", res->body}, {"status", res->status}};
    return reply;
  }

  // The first row holds the column names, so one stored report makes two rows and its cells are in
  // rows[1].
  Rows reports() {
    const Outcome o = store->questionReports("");
    EXPECT_TRUE(o.done()) << o.error;
    return o.rows;
  }
};

// Only the id and the text vary, and both pass through quoteLiteral. The category is fixed, which
// is why theprophets#7 is listed under The Gospels further down.
std::string reportStatement(const std::string& questionId, const std::string& text) {
  using lumora::wire::quoteLiteral;
  return "INSERT INTO question_reports (questionId, category, translation, reason, reportText, deviceID, "
         "gameVersion, dateReported) VALUES (" +
         quoteLiteral(questionId) + ", 'The Gospels', 'KJV', 'Other', " + quoteLiteral(text) +
         ", 'hostile-phone', '1.926', CURDATE())";
}

// The first run has no connection and must leave the report in game.json. The second run starts
// from that file with the server in reach, and must send the report and empty the list.
TEST_P(ReportsAgainstServer, AReportMadeOfflineIsSentAtTheNextStartAndListedForTheEditor) {
  work.write("game/docs/game.json", lumora::testing::atTheGospelsFirstQuestion().dump());
  ScriptResult r = play("report_offline.txt", true);
  ASSERT_EQ(r.code, 0) << r.err << work.read("game/log.txt");
  json kept = json::parse(work.read("game/docs/game.json"))["pendingQuestionReports"];
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["questionId"], "thegospels#1");
  EXPECT_TRUE(reports().size() <= 1) << "nothing reached the server while offline";

  // Same directory, this time online: the pending report is read from the game.json checked above.
  r = play("report_next_start.txt", false);
  ASSERT_EQ(r.code, 0) << r.err << work.read("game/log.txt");
  kept = json::parse(work.read("game/docs/game.json"))["pendingQuestionReports"];
  EXPECT_TRUE(kept.empty()) << kept.dump();

  const Rows rows = reports();
  ASSERT_EQ(rows.size(), 2u);
  const auto& row = rows[1];
  EXPECT_EQ(row[0], "thegospels#1");
  EXPECT_EQ(row[1], "The Gospels");
  EXPECT_EQ(row[2], "WEB");
  EXPECT_EQ(row[3], "The passage does not hold the answer");
  EXPECT_EQ(row[4], "It's \"Bethlehem\" of Judea, not Galilee");
  EXPECT_EQ(row[5], "reporting-phone");
  EXPECT_EQ(row[6], "1.926");
  // A cell may be null, so it is tested before being dereferenced; a date written as YYYY-MM-DD
  // has ten characters.
  ASSERT_TRUE(row[7]);
  EXPECT_EQ(row[7]->size(), 10u) << *row[7];

  // Two more reports of another question, a day apart as far as the listing is concerned.
  ASSERT_EQ(send(reportStatement("theprophets#7", "first"))["success"], true);
  ASSERT_EQ(send(reportStatement("theprophets#7", "second"))["success"], true);
  const std::string all = listed();
  // Positions in the printed text stand for the order of the listing: the smaller offset was
  // printed first.
  const size_t prophets = all.find("theprophets#7  The Gospels  2 reports"), gospels = all.find("thegospels#1");
  ASSERT_NE(prophets, std::string::npos) << all;
  ASSERT_NE(gospels, std::string::npos) << all;
  EXPECT_LT(prophets, gospels) << "the question reported last comes first\n" << all;
  // CURDATE() gives a day without a time, so the date alone cannot put "second" before "first".
  EXPECT_LT(all.find("\"second\""), all.find("\"first\"")) << "newest first within a question";
  EXPECT_NE(all.find("3 reports of 2 questions"), std::string::npos) << all;
  EXPECT_NE(listed("2999-01-01").find("0 reports of 0 questions since 2999-01-01"), std::string::npos);
  EXPECT_NE(listed("yesterday").find("YYYY-MM-DD"), std::string::npos);
}

TEST_P(ReportsAgainstServer, HostileTextsAreStoredExactlyOrRefusedWithAMessage) {
  // Both kinds of quote, a backslash, a statement separator, a comment mark and characters of
  // three and four bytes. MariaDB's three-byte utf8 character set could not hold the last one.
  const std::string quotes = "It's \"wrong\" \\ ; DROP TABLE players; -- '' \xE2\x80\x94 \xF0\x9F\x99\x8F";
  json reply = send(reportStatement("q#quotes", quotes));
  EXPECT_EQ(reply["success"], true) << reply.dump();

  // The NUL text needs its explicit length, 6 + 1 + 5 = 12, or it would end at "before". In the
  // last text, E9 and C3 each begin a sequence that the byte after them does not continue.
  const struct {
    const char* name;
    std::string text;
  } refused[] = {{"NUL", std::string("before\0after", 12)},
                 {"10 KB", std::string(10 * 1024, 'x')},
                 {"invalid UTF-8", "caf\xE9 \xC3\x28"}};
  for (const auto& c : refused) {
    reply = send(reportStatement(std::string("q#") + c.name, c.text));
    EXPECT_EQ(reply["success"], false) << c.name << ": " << reply.dump();
    // The message may come from the statement check or from the HTTP front; send() puts both under
    // "error".
    EXPECT_FALSE(reply.value("error", std::string()).empty()) << c.name << ": the refusal says why";
    std::printf("%s: %s\n", c.name, reply.value("error", std::string()).substr(0, 120).c_str());
  }
  const Rows rows = reports();
  ASSERT_EQ(rows.size(), 2u) << "only the text with quotes was stored";
  EXPECT_EQ(rows[1][4], quotes) << "stored byte for byte";
  // And no statement of a client reads the reports back.
  reply = send("SELECT * FROM question_reports WHERE deviceID = 'hostile-phone'");
  EXPECT_EQ(reply["success"], false) << reply.dump();
}

// The parameter doubles as the test name's suffix, and GoogleTest allows only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Storage, ReportsAgainstServer, ::testing::Values("sqlite", "mariadb"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

// The game server over real HTTP on loopback: statements in, rows out, and every refusal leaving the database
// as it was.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <SDL_image.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "online/wire.h"
#include "server/game_statements.h"
#include "server/http.h"
#include "server/ranking.h"
#include "server/schema.h"
#include "server/sqlite_store.h"
#include "support/server_process.h"

using namespace lumora;
using namespace lumora::server;
using nlohmann::json;

namespace {

// Must equal the default requestMultiplier in Settings, since the fixture leaves that setting
// alone; the settings test below checks the same number.
constexpr std::int64_t kMultiplier = 7919;

// Takes the checksum as given, so that tests can pair a statement with a wrong one.
std::string target(const std::string& path, const std::string& statement, std::int64_t checksum) {
  return path + std::string("?q=") + wire::urlencode(statement) + "&checksum=" + std::to_string(checksum);
}

// The checksum covers the statement as written, before URL encoding.
std::string databaseTarget(const std::string& statement) {
  return target(kDatabasePath, statement, wire::checksum(statement, kMultiplier));
}

// SetUp only prepares the directory and the settings. A test changes the settings it needs and
// then calls start(), which opens the store, binds and serves on a thread of its own.
class ServerOverHttp : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  Settings settings;
  ServerLog log;
  std::unique_ptr<SqliteStore> store;
  std::unique_ptr<GameServer> server;
  std::thread serving;
  int port = 0;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("lumora-http-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    settings.port = 0;
    settings.requestsPerMinute = 0;
    log.setQuiet(true);
  }
  // Returns void because ASSERT_GT can be used only in such a function. The store comes first,
  // since the server is built on it.
  void start() {
    store = std::make_unique<SqliteStore>((dir / "lumora.sqlite3").string(), 4, 100);
    server = std::make_unique<GameServer>(settings, *store, log);
    port = server->bind();
    ASSERT_GT(port, 0);
    // serve() blocks until stop() is called, so it needs its own thread.
    serving = std::thread([this] { server->serve(); });
  }
  // The order matters: stop() makes serve() return, the join waits for it, and the server goes
  // before the store it works on. The checks allow for a test that never started a server or has
  // already joined the thread.
  void TearDown() override {
    if (server) server->stop();
    if (serving.joinable()) serving.join();
    server.reset();
    store.reset();
    std::filesystem::remove_all(dir);
  }

  httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", port);
    // Targets arrive already encoded, and a second encoding would change the statement the server
    // sees.
    client.set_url_encode(false);
    return client.Get(path.c_str(), headers);
  }
  // Expects status 200, which a refused statement gets too, with success false. Without a reply it
  // returns a null value, and a body that is not JSON gives a discarded value instead of an
  // exception.
  json send(const std::string& statement) {
    auto res = get(databaseTarget(statement));
    EXPECT_TRUE(res) << "no reply";
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << res->body;
    return json::parse(res->body, nullptr, false);
  }

  // Every row of every table, as text.
  std::string snapshot() {
    // Reads the file through a connection of its own, so the result shows what was really stored
    // and not what the server says about it.
    sqlite3* db = nullptr;
    sqlite3_open((dir / "lumora.sqlite3").string().c_str(), &db);
    std::string all;
    for (const auto& table : schema()) {
      sqlite3_exec(
          db, ("SELECT * FROM `" + table.name + "`").c_str(),
          [](void* out, int n, char** values, char**) {
            // SQLite takes a plain function pointer here, so the lambda captures nothing and
            // reaches the string through the void pointer. NULL is spelled out to tell it from an
            // empty text.
            for (int i = 0; i < n; ++i) *static_cast<std::string*>(out) += (values[i] ? values[i] : "NULL") + std::string("|");
            *static_cast<std::string*>(out) += "\n";
            return 0;
          },
          &all, nullptr);
      // Closes each table's part, so that a row in one table cannot be taken for a row in the
      // next.
      all += "--\n";
    }
    sqlite3_close(db);
    return all;
  }

  std::string logText() const {
    std::string all;
    for (const auto& line : log.recent()) all += line + "\n";
    return all;
  }
};

}  // namespace

TEST_F(ServerOverHttp, TheGamesCommandsMakeARoundTrip) {
  start();
  servertest::Player p;
  p.values["nickName"] = "Zoë O'Hara";
  p.values["firstName"] = "Secretfirst";
  p.values["email"] = "zoe.secret@example.org";
  // A result is a list of rows with the column names in front, and its values arrive as strings:
  // the insertId is "1" and not 1.
  json created = send(p.createRecord());
  EXPECT_EQ(created["success"], true);
  EXPECT_EQ(created["result"], json::parse(R"([["affectedRows","insertId"],["1","1"]])"));
  json found = send(p.getDB_id());
  // The email is still null although the player has one, because createRecord does not store it;
  // the statements that follow do their work by id.
  EXPECT_EQ(found, json::parse(R"({"success":true,"result":[["id","email"],["1",null]]})"));
  p.id = "1";
  EXPECT_EQ(send(p.registration(false))["success"], true);
  EXPECT_EQ(send(p.updateMainGameVariables())["success"], true);
  json restored = send(p.restoreDeviceRecord());
  const json& names = restored["result"][0];
  // The column is looked up by name, so the check does not depend on the order in which
  // restoreDeviceRecord asks for its columns.
  const size_t nick = static_cast<size_t>(std::find(names.begin(), names.end(), "nickName") - names.begin());
  EXPECT_EQ(restored["result"][1][nick], "Zoë O'Hara");
  // No ranking job runs in this fixture, so the ranking is made by hand. The two rows expected
  // next are the column names and the player.
  store->rankPlayers();
  EXPECT_EQ(send(p.rankPlayersAndGetRange())["result"].size(), 2u);
  EXPECT_EQ(send(p.addToFinishers())["result"][1][1], "1");

  const std::string text = logText();
  EXPECT_NE(text.find("getDB_id deviceID=#"), std::string::npos) << text;
  EXPECT_NE(text.find("restoreDeviceRecord id=1 ok"), std::string::npos) << text;
  // The fragments "Zo" and "Hara" leave out the accented letter and the apostrophe, so they would
  // be found even if the log wrote those characters in an escaped form. The device id must not
  // appear in plain text either.
  for (const char* secret : {"Zo", "Hara", "Secretfirst", "zoe.secret", "example.org", "device-0001"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " is in the log:\n" << text;
}

TEST_F(ServerOverHttp, WrongChecksumsAndBadQueriesAreRefused) {
  start();
  servertest::Player p;
  const std::string statement = p.createRecord();
  const std::int64_t right = wire::checksum(statement, kMultiplier);
  const std::string encoded = wire::urlencode(statement);
  const std::string path = kDatabasePath;
  // Wrong values come first: off by one, off by one multiplier, and made with another multiplier.
  // Then come malformed ones: missing, empty, with a trailing letter, negative, and with 23
  // digits, more than 64 bits can hold.
  const std::string checksumRefusals[] = {
      target(path, statement, right + 1),
      target(path, statement, right - kMultiplier),
      target(path, statement, wire::checksum(statement, 7907)),
      path + "?q=" + encoded,
      path + "?q=" + encoded + "&checksum=",
      path + "?q=" + encoded + "&checksum=12x",
      path + "?q=" + encoded + "&checksum=-" + std::to_string(right),
      path + "?q=" + encoded + "&checksum=99999999999999999999999",
  };
  // No refusal of a request can be read as a reply: a status other than 200 and a body that is not JSON.
  const auto notAReply = [](const httplib::Result& res, const std::string& t) {
    ASSERT_TRUE(res) << t;
    EXPECT_NE(res->status, 200) << t;
    EXPECT_TRUE(json::parse(res->body, nullptr, false).is_discarded()) << t << "\n" << res->body;
  };
  for (const auto& t : checksumRefusals) {
    auto res = get(t);
    notAReply(res, t);
    // A checksum refusal must also name its exception in the body, which the other refusals below
    // need not do.
    EXPECT_NE(res->body.find("InvalidChecksumException"), std::string::npos) << t << "\n" << res->body;
  }
  // Here the checksum is right where there is one, and the query is at fault: no q, a percent sign
  // without two hex digits, q given twice, and no query at all.
  const std::string otherRefusals[] = {
      path + "?checksum=" + std::to_string(right),
      path + "?q=%G0&checksum=" + std::to_string(right),
      path + "?q=" + encoded + "&q=" + encoded + "&checksum=" + std::to_string(right),
      path,
  };
  for (const auto& t : otherRefusals) notAReply(get(t), t);
  notAReply(get("/accessTriviaLumora/other.php"), "an unknown path");
  notAReply(get(path + "?q=" + std::string(9000, 'a')), "a request line longer than the library takes");
  EXPECT_EQ(send(p.getDB_id())["result"].size(), 1u);  // no record was made
}

// Two players exist so that a statement sent for one could reach the other's row. Registration and
// ranking add more data for the snapshot to compare.
TEST_F(ServerOverHttp, RefusedStatementsChangeNothing) {
  start();
  servertest::Player a, b;
  b.values["deviceID"] = "device-0002";
  send(a.createRecord());
  send(b.createRecord());
  a.id = "1";
  b.id = "2";
  send(a.updateMainGameVariables());
  send(b.registration(false));
  store->rankPlayers();
  // Has to be taken after the last accepted statement, because the final comparison allows no
  // difference at all.
  const std::string before = snapshot();
  // Covers appended statements and conditions, rows chosen by something other than the player's
  // own id, subqueries, inserts of two rows, tables and commands the game does not use this way, a
  // trailing comment, a value that is too long, an unknown escape and a zero byte. The zero byte
  // is added as a char because a string literal would end there.
  const std::string hostile[] = {
      a.getDB_id() + "; DELETE FROM players",
      a.updateMainGameVariables() + " OR 1 = 1",
      "UPDATE players SET score = '99999' WHERE id > 0",
      "UPDATE players SET score = '99999' WHERE deviceID = 'device-0002'",
      "UPDATE players SET emailValidationCode = '' WHERE id = 1",
      "UPDATE players SET page = 'x' WHERE deviceID = (SELECT deviceID FROM players WHERE id = 2)",
      "INSERT INTO players (deviceID, emailValidationCode, gameName, dateFirstPlayed, gameVersion) VALUES "
      "('d', 0, 'g', CURDATE(), (SELECT email FROM players WHERE id = 2))",
      "INSERT INTO sessions (deviceID, serverDateOfSession, serverTimeOfSession) VALUES ('d', CURDATE(), CURTIME()), "
      "('e', CURDATE(), CURTIME())",
      "DELETE FROM players",
      "DROP TABLE players",
      "UPDATE sortedplayers_cron SET rank = 1 WHERE id = 2",
      "INSERT INTO finishers (deviceID) VALUES ('d')",
      "CALL updateFinishers('d')",
      b.reportPage() + " -- ",
      "UPDATE players SET page = '" + std::string(300, 'x') + "' WHERE deviceID = 'device-0001'",
      "UPDATE players SET page = 'a\\xb' WHERE deviceID = 'device-0001'",
      std::string("UPDATE players SET page = 'a") + '\0' + "b' WHERE deviceID = 'device-0001'",
  };
  for (const auto& statement : hostile) {
    // send() also checks for status 200. The game gets a well-formed reply with success false and
    // no rows, unlike a request with a wrong checksum, which gets no JSON.
    const json reply = send(statement);
    EXPECT_EQ(reply["success"], false) << statement;
    EXPECT_EQ(reply["result"], json::array());
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_NE(logText().find("refused"), std::string::npos);
}

TEST_F(ServerOverHttp, EachAddressIsRateLimited) {
  // The burst allows five requests at once, and 60 a minute is one a second, so the sixth request
  // in quick succession is refused.
  settings.requestsPerMinute = 60;
  settings.requestBurst = 5;
  std::string error;
  // Requests come from loopback, so it has to be listed as a proxy before X-Forwarded-For can
  // decide whose limit is used. This must happen before start().
  ASSERT_TRUE(settings.trustedProxies.parse("127.0.0.1", error));
  start();
  servertest::Player p;
  const auto from = [&](const std::string& forwarded) {
    auto res = get(databaseTarget(p.getDB_id()), {{"X-Forwarded-For", forwarded}});
    return res ? res->status : -1;
  };
  // Uses up the burst of this one address.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(from("198.51.100.1"), 200);
  auto limited = get(databaseTarget(p.getDB_id()), {{"X-Forwarded-For", "198.51.100.1"}});
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429);
  EXPECT_TRUE(json::parse(limited->body, nullptr, false).is_discarded()) << limited->body;
  // A caller cannot escape its limit by writing other addresses in front of the one the proxy appended.
  EXPECT_EQ(from("203.0.113.9, 198.51.100.1"), 429);
  EXPECT_EQ(from("198.51.100.2"), 200);  // another caller behind the proxy
  EXPECT_NE(logText().find("db 198.51.100.1 refused: too many requests"), std::string::npos) << logText();
}

// A long receipt has to pass the limit on the request line, the URL decoding and the statement
// reader without losing a character.
TEST_F(ServerOverHttp, APurchaseReportWithA64KiBReceiptIsStoredWhole) {
  start();
  servertest::Player p;
  // Grows to at least 65536 characters. The repeated piece contains +, / and =, which have to
  // survive URL encoding.
  std::string receipt;
  while (receipt.size() < 64 * 1024) receipt += "MIIUWQYJKoZIhvcNAQcCoIIUSjCCFEYCAQExCzAJBgUrDgMCGgUAMIIDxwYJ+/=";
  p.values["tReceipt"] = receipt;
  const json reply = send(p.reportPurchase("1.29999", true));
  EXPECT_EQ(reply["success"], true) << reply;
  sqlite3* db = nullptr;
  // Reads the row straight from the database file, since success in the reply does not show that
  // the whole text was stored.
  sqlite3_open((dir / "lumora.sqlite3").string().c_str(), &db);
  sqlite3_stmt* read = nullptr;
  sqlite3_prepare_v2(db, "SELECT tReceipt, amount FROM purchases", -1, &read, nullptr);
  ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, 0))), receipt);
  EXPECT_DOUBLE_EQ(sqlite3_column_double(read, 1), 1.29999);
  sqlite3_finalize(read);
  sqlite3_close(db);
  // The longer request line is for purchase reports only.
  p.values["nickName"] = std::string(8000, 'n');
  auto other = get(databaseTarget(p.registration(false)));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 431);
}

// httplib hands HEAD requests to the handlers registered for GET, so the server has to refuse them
// itself or the statement would run. The player's record would then show up in the last check.
TEST_F(ServerOverHttp, AHeadRequestRunsNoStatement) {
  start();
  servertest::Player p;
  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);
  auto head = client.Head(databaseTarget(p.createRecord()).c_str());
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 405);
  EXPECT_EQ(head->get_header_value("Allow"), "GET");
  EXPECT_EQ(send(p.getDB_id())["result"].size(), 1u) << "no record was made";
}

TEST_F(ServerOverHttp, TheLogSaysWhatAStatementDid) {
  start();
  servertest::Player p;
  send(p.createRecord());
  p.id = "1";
  send(p.updateMainGameVariables());
  // No player has id 7. The update still succeeds, but the log has to tell it from one that
  // changed a row.
  p.id = "7";
  send(p.updateMainGameVariables());
  send(p.getDB_id());
  const std::string text = logText();
  EXPECT_NE(text.find("createRecord ok changed=1"), std::string::npos) << text;
  EXPECT_NE(text.find("updateMainGameVariables id=1 ok changed=1"), std::string::npos) << text;
  EXPECT_NE(text.find("updateMainGameVariables id=7 ok, no row matched"), std::string::npos) << text;
  EXPECT_NE(text.find("getDB_id deviceID=#"), std::string::npos) << text;
  // The log counts rows without the column names, so one player found is rows=1 although the reply
  // holds two rows.
  EXPECT_NE(text.find(" ok rows=1"), std::string::npos) << text;
}

TEST_F(ServerOverHttp, TheLocationScriptAnswersTheCallersAddress) {
  start();
  const std::string text = settings.locationText;
  // The text refused below is also 52 characters long, so its length cannot be what gives it away.
  ASSERT_EQ(text.size(), 52u);
  auto res = get(target(kLocationPath, text, wire::checksum(text, kMultiplier)));
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body), json::parse(R"({"success":true,"result":{"ip":"127.0.0.1"}})"));
  // Carries the right checksum for its own text, so the 403 is for the text alone. The next
  // request is the reverse, the right text with a wrong checksum.
  const std::string wrong = "data=lumora-location-0000-0000-0000-0000-0000-000001";
  EXPECT_EQ(get(target(kLocationPath, wrong, wire::checksum(wrong, kMultiplier)))->status, 403);
  EXPECT_NE(get(target(kLocationPath, text, 1))->body.find("InvalidChecksumException"), std::string::npos);
}

TEST_F(ServerOverHttp, ClientsThatLeaveMidRequestHarmNothing) {
  start();
  servertest::Player p;
  // Writes bytes to a plain socket, because an HTTP client would send whole requests and wait for
  // the reply. The socket closes right after the write.
  const auto rawRequest = [&](const std::string& bytes, bool waitForReply) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (waitForReply) {
      char byte;
      EXPECT_EQ(read(fd, &byte, 1), 1);
    }
    close(fd);
  };
  // Ends with the empty line that completes the headers; the cuts below leave out part of the
  // request or just that line.
  const std::string full = "GET " + databaseTarget(p.createRecord()) + " HTTP/1.1\r\nHost: x\r\n\r\n";
  rawRequest(full.substr(0, full.size() / 2), false);  // half a request line
  rawRequest(full.substr(0, full.size() - 2), false);  // the headers never end
  rawRequest(full, false);                             // gone before the reply
  rawRequest("\x16\x03\x01garbage\r\n\r\n", false);
  // Nothing reports back when a client has left, so the server gets a moment to deal with the
  // requests before the record is counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const json found = send(p.getDB_id());
  // Two rows are the column names and one player, so the complete request ran even though nobody
  // waited for its reply.
  EXPECT_EQ(found["result"].size(), 2u) << found;  // the one complete request made its record, once
}

TEST_F(ServerOverHttp, ABusyDatabaseGetsAClearErrorThatIsNotAReply) {
  start();
  servertest::Player p;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "lumora.sqlite3").string().c_str(), &other), SQLITE_OK);
  // An exclusive transaction on a second connection keeps the server's connections from writing
  // until the COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto res = get(databaseTarget(p.createRecord()));
  // Released before the first check of the reply, so that a failed ASSERT leaves no lock behind
  // and the last request can read the database.
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_NE(res->body.find("DatabaseUnavailable"), std::string::npos);
  EXPECT_TRUE(json::parse(res->body, nullptr, false).is_discarded());  // the game treats it as a lost reply
  // Only the column names come back: the statement that met the lock was not run later either.
  EXPECT_EQ(send(p.getDB_id())["result"].size(), 1u);
}

TEST_F(ServerOverHttp, HttpsWhenACertificateIsConfigured) {
  const std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
  // Makes a self-signed certificate for one day. With -nodes the key has no passphrase, so the
  // server can load it without asking.
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 1 -keyout " + key +
                           " -out " + cert + " > /dev/null 2>&1";
  // A machine without the openssl program skips the test, since no certificate can be made there.
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl is not installed";
  settings.certificate = cert;
  settings.privateKey = key;
  start();
  httplib::SSLClient client("127.0.0.1", port);
  // No authority has signed the certificate, so verification would fail; the test is about the
  // connection and not about trust.
  client.enable_server_certificate_verification(false);
  client.set_url_encode(false);
  servertest::Player p;
  auto res = client.Get(databaseTarget(p.getDB_id()).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body)["success"], true);
  httplib::Client plain("127.0.0.1", port);
  EXPECT_FALSE(plain.Get(databaseTarget(p.getDB_id()).c_str()));  // no plain HTTP on that port
}

TEST(ServerProgram, TheAdminCommandValidatesAnEmailAddress) {
  const auto dir = std::filesystem::temp_directory_path() / ("lumora-admin-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    // The inner block closes this store before the program opens the same database file.
    SqliteStore store((dir / "lumora.sqlite3").string());
    servertest::Player p;
    store.run(parseStatement(p.createRecord()).statement);
    p.id = "1";
    // Puts the record into the state of waiting for validation, which is what the command has to
    // end.
    store.run(parseStatement(p.sendValidationEmail()).statement);
  }
  const std::string program = std::string(LUMORA_SERVER_BINARY) + " --data " + dir.string();
  // The exit status tells success from failure: 0 for the player that exists, something else for
  // id 7, which has no record, and for x, which is no number.
  EXPECT_EQ(std::system((program + " --validate-email 1 > /dev/null").c_str()), 0);
  EXPECT_NE(std::system((program + " --validate-email 7 > /dev/null").c_str()), 0);
  EXPECT_NE(std::system((program + " --validate-email x > /dev/null 2>&1").c_str()), 0);
  SqliteStore store((dir / "lumora.sqlite3").string());
  servertest::Player p;
  p.id = "1";
  const Outcome code = store.run(parseStatement(p.waitingForValidation()).statement);
  // Row 0 holds the column names, so the code itself is in row 1.
  EXPECT_EQ(code.rows.at(1).at(0), "");
  std::filesystem::remove_all(dir);
}

TEST(ServerProgram, SighupReopensTheLogAndSigtermStopsCleanly) {
  const auto folder = std::filesystem::temp_directory_path() / ("lumora-signals-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Removes the folder in its destructor, so it goes even when an ASSERT leaves the test early. It
  // is declared before the server and is therefore destroyed after it.
  struct Dir {
    std::string p;
    const std::string& path() const { return p; }
    ~Dir() { std::filesystem::remove_all(p); }
  } dir{folder.string()};
  const std::string logPath = dir.path() + "/server.log";
  lumora::testing::ServerProcess server;
  std::string why;
  // Port 0 lets the system choose, and server.port() gives the number the program got.
  ASSERT_TRUE(server.start({LUMORA_SERVER_BINARY, "--port", "0", "--data", dir.path(), "--log", logPath}, logPath, why))
      << why;
  const auto readAll = [](const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // Looks again every 20 ms, up to 250 times, about five seconds in all, because the program
  // writes its log in its own time. The last read decides.
  const auto waitFor = [&](const std::string& path, const std::string& text) {
    for (int k = 0; k < 250 && readAll(path).find(text) == std::string::npos; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return readAll(path).find(text) != std::string::npos;
  };
  httplib::Client client("127.0.0.1", server.port());
  client.set_url_encode(false);
  servertest::Player p;
  ASSERT_TRUE(client.Get(databaseTarget(p.createRecord()).c_str()));
  // The line must be in the old log before the rename, or it could end up in either file.
  ASSERT_TRUE(waitFor(logPath, "createRecord ok"));

  // The running program keeps its open file, so it would go on writing to the renamed one until it
  // is told to reopen its log.
  std::filesystem::rename(logPath, logPath + ".1");  // what log rotation does
  server.signal(SIGHUP);
  ASSERT_TRUE(waitFor(logPath, "log reopened")) << "a new file under the old name";
  auto res = client.Get(databaseTarget(p.getDB_id()).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << "SIGHUP stops nothing";
  EXPECT_TRUE(waitFor(logPath, "getDB_id deviceID="));
  // The statement sent after the signal must be in the new log and not in the old one.
  EXPECT_EQ(readAll(logPath + ".1").find("getDB_id"), std::string::npos);

  EXPECT_TRUE(server.stop()) << "SIGTERM ends the program with status 0";
  EXPECT_NE(readAll(logPath).find("stopped"), std::string::npos);
  // Opened after the program has ended, to show that the record made over HTTP outlived it.
  SqliteStore store(dir.path() + "/lumora.sqlite3");
  EXPECT_EQ(store.run(parseStatement(p.getDB_id()).statement).rows.size(), 2u);
}

TEST(ServerSettings, AFileAndOptionsSetThem) {
  const auto path = std::filesystem::temp_directory_path() / ("lumora-settings-" + std::to_string(getpid()));
  // The password holds both # and =, and the location text holds another =. A # counts as a
  // comment at the start of a line but not inside a value, and only the first = separates name and
  // value.
  std::ofstream(path) << "# the server\nport = 9000\nrequest-multiplier = 12345\n"
                         "location-text = data=lumora-location-1111-2222-3333-4444-5555-666666\n"
                         "mariadb-password = a#b=c\n";
  Settings s;
  std::string error;
  ASSERT_TRUE(readSettingsFile(path.string(), s, error)) << error;
  EXPECT_EQ(s.port, 9000);
  EXPECT_EQ(s.requestMultiplier, 12345);
  EXPECT_EQ(s.locationText, "data=lumora-location-1111-2222-3333-4444-5555-666666");
  EXPECT_EQ(s.mariadbPassword, "a#b=c");
  // Ports end at 65535, so 70000 is refused, and so is a name that is no setting.
  EXPECT_FALSE(applySetting(s, "port", "70000", error));
  EXPECT_FALSE(applySetting(s, "colour", "red", error));
  // Opening the stream again empties the file first. The new line has no =, and the error has to
  // give its line number, here 1.
  std::ofstream(path) << "port 9000\n";
  EXPECT_FALSE(readSettingsFile(path.string(), s, error));
  EXPECT_NE(error.find(":1:"), std::string::npos);
  std::filesystem::remove(path);
  // These are the defaults that apply when no file or option changes them.
  EXPECT_EQ(Settings{}.requestMultiplier, 7919);
  EXPECT_EQ(Settings{}.port, 8787);
}

TEST_F(ServerOverHttp, SandboxPicturesAreServedOnlyWhenAskedForAndOnlyForIdsOfDigits) {
  start();
  EXPECT_EQ(get("/v3.2/1000000000000001/picture")->status, 404) << "off unless the setting asks for them";
  // The first server has to be gone before start() runs again: start() replaces the store the
  // server works on, and assigning to a thread that is still joinable ends the program.
  server->stop();
  serving.join();
  server.reset();
  settings.sandboxPictures = true;
  start();
  const auto first = get("/v3.2/1000000000000001/picture");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value("Content-Type"), "image/bmp");
  // SDL reads the bytes in place, so the reply must outlive the load. The final 1 makes
  // IMG_Load_RW close the stream, even when loading fails.
  SDL_Surface* picture = IMG_Load_RW(SDL_RWFromConstMem(first->body.data(), static_cast<int>(first->body.size())), 1);
  ASSERT_NE(picture, nullptr) << IMG_GetError();
  EXPECT_EQ(picture->w, 96);
  EXPECT_EQ(picture->h, 96);
  SDL_FreeSurface(picture);
  // A picture depends on the id alone: asking again gives the same bytes, and the neighbouring id
  // gives different ones.
  EXPECT_EQ(get("/v3.2/1000000000000001/picture")->body, first->body) << "the same id, the same picture";
  EXPECT_NE(get("/v3.2/1000000000000002/picture")->body, first->body);
  // Letters, dots, an empty id and an extra path segment are all answered with 404.
  for (const char* path : {"/v3.2/12ab/picture", "/v3.2/../picture", "/v3.2//picture", "/v3.2/1/picture/x"})
    EXPECT_EQ(get(path)->status, 404) << path;
}

TEST_F(ServerOverHttp, ARegistrationRanksThePlayerWithinSeconds) {
  start();
  int registrations = 0;
  // Two other statements are sent before the registration, so a count of exactly 1 shows that they
  // do not trigger the callback.
  server->onRegistration([&] { ++registrations; });
  // With an hour between regular runs, a ranking that appears during the test can only come from
  // the poke below. The shorter delay is set before the job starts.
  RankingJob ranking(*store, log, std::chrono::hours(1));
  ranking.soon = std::chrono::milliseconds(50);
  ranking.start();
  servertest::Player p;
  send(p.createRecord());
  p.id = "1";
  p.values["nickName"] = "Newcomer";
  send(p.updateMainGameVariables());
  EXPECT_EQ(send(p.rankPlayersAndGetRange())["result"].size(), 1u) << "not ranked until the job runs";
  send(p.registration(false));
  EXPECT_EQ(registrations, 1);
  // The callback above only counts, so the test asks for the early ranking itself.
  ranking.poke();
  json window;
  // Asks up to 150 times, 20 ms apart, about three seconds, and stops once the player's row has
  // joined the column names.
  for (int k = 0; k < 150; ++k) {
    window = send(p.rankPlayersAndGetRange());
    if (window["result"].size() == 2u) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Stopped before the checks, so a failed ASSERT does not leave the job at work on the store.
  ranking.stop();
  ASSERT_EQ(window["result"].size(), 2u) << "the new player's own row, long before the next interval";
  EXPECT_EQ(window["result"][1][2], "Newcomer");
}

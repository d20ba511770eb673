// The game against its server through a proxy that answers chosen commands with refusals and garbage: 429, 503,
// a time-out, an empty body, HTML, JSON of the wrong shape. The command's row on the server stays byte for byte
// what it was, and the game goes on. The proxy forwards reads to a lumora-server child process and answers other
// writes itself with a success, so that only the command under test can change the row.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "online/wire.h"
#include "server/game_statements.h"
#include "server/sqlite_store.h"
#include "server/statements.h"
#include "support/script_run.h"
#include "support/server_process.h"
#include "support/test_game.h"

using namespace lumora::server;
using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::ServerProcess;
using lumora::testing::TempDir;
using nlohmann::json;
namespace servertest = lumora::servertest;

namespace {

// Used for both the game's command line and the proxy's delay, so the two stay in step when it
// changes.
constexpr int kGameTimeoutMs = 800;  // the game's HTTP time-out in these runs

struct Fault {
  const char* name;
  int status;
  std::string body;
  const char* contentType = "text/plain";
  bool hang = false;  // answer only after the game has given up
};

// Some rows fail by status and others only by their body. The 429 with a well-formed success body
// shows that the body alone must not be believed; the rows with status 200 show the same for the
// status. In the last row the result is an object where a good reply holds an array of rows.
const std::vector<Fault>& faults() {
  static const std::vector<Fault> all = {
      {"429", 429, "TooManyRequests: slow down\n"},
      {"429 with a body of the reply's shape", 429, R"({"success":true,"result":[["id","email"]]})", "application/json"},
      {"a refusal as JSON", 200, R"({"success":false,"result":[],"error":"TooManyRequests"})", "application/json"},
      {"503", 503, "DatabaseUnavailable: the database is out of reach for a moment; nothing was changed.\n"},
      {"a time-out", 504, "too late\n", "text/plain", true},
      {"an empty body", 200, ""},
      {"HTML", 200, "<html><body><h1>Service Unavailable</h1></body></html>", "text/html"},
      {"the wrong shape", 200, R"({"success":true,"result":{"id":"9","score":"0"}})", "application/json"},
  };
  return all;
}

class FaultProxy {
 public:
  // The handler is set and the port bound before the thread starts, so port() is valid as soon as
  // the constructor returns and needs no lock.
  FaultProxy(int upstream, std::string command, const Fault& fault)
      : upstream_(upstream), command_(std::move(command)), fault_(fault) {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // The order is fixed: stop() makes the listening call return, and only then can join() finish.
  // The thread must be joined before the members it uses are destroyed.
  ~FaultProxy() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  // The commands the game sent, in order (the shape the server reads each statement as).
  std::vector<std::string> sent() {
    // Requests are handled on the HTTP server's threads while the test reads the list, hence the
    // lock; the caller gets a copy it can read without one.
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  int upstream_, port_ = 0;
  std::string command_;
  Fault fault_;
  httplib::Server server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> sent_;

  void answer(const httplib::Request& req, httplib::Response& res) {
    // Cuts the statement out of the raw target. In "/x?q=abc&checksum=1" q is 3 and end is 8, so 8
    // - 3 - 2 = 3 characters from position 5 give "abc". With no checksum the length is huge and
    // substr stops at the end of the target.
    const size_t q = req.target.find("q="), end = req.target.find("&checksum=");
    const auto statement = q == std::string::npos ? std::nullopt
                                                  : lumora::wire::urldecode(req.target.substr(q + 2, end - q - 2));
    const Parsed parsed = parseStatement(statement.value_or(""));
    // Anything that does not parse as a statement, a request without q included, is listed as
    // "location" and forwarded to the server.
    const std::string shape = parsed.ok ? parsed.statement.shape : "location";
    {
      // The lock covers only the note, so a delayed or forwarded reply does not hold up other
      // requests.
      std::lock_guard lock(mutex_);
      sent_.push_back(shape);
    }
    // Tested before the general answer to writes, so that a write under test gets its fault and
    // not the ready-made success.
    if (shape == command_) {
      // 800 + 400 = 1200 ms outlasts the game's 800 ms, so the reply set below comes too late.
      if (fault_.hang) std::this_thread::sleep_for(std::chrono::milliseconds(kGameTimeoutMs + 400));
      res.status = fault_.status;
      res.set_content(fault_.body, fault_.contentType);
      return;
    }
    const Action action = parsed.statement.action;
    if (parsed.ok && (action == Action::Insert || action == Action::Update || action == Action::Finish)) {
      // Has the form of a real reply, a row of column names and then the values: one row affected,
      // insert id 0.
      res.set_content(R"({"success":true,"result":[["affectedRows","insertId"],["1","0"]]})", "application/json");
      return;
    }
    httplib::Client client("127.0.0.1", upstream_);
    // The target is already URL-encoded. Encoding it again would turn each % into %25 and change
    // the statement.
    client.set_url_encode(false);
    auto forwarded = client.Get(req.target.c_str());
    // A server that gives no answer at all becomes a 502 here; any answer it does give is passed
    // on with its own status and content type.
    if (!forwarded) return void(res.status = 502);
    res.status = forwarded->status;
    res.set_content(forwarded->body, forwarded->get_header_value("Content-Type").c_str());
  }
};

class FaultInjection : public ::testing::Test {
 protected:
  TempDir work;
  ServerProcess server;
  std::unique_ptr<SqliteStore> store;
  servertest::Player player;

  void SetUp() override {
    const std::string data = work.path() + "/server";
    std::filesystem::create_directories(data);
    std::string why;
    ASSERT_TRUE(server.start({LUMORA_SERVER_BINARY, "--listen", "127.0.0.1", "--port", "0", "--data", data, "--log",
                              data + "/server.log", "--requests-per-minute", "0", "--ranking-interval", "3600"},
                             data + "/server.log", why))
        << why;
    // A second way into the server's own database file, so a test can seed and compare rows
    // without passing through HTTP or the proxy.
    store = std::make_unique<SqliteStore>(data + "/lumora.sqlite3", 2);
    // A player with real progress on the server: what a wrong reply must never overwrite.
    player.values["deviceID"] = "fault-phone-0001";
    player.values["score"] = "55555";
    player.values["goldCoins"] = "321";
    player.values["nickName"] = "Tabitha";
    // The record must exist before its id can be looked up, and the statements after that need the
    // id. Row 0 of the lookup holds the column names, so the id is in row 1, column 0.
    run(player.createRecord());
    player.id = *store->run(parseStatement(player.getDB_id()).statement).rows.at(1).at(0);
    run(player.updateMainGameVariables());
    run(player.registration(false));
    run(player.sendValidationEmail());
  }
  void TearDown() override {
    // The store lets go of the database file before the server is told to stop.
    store.reset();
    EXPECT_TRUE(server.stop());
  }

  void run(const std::string& statement) {
    const Parsed parsed = parseStatement(statement);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_TRUE(store->run(parsed.statement).done());
  }
  // Every record of the device, every column, as text.
  std::string rows() {
    // A second record for the device would add a line to this text, so comparing it catches
    // duplicates as well as changed values.
    std::string all;
    servertest::Player byId = player;
    for (const auto& r : store->run(parseStatement(player.getDB_id()).statement).rows) {
      // Skips the row of column names, whose first cell is "id".
      if (!r.at(0) || *r.at(0) == "id") continue;
      byId.id = *r.at(0);
      for (const auto& row : store->run(parseStatement(byId.restoreDeviceRecord()).statement).rows)
        for (const auto& cell : row) all += cell.value_or("NULL") + "|";
      all += "\n";
    }
    return all;
  }

  // Runs the game through a proxy that answers `command` with each fault; checks what every run must show.
  void eachFault(const std::string& command, const std::string& script, const std::string& gameJson,
                 const std::function<void(const Fault&, const json& dump, const std::vector<std::string>& sent)>& more) {
    // Taken once for all faults. The runs share one server, so a change made by any of them shows
    // against this text.
    const std::string before = rows();
    int n = 0;
    for (const auto& fault : faults()) {
      // A new proxy for each fault, so the list of sent commands holds this run's alone.
      FaultProxy proxy(server.port(), command, fault);
      const std::string dir = work.path() + "/run" + std::to_string(++n);
      std::filesystem::create_directories(dir + "/docs");
      // With an empty text no save file is written and the game starts as a new install.
      if (!gameJson.empty()) work.write("run" + std::to_string(n) + "/docs/game.json", gameJson);
      const ScriptResult r =
          runScript(dir, script,
                    {.extra = "--platform android --device-id fault-phone-0001 --http-timeout " +
                              std::to_string(kGameTimeoutMs) + " --server http://127.0.0.1:" +
                              std::to_string(proxy.port()),
                     .offline = false});
      const std::string log = work.read("run" + std::to_string(n) + "/log.txt");
      EXPECT_EQ(r.code, 0) << command << " answered with " << fault.name << ": " << r.err << "\n" << log;
      EXPECT_EQ(rows(), before) << command << " answered with " << fault.name << " changed the server's record";
      // A run that wrote no dump skips the test's own checks; its exit code and the server's rows
      // have been checked already.
      const json dump = work.exists("run" + std::to_string(n) + "/dump.json")
                            ? json::parse(work.read("run" + std::to_string(n) + "/dump.json"))
                            : json::object();
      if (dump.contains("G") && dump["G"].is_object()) more(fault, dump, proxy.sent());
    }
  }
};

size_t count(const std::vector<std::string>& sent, const std::string& command) {
  return static_cast<size_t>(std::count(sent.begin(), sent.end(), command));
}

}  // namespace

// A new install on a device the server already knows. If the game took a faulty reply for "no such
// device", it would create a second record or send its starting values over the old ones.
TEST_F(FaultInjection, ALostRecordLookupNeverMakesASecondRecordNorANewGameOverTheRow) {
  eachFault("getDB_id", "fault_lookup.txt", "", [](const Fault& fault, const json& dump, const auto& sent) {
    EXPECT_EQ(count(sent, "createRecord"), 0u) << fault.name << ": a lost lookup is not \"no record\"";
    EXPECT_EQ(count(sent, "updateMainGameVariables"), 0u) << fault.name;
    EXPECT_GE(count(sent, "getDB_id"), 2u) << fault.name << ": asked again";
    EXPECT_LE(count(sent, "getDB_id"), 7u) << fault.name << ": with a bounded back-off";
    EXPECT_EQ(dump["G"]["DB_id"], "0") << fault.name;
  });
}

// Here the lookup is forwarded and finds the record; only the restore that follows is spoilt. The
// game must then drop the id, or its next update would write starting values over the real
// progress.
TEST_F(FaultInjection, ALostRestoreTakesTheVeilDownAndOverwritesNothing) {
  eachFault("restoreDeviceRecord", "fault_restore.txt", "", [](const Fault& fault, const json& dump, const auto& sent) {
    EXPECT_GE(count(sent, "restoreDeviceRecord"), 2u) << fault.name;
    EXPECT_EQ(count(sent, "updateMainGameVariables"), 0u) << fault.name << ": the fresh game never reached the row";
    EXPECT_EQ(dump["G"]["DB_id"], "0") << fault.name << ": playing on forgets the id for this run";
    EXPECT_NE(dump["G"]["score"], 55555) << fault.name;
  });
}

TEST_F(FaultInjection, ALostUpdateIsLoggedAndTheGameGoesOn) {
  // The save carries the id and score of the row made in SetUp, so the game starts as that
  // registered player and has an update to send.
  const std::string gameJson = json{{"agreeToTerms", "yes"}, {"auth_type", "email"}, {"registration", 1},
                                    {"DB_id", player.id},    {"nickName", "Tabitha"},  {"score", 55555},
                                    {"goldCoins", 321},      {"deviceID", "fault-phone-0001"}}
                                   .dump();
  eachFault("updateMainGameVariables", "fault_update.txt", gameJson, [](const Fault& fault, const json& dump, const auto& sent) {
    EXPECT_GE(count(sent, "updateMainGameVariables"), 1u) << fault.name;
    // This request follows an update that succeeded, so its absence shows that the faulty reply
    // was not taken for a success.
    EXPECT_EQ(count(sent, "getTopPlayerFromCronRank"), 0u) << fault.name << ": a lost update chains nothing";
    EXPECT_EQ(dump["G"]["score"], 55555) << fault.name;
  });
}

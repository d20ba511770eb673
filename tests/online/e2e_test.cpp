// The game against its own server, end to end: the headless game binary talks over loopback HTTP to a
// lumora-server child process, which keeps the records in SQLite or in a MariaDB server of the tests' own.
// The tests read and seed the server's database through the server's store library.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "server/game_statements.h"
#include "server/mariadb_instance.h"
#include "server/sqlite_store.h"
#include "server/statements.h"
#include "support/server_process.h"
#include "support/script_run.h"
#include "support/test_game.h"
#if LUMORA_SERVER_MARIADB
#include "server/mariadb_store.h"
#endif

using namespace lumora::server;
using lumora::testing::ServerProcess;
using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;
using nlohmann::json;
namespace servertest = lumora::servertest;

namespace {

// A database of this test's own on the shared MariaDB server (names are at most 64 characters there).
std::string databaseName() {
  static int made = 0;
  return "e2e_" + std::to_string(getpid()) + "_" + std::to_string(++made);
}

class GameAgainstServer : public ::testing::TestWithParam<std::string> {
 protected:
  TempDir work;
  ServerProcess server;
  std::unique_ptr<Store> store;

  void SetUp() override {
    const std::string data = work.path() + "/server";
    std::filesystem::create_directories(data);
    std::vector<std::string> args = {LUMORA_SERVER_BINARY, "--listen", "127.0.0.1", "--port", "0",
                                     "--data", data, "--log", data + "/server.log",
                                     "--requests-per-minute", "0", "--ranking-interval", "3600"};
    if (GetParam() == "mariadb") {
#if LUMORA_SERVER_MARIADB
      std::string why;
      servertest::MariadbInstance* mariadb = servertest::MariadbInstance::shared(why);
      if (!mariadb && servertest::MariadbInstance::installed()) FAIL() << why;
      if (!mariadb) GTEST_SKIP() << why;
      MariadbOptions options;
      options.socket = mariadb->socket();
      options.user = "root";
      options.database = databaseName();
      for (const char* extra : {"--storage", "mariadb", "--mariadb-socket", options.socket.c_str(),
                                      "--mariadb-user", "root", "--mariadb-database", options.database.c_str()})
        args.push_back(extra);
      startServer(args);
      if (HasFatalFailure()) return;
      store = std::make_unique<MariadbStore>(options, 2);
#else
      GTEST_SKIP() << "this build has no MariaDB storage: the MariaDB case is skipped";
#endif
    } else {
      startServer(args);
      if (HasFatalFailure()) return;
      store = std::make_unique<SqliteStore>(data + "/lumora.sqlite3", 2);
    }
  }

  void TearDown() override {
    store.reset();
    EXPECT_TRUE(server.stop()) << "the server did not stop cleanly on SIGTERM";
  }

  void startServer(const std::vector<std::string>& args) {
    std::string why;
    // MariaDB may still be opening its first connections: a few tries.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (server.start(args, work.path() + "/server/server.log", why)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    FAIL() << why;
  }

  // One headless run of the game against the server: the script from tests/scripts, its own documents folder.
  // Returns the dump the script wrote (dump.json in the run's folder).
  json play(const std::string& script, const std::string& run, const std::string& deviceId) {
    const std::string dir = work.path() + "/" + run;
    std::filesystem::create_directories(dir);
    const ScriptResult r = runScript(dir, script,
                                     {.extra = "--platform android --device-id '" + deviceId +
                                               "' --server http://127.0.0.1:" + std::to_string(server.port()),
                                      .offline = false});
    EXPECT_EQ(r.code, 0) << script << ": " << r.err << "\n--- game log ---\n" << work.read(run + "/log.txt");
    if (!work.exists(run + "/dump.json")) return json::object();
    return json::parse(work.read(run + "/dump.json"));
  }

  Outcome run(const std::string& text) {
    const Parsed parsed = parseStatement(text);
    EXPECT_TRUE(parsed.ok) << parsed.error << "\n" << text;
    if (!parsed.ok) return {};
    Outcome outcome = store->run(parsed.statement);
    EXPECT_TRUE(outcome.done()) << outcome.error << "\n" << text;
    return outcome;
  }

  // The server's row of a player, by column (null cells left out).
  std::map<std::string, std::string> row(const std::string& id) {
    servertest::Player p;
    p.id = id;
    const Outcome found = run(p.restoreDeviceRecord());
    std::map<std::string, std::string> cells;
    if (found.rows.size() < 2) return cells;
    for (size_t c = 0; c < found.rows[0].size(); ++c)
      if (found.rows[1][c]) cells[*found.rows[0][c]] = *found.rows[1][c];
    return cells;
  }
};

std::string text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.is_null() ? "" : value.dump();
}

TEST_P(GameAgainstServer, ANewDeviceIsCreatedFoundAndFilled) {
  const json dump = play("e2e_new_device.txt", "first", "e2e-phone-0001");
  const std::string id = text(dump["G"]["DB_id"]);
  ASSERT_FALSE(id.empty());
  EXPECT_NE(id, "0");
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;

  servertest::Player p;
  p.values["deviceID"] = "e2e-phone-0001";
  const Outcome found = run(p.getDB_id());
  ASSERT_EQ(found.rows.size(), 2u) << "one row for the device";
  EXPECT_EQ(found.rows[1][0], id);
  const auto cells = row(id);
  EXPECT_EQ(cells.at("deviceID"), "e2e-phone-0001");
  EXPECT_EQ(cells.at("devicePlatform"), "android");  // the first fields
  EXPECT_EQ(cells.at("store"), "google");
  EXPECT_EQ(cells.at("ipAddress"), "127.0.0.1");  // the location
  EXPECT_EQ(cells.at("lives"), "10");             // the update of the game's values
  EXPECT_EQ(cells.at("goldCoins"), "50");
  EXPECT_EQ(cells.at("certsEarned"), "NNNNNN");
}

TEST_P(GameAgainstServer, ASecondInstallOfTheSameDeviceIsOfferedItsRecordAndRestoresIt) {
  const json first = play("e2e_new_device.txt", "first", "e2e-phone-0002");
  const std::string id = text(first["G"]["DB_id"]);
  ASSERT_FALSE(id.empty());
  ASSERT_NE(id, "0");

  // Progress made on the first install since: a score, gold and a nickname on the server's row.
  servertest::Player p;
  p.id = id;
  for (const auto& [column, value] : row(id)) p.values[column] = value;
  p.values["score"] = "4321";
  p.values["goldCoins"] = "777";
  run(p.updateMainGameVariables());
  p.values["nickName"] = "Tabitha";
  run(p.registration(false));

  const json second = play("e2e_restore.txt", "second", "e2e-phone-0002");
  EXPECT_EQ(text(second["G"]["DB_id"]), id);
  EXPECT_EQ(second["G"]["score"], 4321);
  EXPECT_EQ(second["G"]["goldCoins"], 777);
  EXPECT_EQ(second["G"]["nickName"], "Tabitha");
  const json saved = json::parse(work.read("second/docs/game.json"));
  EXPECT_EQ(saved["score"], 4321);
  EXPECT_EQ(saved["agreeToTerms"], "yes");
  // The merged values go back to the server; the record keeps its progress and gets no second row.
  const auto cells = row(id);
  EXPECT_EQ(cells.at("score"), "4321");
  EXPECT_EQ(cells.at("goldCoins"), "777");
  servertest::Player device;
  device.values["deviceID"] = "e2e-phone-0002";
  EXPECT_EQ(run(device.getDB_id()).rows.size(), 2u);
}

TEST_P(GameAgainstServer, ARegisteredPlayerSeesTheTopPlayerAndTheWindowAroundThem) {
  // Sixty registered players; player n has the score 100 n, so player 60 is first and player 30 is 31st.
  std::string ownId;
  for (int n = 1; n <= 60; ++n) {
    servertest::Player p;
    p.values = {{"deviceID", "e2e-seed-" + std::to_string(n)}, {"gameName", "LumoraTrivia"}, {"gameVersion", "1.926"}};
    const Outcome created = run(p.createRecord());
    ASSERT_EQ(created.rows.size(), 2u);
    p.id = *created.rows[1][1];
    for (const auto& [column, value] :
         std::map<std::string, std::string>{{"score", std::to_string(100 * n)}, {"accuracy", "80"},
                                            {"level", std::to_string(n % 10 + 1)}, {"lives", "10"},
                                            {"nickName", "Player " + std::to_string(n)}, {"auth_type", "email"}, {"ipAddress", "127.0.0.1"},
                                            {"cityAndState", "Town " + std::to_string(n)}, {"facebook_ID", "0"}})
      p.values[column] = value;
    run(p.updateMainGameVariables());
    run(p.registration(false));
    run(p.sendLocation());
    if (n == 30) ownId = p.id;
  }
  const Outcome ranked = store->rankPlayers();
  ASSERT_TRUE(ranked.done()) << ranked.error;

  work.write("ranked/docs/game.json", json{{"agreeToTerms", "yes"},
                                        {"auth_type", "email"},
                                        {"registration", 1},
                                        {"DB_id", ownId},
                                        {"nickName", "Player 30"},
                                        {"score", 3000},
                                        {"level", 1}}
                                       .dump());
  const json dump = play("e2e_ranking.txt", "ranked", "e2e-seed-30");
  const json& ranking = dump["ranking"];
  ASSERT_TRUE(ranking.is_object()) << dump.dump();
  const auto ranks = ranking["rank"].get<std::vector<std::string>>();
  const auto names = ranking["nickName"].get<std::vector<std::string>>();
  ASSERT_GE(ranks.size(), 3u) << ranking.dump();
  ASSERT_EQ(names.size(), ranks.size());
  EXPECT_EQ(ranking["score"].size(), ranks.size());
  // The top player first, then consecutive ranks around the player's own.
  EXPECT_EQ(ranks[0], "1");
  EXPECT_EQ(names[0], "Player 60");
  EXPECT_EQ(ranking["score"][0], "6000");
  EXPECT_EQ(ranking["location"][0], "Town 60");
  const auto own = std::find(ranks.begin(), ranks.end(), "31");
  ASSERT_NE(own, ranks.end()) << ranking.dump();
  EXPECT_EQ(names[static_cast<size_t>(own - ranks.begin())], "Player 30");
  EXPECT_EQ(ranks.back(), "33") << "the window ends two ranks below the player";
  for (size_t i = 2; i < ranks.size(); ++i) EXPECT_EQ(std::stoi(ranks[i]), std::stoi(ranks[i - 1]) + 1) << i;
  // Nothing of another player but what the ranking shows reaches the game, its log included.
  const std::string log = work.read("ranked/log.txt");
  for (const char* personal : {"v-email", "v-firstName", "v-lastName", "v-notificationsToken", "e2e-seed-60"})
    EXPECT_EQ(log.find(personal), std::string::npos) << personal << " is in the game's log";
  for (size_t i = 1; i < ranks.size(); ++i) {
    EXPECT_GE(std::stoi(ranks[i]), 11);
    EXPECT_LE(std::stoi(ranks[i]), 51);
    EXPECT_EQ(names[i], "Player " + std::to_string(61 - std::stoi(ranks[i])));
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, GameAgainstServer, ::testing::Values("sqlite", "mariadb"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

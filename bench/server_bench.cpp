// Load on the game server: 100,000 players in SQLite or MariaDB, then updateMainGameVariables and
// rankPlayersAndGetRange over real HTTP on loopback at 1, 50 and 200 connections (requests per second, median
// and 99th percentile), and the time of the ranking job.
//
//   server_bench [--storage sqlite|mariadb] [--players N] [--seconds S] [--connections 1,50,200]
//                [--pool N] [--mariadb-socket PATH | --mariadb-host H --mariadb-port P]
//                [--mariadb-user U] [--mariadb-password W] [--mariadb-database D]
//
// With --storage mariadb and neither a socket nor a host, a private MariaDB is started in a temporary folder
// for the run (as the tests do). With a given server, the players of the database (lumora_bench unless told)
// are replaced by the bench's own.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <httplib.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "online/wire.h"
#include "server/game_statements.h"
#include "server/http.h"
#include "server/ranking.h"
#include "server/sqlite_store.h"
#if LUMORA_SERVER_MARIADB
#include <mysql.h>

#include "server/mariadb_instance.h"
#include "server/mariadb_store.h"
#endif

using namespace lumora;
using namespace lumora::server;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t kMultiplier = 7919;

// The values of seeded player k (1..n): device, nickname, score, accuracy and level, the same on every storage.
struct SeededPlayer {
  std::string values[5];
};

std::vector<SeededPlayer> seededPlayers(int players) {
  std::mt19937 rng(7);
  std::vector<SeededPlayer> out(static_cast<size_t>(players));
  for (int k = 1; k <= players; ++k) {
    const std::string score = std::to_string(rng() % 5000);
    const std::string accuracy = wire::formatStatementNumber((rng() % 1000) / 10.0);
    out[static_cast<size_t>(k - 1)] = {{"device-" + std::to_string(k), "player" + std::to_string(k), score, accuracy,
                                        std::to_string(rng() % 300 + 1)}};
  }
  return out;
}

constexpr const char* kSeedColumns =
    "INSERT INTO players (deviceID, emailValidationCode, nickName, score, accuracy, level, cityAndState) VALUES ";

// Players 1..n in a SQLite file, written in one transaction.
void seedSqlite(const std::string& path, int players) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, (std::string(kSeedColumns) + "(?, '', ?, ?, ?, ?, 'Springfield')").c_str(), -1, &insert,
                     nullptr);
  for (const SeededPlayer& p : seededPlayers(players)) {
    for (int v = 0; v < 5; ++v) sqlite3_bind_text(insert, v + 1, p.values[v].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

#if LUMORA_SERVER_MARIADB
// Players 1..n in a MariaDB database (emptied first), in inserts of 1,000 rows; false with the reason.
bool seedMariadb(const MariadbOptions& o, int players, std::string& why) {
  MYSQL* db = mysql_init(nullptr);
  const bool bySocket = !o.socket.empty();
  if (!mysql_real_connect(db, bySocket ? nullptr : o.host.c_str(), o.user.c_str(), o.password.c_str(),
                          o.database.c_str(), bySocket ? 0 : static_cast<unsigned>(o.port),
                          bySocket ? o.socket.c_str() : nullptr, 0)) {
    why = mysql_error(db);
    mysql_close(db);
    return false;
  }
  const auto run = [&](const std::string& sql) {
    if (mysql_real_query(db, sql.data(), sql.size()) == 0) return true;
    why = mysql_error(db);
    return false;
  };
  const auto quoted = [&](const std::string& text) {
    std::string out(text.size() * 2 + 3, '\0');
    out[0] = '\'';
    const unsigned long length = mysql_real_escape_string(db, out.data() + 1, text.data(), text.size());
    out.resize(length + 1);
    return out + "'";
  };
  bool ok = run("TRUNCATE TABLE players") && run("START TRANSACTION");
  const std::vector<SeededPlayer> all = seededPlayers(players);
  for (size_t first = 0; ok && first < all.size(); first += 1000) {
    std::string sql = kSeedColumns;
    for (size_t k = first; k < std::min(all.size(), first + 1000); ++k) {
      const auto& v = all[k].values;
      sql += (k == first ? "(" : ",(") + quoted(v[0]) + ",''," + quoted(v[1]) + "," + quoted(v[2]) + "," +
             quoted(v[3]) + "," + quoted(v[4]) + ",'Springfield')";
    }
    ok = run(sql);
  }
  ok = ok && run("COMMIT");
  mysql_close(db);
  return ok;
}
#endif

struct Result {
  double perSecond, p50, p99;
  long failures;
};

// Sends requests built by `make` from `connections` threads for `seconds`; the latencies in milliseconds.
Result load(int port, int connections, double seconds, int players,
            const std::function<std::string(const servertest::Player&)>& make) {
  std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
  std::atomic<long> failures{0};
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  const auto started = Clock::now();
  for (int c = 0; c < connections; ++c)
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_url_encode(false);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      std::mt19937 rng(static_cast<unsigned>(c) + 1);
      servertest::Player p;
      while (Clock::now() < until) {
        const int id = static_cast<int>(rng() % static_cast<unsigned>(players)) + 1;
        p.id = std::to_string(id);
        p.values["deviceID"] = "device-" + p.id;
        p.values["score"] = std::to_string(rng() % 5000);
        const std::string statement = make(p);
        const std::string target = std::string(kDatabasePath) + "?q=" + wire::urlencode(statement) +
                                   "&checksum=" + std::to_string(wire::checksum(statement, kMultiplier));
        const auto sent = Clock::now();
        auto res = client.Get(target.c_str());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        if (!res || res->status != 200 || res->body.find("\"success\":true") == std::string::npos)
          ++failures;
        latencies[static_cast<size_t>(c)].push_back(ms);
      }
    });
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  const auto at = [&](double q) { return all.empty() ? 0 : all[std::min(all.size() - 1, static_cast<size_t>(q * all.size()))]; };
  return {static_cast<double>(all.size()) / elapsed, at(0.5), at(0.99), failures.load()};
}

}  // namespace

int main(int argc, char** argv) {
  int players = 100000, pool = 32;
  double seconds = 5;
  std::string storage = "sqlite";
  std::vector<int> connectionCounts = {1, 50, 200};
#if LUMORA_SERVER_MARIADB
  MariadbOptions mariadb;
  mariadb.host.clear();
  mariadb.database = "lumora_bench";
#endif
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--players") players = std::stoi(value);
    if (option == "--seconds") seconds = std::stod(value);
    if (option == "--storage") storage = value;
    if (option == "--pool") pool = std::stoi(value);
#if LUMORA_SERVER_MARIADB
    if (option == "--mariadb-socket") mariadb.socket = value;
    if (option == "--mariadb-host") mariadb.host = value;
    if (option == "--mariadb-port") mariadb.port = std::stoi(value);
    if (option == "--mariadb-user") mariadb.user = value;
    if (option == "--mariadb-password") mariadb.password = value;
    if (option == "--mariadb-database") mariadb.database = value;
#endif
    if (option == "--connections") {
      connectionCounts.clear();
      for (size_t start = 0; start < value.size();) {
        const size_t comma = value.find(',', start);
        connectionCounts.push_back(std::stoi(value.substr(start, comma - start)));
        start = comma == std::string::npos ? value.size() : comma + 1;
      }
    }
  }
  const auto dir = std::filesystem::temp_directory_path() / ("lumora-server-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::unique_ptr<Store> opened;
  const auto seeding = Clock::now();
  if (storage == "sqlite") {
    const std::string path = (dir / "lumora.sqlite3").string();
    {
      SqliteStore created(path, 1);
    }
    seedSqlite(path, players);
    opened = std::make_unique<SqliteStore>(path, static_cast<size_t>(pool), 5000);
  } else if (storage == "mariadb") {
#if LUMORA_SERVER_MARIADB
    std::string why;
    if (mariadb.socket.empty() && mariadb.host.empty()) {
      servertest::MariadbInstance* instance = servertest::MariadbInstance::shared(why);
      if (!instance) {
        std::fprintf(stderr, "server_bench: %s\n", why.c_str());
        return 1;
      }
      mariadb.socket = instance->socket();
      mariadb.user = "root";
      std::printf("private MariaDB on %s\n", mariadb.socket.c_str());
    }
    // A server that has just started may refuse the first connections for a moment.
    for (int attempt = 0; !opened; ++attempt) {
      try {
        opened = std::make_unique<MariadbStore>(mariadb, static_cast<size_t>(pool));
      } catch (const std::exception& e) {
        if (attempt == 100) {
          std::fprintf(stderr, "server_bench: %s\n", e.what());
          return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    if (!seedMariadb(mariadb, players, why)) {
      std::fprintf(stderr, "server_bench: seeding MariaDB: %s\n", why.c_str());
      return 1;
    }
#else
    std::fprintf(stderr, "server_bench: this build has no MariaDB storage\n");
    return 2;
#endif
  } else {
    std::fprintf(stderr, "server_bench: --storage is sqlite or mariadb\n");
    return 2;
  }
  std::printf("%s: seeded %d players in %.0f ms; %d database connections\n", storage.c_str(), players,
              std::chrono::duration<double, std::milli>(Clock::now() - seeding).count(), pool);

  Store& store = *opened;
  ServerLog log;
  log.setQuiet(true);
  RankingJob ranking(store, log, std::chrono::hours(1));
  std::vector<double> rankingMs;
  for (int run = 0; run < 3; ++run) {
    const auto started = Clock::now();
    ranking.runOnce();
    rankingMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  }
  std::sort(rankingMs.begin(), rankingMs.end());
  std::printf("ranking job: %.0f ms (median of 3; fastest %.0f, slowest %.0f)\n", rankingMs[1], rankingMs[0],
              rankingMs[2]);

  Settings settings;
  settings.port = 0;
  settings.requestsPerMinute = 0;
  settings.threads = 256;
  GameServer server(settings, store, log);
  const int port = server.bind();
  std::thread serving([&] { server.serve(); });

  std::printf("\n%-26s %11s %10s %10s %10s %9s\n", "command", "connections", "requests/s", "p50 ms", "p99 ms",
              "failures");
  const std::pair<const char*, std::function<std::string(const servertest::Player&)>> commands[] = {
      {"updateMainGameVariables", [](const servertest::Player& p) { return p.updateMainGameVariables(); }},
      {"rankPlayersAndGetRange", [](const servertest::Player& p) { return p.rankPlayersAndGetRange(); }},
  };
  for (const auto& [name, make] : commands)
    for (const int connections : connectionCounts) {
      const Result r = load(port, connections, seconds, players, make);
      std::printf("%-26s %11d %10.0f %10.2f %10.2f %9ld\n", name, connections, r.perSecond, r.p50, r.p99, r.failures);
      std::fflush(stdout);
    }
  // The ranking job while the server is under load from 50 connections.
  std::thread background(
      [&] { load(port, 50, seconds, players, [](const servertest::Player& p) { return p.updateMainGameVariables(); }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto started = Clock::now();
  ranking.runOnce();
  std::printf("\nranking job under load (50 connections updating): %.0f ms\n",
              std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  background.join();
  server.stop();
  serving.join();
  std::filesystem::remove_all(dir);
  return 0;
}

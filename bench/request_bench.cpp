// The server's own work on one request, without sockets or a database: reading the query, the statement
// reader, building the store's SQL, the log line and the reply. The load benchmark (server_bench) measures the
// whole; this one shows which part of a request's CPU time a change moved.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "online/wire.h"
#include "server/game_statements.h"
#include "server/http.h"
#include "server/statements.h"
#include "server/store.h"

namespace {

using namespace lumora;
using namespace lumora::server;

const std::int64_t kMultiplier = Settings{}.requestMultiplier;

servertest::Player player() {
  servertest::Player p;
  p.id = "48213";
  p.values["deviceID"] = "device-48213";
  p.values["score"] = "3127";
  return p;
}

std::string target(const std::string& statement) {
  return std::string(kDatabasePath) + "?q=" + wire::urlencode(statement) +
         "&checksum=" + std::to_string(wire::checksum(statement, kMultiplier));
}

// A connection that answers at once: an update changed one row, a read gives a ranking window of 41 players.
class InstantConnection : public Connection {
 public:
  Outcome query(const std::string& sql, const std::vector<Param>& params) override {
    benchmark::DoNotOptimize(sql.data());
    benchmark::DoNotOptimize(params.data());
    Outcome outcome;
    if (sql.rfind("SELECT", 0) != 0) {
      outcome.rows = {{std::string("affectedRows"), std::string("insertId")}, {std::string("1"), std::string("0")}};
      return outcome;
    }
    std::vector<Cell> names;
    for (const auto& c : rankingColumns()) names.emplace_back(c);
    outcome.rows.push_back(names);
    for (int r = 0; r < 41; ++r)
      outcome.rows.push_back({std::to_string(1000 + r), std::to_string(50000 + r), std::string("Player ") + std::to_string(r),
                              std::to_string(90000 - r * 7), std::string("12"), std::string("87.5"),
                              std::string("Springfield, IL"), Cell(), std::string("none")});
    return outcome;
  }
  bool usable() const override { return true; }
};

class InstantStore : public SqlStore {
 public:
  InstantStore() : SqlStore(Dialect{"CURDATE()", "CURTIME()", "CAST(%s AS DOUBLE)"}, 1) {}

 protected:
  std::unique_ptr<Connection> connect(std::string&) override { return std::make_unique<InstantConnection>(); }
};

void parseUpdate(benchmark::State& state) {
  const std::string text = player().updateMainGameVariables();
  for (auto _ : state) benchmark::DoNotOptimize(parseStatement(text));
  state.SetLabel(std::to_string(text.size()) + " bytes");
}

void parseRanking(benchmark::State& state) {
  const std::string text = player().rankPlayersAndGetRange();
  for (auto _ : state) benchmark::DoNotOptimize(parseStatement(text));
}

void storeUpdate(benchmark::State& state) {
  const Parsed parsed = parseStatement(player().updateMainGameVariables());
  InstantStore store;
  for (auto _ : state) benchmark::DoNotOptimize(store.run(parsed.statement));
}

// The whole route of a request, from its target to its reply's body, with the log written to a file.
void route(benchmark::State& state, const std::string& statement) {
  const auto log = std::filesystem::temp_directory_path() / ("lumora-request-bench-" + std::to_string(getpid()) + ".log");
  Settings settings;
  settings.requestsPerMinute = 0;
  InstantStore store;
  ServerLog serverLog;
  serverLog.toFile(log.string());
  GameServer server(settings, store, serverLog);
  const std::string t = target(statement);
  for (auto _ : state) benchmark::DoNotOptimize(server.database(t, "127.0.0.1"));
  std::filesystem::remove(log);
}

void routeUpdate(benchmark::State& state) { route(state, player().updateMainGameVariables()); }
void routeRanking(benchmark::State& state) { route(state, player().rankPlayersAndGetRange()); }

BENCHMARK(parseUpdate)->Name("request/parse_update")->Unit(benchmark::kMicrosecond);
BENCHMARK(parseRanking)->Name("request/parse_ranking")->Unit(benchmark::kMicrosecond);
BENCHMARK(storeUpdate)->Name("request/store_update")->Unit(benchmark::kMicrosecond);
BENCHMARK(routeUpdate)->Name("request/route_update")->Unit(benchmark::kMicrosecond);
BENCHMARK(routeRanking)->Name("request/route_ranking")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

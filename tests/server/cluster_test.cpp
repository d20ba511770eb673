// Three game servers behind HAProxy on a three-node MariaDB Galera cluster, all on loopback, under a steady load
// of player updates: a database node and then the server that runs the ranking are killed and brought back. No
// update that a client was told is done may be lost, the ranking must keep running on one server at a time, and
// the clients may see only short spells of refusals.

#if LUMORA_SERVER_MARIADB

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>

#include "online/wire.h"
#include "server/galera_cluster.h"
#include "server/game_statements.h"
#include "server/http.h"
#include "support/server_process.h"

using namespace lumora;
using servertest::GaleraCluster;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kServers = 3, kClients = 6, kPlayersPerClient = 40;

// Milliseconds since the epoch of a log line's time stamp (2026-12-24T11:03:50.123Z ...).
std::int64_t stampMs(const std::string& line) {
  std::tm t{};
  int ms = 0;
  if (std::sscanf(line.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec, &ms) != 7)
    return -1;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return static_cast<std::int64_t>(timegm(&t)) * 1000 + ms;
}

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct RankingRun {
  std::int64_t startMs, endMs;
  int server;
};

// The ranking runs that a server's log tells of; failed counts those that did not make it.
void readRankingRuns(const std::string& log, int server, std::vector<RankingRun>& runs, int& failed) {
  std::istringstream lines(servertest::fileText(log));
  std::string line;
  static const std::regex ranked("ranking: [0-9]+ players ranked in ([0-9.]+) ms");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (line.find("ranking: failed") != std::string::npos) ++failed;
    if (!std::regex_search(line, m, ranked)) continue;
    const std::int64_t end = stampMs(line);
    runs.push_back({end - static_cast<std::int64_t>(std::stod(m[1])), end, server});
  }
}

// One client: updates its own players in turn, each with a score one higher than the last it sent, and sends a
// refused or unanswered update again until it is told it is done.
struct Client {
  std::map<int, int> acknowledged;  // player id -> the last score the server said it stored
  std::map<int, long> refusals;     // HTTP status -> how many
  std::map<int, std::string> history;  // player id -> its last attempts, for the message of a failure
  long done = 0, refused = 0, lost = 0;
  double longestWaitS = 0;  // the longest a client went without a stored update
};

void runClient(const std::string& address, int port, int first, const std::atomic<bool>& stopping,
               Client& out) {
  httplib::Client http(address, port);
  http.set_url_encode(false);
  http.set_keep_alive(true);
  http.set_connection_timeout(2);
  http.set_read_timeout(15);
  servertest::Player p;
  auto lastDone = Clock::now();
  std::map<int, int> sent;
  for (int turn = 0; !stopping; ++turn) {
    const int id = first + turn % kPlayersPerClient;
    p.id = std::to_string(id);
    p.values["score"] = std::to_string(++sent[id]);
    const std::string statement = p.updateMainGameVariables();
    const std::string target = std::string(server::kDatabasePath) + "?q=" + wire::urlencode(statement) +
                               "&checksum=" + std::to_string(wire::checksum(statement, 7919));
    // Once the load stops, what is still unanswered is tried for at most 30 s more.
    auto deadline = Clock::time_point::max();
    while (Clock::now() < deadline) {
      const auto res = http.Get(target.c_str());
      if (res && res->status == 200 && res->body.find("\"success\":true") != std::string::npos &&
          res->body.find("[\"1\",") != std::string::npos) {
        out.acknowledged[id] = sent[id];
        ++out.done;
        const auto now = Clock::now();
        out.longestWaitS = std::max(out.longestWaitS, std::chrono::duration<double>(now - lastDone).count());
        lastDone = now;
        break;
      }
      ++(res ? out.refused : out.lost);
      if (res) ++out.refusals[res->status];
      std::string& h = out.history[id];
      h += " " + std::to_string(sent[id]) + ":" + (res ? std::to_string(res->status) : httplib::to_string(res.error())) +
           "@" + std::to_string(nowMs() % 100000);
      if (h.size() > 400) h.erase(0, h.size() - 400);
      if (stopping && deadline == Clock::time_point::max()) deadline = Clock::now() + std::chrono::seconds(30);
      // A statement whose reply was lost (its server or its database connection died under it) may still be
      // applied a moment later, when the database gets to it: sent again at once, and followed by a newer value,
      // it could land after that one. The game sends its next update seconds later; this client waits a second.
      const bool unchanged = res && res->status == 503 && (res->body.find("DatabaseUnavailable") != std::string::npos ||
                                                            res->body.find("No server is available") != std::string::npos);
      std::this_thread::sleep_for(std::chrono::milliseconds(unchanged ? 20 : 1000));
    }
  }
}

}  // namespace

TEST(GaleraCluster, NoStoredUpdateIsLostWhenANodeAndAServerDie) {
  std::string why;
  if (!GaleraCluster::installed(why)) GTEST_SKIP() << why;
  GaleraCluster cluster(3);
  ASSERT_TRUE(cluster.start(why)) << why;
  const std::string& address = cluster.address();

  // HAProxy first: the servers reach the database through it.
  const int httpPort = servertest::freePort(address.c_str()), databasePort = servertest::freePort(address.c_str());
  std::vector<int> serverPorts, nodePorts;
  for (int s = 0; s < kServers; ++s) serverPorts.push_back(servertest::freePort(address.c_str()));
  for (int n = 0; n < cluster.size(); ++n) nodePorts.push_back(cluster.port(n));
  servertest::Haproxy haproxy;
  ASSERT_TRUE(haproxy.start(servertest::balancerConfig(address, {{httpPort, serverPorts}}, address, databasePort, nodePorts),
                            cluster.dir(), address, httpPort, why))
      << why;

  std::vector<std::unique_ptr<lumora::testing::ServerProcess>> servers(kServers);
  std::vector<std::vector<std::string>> logs(kServers);
  const auto startServer = [&](int s) {
    const std::string log = cluster.dir() + "/server" + std::to_string(s + 1) + "-" +
                            std::to_string(logs[static_cast<size_t>(s)].size() + 1) + ".log";
    logs[static_cast<size_t>(s)].push_back(log);
    servers[static_cast<size_t>(s)] = std::make_unique<lumora::testing::ServerProcess>();
    std::string failure;
    const bool started = servers[static_cast<size_t>(s)]->start(
        {LUMORA_SERVER_BINARY, "--listen", address, "--port", std::to_string(serverPorts[static_cast<size_t>(s)]),
         "--log", log, "--storage", "mariadb", "--mariadb-host", address, "--mariadb-port",
         std::to_string(databasePort), "--mariadb-user", GaleraCluster::kUser, "--mariadb-password",
         GaleraCluster::kPassword, "--ranking-interval", "2", "--requests-per-minute", "0",
         "--connections-per-address", "0", "--trusted-proxies", "127.0.0.1", "--threads", "16", "--connections",
         "8"},
        log, failure);
    EXPECT_TRUE(started) << "server " << s + 1 << ": " << failure;
    return started;
  };
  ASSERT_TRUE(startServer(0));
  std::string seed;
  for (int id = 1; id <= kClients * kPlayersPerClient; ++id)
    seed += std::string(seed.empty() ? "" : ",") + "(" + std::to_string(id) + ", 'device-" + std::to_string(id) +
            "', 'player" + std::to_string(id) + "', '0', '50', '1')";
  ASSERT_TRUE(servertest::sqlOnSocket(cluster.socket(0),
                                      "INSERT INTO lumora.players (id, deviceID, nickName, score, accuracy, level) "
                                      "VALUES " + seed,
                                      nullptr, why))
      << why;
  for (int s = 1; s < kServers; ++s) ASSERT_TRUE(startServer(s));

  std::atomic<bool> stopping{false};
  std::vector<Client> clients(kClients);
  std::vector<std::thread> load;
  // A failed assertion returns early: the clients stop with it.
  const std::unique_ptr<void, std::function<void(void*)>> joined(&load, [&](void*) {
    stopping = true;
    for (auto& t : load)
      if (t.joinable()) t.join();
  });
  for (int c = 0; c < kClients; ++c)
    load.emplace_back(runClient, address, httpPort, 1 + c * kPlayersPerClient, std::cref(stopping),
                      std::ref(clients[static_cast<size_t>(c)]));
  const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };

  // A database node dies and comes back with what it missed.
  pause(3000);
  cluster.crash(0);
  pause(1000);
  EXPECT_TRUE(cluster.restart(0, why)) << why;
  pause(2000);

  // The server that runs the ranking dies: another takes it over once the lease has run out. (The lease, three
  // periods of 2 s, outlasts the 3 s that a node's death holds the cluster, so that alone moves nothing.)
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(servertest::sqlOnSocket(cluster.socket(1), "SELECT holder FROM lumora.server_leases", &rows, why)) << why;
  ASSERT_EQ(rows.size(), 1u);
  int holder = -1;
  for (int s = 0; s < kServers; ++s)
    if (rows[0][0].find(":" + std::to_string(servers[static_cast<size_t>(s)]->pid()) + ":") != std::string::npos)
      holder = s;
  ASSERT_GE(holder, 0) << "the lease is held by " << rows[0][0];
  const std::int64_t killedAt = nowMs();
  const std::string killed = ":" + std::to_string(servers[static_cast<size_t>(holder)]->pid()) + ":";
  servers[static_cast<size_t>(holder)]->signal(SIGKILL);
  servers[static_cast<size_t>(holder)]->stop();
  for (int wait = 0; wait < 150; ++wait) {
    pause(100);
    if (servertest::sqlOnSocket(cluster.socket(1), "SELECT holder FROM lumora.server_leases", &rows, why) &&
        rows.size() == 1 && rows[0][0].find(killed) == std::string::npos)
      break;
  }
  pause(1000);
  ASSERT_TRUE(startServer(holder));
  pause(3000);
  stopping = true;
  for (auto& t : load) t.join();

  // Every player holds the last score it was told was stored, on every node. A node applies the others' commits
  // a moment after they are acknowledged: each read waits until its node has caught up.
  long done = 0, refused = 0, lost = 0;
  double longestWait = 0;
  std::map<int, int> expected;
  std::map<int, long> refusals;
  for (const auto& c : clients) {
    done += c.done, refused += c.refused, lost += c.lost;
    for (const auto& [status, count] : c.refusals) refusals[status] += count;
    longestWait = std::max(longestWait, c.longestWaitS);
    expected.insert(c.acknowledged.begin(), c.acknowledged.end());
  }
  EXPECT_EQ(expected.size(), static_cast<size_t>(kClients * kPlayersPerClient));
  for (int n = 0; n < cluster.size(); ++n) {
    ASSERT_TRUE(servertest::sqlOnSocket(cluster.socket(n), "SET STATEMENT wsrep_sync_wait = 1 FOR SELECT id, score FROM lumora.players ORDER BY id", &rows,
                                        why))
        << why;
    std::map<int, int> stored;
    for (const auto& row : rows) stored[std::stoi(row[0])] = std::stoi(row[1]);
    for (const auto& [id, score] : expected) {
      std::string tried;
      for (const auto& c : clients)
        if (c.history.count(id)) tried = c.history.at(id);
      EXPECT_EQ(stored[id], score) << "player " << id << " on node " << n + 1 << "; refused before:" << tried;
    }
  }
  std::printf("cluster: %ld updates stored, %ld refused and %ld unanswered (then sent again); the longest a client "
              "waited for a stored update: %.1f s\n",
              done, refused, lost, longestWait);
  for (const auto& [status, count] : refusals) {
    std::printf("cluster: %ld refused with %d\n", count, status);
    // Unavailable for a moment (our 503s, or HAProxy's 502 to 504 when a server died under a request), never
    // "the database refused the statement".
    EXPECT_TRUE(status >= 502 && status <= 504) << count << " answers " << status;
  }
  EXPECT_LT(longestWait, 15.0);

  // The ranking ran all along, one server at a time, and moved when its server died.
  std::vector<RankingRun> runs;
  int failed = 0;
  for (int s = 0; s < kServers; ++s)
    for (const auto& log : logs[static_cast<size_t>(s)]) readRankingRuns(log, s, runs, failed);
  // Only a run under way when its node died may fail: the players' updates must not keep aborting it.
  EXPECT_LE(failed, 2);
  std::sort(runs.begin(), runs.end(), [](const RankingRun& a, const RankingRun& b) { return a.startMs < b.startMs; });
  ASSERT_FALSE(runs.empty());
  int handovers = 0;
  for (size_t k = 1; k < runs.size(); ++k) {
    EXPECT_LT(runs[k].startMs - runs[k - 1].endMs, 12000) << "no ranking for a while before run " << k;
    if (runs[k].server == runs[k - 1].server) continue;
    ++handovers;
    // A new holder starts once the old one's lease has run out: never while the old one still ranks (which a
    // stalled database may make last past the lease).
    EXPECT_GT(runs[k].startMs, runs[k - 1].endMs)
        << "servers " << runs[k - 1].server + 1 << " and " << runs[k].server + 1 << " ranked at once";
  }
  EXPECT_LE(handovers, 3);
  const auto after = std::find_if(runs.begin(), runs.end(), [&](const RankingRun& r) { return r.startMs > killedAt; });
  ASSERT_NE(after, runs.end()) << "no ranking after its server died";
  EXPECT_NE(after->server, holder);
  EXPECT_GT(runs.back().endMs, nowMs() - 5000) << "the ranking stopped";
  std::printf("cluster: %zu ranking runs, %d failed, %d handovers; after its server died the ranking resumed in "
              "%.1f s\n",
              runs.size(), failed, handovers, (after->startMs - killedAt) / 1000.0);
}

#endif

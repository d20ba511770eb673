// Load on the game server, measured against another build of it in the same run: 100,000 players in SQLite or
// MariaDB, then updateMainGameVariables and rankPlayersAndGetRange over real HTTP on loopback at 1, 50, 200 and
// 1,000 kept-open connections (requests per second, median and 99th percentile, replies other than 200, and
// connections that got no reply at all), each figure the median of three rounds that take the servers in turn;
// then requests from one address while another holds 500 idle or trickling connections.
//
//   server_bench [--server PATH] [--base PATH] [--storage sqlite|mariadb] [--players N] [--seconds S]
//                [--rounds N] [--connections 1,50,200,1000] [--attackers N]
//   server_bench --storage galera [--players N] [--seconds S] [--rounds N] [--connections 50,200]
//                [--commands updateMainGameVariables,rankPlayersAndGetRange]
//
// Each server is its own process (lumora-server from this build unless told, and --base, typically today's main
// built from a git worktree: bench/server_bench.sh does that) on its own copy of the data. The rate limit would
// answer a benchmark from one address with 429s, so both run with requests-per-minute 0; the load tables also
// lift the per-address connection cap (connections-per-address 0, a setting only the newer server knows). The
// attack rows keep the cap at its default. With --storage mariadb a private MariaDB is started for the run.
// With --storage galera a private three-node Galera cluster is, and 1, 2 and 3 of our servers behind HAProxy
// are measured side by side instead of two builds.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "online/wire.h"
#include "server/game_statements.h"
#include "server/http.h"
#include "server/loopback.h"
#include "server/sqlite_store.h"
#if LUMORA_SERVER_MARIADB
#include <mysql.h>

#include "server/galera_cluster.h"
#include "server/mariadb_instance.h"
#include "server/mariadb_store.h"
#endif

using namespace lumora;
using namespace lumora::server;
using Clock = std::chrono::steady_clock;

namespace {

// Goes into the checksum of each request that targets() builds. No multiplier is passed on the
// servers' command lines, so this has to equal the one they use by default, or the load would
// measure refusals.
constexpr std::int64_t kMultiplier = 7919;

// The values of seeded player k (1..n): device, nickname, score, accuracy and level, the same on every storage.
struct SeededPlayer {
  // The order matches the placeholders of both seeders: deviceID, nickName, score, accuracy,
  // level. The two remaining columns, emailValidationCode and cityAndState, are literals in the
  // SQL.
  std::string values[5];
};

// The seed is fixed and mt19937 gives the same sequence on every platform, so each storage and
// each run gets identical rows. Player k sits at index k - 1. The draws per player go score,
// accuracy, level; reordering them or adding one changes the whole data set and makes figures
// incomparable with earlier runs.
std::vector<SeededPlayer> seededPlayers(int players) {
  std::mt19937 rng(7);
  std::vector<SeededPlayer> out(static_cast<size_t>(players));
  for (int k = 1; k <= players; ++k) {
    const std::string score = std::to_string(rng() % 5000);
    // One decimal from 0.0 to 99.9: a draw of 875 gives 87.5.
    const std::string accuracy = wire::formatStatementNumber((rng() % 1000) / 10.0);
    out[static_cast<size_t>(k - 1)] = {{"device-" + std::to_string(k), "player" + std::to_string(k), score, accuracy,
                                        std::to_string(rng() % 300 + 1)}};
  }
  return out;
}

// Ends at VALUES so that each seeder can append its own row form: SQLite one row of placeholders,
// MariaDB up to 1,000 literal rows. The column order here must stay in step with both.
constexpr const char* kSeedColumns =
    "INSERT INTO players (deviceID, emailValidationCode, nickName, score, accuracy, level, cityAndState) VALUES ";

// Players 1..n in a SQLite file, written in one transaction.
void seedSqlite(const std::string& path, int players) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // Without an explicit transaction SQLite would commit, and sync to disk, once for each inserted
  // row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, (std::string(kSeedColumns) + "(?, '', ?, ?, ?, ?, 'Springfield')").c_str(), -1, &insert,
                     nullptr);
  for (const SeededPlayer& p : seededPlayers(players)) {
    // Bind positions count from 1 and the values from 0. SQLITE_TRANSIENT makes SQLite take its
    // own copy of the text, so nothing depends on how long p lives.
    for (int v = 0; v < 5; ++v) sqlite3_bind_text(insert, v + 1, p.values[v].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    // A stepped statement must be reset before it can be bound again for the next player.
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
  // A socket path, when set, wins over host and port; the parameters of the unused way are passed
  // as null or 0.
  const bool bySocket = !o.socket.empty();
  if (!mysql_real_connect(db, bySocket ? nullptr : o.host.c_str(), o.user.c_str(), o.password.c_str(),
                          o.database.c_str(), bySocket ? 0 : static_cast<unsigned>(o.port),
                          bySocket ? o.socket.c_str() : nullptr, 0)) {
    why = mysql_error(db);
    mysql_close(db);
    return false;
  }
  // Runs one statement and leaves the server's message in why on failure, so the calls below can
  // be chained with && and the first failure is the one reported.
  const auto run = [&](const std::string& sql) {
    if (mysql_real_query(db, sql.data(), sql.size()) == 0) return true;
    why = mysql_error(db);
    return false;
  };
  const auto quoted = [&](const std::string& text) {
    // Room for the opening quote, every character escaped to two, and the terminating null that
    // mysql_real_escape_string writes: 7 characters get 17 bytes.
    std::string out(text.size() * 2 + 3, '\0');
    out[0] = '\'';
    const unsigned long length = mysql_real_escape_string(db, out.data() + 1, text.data(), text.size());
    // Keeps the opening quote and the escaped text and cuts off the null and the unused tail. For
    // O'N the escape returns 4 (O\'N), so 5 characters stay before the closing quote is added.
    out.resize(length + 1);
    return out + "'";
  };
  // TRUNCATE commits implicitly in MariaDB, so it has to come before the transaction that holds
  // the inserts.
  bool ok = run("TRUNCATE TABLE players") && run("START TRANSACTION");
  const std::vector<SeededPlayer> all = seededPlayers(players);
  // 100,000 players make 100 statements; the last one is shorter when the count is not a multiple
  // of 1,000. A failed statement ends the loop through ok, COMMIT is then skipped, and closing the
  // connection rolls the inserts back.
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

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds a process has used so far.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The second field of the stat line is the program's name in parentheses, which may itself hold
  // spaces or parentheses, so the fields are counted from the last one. A process that is gone
  // gives an empty text and 0.
  const size_t end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string skip;
  // The text now starts at field 3, the state. Skipping fields 3 to 13 leaves 14 and 15, user and
  // system time, which are in clock ticks and are divided by the ticks per second.
  for (int k = 3; k < 14; ++k) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

// A non-blocking connection to the server on loopback from a chosen loopback address; -1 when refused.
int connectTo(int port, const char* from) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from, &local.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  // The connect is still blocking, so its result is known here and callers need not wait for
  // writability; the socket becomes non-blocking only afterwards.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    ::close(fd);
    return -1;
  }
  const int yes = 1;
  // Sends small writes at once instead of letting Nagle's algorithm hold them back, which would
  // show up as server latency.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// One lumora-server process of the run.
struct ServerProcess {
  std::string name, binary, log;
  std::vector<std::string> args;
  int port = 0;
  pid_t pid = -1;

  // Picks a new port, starts the binary and waits until it accepts a connection; false when the
  // process exits first or 600 tries 50 ms apart, about 30 seconds, pass. It can be called again
  // after stop(), with changed args, and the port then differs.
  bool start() {
    port = servertest::freePort();
    std::vector<std::string> all = {binary, "--port", std::to_string(port), "--log", log};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, which must not change between here and execv. The
    // list ends with a null pointer, as execv demands.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      // The kernel sends the server SIGTERM when the benchmark dies, so the early returns of main
      // leave no servers running. The setting survives execv.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // If the parent died between fork and prctl, no signal would ever come; the changed parent
      // id shows that case.
      if (getppid() != parent) _exit(1);
      const int out = open((log + ".out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, 1);
      dup2(out, 2);
      execv(argv[0], argv.data());
      // Reached only when execv failed. _exit leaves out the parent's exit handlers and buffered
      // output, which the child has copies of; the parent notices the exit in its waitpid below.
      _exit(127);
    }
    for (int tries = 0; tries < 600; ++tries) {
      const int fd = connectTo(port, "127.0.0.1");
      if (fd >= 0) return ::close(fd), true;
      int status;
      // A server that has already exited will never accept, so this gives up at once. pid goes
      // back to -1 because the process has been reaped and its number may be reused.
      if (waitpid(pid, &status, WNOHANG) == pid) return pid = -1, false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void stop() {
    // Besides skipping a server that is not running, this keeps -1 away from kill, where it would
    // mean every process the user may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    // Waits for the real end, so the process has let go of its data before the same server is
    // started on it again.
    waitpid(pid, &status, 0);
    pid = -1;
  }
};

// Request targets for random players of the seeded range, made ahead so that the clients spend little on them.
std::vector<std::string> targets(int players, const std::function<std::string(const servertest::Player&)>& make) {
  std::mt19937 rng(11);
  std::vector<std::string> out;
  servertest::Player p;
  for (int k = 0; k < 8192; ++k) {
    const int id = static_cast<int>(rng() % static_cast<unsigned>(players)) + 1;
    p.id = std::to_string(id);
    // The id and the device name carry the same number, as in the seeded rows: player k was seeded
    // with device-k.
    p.values["deviceID"] = "device-" + p.id;
    p.values["score"] = std::to_string(rng() % 5000);
    const std::string statement = make(p);
    out.push_back("GET " + std::string(kDatabasePath) + "?q=" + wire::urlencode(statement) + "&checksum=" +
                  std::to_string(wire::checksum(statement, kMultiplier)) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  }
  return out;
}

// drive() and Figures::middle() fill this by position, so a reordered or inserted field has to be
// changed there too. drive() leaves cpuUs at 0, since it knows only a port; its callers work it
// out from the processes.
struct Result {
  double perSecond = 0, p50 = 0, p99 = 0;
  long non200 = 0;   // replies other than 200 with success true, and requests the server dropped
  long timeouts = 0;  // requests without a reply within 10 s
  long silent = 0;    // connections that got no reply at all
  double cpuUs = 0;   // the server's CPU time per reply
};

// Keeps `connections` kept-open connections from `from` busy for `duration`: each sends a request, waits for
// the reply, and sends the next. A few client threads, each with its own epoll.
Result drive(int port, const char* from, int connections, double duration, const std::vector<std::string>& requests) {
  // One kept-open connection with at most one request in flight. replies counts across reconnects,
  // so a slot is silent only if none of its connections ever got a full reply.
  struct Client {
    int fd = -1;
    std::string in;
    size_t next = 0, sentBytes = 0;
    const std::string* request = nullptr;
    Clock::time_point sentAt;
    long replies = 0;
  };
  const int threads = std::min(connections, 4);
  // One list per client thread, so replies are recorded without a lock; they are merged only after
  // the threads are joined.
  std::vector<std::vector<double>> latencies(static_cast<size_t>(threads));
  std::atomic<long> non200{0}, timeouts{0}, silent{0};
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(duration));
  const auto started = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // The first threads take the remainder: 50 connections over 4 threads become 13, 13, 12 and
      // 12.
      const int mine = connections / threads + (t < connections % threads ? 1 : 0);
      // Sized once and never grown, because epoll hands back pointers to these elements.
      std::vector<Client> clients(static_cast<size_t>(mine));
      const int ep = epoll_create1(0);
      // The threads start 997 requests apart, so they do not all ask for the same players at the
      // same moment.
      size_t cursor = static_cast<size_t>(t) * 997;
      const auto send = [&](Client& c) {
        c.request = &requests[cursor++ % requests.size()];
        c.sentBytes = 0;
        c.sentAt = Clock::now();
        while (c.sentBytes < c.request->size()) {
          const ssize_t n = ::send(c.fd, c.request->data() + c.sentBytes, c.request->size() - c.sentBytes, MSG_NOSIGNAL);
          if (n <= 0) break;  // the reply wait below sees the failure
          c.sentBytes += static_cast<size_t>(n);
        }
      };
      const auto open = [&](Client& c) {
        // Closing the descriptor also takes it out of the epoll set, so no explicit removal is
        // needed before the new one is added.
        if (c.fd >= 0) ::close(c.fd);
        c.in.clear();
        c.fd = connectTo(port, from);
        // The slot keeps fd -1 and is tried again by the periodic check further down.
        if (c.fd < 0) return;
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = &c;
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &e);
        send(c);
      };
      for (auto& c : clients) open(c);
      std::vector<epoll_event> events(256);
      auto lastCheck = Clock::now();
      while (Clock::now() < until) {
        // The 10 ms limit lets the loop notice the end of the run and do its timeout check even
        // when no reply arrives.
        const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 10);
        // Taken once for the batch, so a reply is not charged for the time this client spends on
        // the replies before it.
        const auto now = Clock::now();
        for (int k = 0; k < n; ++k) {
          Client& c = *static_cast<Client*>(events[k].data.ptr);
          char buffer[65536];
          const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
          if (got <= 0) {
            if (got < 0 && errno == EAGAIN) continue;
            // Every open connection has a request in flight, so a close or an error here means one
            // that was not answered.
            ++non200;  // closed with a request unanswered
            open(c);
            continue;
          }
          c.in.append(buffer, static_cast<size_t>(got));
          const size_t head = c.in.find("\r\n\r\n");
          // A reply may come in pieces; what has arrived stays in c.in and the next event
          // continues from there.
          if (head == std::string::npos) continue;
          const size_t length = c.in.find("Content-Length: ");
          // 16 is the length of the header name with its colon and space, and stoul stops at the
          // line's end. A missing header gives npos, which is not below head, so the body counts
          // as empty.
          const size_t body = length < head ? std::stoul(c.in.substr(length + 16)) : 0;
          // The 4 is the blank line after the headers: with head at 120 and a body of 300, the
          // reply is complete at 424 bytes.
          if (c.in.size() < head + 4 + body) continue;
          // Every complete reply counts towards the rate and the percentiles, also one that is
          // then counted in non200.
          latencies[static_cast<size_t>(t)].push_back(std::chrono::duration<double, std::milli>(now - c.sentAt).count());
          ++c.replies;
          const bool ok = c.in.compare(0, 12, "HTTP/1.1 200") == 0 &&
                          c.in.find("\"success\":true", head) != std::string::npos;
          if (!ok) ++non200;
          // A server that announces the close would drop a request sent on this connection, so the
          // next one goes out on a new connection instead of being counted as lost.
          const bool closing = c.in.find("Connection: close") < head;
          c.in.clear();
          if (closing)
            open(c);
          else
            send(c);
        }
        // Going over all clients on every pass would cost time with 1,000 connections, so it is
        // done about five times a second. It reopens refused slots and gives up on requests older
        // than 10 seconds.
        if (now - lastCheck > std::chrono::milliseconds(200)) {
          lastCheck = now;
          for (auto& c : clients)
            if (c.fd < 0 || now - c.sentAt > std::chrono::seconds(10)) {
              if (c.fd >= 0) ++timeouts;
              open(c);
            }
        }
      }
      for (auto& c : clients) {
        if (c.replies == 0) ++silent;
        if (c.fd >= 0) ::close(c.fd);
      }
      ::close(ep);
    });
  for (auto& t : pool) t.join();
  const double elapsed = seconds(Clock::now() - started);
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // The value at index q times the count, held to the last element: of 10 latencies the 0.99
  // quantile is index 9, the largest, and of 1,000 the median is index 500. No replies give 0.
  const auto at = [&](double q) { return all.empty() ? 0 : all[std::min(all.size() - 1, static_cast<size_t>(q * all.size()))]; };
  return {static_cast<double>(all.size()) / elapsed, at(0.5), at(0.99), non200.load(), timeouts.load(), silent.load(), 0};
}

// Holds `count` connections from 127.0.0.1 open until told to stop: idle ones send nothing, trickling ones send
// one byte of a request a second. One that is closed or refused is opened again 100 ms later.
class Attack {
 public:
  Attack(int port, int count, bool trickle) {
    // The parameters are captured by value because the constructor returns while the thread is
    // still running; this is captured for stop_, so the object must stay where it is.
    thread_ = std::thread([=, this] {
      // There is no blank line at the end, so the headers never finish, even when the trickle
      // starts over from the first byte.
      const std::string request = "GET " + std::string(kDatabasePath) + "?q=SELECT HTTP/1.1\r\nHost: x\r\n";
      struct Held {
        int fd = -1;
        size_t sent = 0;
        // The time of the last connect, loss or sent byte. It starts at the clock's epoch, so the
        // first pass connects every slot without the 100 ms pause.
        Clock::time_point at;
      };
      std::vector<Held> held(static_cast<size_t>(count));
      while (!stop_) {
        const auto now = Clock::now();
        for (auto& h : held) {
          if (h.fd >= 0) {
            char buffer[4096];
            // Whatever the server sends is read and dropped; the read serves to notice a closed
            // connection, and EAGAIN means it is still open.
            const ssize_t n = ::recv(h.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
              ::close(h.fd);
              h.fd = -1;
              h.at = now;
            }
          }
          // A failed connect also sets the time, so a refused slot waits another 100 ms instead of
          // being retried on every 20 ms pass.
          if (h.fd < 0 && now - h.at > std::chrono::milliseconds(100)) {
            h.fd = connectTo(port, "127.0.0.1");
            h.sent = 0;
            h.at = now;
          }
          // Counted from the connect or the last byte, so the first byte goes out a second after
          // the connection opens.
          if (trickle && h.fd >= 0 && now - h.at >= std::chrono::seconds(1)) {
            ::send(h.fd, request.data() + h.sent % request.size(), 1, MSG_NOSIGNAL);
            ++h.sent;
            h.at = now;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      for (auto& h : held)
        if (h.fd >= 0) ::close(h.fd);
    });
  }
  ~Attack() {
    // The flag must be set before the join, or the thread would never leave its loop. The thread
    // then closes its connections, so all are gone once the destructor returns.
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

template <typename T>
T median(std::vector<T> v) {
  // Sorts its own copy. With an even count it takes the upper of the two middle values: 1, 2, 3, 4
  // gives 3.
  std::sort(v.begin(), v.end());
  return v.empty() ? T{} : v[v.size() / 2];
}

// One cell of a table: the rounds of one server at one connection count, with the load average
// noted before each.
struct Figures {
  std::vector<Result> runs;
  std::vector<double> loads;
  // Each figure gets its own median, so a printed row can combine values from different rounds.
  Result middle() const {
    std::vector<double> rate, p50, p99;
    std::vector<long> non200, timeouts, silent;
    std::vector<double> cpu;
    for (const auto& r : runs) {
      rate.push_back(r.perSecond), p50.push_back(r.p50), p99.push_back(r.p99), cpu.push_back(r.cpuUs);
      non200.push_back(r.non200), timeouts.push_back(r.timeouts), silent.push_back(r.silent);
    }
    return {median(rate), median(p50), median(p99), median(non200), median(timeouts), median(silent), median(cpu)};
  }
};

void printHeader(const std::vector<ServerProcess*>& servers) {
  std::printf("%-24s %5s", "command", "conns");
  for (auto* s : servers) std::printf(" | %-6s %9s %8s %8s %6s %5s %6s %6s", s->name.c_str(), "req/s", "p50 ms", "p99 ms",
                                      "non200", "t/out", "silent", "cpu us");
  // The ratio columns need exactly two servers; printRow makes the same choice from its number of
  // cells, so both must be changed together.
  if (servers.size() == 2) std::printf(" | %6s %6s", "rate", "p99");
  std::printf(" | %5s\n", "load");
}

void printRow(const std::string& label, int connections, std::vector<Figures>& cells) {
  std::printf("%-24s %5d", label.c_str(), connections);
  std::vector<double> loads;
  for (auto& cell : cells) {
    const Result r = cell.middle();
    std::printf(" | %-6s %9.0f %8.2f %8.2f %6ld %5ld %6ld %6.0f", "", r.perSecond, r.p50, r.p99, r.non200, r.timeouts,
                r.silent, r.cpuUs);
    loads.insert(loads.end(), cell.loads.begin(), cell.loads.end());
  }
  if (cells.size() == 2) {
    const Result a = cells[0].middle(), b = cells[1].middle();
    // The first cell is ours and the second the base, and both ratios are above 1 when ours is
    // better: 12,000 against 8,000 requests per second is 1.50x, and a p99 of 4 ms against 6 ms is
    // also 1.50x. A zero divisor prints 0.
    std::printf(" | %5.2fx %5.2fx", b.perSecond > 0 ? a.perSecond / b.perSecond : 0, a.p99 > 0 ? b.p99 / a.p99 : 0);
  }
  std::printf(" | %5.1f\n", median(loads));
  // CPU per reply is the figure least moved by other work on the machine.
  std::fflush(stdout);
}

#if LUMORA_SERVER_MARIADB
// 1, 2 and 3 of our servers behind HAProxy on a three-node Galera cluster (reached through HAProxy too), all on
// this machine: three frontends, each spreading over the first N servers, measured in turn in every round.
int benchGalera(const std::string& ours, int players, int rounds, double duration,
                const std::vector<int>& connectionCounts, const std::string& only) {
  std::string why;
  servertest::GaleraCluster cluster(3);
  if (!cluster.start(why)) return std::fprintf(stderr, "server_bench: the cluster did not start: %s\n", why.c_str()), 1;
  const int databasePort = servertest::freePort(cluster.address().c_str());
  std::vector<int> nodePorts;
  for (int n = 0; n < cluster.size(); ++n) nodePorts.push_back(cluster.port(n));
  servertest::Haproxy databaseBalancer, gameBalancer;
  if (!databaseBalancer.start(servertest::balancerConfig(cluster.address(), {}, "", databasePort, nodePorts),
                              cluster.dir(), cluster.address(), databasePort, why, "database"))
    return std::fprintf(stderr, "server_bench: %s\n", why.c_str()), 1;
  MariadbOptions o;
  o.host = cluster.address();
  o.port = databasePort;
  o.user = servertest::GaleraCluster::kUser;
  o.password = servertest::GaleraCluster::kPassword;
  const auto seeding = Clock::now();
  try {
    // Opened once and closed again before the seeding, which truncates the players table and so
    // needs it to exist.
    MariadbStore created(o, 1);
  } catch (const std::exception& e) {
    return std::fprintf(stderr, "server_bench: %s\n", e.what()), 1;
  }
  // Goes through the database balancer, like the servers' own traffic. Neither o nor the servers'
  // arguments name a database, so both use the default name.
  if (!seedMariadb(o, players, why)) return std::fprintf(stderr, "server_bench: seeding: %s\n", why.c_str()), 1;

  std::vector<ServerProcess> servers(3);
  for (size_t k = 0; k < servers.size(); ++k) {
    servers[k] = {"s" + std::to_string(k + 1), ours, cluster.dir() + "/server" + std::to_string(k + 1) + ".log",
                  {"--requests-per-minute", "0", "--connections-per-address", "0", "--ranking-interval", "3600",
                   "--trusted-proxies", "127.0.0.1", "--storage", "mariadb", "--mariadb-host", o.host,
                   "--mariadb-port", std::to_string(o.port), "--mariadb-user", o.user, "--mariadb-password",
                   o.password}};
    if (!servers[k].start()) return std::fprintf(stderr, "server_bench: a server did not start\n"), 1;
  }
  std::vector<std::pair<int, std::vector<int>>> frontends;
  // Only the names of these are used, as column titles for printHeader; they are never started.
  std::vector<ServerProcess> columns(servers.size());
  for (size_t n = 1; n <= servers.size(); ++n) {
    std::vector<int> ports;
    for (size_t k = 0; k < n; ++k) ports.push_back(servers[k].port);
    // Frontend n spreads over the first n servers: the first over s1 alone, the second over s1 and
    // s2, the third over all three.
    frontends.push_back({servertest::freePort(), ports});
    columns[n - 1].name = std::to_string(n) + " srv";
  }
  if (!gameBalancer.start(servertest::balancerConfig("127.0.0.1", frontends, "127.0.0.1", 0, {}), cluster.dir(),
                          "127.0.0.1", frontends[0].first, why, "game"))
    return std::fprintf(stderr, "server_bench: %s\n", why.c_str()), 1;
  std::printf("galera: 3 nodes, seeded %d players in %.0f ms; %u CPUs; %d rounds of %.0f s, the figures are medians; "
              "cpu us is the CPU time of every server, node and balancer per reply; load is the 1-minute load "
              "average\n\n",
              players, seconds(Clock::now() - seeding) * 1000, std::thread::hardware_concurrency(), rounds, duration);
  // CPU seconds so far of the servers, the nodes and the balancers.
  const auto cpuOfAll = [&] {
    // The order servers, nodes, balancers is the one the extra line under each row prints. All
    // three servers are counted for every frontend, including those it does not reach.
    std::array<double, 3> parts{0, 0, cpuSeconds(databaseBalancer.pid()) + cpuSeconds(gameBalancer.pid())};
    for (auto& s : servers) parts[0] += cpuSeconds(s.pid);
    for (int n = 0; n < cluster.size(); ++n) parts[1] += cpuSeconds(cluster.pid(n));
    return parts;
  };
  std::vector<ServerProcess*> order;
  for (auto& c : columns) order.push_back(&c);
  printHeader(order);
  const std::pair<const char*, std::function<std::string(const servertest::Player&)>> commands[] = {
      {"updateMainGameVariables", [](const servertest::Player& p) { return p.updateMainGameVariables(); }},
      {"rankPlayersAndGetRange", [](const servertest::Player& p) { return p.rankPlayersAndGetRange(); }},
  };
  for (const auto& [name, make] : commands) {
    // only is wrapped in commas by main, so a name matches as a whole and never as part of a
    // longer one. An empty list measures every command.
    if (!only.empty() && only.find("," + std::string(name) + ",") == std::string::npos) continue;
    const std::vector<std::string> requests = targets(players, make);
    // A short warm-up through each frontend, with its figures thrown away.
    for (const auto& f : frontends) drive(f.first, "127.0.0.1", 4, 0.5, requests);
    for (const int connections : connectionCounts) {
      std::vector<Figures> cells(frontends.size());
      std::vector<std::array<std::vector<double>, 3>> parts(frontends.size());
      for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < frontends.size(); ++k) {
          // Round 0 goes 0, 1, 2, round 1 goes 1, 2, 0 and round 2 goes 2, 0, 1, so a slow drift
          // of the machine does not always hit the same frontend.
          const size_t which = (k + static_cast<size_t>(round)) % frontends.size();
          cells[which].loads.push_back(loadAverage());
          const auto before = cpuOfAll();
          Result r = drive(frontends[which].first, "127.0.0.1", connections, duration, requests);
          const auto after = cpuOfAll();
          const double replies = std::max(1.0, r.perSecond * duration);
          for (size_t p = 0; p < 3; ++p) parts[which][p].push_back((after[p] - before[p]) * 1e6 / replies);
          r.cpuUs = parts[which][0].back() + parts[which][1].back() + parts[which][2].back();
          cells[which].runs.push_back(r);
        }
      printRow(name, connections, cells);
      std::printf("%30s", "cpu us: servers/nodes/balancers");
      for (const auto& p : parts) std::printf(" | %27.0f/%.0f/%.0f %23s", median(p[0]), median(p[1]), median(p[2]), "");
      std::printf("\n");
    }
  }
  for (auto& s : servers) s.stop();
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  int players = 100000, rounds = 3, attackers = 500;
  double duration = 4;
  std::string storage = "sqlite", ours = LUMORA_SERVER_BINARY, base;
  std::vector<int> connectionCounts = {1, 50, 200, 1000};
  std::string only;  // the commands measured, every one when empty
  // Options come in pairs of name and value; a last name without a value and names not listed here
  // are passed over silently.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--players") players = std::stoi(value);
    if (option == "--seconds") duration = std::stod(value);
    if (option == "--rounds") rounds = std::stoi(value);
    if (option == "--storage") storage = value;
    if (option == "--server") ours = value;
    if (option == "--base") base = value;
    if (option == "--attackers") attackers = std::stoi(value);
    if (option == "--commands") only = "," + value + ",";
    if (option == "--connections") {
      connectionCounts.clear();
      for (size_t start = 0; start < value.size();) {
        const size_t comma = value.find(',', start);
        // For 50,200 the first pass takes 50 and moves on to index 3; the second finds no comma,
        // so substr takes the rest and start goes to the end of the text.
        connectionCounts.push_back(std::stoi(value.substr(start, comma - start)));
        start = comma == std::string::npos ? value.size() : comma + 1;
      }
    }
  }
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Raises the soft limit of open files to the hard one, as 1,000 connections need as many
  // descriptors on each side. The servers inherit it because they are forked later.
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  if (storage == "galera") {
#if LUMORA_SERVER_MARIADB
    // The default is recognised by its values, so the same list typed out on the command line also
    // becomes 50 and 200 here.
    bool defaultCounts = connectionCounts == std::vector<int>{1, 50, 200, 1000};
    return benchGalera(ours, players, rounds, duration, defaultCounts ? std::vector<int>{50, 200} : connectionCounts,
                       only);
#else
    std::fprintf(stderr, "server_bench: this build has no MariaDB storage\n");
    return 2;
#endif
  }

  const auto dir = std::filesystem::temp_directory_path() / ("lumora-server-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The names do more than label columns: they form the log, data and database names, and "ours"
  // decides which server gets the connection cap option below.
  std::vector<ServerProcess> servers = {{"ours", ours, "", {}}};
  if (!base.empty()) servers.push_back({"base", base, "", {}});
  const auto seeding = Clock::now();
  for (auto& s : servers) {
    s.log = (dir / (s.name + ".log")).string();
    s.args = {"--requests-per-minute", "0", "--ranking-interval", "3600", "--storage", storage};
  }
  if (storage == "sqlite") {
    const std::string seeded = (dir / "seeded.sqlite3").string();
    {
      // The block closes the store before the seeding opens the same file on its own connection.
      SqliteStore created(seeded, 1);
    }
    seedSqlite(seeded, players);
    for (auto& s : servers) {
      const auto data = dir / s.name;
      std::filesystem::create_directories(data);
      // Each server gets its own copy of one seeded file, so they start from equal data and the
      // updates of one never touch the other. The seeding has closed the file by now.
      std::filesystem::copy_file(seeded, data / "lumora.sqlite3");
      s.args.insert(s.args.end(), {"--data", data.string()});
    }
  } else if (storage == "mariadb") {
#if LUMORA_SERVER_MARIADB
    std::string why;
    servertest::MariadbInstance* instance = servertest::MariadbInstance::shared(why);
    if (!instance) {
      std::fprintf(stderr, "server_bench: %s\n", why.c_str());
      return 1;
    }
    for (auto& s : servers) {
      MariadbOptions o;
      o.socket = instance->socket();
      o.user = "root";
      o.database = "lumora_bench_" + s.name;
      std::unique_ptr<MariadbStore> created;
      // Tries again every 100 ms, for about 10 seconds in all, and reports the last reason when
      // attempt 100 fails too.
      for (int attempt = 0; !created; ++attempt) {
        try {
          created = std::make_unique<MariadbStore>(o, 1);
        } catch (const std::exception& e) {
          if (attempt == 100) return std::fprintf(stderr, "server_bench: %s\n", e.what()), 1;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
      if (!seedMariadb(o, players, why)) return std::fprintf(stderr, "server_bench: seeding MariaDB: %s\n", why.c_str()), 1;
      s.args.insert(s.args.end(), {"--mariadb-socket", o.socket, "--mariadb-user", "root", "--mariadb-database", o.database});
    }
#else
    std::fprintf(stderr, "server_bench: this build has no MariaDB storage\n");
    return 2;
#endif
  } else {
    std::fprintf(stderr, "server_bench: --storage is sqlite or mariadb\n");
    return 2;
  }
  std::printf("%s: seeded %d players for %zu servers in %.0f ms; %u CPUs; %d rounds of %.0f s, the figures are "
              "medians; load is the 1-minute load average\n",
              storage.c_str(), players, servers.size(), seconds(Clock::now() - seeding) * 1000,
              std::thread::hardware_concurrency(), rounds, duration);
  std::vector<ServerProcess*> order;
  for (auto& s : servers) order.push_back(&s);

  const std::pair<const char*, std::function<std::string(const servertest::Player&)>> commands[] = {
      {"updateMainGameVariables", [](const servertest::Player& p) { return p.updateMainGameVariables(); }},
      {"rankPlayersAndGetRange", [](const servertest::Player& p) { return p.rankPlayersAndGetRange(); }},
  };
  // The servers in turn: each cell alternates which one goes first.
  const auto measure = [&](const std::function<Result(ServerProcess&)>& run, std::vector<Figures>& cells) {
    for (int round = 0; round < rounds; ++round)
      for (size_t k = 0; k < order.size(); ++k) {
        const size_t which = (k + static_cast<size_t>(round)) % order.size();
        cells[which].loads.push_back(loadAverage());
        const double cpu = cpuSeconds(order[which]->pid);
        Result r = run(*order[which]);
        const double replies = r.perSecond * duration;
        // The reply count is recovered from the rate. The CPU time covers all of run, so in the
        // last tables it includes the server's work on the held connections.
        r.cpuUs = replies > 0 ? (cpuSeconds(order[which]->pid) - cpu) * 1e6 / replies : 0;
        cells[which].runs.push_back(r);
      }
  };

  // The load tables: the per-address cap lifted on the server that has one.
  for (auto& s : servers) {
    // Must stay the last two arguments, because they are cut off the end again before the last
    // tables. The base does not get them, as it may not know the option.
    if (s.name == "ours") s.args.insert(s.args.end(), {"--connections-per-address", "0"});
    if (!s.start()) return std::fprintf(stderr, "server_bench: %s did not start (see %s)\n", s.binary.c_str(), s.log.c_str()), 1;
  }
  std::printf("\n");
  printHeader(order);
  for (const auto& [name, make] : commands) {
    if (!only.empty() && only.find("," + std::string(name) + ",") == std::string::npos) continue;
    const std::vector<std::string> requests = targets(players, make);
    // The ranking job runs at start; the first reads wait for it.
    for (auto& s : servers) drive(s.port, "127.0.0.1", 1, 0.5, requests);
    for (const int connections : connectionCounts) {
      std::vector<Figures> cells(order.size());
      measure([&](ServerProcess& s) { return drive(s.port, "127.0.0.1", connections, duration, requests); }, cells);
      printRow(name, connections, cells);
    }
  }
  // The servers are restarted for the tables below because the connection cap is set on the
  // command line; their data stays as the load left it.
  for (auto& s : servers) s.stop();

  // The attack rows: every setting at its default but the rate limit.
  if (attackers > 0) {
    for (auto& s : servers) {
      // Takes off the cap option and its value added before the load tables, which brings the
      // default back.
      if (s.name == "ours") s.args.resize(s.args.size() - 2);
      if (!s.start()) return std::fprintf(stderr, "server_bench: %s did not start\n", s.binary.c_str()), 1;
    }
    // These tables always use the first command, the update, whatever --commands selects.
    const std::vector<std::string> requests = targets(players, commands[0].second);
    std::printf("\n20 connections from 127.0.0.2 updating while 127.0.0.1 holds %d connections (cap at its default)\n",
                attackers);
    printHeader(order);
    for (const bool trickle : {false, true}) {
      std::vector<Figures> cells(order.size());
      measure(
          [&](ServerProcess& s) {
            // Lives until the lambda returns, so the connections are held through the whole of
            // drive and released before the next server's turn.
            Attack attack(s.port, attackers, trickle);
            std::this_thread::sleep_for(std::chrono::seconds(1));  // the attacker's connections are open
            // The second loopback address keeps these 20 connections apart from the held ones when
            // the server counts connections per address.
            return drive(s.port, "127.0.0.2", 20, duration, requests);
          },
          cells);
      printRow(trickle ? "beside trickling ones" : "beside idle ones", 20, cells);
    }
    for (auto& s : servers) s.stop();
  }
  // With BENCH_KEEP set to anything, the logs and data files stay for a look afterwards; they also
  // stay after an early return.
  if (!std::getenv("BENCH_KEEP")) std::filesystem::remove_all(dir);
  return 0;
}

#pragma once
// A MariaDB Galera cluster of the tests' own, and HAProxy in front of it and of the game servers. Every part
// listens on one loopback address picked at random (127.x.y.z), on ports the kernel hands out there, so that runs
// side by side never meet. The nodes run as the mysql user when the tests run as root: the rsync state transfer
// cannot enter a data folder as root's nobody. Every process dies with the test program.

#include <mysql.h>
#include <pwd.h>

#include <fstream>
#include <random>
#include <regex>

#include "server/mariadb_instance.h"

namespace lumora::servertest {

// Runs one statement as root on a node's socket; its rows as text (null as "NULL") when asked for.
inline bool sqlOnSocket(const std::string& socket, const std::string& sql,
                        std::vector<std::vector<std::string>>* rows, std::string& why) {
  MYSQL* db = mysql_init(nullptr);
  const unsigned timeout = 5;
  mysql_optionsv(db, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_optionsv(db, MYSQL_OPT_READ_TIMEOUT, &timeout);
  bool ok = mysql_real_connect(db, nullptr, "root", "", nullptr, 0, socket.c_str(), 0) &&
            mysql_real_query(db, sql.data(), sql.size()) == 0;
  if (ok && rows) {
    rows->clear();
    if (MYSQL_RES* result = mysql_store_result(db)) {
      const unsigned columns = mysql_num_fields(result);
      while (MYSQL_ROW row = mysql_fetch_row(result)) {
        rows->emplace_back();
        for (unsigned c = 0; c < columns; ++c) rows->back().push_back(row[c] ? row[c] : "NULL");
      }
      mysql_free_result(result);
    }
  }
  if (!ok) why = mysql_error(db);
  mysql_close(db);
  return ok;
}

inline std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for a child to end; its exit status.
inline int reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Whether something listens on address:port.
inline bool listening(const std::string& address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  ::close(fd);
  return ok;
}

class GaleraCluster {
 public:
  // The account the game servers use over TCP (root keeps to the sockets).
  static constexpr const char* kUser = "lumora";
  static constexpr const char* kPassword = "cluster-test";

  // Whether this machine has what a cluster needs; why not, when it has not.
  static bool installed(std::string& why) {
    if (!MariadbInstance::installed()) return why = "MariaDB is not installed (tools/setup.sh installs it)", false;
    if (access(kProvider, R_OK) != 0) return why = "galera-4 is not installed (tools/setup.sh installs it)", false;
    if (foundProgram({"/usr/bin/rsync"}).empty()) return why = "rsync is not installed (tools/setup.sh)", false;
    if (foundProgram({"/usr/sbin/haproxy"}).empty()) return why = "haproxy is not installed (tools/setup.sh)", false;
    return true;
  }

  explicit GaleraCluster(int nodes = 3) : nodes_(static_cast<size_t>(nodes)) {
    std::random_device random;
    address_ = "127." + std::to_string(random() % 200 + 20) + "." + std::to_string(random() % 250 + 1) + "." +
               std::to_string(random() % 250 + 1);
    for (auto& n : nodes_) {
      n.port = freePort(address_.c_str());
      n.gmcast = freePort(address_.c_str());
      n.ist = freePort(address_.c_str());
      n.sst = freePort(address_.c_str());
    }
  }

  ~GaleraCluster() {
    for (size_t n = 0; n < nodes_.size(); ++n)
      if (nodes_[n].pid > 0) kill(nodes_[n].pid, SIGTERM);
    for (auto& n : nodes_)
      if (n.pid > 0) reap(n.pid);
    std::error_code ignored;
    if (!dir_.empty() && !std::getenv("LUMORA_KEEP_CLUSTER")) std::filesystem::remove_all(dir_, ignored);
  }

  const std::string& address() const { return address_; }
  const std::string& dir() const { return dir_; }
  int size() const { return static_cast<int>(nodes_.size()); }
  int port(int node) const { return nodes_[static_cast<size_t>(node)].port; }
  pid_t pid(int node) const { return nodes_[static_cast<size_t>(node)].pid; }
  std::string socket(int node) const { return nodeDir(node) + "/mariadb.sock"; }
  std::string errorLog(int node) const { return nodeDir(node) + "/error.log"; }

  // A new cluster: the first node starts it, the others join it one by one with a full state transfer.
  bool start(std::string& why) {
    if (!installed(why)) return false;
    char pattern[] = "/tmp/lumora-galera-XXXXXX";
    if (!mkdtemp(pattern)) return why = "cannot make a temporary folder", false;
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);
    if (geteuid() == 0) {
      const passwd* mysql = getpwnam("mysql");
      if (!mysql) return why = "there is no mysql user to run the nodes as", false;
      uid_ = mysql->pw_uid;
      gid_ = mysql->pw_gid;
    }
    for (int n = 0; n < size(); ++n) {
      std::filesystem::create_directories(nodeDir(n) + "/data");
      std::filesystem::create_directories(nodeDir(n) + "/tmp");
      giveToUser(nodeDir(n));
    }
    const pid_t installer = spawn({foundProgram({"/usr/bin/mariadb-install-db", "/usr/bin/mysql_install_db"}),
                                   "--no-defaults", "--user=" + user(), "--datadir=" + nodeDir(0) + "/data",
                                   "--auth-root-authentication-method=normal", "--skip-test-db",
                                   "--skip-name-resolve"},
                                  nodeDir(0) + "/install.log", 0);
    const int status = reap(installer);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return why = "mariadb-install-db failed: " + fileText(nodeDir(0) + "/install.log").substr(0, 2000), false;
    if (!launch(0, {"--wsrep-new-cluster"}, why)) return false;
    const std::string account = std::string("'") + kUser + "'@'%'";
    if (!sqlOnSocket(socket(0), "CREATE USER " + account + " IDENTIFIED BY '" + kPassword + "'", nullptr, why) ||
        !sqlOnSocket(socket(0), "GRANT ALL ON *.* TO " + account, nullptr, why))
      return why = "cannot make the servers' account: " + why, false;
    for (int n = 1; n < size(); ++n)
      if (!launch(n, {}, why)) return false;
    return true;
  }

  // Kills a node as a crash would, without a chance to shut down, and waits until the others have noticed (a
  // node started again before that confuses the cluster's membership for some seconds).
  void crash(int node) {
    Node& n = nodes_[static_cast<size_t>(node)];
    if (n.pid <= 0) return;
    kill(n.pid, SIGKILL);
    reap(n.pid);
    n.pid = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int other = 0; other < size() && std::chrono::steady_clock::now() < until; ++other) {
      if (nodes_[static_cast<size_t>(other)].pid <= 0) continue;
      std::vector<std::vector<std::string>> rows;
      std::string why;
      while (std::chrono::steady_clock::now() < until &&
             (!sqlOnSocket(socket(other), "SHOW STATUS LIKE 'wsrep_cluster_size'", &rows, why) || rows.empty() ||
              rows[0][1] == std::to_string(size())))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Brings a crashed node back: one run finds where its data ends, and the node then starts from there, so that
  // it takes only the writes it missed from another node (without that position it would copy everything).
  bool restart(int node, std::string& why) {
    const std::string log = nodeDir(node) + "/recover.log";
    std::filesystem::remove(log);
    std::vector<std::string> args = options(node);
    args.push_back("--wsrep-recover");
    args.push_back("--log-error=" + log);
    reap(spawn(args, nodeDir(node) + "/recover.out", node));
    std::smatch found;
    const std::string text = fileText(log);
    std::vector<std::string> extra;
    static const std::regex position("Recovered position: ([0-9a-f-]+:[0-9]+)");
    if (std::regex_search(text, found, position)) extra.push_back("--wsrep-start-position=" + found[1].str());
    return launch(node, extra, why);
  }

  // The node's wsrep_local_state_comment ("Synced" when it serves), or why it cannot say.
  std::string state(int node) {
    std::vector<std::vector<std::string>> rows;
    std::string why;
    if (!sqlOnSocket(socket(node), "SHOW STATUS LIKE 'wsrep_local_state_comment'", &rows, why)) return why;
    return rows.empty() || rows[0].size() < 2 ? "no state" : rows[0][1];
  }

 private:
  static constexpr const char* kProvider = "/usr/lib/galera/libgalera_smm.so";
  struct Node {
    int port = 0, gmcast = 0, ist = 0, sst = 0;
    pid_t pid = -1;
  };
  std::vector<Node> nodes_;
  std::string address_, dir_;

  std::string nodeDir(int node) const { return dir_ + "/node" + std::to_string(node + 1); }

  uid_t uid_ = 0;  // the nodes' user when the tests run as root (mysql), else 0: the tests' own
  gid_t gid_ = 0;

  std::string user() const {
    const passwd* me = getpwuid(uid_ ? uid_ : geteuid());
    return me ? me->pw_name : "nobody";
  }

  void giveToUser(const std::string& path) const {
    if (uid_ == 0) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
      lchown(entry.path().c_str(), uid_, gid_);
    lchown(path.c_str(), uid_, gid_);
  }

  pid_t spawn(const std::vector<std::string>& args, const std::string& output, int node) const {
    return spawnChild(args, output, environment(node), uid_, gid_);
  }

  std::vector<std::string> environment(int node) const {
    return {"TMPDIR=" + nodeDir(node) + "/tmp", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  }

  std::vector<std::string> options(int node) const {
    const Node& n = nodes_[static_cast<size_t>(node)];
    std::string members;
    for (const auto& other : nodes_) members += (members.empty() ? "" : ",") + address_ + ":" + std::to_string(other.gmcast);
    const std::string d = nodeDir(node);
    return {foundProgram({"/usr/sbin/mariadbd", "/usr/sbin/mysqld", "/usr/libexec/mariadbd"}),
            "--no-defaults",
            "--user=" + user(),
            "--datadir=" + d + "/data",
            "--socket=" + socket(node),
            "--port=" + std::to_string(n.port),
            "--bind-address=" + address_,
            "--pid-file=" + d + "/mariadb.pid",
            "--log-error=" + errorLog(node),
            "--tmpdir=" + d + "/tmp",
            "--innodb-buffer-pool-size=64M",
            "--innodb-log-file-size=16M",
            "--innodb-flush-log-at-trx-commit=2",
            "--skip-name-resolve",
            "--max-connections=1000",
            "--binlog-format=ROW",
            "--default-storage-engine=InnoDB",
            "--innodb-autoinc-lock-mode=2",
            "--wsrep-on=ON",
            std::string("--wsrep-provider=") + kProvider,
            "--wsrep-cluster-name=lumora-test",
            "--wsrep-cluster-address=gcomm://" + members,
            "--wsrep-node-address=" + address_,
            // A node that vanishes holds every commit of the cluster until it is declared gone: 3 s here
            // instead of about 6.
            "--wsrep-provider-options=gmcast.listen_addr=tcp://" + address_ + ":" + std::to_string(n.gmcast) +
                ";ist.recv_addr=" + address_ + ":" + std::to_string(n.ist) +
                ";evs.suspect_timeout=PT2S;evs.inactive_timeout=PT3S;evs.inactive_check_period=PT0.5S"
                ";evs.keepalive_period=PT0.5S;evs.install_timeout=PT3S",
            "--wsrep-sst-receive-address=" + address_ + ":" + std::to_string(n.sst),
            "--wsrep-sst-method=rsync"};
  }

  // Starts a node and waits until it is synced with the cluster.
  bool launch(int node, const std::vector<std::string>& extra, std::string& why) {
    std::vector<std::string> args = options(node);
    args.insert(args.end(), extra.begin(), extra.end());
    std::filesystem::remove(socket(node));
    Node& n = nodes_[static_cast<size_t>(node)];
    n.pid = spawn(args, nodeDir(node) + "/mariadbd.out", node);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until) {
      if (std::filesystem::exists(socket(node)) && state(node) == "Synced") return true;
      int status = 0;
      if (waitpid(n.pid, &status, WNOHANG) == n.pid) {
        n.pid = -1;
        const std::string log = fileText(errorLog(node));
        return why = "node " + std::to_string(node + 1) + " stopped at start: " +
                     log.substr(log.size() > 3000 ? log.size() - 3000 : 0),
               false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return why = "node " + std::to_string(node + 1) + " did not join within 90 s (see " + errorLog(node) + ")", false;
  }
};

// HAProxy in the foreground, on a configuration written for it.
class Haproxy {
 public:
  ~Haproxy() { stop(); }
  // Starts it on a configuration kept in dir/NAME.cfg and waits until address:port takes connections.
  bool start(const std::string& config, const std::string& dir, const std::string& address, int port,
             std::string& why, const std::string& name = "haproxy") {
    const std::string path = dir + "/" + name + ".cfg";
    std::ofstream(path) << config;
    pid_ = spawnChild({foundProgram({"/usr/sbin/haproxy"}), "-db", "-f", path}, dir + "/" + name + ".log",
                      {"PATH=/usr/sbin:/usr/bin:/bin"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (listening(address, port)) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return why = "haproxy stopped at start: " + fileText(dir + "/" + name + ".log"), false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return why = "haproxy did not listen within 10 s", false;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    reap(pid_);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// HAProxy's configuration: frontends on `address` that spread HTTP over game servers (each a list of server
// ports on serverAddress, one frontend per list), and one that spreads MariaDB's protocol over the cluster's nodes
// (none when databasePort is 0). A request goes to another server only when its own never reached one: a
// statement whose server died under it may have been applied.
inline std::string balancerConfig(const std::string& address, const std::vector<std::pair<int, std::vector<int>>>& games,
                                  const std::string& serverAddress, int databasePort, const std::vector<int>& nodes) {
  std::string c =
      "global\n"
      "    maxconn 4000\n"
      "defaults\n"
      "    timeout connect 2s\n"
      "    retries 3\n"
      "    option redispatch\n";
  for (size_t g = 0; g < games.size(); ++g) {
    const std::string name = "game" + std::to_string(g + 1);
    c += "frontend " + name + "\n"
         "    bind " + address + ":" + std::to_string(games[g].first) + "\n"
         "    mode http\n"
         "    option forwardfor\n"
         "    timeout client 30s\n"
         "    timeout http-request 5s\n"
         "    default_backend " + name + "_servers\n"
         "backend " + name + "_servers\n"
         "    mode http\n"
         "    balance leastconn\n"
         "    timeout server 30s\n"
         "    retry-on conn-failure\n";
    for (size_t s = 0; s < games[g].second.size(); ++s)
      c += "    server s" + std::to_string(s + 1) + " " + serverAddress + ":" + std::to_string(games[g].second[s]) +
           " check inter 300ms fall 2 rise 2\n";
  }
  if (databasePort == 0) return c;
  c += "listen database\n"
       "    bind " + address + ":" + std::to_string(databasePort) + "\n"
       "    mode tcp\n"
       "    balance leastconn\n"
       "    timeout client 1h\n"
       "    timeout server 1h\n";
  for (size_t n = 0; n < nodes.size(); ++n)
    c += "    server n" + std::to_string(n + 1) + " " + address + ":" + std::to_string(nodes[n]) +
         " check inter 300ms fall 2 rise 2 on-marked-down shutdown-sessions\n";
  return c;
}

}  // namespace lumora::servertest

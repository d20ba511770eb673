#pragma once
// A MariaDB server of the tests' own: a fresh data folder in a temporary directory, listening on loopback on an
// unprivileged port and on a socket, started once for the test program and stopped at its end. Tests skip with
// a message when mariadbd is not installed.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/loopback.h"

namespace lumora::servertest {

// The first of these programs that is there, or nothing.
inline std::string foundProgram(std::initializer_list<const char*> paths) {
  for (const char* p : paths)
    if (access(p, X_OK) == 0) return p;
  return "";
}

// Starts a program that dies with the test program, even when the tests crash, with only env as its environment
// and its output appended to a file; as another user when told (uid and gid), which it becomes before it is tied
// to the test program (a change of user unties it).
inline pid_t spawnChild(const std::vector<std::string>& args, const std::string& output,
                        const std::vector<std::string>& env, uid_t uid = 0, gid_t gid = 0) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(1);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(out, 1);
  dup2(out, 2);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

class MariadbInstance {
 public:
  // The instance of this test program, started on first use; nothing when MariaDB is not installed or does not
  // start (why says which).
  static MariadbInstance* shared(std::string& why) {
    static std::unique_ptr<MariadbInstance> instance;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
      tried = true;
      auto candidate = std::unique_ptr<MariadbInstance>(new MariadbInstance);
      if (candidate->install(failure) && candidate->start(failure)) instance = std::move(candidate);
    }
    why = failure;
    return instance.get();
  }

  // Whether mariadbd and its installer are on this machine.
  static bool installed() {
    return !foundProgram({"/usr/sbin/mariadbd", "/usr/sbin/mysqld", "/usr/libexec/mariadbd"}).empty() &&
           !foundProgram({"/usr/bin/mariadb-install-db", "/usr/bin/mysql_install_db"}).empty();
  }

  ~MariadbInstance() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::string& socket() const { return socket_; }
  int port() const { return port_; }

  // Starts the server on its data folder and waits until it takes connections. The port was free when it was
  // chosen, but a test running beside this one can take it before mariadbd binds it: then it is tried again on
  // another port.
  bool start(std::string& why) {
    for (int attempt = 1;; ++attempt) {
      if (startOnce(why)) return true;
      if (attempt == 3 || errorLogTail().find("already in use") == std::string::npos) return false;
      port_ = freePort();
    }
  }

  // Freezes the server, as a machine that hangs would (SIGSTOP), and lets it go on again.
  // Freezes the server, and returns once every one of its threads has stopped: a stop signal is delivered when
  // the threads are next scheduled, and on a busy machine a request sent at once could still be served.
  void pause() {
    if (pid_ <= 0) return;
    kill(pid_, SIGSTOP);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until && !allThreadsStopped())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  void resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }

  // Whether every thread of the server is in the stopped state ('T' in /proc/PID/task/TID/stat).
  bool allThreadsStopped() const {
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
      std::ifstream stat(task.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const size_t close = line.rfind(')');
      if (close == std::string::npos || close + 2 >= line.size()) return false;
      if (line[close + 2] != 'T' && line[close + 2] != 't') return false;
    }
    return !ec;
  }

  // Stops the server and waits for it.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  std::string dir_, socket_, server_, installer_, tmpdir_;
  int port_ = 0;
  pid_t pid_ = -1;

  MariadbInstance() = default;

  static std::string user() { return geteuid() == 0 ? "root" : std::getenv("USER") ? std::getenv("USER") : "nobody"; }

  pid_t spawn(const std::string* args, size_t count, const std::string& output = "/dev/null") {
    // Servers that share a temporary folder trip over each other's temporary tables.
    return spawnChild(std::vector<std::string>(args, args + count), output, {"TMPDIR=" + tmpdir_});
  }

  // One start on the chosen port.
  bool startOnce(std::string& why) {
    if (pid_ > 0) return true;
    const std::string args[] = {server_,
                                "--no-defaults",
                                "--user=" + user(),
                                "--datadir=" + dir_ + "/data",
                                "--socket=" + socket_,
                                "--port=" + std::to_string(port_),
                                "--bind-address=127.0.0.1",
                                "--pid-file=" + dir_ + "/mariadb.pid",
                                "--log-error=" + dir_ + "/error.log",
                                "--tmpdir=" + tmpdir_,
                                "--innodb-buffer-pool-size=64M",
                                "--innodb-log-file-size=16M",
                                "--innodb-flush-log-at-trx-commit=2",
                                "--skip-name-resolve",
                                "--max-connections=500"};
    pid_ = spawn(args, std::size(args));
    if (pid_ <= 0) return why = "cannot start " + server_, false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (std::filesystem::exists(socket_)) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return why = "mariadbd stopped at start: " + errorLogTail(), false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return why = "mariadbd did not start within 60 s", false;
  }

  // The last lines of the server's error log, which say why it stopped.
  std::string errorLogTail() const {
    std::ifstream log(dir_ + "/error.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return text.size() > 1500 ? text.substr(text.size() - 1500) : text;
  }

  bool install(std::string& why) {
    server_ = foundProgram({"/usr/sbin/mariadbd", "/usr/sbin/mysqld", "/usr/libexec/mariadbd"});
    installer_ = foundProgram({"/usr/bin/mariadb-install-db", "/usr/bin/mysql_install_db"});
    if (server_.empty() || installer_.empty())
      return why = "MariaDB is not installed (apt-get install mariadb-server): MariaDB tests skipped", false;
    char pattern[] = "/tmp/lumora-mariadb-XXXXXX";
    if (!mkdtemp(pattern)) return why = "cannot make a temporary folder", false;
    dir_ = pattern;
    socket_ = dir_ + "/mariadb.sock";
    tmpdir_ = dir_ + "/tmp";
    std::filesystem::create_directories(tmpdir_);
    // A free unprivileged port on loopback.
    port_ = freePort();
    const std::string args[] = {installer_,     "--no-defaults", "--user=" + user(), "--datadir=" + dir_ + "/data",
                                "--auth-root-authentication-method=normal", "--skip-test-db",
                                // The host name need not resolve (a minimal container has no entry for it).
                                "--skip-name-resolve"};
    const pid_t pid = spawn(args, std::size(args), dir_ + "/install.log");
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (pid <= 0 || waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::ifstream log(dir_ + "/install.log");
      const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
      return why = "mariadb-install-db failed (status " + std::to_string(status) + "): " + text.substr(0, 2000), false;
    }
    return true;
  }
};

}  // namespace lumora::servertest

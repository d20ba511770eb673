/*
 * Forks and executes a server, polls its log until the listening port shows up, and later ends and
 * reaps it. pid_ carries the state between the calls: above zero there is a child to signal or
 * reap, otherwise stop() and signal() do nothing. A start that times out leaves the child running
 * with pid_ set, so stop() or the destructor still ends it.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

namespace lumora::testing {

bool ServerProcess::start(const std::vector<std::string>& args, const std::string& logPath, std::string& why) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string output = logPath + ".out";
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died between fork and prctl, no death signal would come; a changed parent id
    // shows that.
    if (getppid() != parent) _exit(1);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers copied from the test program.
    _exit(127);
  }
  if (pid_ < 0) return why = "cannot fork", false;
  const std::regex listening("listening on [0-9.]+:([0-9]+)");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    // The log may not exist yet; it then reads as empty and the loop goes round again.
    std::ifstream log(logPath);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    std::smatch m;
    if (std::regex_search(text, m, listening)) return port_ = std::stoi(m[1]), true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped here, so its id must be forgotten: stop() would otherwise signal a
      // number the system may reuse.
      pid_ = -1;
      std::ifstream out(output);
      return why = "the server stopped at start: " + std::string((std::istreambuf_iterator<char>(out)),
                                                                  std::istreambuf_iterator<char>()),
             false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return why = "the server did not listen within 10 s", false;
}

void ServerProcess::signal(int number) const {
  if (pid_ > 0) kill(pid_, number);
}

bool ServerProcess::stop() {
  if (pid_ <= 0) return true;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace lumora::testing

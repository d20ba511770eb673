#pragma once
// A lumora-server child process for tests: it dies with the test program and is stopped when the object goes.

#include <string>
#include <sys/types.h>
#include <vector>

namespace lumora::testing {

class ServerProcess {
 public:
  ~ServerProcess() { stop(); }
  // Starts the program and waits until its log says which port it listens on; false (why says why) otherwise.
  bool start(const std::vector<std::string>& args, const std::string& logPath, std::string& why);
  // Stops the server with SIGTERM; true when it ended by itself with status 0.
  bool stop();
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Sends the process a signal (SIGHUP to reopen its log).
  void signal(int number) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace lumora::testing

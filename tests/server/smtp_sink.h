#pragma once
// An SMTP sink on loopback for the mail tests: aiosmtpd from Debian's packages, filing every mail into a
// Maildir. It dies with the test program.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "server/loopback.h"

namespace lumora::servertest {

inline constexpr const char* kPython = "/usr/bin/python3";

inline bool sinkInstalled() {
  return access(kPython, X_OK) == 0 &&
         std::system((std::string(kPython) + " -c 'import aiosmtpd' > /dev/null 2>&1").c_str()) == 0;
}

// An SMTP sink on loopback that files every mail into a Maildir; it dies with the test.
class SmtpSink {
 public:
  SmtpSink(const std::filesystem::path& maildir, int port) : maildir_(maildir) {
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      const int out = open("/dev/null", O_WRONLY);
      dup2(out, 1);
      dup2(out, 2);
      execl(kPython, kPython, "-m", "aiosmtpd", "-n", "-l", listen.c_str(), "-c", "aiosmtpd.handlers.Mailbox",
            maildir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it takes connections.
    for (int k = 0; k < 250 && !ready_; ++k) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ready_ = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~SmtpSink() {
    if (pid_ > 0) kill(pid_, SIGTERM), waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }
  // The mails received so far, whole.
  std::vector<std::string> mails() const {
    std::vector<std::string> all;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(maildir_ / "new", ignored)) {
      std::ifstream in(entry.path());
      all.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return all;
  }
  std::vector<std::string> waitForMails(size_t count) const {
    for (int k = 0; k < 500 && mails().size() < count; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return mails();
  }

 private:
  std::filesystem::path maildir_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace lumora::servertest

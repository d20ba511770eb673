#pragma once
// The server's log: one timestamped line per request or event, written from many threads. Values that name a
// person (names, e-mail addresses) never reach it; keys appear only as fingerprints.

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace lumora::server {

class ServerLog {
 public:
  ~ServerLog();
  // Appends to this file instead of standard error; false when it cannot be opened.
  bool toFile(const std::string& path);
  // Opens the file again under its name, as log rotation expects after moving it away; false when it cannot
  // (the old file is then kept).
  bool reopen();
  void setQuiet(bool quiet) { quiet_ = quiet; }
  void write(const std::string& line);
  // The latest lines (at most 1000), for tests.
  std::vector<std::string> recent() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable written_;  // a writer finished
  bool writing_ = false;             // a thread is writing pending_ out
  std::string pending_;              // lines not written yet
  FILE* file_ = nullptr;
  std::string path_;
  bool quiet_ = false;
  std::deque<std::string> recent_;
};

// A short stable fingerprint of a value ("#" and 8 hex digits), to follow one device through the log.
std::string fingerprint(const std::string& value);

}  // namespace lumora::server

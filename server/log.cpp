#include "server/log.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <ctime>

namespace lumora::server {

ServerLog::~ServerLog() {
  if (file_) std::fclose(file_);
}

bool ServerLog::toFile(const std::string& path) {
  // The log may be the first thing written into a new data folder.
  const auto folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  FILE* file = std::fopen(path.c_str(), "a");
  if (!file) return false;
  std::unique_lock lock(mutex_);
  written_.wait(lock, [&] { return !writing_; });  // a writer may be using the old file
  if (file_) std::fclose(file_);
  file_ = file;
  path_ = path;
  return true;
}

bool ServerLog::reopen() {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = path_;
  }
  return path.empty() || toFile(path);
}

void ServerLog::write(const std::string& line) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  std::string text = stamp + line;
  std::unique_lock lock(mutex_);
  if (file_ || !quiet_) {
    pending_ += text;
    pending_ += '\n';
  }
  recent_.push_back(std::move(text));
  if (recent_.size() > 1000) recent_.pop_front();
  // One thread writes at a time, outside the lock, and takes every line that came meanwhile with it: under
  // load the lines of many requests go out in one write instead of each waiting for its own.
  if (writing_) return;
  writing_ = true;
  while (!pending_.empty()) {
    std::string out;
    out.swap(pending_);
    FILE* file = file_ ? file_ : stderr;
    lock.unlock();
    std::fwrite(out.data(), 1, out.size(), file);
    std::fflush(file);
    lock.lock();
  }
  writing_ = false;
  lock.unlock();
  written_.notify_all();
}

std::vector<std::string> ServerLog::recent() const {
  std::lock_guard lock(mutex_);
  return {recent_.begin(), recent_.end()};
}

std::string fingerprint(const std::string& value) {
  // FNV-1a, folded to 32 bits: enough to tell devices apart in a log, not to recover the value.
  std::uint64_t hash = 1469598103934665603ull;
  for (const unsigned char c : value) hash = (hash ^ c) * 1099511628211ull;
  char text[16];
  std::snprintf(text, sizeof text, "#%08x", static_cast<unsigned>((hash >> 32) ^ hash));
  return text;
}

}  // namespace lumora::server

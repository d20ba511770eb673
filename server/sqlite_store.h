#pragma once
// The embedded store: one SQLite file in the data folder, opened in WAL mode by a pool of connections.

#include <string>

#include "server/store.h"

namespace lumora::server {

class SqliteStore : public SqlStore {
 public:
  // Opens the file, creating it and its tables when needed; throws std::runtime_error when it cannot.
  explicit SqliteStore(std::string path, size_t poolSize = 8, int busyTimeoutMs = 2000);

 protected:
  std::unique_ptr<Connection> connect(std::string& error) override;
  std::unique_lock<std::mutex> writing() override { return std::unique_lock(writer_); }

 private:
  std::mutex writer_;  // SQLite has one writer at a time
  std::string path_;
  int busyTimeoutMs_;
};

}  // namespace lumora::server

#pragma once
// The production store: a MariaDB (or MySQL) database reached through Connector/C, with a pool of connections.
// Statements run as server-side prepared statements with their values bound; updateFinishers is a stored
// procedure there.

#include <string>

#include "server/store.h"

struct st_mysql;

namespace lumora::server {

struct MariadbOptions {
  std::string host = "127.0.0.1";
  int port = 3306;
  std::string socket;  // used instead of host and port when set
  std::string user = "lumora";
  std::string password;
  std::string database = "lumora";
  int timeoutSeconds = 10;  // how long an answer may take before the connection counts as broken
};

class MariadbStore : public SqlStore {
 public:
  // Connects, creates the database, its tables and the procedure when needed; throws std::runtime_error when
  // it cannot.
  explicit MariadbStore(MariadbOptions options, size_t poolSize = 16);

 protected:
  std::unique_ptr<Connection> connect(std::string& error) override;
  Outcome write(const std::string& sql, const std::vector<Param>& params) override;

 private:
  // A new connection to the database, or nothing (the reason in error).
  st_mysql* open(std::string& error);
  MariadbOptions options_;
};

}  // namespace lumora::server

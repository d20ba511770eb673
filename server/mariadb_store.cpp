#include "server/mariadb_store.h"

#include <errmsg.h>
#include <mysql.h>

#include <poll.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <map>
#include <stdexcept>

#include "server/schema.h"

namespace lumora::server {

namespace {

// Errors after which the connection is gone (and a new one is opened for the next request).
bool connectionLost(unsigned code) {
  switch (code) {
    case 1053:  // server shutdown in progress
    case 1927:  // connection killed
    case 4031:  // disconnected for inactivity
      return true;
    default:
      // Every error of the client library itself (2000 to 2999) means the conversation broke off.
      return code >= 2000 && code < 3000;
  }
}

// Errors that the server reports when it gave up on a statement that it rolled back: busy, not wrong.
bool busy(unsigned code) {
  switch (code) {
    case 1040:  // too many connections
    case 1047:  // a cluster node that is not (or no longer) part of the cluster's primary component
    case 1180:  // the commit failed and was rolled back (a cluster node that lost the primary component)
    case 1205:  // lock wait timeout
    case 1213:  // deadlock
    case 1317:  // query interrupted
    case 1969:  // statement timeout
    case 3024:  // execution time exceeded
      return true;
    default:
      return false;
  }
}

using Opener = std::function<MYSQL*(std::string& error)>;

class MariadbConnection : public Connection {
 public:
  MariadbConnection(MYSQL* db, Opener open) : db_(db), open_(std::move(open)) {}
  ~MariadbConnection() override { close(); }

  bool usable() const override { return !lost_; }

  Outcome query(const std::string& sql, const std::vector<Param>& params) override {
    // Between statements the server sends nothing: a connection with something to read was closed by it (a
    // restart, a time-out, a cluster node gone behind a balancer). Nothing was sent on it yet, so the statement
    // goes on a new connection instead, and is never reported as one whose outcome is unknown.
    pollfd waiting{mysql_get_socket(db_), POLLIN | POLLRDHUP, 0};
    if (waiting.fd >= 0 && poll(&waiting, 1, 0) > 0) {
      close();
      std::string error;
      db_ = open_(error);
      if (!db_) {
        lost_ = true;
        return Outcome::failed(Outcome::Status::Unavailable, "mariadb: the server closed the connection; " + error);
      }
    }
    return params.empty() ? plain(sql) : prepared(sql, params);
  }

 private:
  MYSQL* db_;
  Opener open_;
  bool lost_ = false;
  std::map<std::string, MYSQL_STMT*> prepared_;

  void close() {
    for (auto& [sql, statement] : prepared_) mysql_stmt_close(statement);
    prepared_.clear();
    if (db_) mysql_close(db_);
    db_ = nullptr;
  }

  // sent: whether the statement may have reached the server (a lost connection then leaves its fate unknown).
  Outcome error(unsigned code, const char* message, bool sent) {
    Outcome::Status status = Outcome::Status::Failed;
    if (connectionLost(code)) {
      lost_ = true;
      status = sent ? Outcome::Status::Unknown : Outcome::Status::Unavailable;
    } else if (busy(code)) {
      status = Outcome::Status::Unavailable;
      // A node outside the cluster's primary component refuses every statement: a new connection may reach one
      // inside it.
      if (code == 1047) lost_ = true;
    } else if (code == 0) {
      status = sent ? Outcome::Status::Unknown : Outcome::Status::Unavailable;
    }
    return Outcome::failed(status, "mariadb " + std::to_string(code) + ": " + message);
  }

  static Rows changed(my_ulonglong affected, my_ulonglong insertId) {
    return {{std::string("affectedRows"), std::string("insertId")},
            {std::to_string(affected), std::to_string(insertId)}};
  }

  // A statement without values (schema, transactions, the ranking): the text protocol.
  Outcome plain(const std::string& sql) {
    if (mysql_real_query(db_, sql.data(), sql.size()) != 0) return error(mysql_errno(db_), mysql_error(db_), true);
    Outcome outcome;
    bool first = true;
    do {
      MYSQL_RES* result = mysql_store_result(db_);
      if (first) {
        if (result) {
          const unsigned columns = mysql_num_fields(result);
          std::vector<Cell> names;
          for (unsigned c = 0; c < columns; ++c) names.emplace_back(mysql_fetch_field_direct(result, c)->name);
          outcome.rows.push_back(std::move(names));
          while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            std::vector<Cell> cells;
            for (unsigned c = 0; c < columns; ++c)
              cells.push_back(row[c] ? Cell(std::string(row[c], lengths[c])) : Cell());
            outcome.rows.push_back(std::move(cells));
          }
        } else {
          outcome.rows = changed(mysql_affected_rows(db_), mysql_insert_id(db_));
        }
        first = false;
      }
      if (result) mysql_free_result(result);
    } while (mysql_next_result(db_) == 0);
    if (mysql_errno(db_)) return error(mysql_errno(db_), mysql_error(db_), true);
    return outcome;
  }

  // The prepared statement; nothing when it cannot be prepared (the reason in failure).
  MYSQL_STMT* prepare(const std::string& sql, Outcome& failure) {
    if (auto found = prepared_.find(sql); found != prepared_.end()) return found->second;
    MYSQL_STMT* statement = mysql_stmt_init(db_);
    if (!statement) {
      failure = error(mysql_errno(db_), mysql_error(db_), false);
      return nullptr;
    }
    if (mysql_stmt_prepare(statement, sql.data(), sql.size()) != 0) {
      // Preparing changes nothing, so a connection lost here leaves nothing unknown.
      failure = error(mysql_stmt_errno(statement), mysql_stmt_error(statement), false);
      mysql_stmt_close(statement);
      return nullptr;
    }
    const my_bool updateMaxLength = 1;
    mysql_stmt_attr_set(statement, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
    prepared_[sql] = statement;
    return statement;
  }

  Outcome prepared(const std::string& sql, const std::vector<Param>& params) {
    Outcome failure;
    MYSQL_STMT* statement = prepare(sql, failure);
    if (!statement) return failure;
    std::vector<MYSQL_BIND> binds(params.size());
    std::vector<long long> numbers(params.size());
    std::vector<unsigned long> lengths(params.size());
    for (size_t k = 0; k < params.size(); ++k) {
      std::memset(&binds[k], 0, sizeof(MYSQL_BIND));
      if (params[k].number) {
        numbers[k] = *params[k].number;
        binds[k].buffer_type = MYSQL_TYPE_LONGLONG;
        binds[k].buffer = &numbers[k];
      } else {
        lengths[k] = params[k].text.size();
        binds[k].buffer_type = MYSQL_TYPE_STRING;
        binds[k].buffer = const_cast<char*>(params[k].text.data());
        binds[k].buffer_length = lengths[k];
        binds[k].length = &lengths[k];
      }
    }
    if (mysql_stmt_bind_param(statement, binds.data()) != 0 || mysql_stmt_execute(statement) != 0)
      return forget(sql, statement);
    Outcome outcome;
    bool first = true;
    int more = 0;
    do {
      MYSQL_RES* meta = mysql_stmt_result_metadata(statement);
      if (meta) {
        if (mysql_stmt_store_result(statement) != 0) {
          mysql_free_result(meta);
          return forget(sql, statement);
        }
        if (first) outcome.rows = fetch(statement, meta);
        mysql_free_result(meta);
        mysql_stmt_free_result(statement);
        first = false;
      } else if (first && mysql_stmt_field_count(statement) == 0) {
        outcome.rows = changed(mysql_stmt_affected_rows(statement), mysql_stmt_insert_id(statement));
        first = false;
      }
      more = mysql_stmt_next_result(statement);
      if (more > 0) return forget(sql, statement);
    } while (more == 0);
    return outcome;
  }

  static Rows fetch(MYSQL_STMT* statement, MYSQL_RES* meta) {
    const unsigned columns = mysql_num_fields(meta);
    Rows rows;
    std::vector<Cell> names;
    std::vector<MYSQL_BIND> binds(columns);
    std::vector<std::vector<char>> buffers(columns);
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns);
    for (unsigned c = 0; c < columns; ++c) {
      const MYSQL_FIELD* field = mysql_fetch_field_direct(meta, c);
      names.emplace_back(field->name);
      buffers[c].resize(std::max<unsigned long>(field->max_length, 64) + 1);
      std::memset(&binds[c], 0, sizeof(MYSQL_BIND));
      binds[c].buffer_type = MYSQL_TYPE_STRING;
      binds[c].buffer = buffers[c].data();
      binds[c].buffer_length = buffers[c].size();
      binds[c].length = &lengths[c];
      binds[c].is_null = &nulls[c];
    }
    rows.push_back(std::move(names));
    mysql_stmt_bind_result(statement, binds.data());
    while (true) {
      const int status = mysql_stmt_fetch(statement);
      if (status == 1 || status == MYSQL_NO_DATA) break;
      std::vector<Cell> cells;
      for (unsigned c = 0; c < columns; ++c)
        cells.push_back(nulls[c] ? Cell() : Cell(std::string(buffers[c].data(), std::min<size_t>(lengths[c], buffers[c].size()))));
      rows.push_back(std::move(cells));
    }
    return rows;
  }

  // A prepared statement that failed is closed, so that the next use prepares it again.
  Outcome forget(const std::string& sql, MYSQL_STMT* statement) {
    Outcome outcome = error(mysql_stmt_errno(statement), mysql_stmt_error(statement), true);
    mysql_stmt_close(statement);
    prepared_.erase(sql);
    return outcome;
  }
};

// Eight random hex digits.
std::string scratchName() {
  std::random_device random;
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
  return text;
}

// scratch: a name of this process's own, so that servers sharing the database never build in each other's table.
Dialect mariadbDialect(const std::string& scratch) {
  Dialect d;
  d.serverDate = "CURDATE()";
  d.serverTime = "CURTIME()";
  d.number = "CAST(%s AS DOUBLE)";
  d.finishersProcedure = true;
  d.insertIgnore = "INSERT IGNORE";
  // The ranking is built beside the live one and swapped in with one rename, so readers never see it half full.
  const std::string next = "`sortedplayers_cron_next_" + scratch + "`", old = "`sortedplayers_cron_old_" + scratch + "`";
  // The players are read from a snapshot without locking them (the isolation of the next transaction only): on
  // a cluster the updates that other nodes replicate would otherwise abort the ranking on every busy run.
  d.rankingPrologue = {"DROP TABLE IF EXISTS " + next, "CREATE TABLE " + next + " LIKE `sortedplayers_cron`",
                       "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"};
  d.rankingTarget = "sortedplayers_cron_next_" + scratch;
  d.rankingInsertPrefix = "SET STATEMENT sql_mode = '' FOR ";  // a score that is not a number ranks as 0
  d.rankingEpilogue = {"DROP TABLE IF EXISTS " + old,
                       "RENAME TABLE `sortedplayers_cron` TO " + old + ", " + next + " TO `sortedplayers_cron`",
                       "DROP TABLE " + old};
  return d;
}

std::string procedureSql() {
  const Table& finishers = *findTable("finishers");
  std::string params, columns, values, updates;
  for (const auto& name : finisherArguments()) {
    const Column* column = finishers.find(name);
    const std::string type =
        column->kind == ColumnKind::Key ? "VARCHAR(" + std::to_string(column->maxBytes) + ")" : "TEXT";
    params += std::string(params.empty() ? "" : ", ") + "IN `p_" + name + "` " + type;
    columns += "`" + name + "`, ";
    values += "`p_" + name + "`, ";
    updates += "`" + name + "` = VALUES(`" + name + "`), ";
  }
  return "CREATE OR REPLACE PROCEDURE `updateFinishers`(" + params + ") MODIFIES SQL DATA BEGIN " +
         "INSERT INTO `finishers` (" + columns + "`timesReported`) VALUES (" + values + "1) " +
         "ON DUPLICATE KEY UPDATE " + updates + "`timesReported` = `timesReported` + 1; " +
         "SELECT `id`, `timesReported` FROM `finishers` WHERE `deviceID` = `p_deviceID` AND "
         "`dateStarted` = `p_dateStarted` AND `dtStarted` = `p_dtStarted`; END";
}

}  // namespace

MariadbStore::MariadbStore(MariadbOptions options, size_t poolSize)
    : SqlStore(mariadbDialect(scratchName()), poolSize), options_(std::move(options)) {
  std::string error;
  const std::string database = options_.database;
  options_.database.clear();
  auto setup = connect(error);
  options_.database = database;
  if (!setup) throw std::runtime_error(error);
  std::vector<std::string> steps = {"CREATE DATABASE IF NOT EXISTS `" + database +
                                        "` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin",
                                    "USE `" + database + "`"};
  for (const auto& table : schema())
    for (const auto& sql : createTableSql("mariadb", table.name)) steps.push_back(sql);
  steps.push_back(procedureSql());
  for (const auto& sql : steps) {
    Outcome done = setup->query(sql, {});
    if (!done.done()) throw std::runtime_error("cannot set up the database: " + done.error);
  }
  // Databases made by earlier versions kept amounts to four decimals and receipts to 64 KiB.
  const std::pair<const char*, const char*> widened[] = {{"amount", "double"}, {"tReceipt", "mediumtext"}};
  for (const auto& [column, type] : widened) {
    const Outcome found = setup->query("SELECT LOWER(`DATA_TYPE`) FROM `information_schema`.`COLUMNS` WHERE "
                                       "`TABLE_SCHEMA` = '" + database + "' AND `TABLE_NAME` = 'purchases' AND "
                                       "`COLUMN_NAME` = '" + column + "'", {});
    if (!found.done() || found.rows.size() < 2 || found.rows[1][0] == std::string(type)) continue;
    const Outcome altered = setup->query(std::string("ALTER TABLE `purchases` MODIFY `") + column + "` " + type, {});
    if (!altered.done()) throw std::runtime_error("cannot widen purchases." + std::string(column) + ": " + altered.error);
  }
}

Outcome MariadbStore::write(const std::string& sql, const std::vector<Param>& params) {
  // On a Galera cluster a write that collides with one committed on another node is rolled back and answered
  // as a deadlock, and a node outside the primary component refuses it: it changed nothing, so it is tried again
  // (on a new connection after a refusal), and after three tries answered unavailable.
  Outcome outcome;
  for (int attempt = 0; attempt < 3; ++attempt) {
    outcome = SqlStore::write(sql, params);
    if (outcome.status != Outcome::Status::Unavailable ||
        (outcome.error.rfind("mariadb 1213:", 0) != 0 && outcome.error.rfind("mariadb 1047:", 0) != 0))
      break;
  }
  return outcome;
}

std::unique_ptr<Connection> MariadbStore::connect(std::string& error) {
  MYSQL* db = open(error);
  if (!db) return nullptr;
  return std::make_unique<MariadbConnection>(db, [this](std::string& why) { return open(why); });
}

MYSQL* MariadbStore::open(std::string& error) {
  MYSQL* db = mysql_init(nullptr);
  if (!db) {
    error = "out of memory";
    return nullptr;
  }
  const unsigned connectTimeout = 3, ioTimeout = static_cast<unsigned>(options_.timeoutSeconds);
  mysql_optionsv(db, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_optionsv(db, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
  mysql_optionsv(db, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
  mysql_optionsv(db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  const bool bySocket = !options_.socket.empty();
  if (!mysql_real_connect(db, bySocket ? nullptr : options_.host.c_str(), options_.user.c_str(),
                          options_.password.c_str(), options_.database.empty() ? nullptr : options_.database.c_str(),
                          bySocket ? 0 : static_cast<unsigned>(options_.port),
                          bySocket ? options_.socket.c_str() : nullptr, CLIENT_FOUND_ROWS | CLIENT_MULTI_RESULTS)) {
    error = std::string("cannot reach MariaDB: ") + mysql_error(db);
    mysql_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace lumora::server

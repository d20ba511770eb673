#include "server/sqlite_store.h"

#include <sqlite3.h>

#include <map>
#include <stdexcept>

#include "server/schema.h"

namespace lumora::server {

namespace {

// Errors that say the database is busy or out of reach rather than that the statement is wrong.
bool unavailable(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PROTOCOL:
    case SQLITE_READONLY:
      return true;
    default:
      return false;
  }
}

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override {
    for (auto& [sql, statement] : prepared_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
  }

  bool usable() const override { return true; }

  Outcome query(const std::string& sql, const std::vector<Param>& params) override {
    sqlite3_stmt* statement = prepare(sql);
    if (!statement) return error(sqlite3_extended_errcode(db_));
    for (size_t k = 0; k < params.size(); ++k) {
      const int slot = static_cast<int>(k + 1);
      if (params[k].number)
        sqlite3_bind_int64(statement, slot, *params[k].number);
      else
        sqlite3_bind_text(statement, slot, params[k].text.data(), static_cast<int>(params[k].text.size()),
                          SQLITE_TRANSIENT);
    }
    Outcome outcome;
    const int columns = sqlite3_column_count(statement);
    if (columns > 0) {
      std::vector<Cell> names;
      for (int c = 0; c < columns; ++c) names.emplace_back(sqlite3_column_name(statement, c));
      outcome.rows.push_back(std::move(names));
    }
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
      std::vector<Cell> row;
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
          row.emplace_back(std::nullopt);
        } else {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          row.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
      outcome.rows.push_back(std::move(row));
    }
    if (code != SQLITE_DONE) {
      const int failure = sqlite3_extended_errcode(db_);
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
      return error(failure);
    }
    if (columns == 0) {
      const bool insert = sql.rfind("INSERT", 0) == 0;
      outcome.rows = {{std::string("affectedRows"), std::string("insertId")},
                      {std::to_string(sqlite3_changes(db_)),
                       std::to_string(insert ? sqlite3_last_insert_rowid(db_) : 0)}};
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return outcome;
  }

 private:
  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> prepared_;

  sqlite3_stmt* prepare(const std::string& sql) {
    if (auto found = prepared_.find(sql); found != prepared_.end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK)
      return nullptr;
    prepared_[sql] = statement;
    return statement;
  }

  Outcome error(int code) const {
    return Outcome::failed(unavailable(code) ? Outcome::Status::Unavailable : Outcome::Status::Failed,
                           std::string("sqlite: ") + sqlite3_errstr(code));
  }
};

Dialect sqliteDialect() {
  Dialect d;
  d.serverDate = "date('now', 'localtime')";
  d.serverTime = "time('now', 'localtime')";
  d.number = "CAST(%s AS REAL)";
  d.rankingPrologue = {"BEGIN IMMEDIATE", "DELETE FROM `sortedplayers_cron`"};
  d.rankingTarget = "sortedplayers_cron";
  d.rankingEpilogue = {"COMMIT"};
  return d;
}

}  // namespace

SqliteStore::SqliteStore(std::string path, size_t poolSize, int busyTimeoutMs)
    : SqlStore(sqliteDialect(), poolSize), path_(std::move(path)), busyTimeoutMs_(busyTimeoutMs) {
  std::string error;
  auto first = connect(error);
  if (!first) throw std::runtime_error(error);
  for (const char* pragma : {"PRAGMA journal_mode = WAL"}) first->query(pragma, {});
  for (const auto& table : schema())
    for (const auto& sql : createTableSql("sqlite", table.name)) {
      Outcome created = first->query(sql, {});
      if (!created.done()) throw std::runtime_error("cannot create " + table.name + ": " + created.error);
    }
}

std::unique_ptr<Connection> SqliteStore::connect(std::string& error) {
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
  if (code != SQLITE_OK) {
    error = "cannot open " + path_ + ": " + sqlite3_errstr(code);
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs_);
  sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  return std::make_unique<SqliteConnection>(db);
}

}  // namespace lumora::server

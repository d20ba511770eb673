#include "server/sqlite_store.h"

#include <pthread.h>
#include <sqlite3.h>

#include <csignal>

#include <map>
#include <unordered_map>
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
                          SQLITE_STATIC);  // the values outlive the statement's run: no copy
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
      row.reserve(static_cast<size_t>(columns));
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
  std::unordered_map<std::string, sqlite3_stmt*> prepared_;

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
  d.insertIgnore = "INSERT OR IGNORE";
  return d;
}

// Pages in the WAL after which the checkpointer copies it back.
constexpr int kCheckpointPages = 1000;

}  // namespace

struct SqliteStore::Pending {
  const std::string& sql;
  const std::vector<Param>& params;
  Outcome outcome;
  bool done = false;
};

SqliteStore::SqliteStore(std::string path, size_t poolSize, int busyTimeoutMs, SqliteTuning tuning)
    : SqlStore(sqliteDialect(), poolSize), path_(std::move(path)), busyTimeoutMs_(busyTimeoutMs), tuning_(tuning) {
  std::string error;
  auto first = connect(error);
  if (!first) throw std::runtime_error(error);
  for (const char* pragma : {"PRAGMA journal_mode = WAL"}) first->query(pragma, {});
  for (const auto& table : schema())
    for (const auto& sql : createTableSql("sqlite", table.name)) {
      Outcome created = first->query(sql, {});
      if (!created.done()) throw std::runtime_error("cannot create " + table.name + ": " + created.error);
    }
  // The store's threads take no signals: the program's stop signals belong to the thread that waits for them.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  if (tuning_.backgroundCheckpoints) checkpointer_ = std::thread([this] { checkpoints(); });
  if (tuning_.groupCommit) committer_ = std::thread([this] { committing(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(groupMutex_);
    stopping_ = true;
  }
  groupReady_.notify_all();
  if (committer_.joinable()) committer_.join();
  {
    std::lock_guard lock(checkpointMutex_);
    checkpointsStopping_ = true;
  }
  walGrew_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
}

void SqliteStore::walGrown(int pages) {
  walPages_ = pages;
  if (pages >= kCheckpointPages) walGrew_.notify_one();
}

void SqliteStore::checkpoints() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs_);
  std::unique_lock lock(checkpointMutex_);
  while (!checkpointsStopping_) {
    walGrew_.wait_for(lock, std::chrono::seconds(1),
                      [&] { return checkpointsStopping_ || walPages_ >= kCheckpointPages; });
    if (checkpointsStopping_) break;
    if (walPages_ == 0) continue;
    lock.unlock();
    // PASSIVE: copies what no reader still needs, and never makes a writer wait.
    int logPages = 0, copied = 0;
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
    if (copied < logPages) {
      // Writers kept adding to the WAL meanwhile, and it starts again from the beginning only after a checkpoint
      // that copied all of it: a short one with the writers held (most is copied already), or the WAL would
      // grow without end and every read would search it.
      const auto holding = writing();
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
    }
    walPages_ = 0;
    lock.lock();
  }
  lock.unlock();
  // A last full checkpoint, so that the file is whole without its WAL.
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_close_v2(db);
}

Outcome SqliteStore::write(const std::string& sql, const std::vector<Param>& params) {
  if (!tuning_.groupCommit) return SqlStore::write(sql, params);
  Pending me{sql, params, {}, false};
  std::unique_lock lock(groupMutex_);
  waiting_.push_back(&me);
  groupReady_.notify_one();
  groupDone_.wait(lock, [&] { return me.done; });
  return std::move(me.outcome);
}

void SqliteStore::committing() {
  std::unique_lock lock(groupMutex_);
  while (true) {
    groupReady_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, and every writer has been answered
    // Every statement queued since the last commit goes into this one.
    std::vector<Pending*> batch;
    batch.swap(waiting_);
    lock.unlock();
    commit(batch);
    lock.lock();
    for (Pending* p : batch) p->done = true;
    groupDone_.notify_all();
  }
}

void SqliteStore::commit(const std::vector<Pending*>& batch) {
  const auto lock = writing();
  bool ran = false;
  const Outcome reached = withConnection([&](Connection& c) {
    ran = true;
    if (batch.size() == 1) {
      batch[0]->outcome = c.query(batch[0]->sql, batch[0]->params);
      return Outcome{};
    }
    const auto all = [&](const Outcome& o) {
      for (Pending* p : batch) p->outcome = Outcome::failed(o.status, o.error);
    };
    Outcome step = c.query("BEGIN IMMEDIATE", {});
    if (!step.done()) return all(step), Outcome{};
    bool refused = false;
    for (Pending* p : batch) {
      p->outcome = c.query(p->sql, p->params);
      if (!p->outcome.done()) {
        refused = true;
        break;
      }
    }
    if (refused) {
      // Rare: a statement the database refused. The group is undone and each statement runs on its own, so
      // that only the refused one fails and every outcome is its own.
      c.query("ROLLBACK", {});
      for (Pending* p : batch) p->outcome = c.query(p->sql, p->params);
      return Outcome{};
    }
    step = c.query("COMMIT", {});
    if (!step.done()) {
      c.query("ROLLBACK", {});
      all(Outcome::failed(Outcome::Status::Unavailable, step.error));
    }
    return Outcome{};
  });
  if (!ran)
    for (Pending* p : batch) p->outcome = reached;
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
  sqlite3_exec(db, tuning_.fullSync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL", nullptr, nullptr,
               nullptr);
  // Pages are read from a shared mapping of the file rather than copied into each connection's own cache.
  sqlite3_exec(db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
  // The hook takes the place of SQLite's own checkpoint after a commit, which would run on a request's thread.
  if (tuning_.backgroundCheckpoints)
    sqlite3_wal_hook(
        db,
        [](void* store, sqlite3*, const char*, int pages) {
          static_cast<SqliteStore*>(store)->walGrown(pages);
          return SQLITE_OK;
        },
        this);
  return std::make_unique<SqliteConnection>(db);
}

}  // namespace lumora::server

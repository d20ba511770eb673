#include "server/sqlite_store.h"

#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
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
  d.begin = "BEGIN IMMEDIATE";
  d.keysApart = true;
  return d;
}

// Pages in the WAL after which the checkpointer copies it back.
constexpr int kCheckpointPages = 1000;
// Rounds of copying before the writers are held, and the pages those may leave for the held one.
constexpr int kCheckpointRounds = 4;
constexpr int kHeldPages = 256;
// Pages in the WAL past which it is copied whole with the writers held (256 MiB of 4 KiB pages).
constexpr int kMaxWalPages = 65536;

}  // namespace

// A writer waiting for the next group commit: one statement, or several that go together.
struct SqliteStore::Pending {
  const std::string* sql = nullptr;
  const std::vector<Param>* params = nullptr;
  const std::vector<Query>* queries = nullptr;
  Outcome outcome;
  bool done = false;
  std::condition_variable woken;  // when done, or when it is to commit the next group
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
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(checkpointMutex_);
    checkpointsStopping_ = true;
  }
  walGrew_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
}

int SqliteStore::uncopied() const {
  const int pages = walPages_, copied = copiedPages_;
  return pages >= copied ? pages - copied : pages;
}

void SqliteStore::walGrown(int pages) {
  if (pages < walPages_) copiedPages_ = 0;  // the WAL started again from its beginning
  walPages_ = pages;
  if (uncopied() >= kCheckpointPages) walGrew_.notify_one();
}

namespace {

// A connection for checkpoints. It opens the WAL with a first read: until then a checkpoint on it does nothing at
// all (and says so only by answering -1 for the WAL's size).
sqlite3* openCheckpointer(const std::string& path, int busyTimeoutMs) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs);
  return db;
}

}  // namespace

void SqliteStore::copyBack(sqlite3* db, bool whole) {
  // PASSIVE: copies what no reader still needs, and never makes a writer wait.
  int logPages = 0, copied = 0;
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
  copiedPages_ = copied;
  // Reads stay quick while the copy keeps up: they search only the part of the WAL not yet copied. The WAL
  // starts again from its beginning when a writer finds all of it copied, which happens by itself whenever the
  // writers pause; under a load that never pauses it grows until it is copied whole with the writers held (a
  // pause of some milliseconds), so that it cannot fill the disk.
  if (!whole && logPages < kMaxWalPages) return;
  // The writers added more meanwhile: most of it is copied unheld too, and synced, so that the held checkpoint
  // finds little to copy and its own syncs little to write.
  for (int round = 1; round < kCheckpointRounds && walPages_ - copied > kHeldPages; ++round)
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
  for (const int which : {SQLITE_FCNTL_FILE_POINTER, SQLITE_FCNTL_JOURNAL_POINTER}) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", which, &file) == SQLITE_OK && file && file->pMethods)
      file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
  }
  const auto holding = writing();
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
  // Every commit holds the writers' lock, so none can report a larger WAL in between. Pages that a reader still
  // needed are copied at the next round.
  walPages_ = logPages;
  copiedPages_ = copied;
}

bool SqliteStore::checkpoint() {
  sqlite3* db = openCheckpointer(path_, busyTimeoutMs_);
  if (!db) return false;
  copyBack(db, true);
  sqlite3_close_v2(db);
  return true;
}

void SqliteStore::checkpoints() {
  sqlite3* db = openCheckpointer(path_, busyTimeoutMs_);
  if (!db) return;
  std::unique_lock lock(checkpointMutex_);
  while (!checkpointsStopping_) {
    walGrew_.wait_for(lock, std::chrono::seconds(1),
                      [&] { return checkpointsStopping_ || uncopied() >= kCheckpointPages; });
    if (checkpointsStopping_) break;
    if (uncopied() == 0) continue;
    lock.unlock();
    copyBack(db, false);
    lock.lock();
  }
  lock.unlock();
  // A last full checkpoint, so that the file is whole without its WAL.
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_close_v2(db);
}

Outcome SqliteStore::write(const std::string& sql, const std::vector<Param>& params) {
  if (!tuning_.groupCommit) return SqlStore::write(sql, params);
  Pending me;
  me.sql = &sql;
  me.params = &params;
  return queue(me);
}

Outcome SqliteStore::writeTogether(const std::vector<Query>& queries) {
  if (!tuning_.groupCommit) return SqlStore::writeTogether(queries);
  Pending me;
  me.queries = &queries;
  return queue(me);
}

Outcome SqliteStore::queue(Pending& me) {
  std::unique_lock lock(groupMutex_);
  waiting_.push_back(&me);
  // The first writer that finds no commit running commits the group itself, with every writer queued by then:
  // a lone writer hands nothing to another thread, and those that queue meanwhile go in the next group.
  me.woken.wait(lock, [&] { return me.done || !committing_; });
  if (me.done) return std::move(me.outcome);
  committing_ = true;
  std::vector<Pending*> batch;
  batch.swap(waiting_);
  lock.unlock();
  commit(batch);
  lock.lock();
  committing_ = false;
  for (Pending* p : batch) {
    p->done = true;
    if (p != &me) p->woken.notify_one();
  }
  // The first of the writers that queued meanwhile commits the next group; the others wait for it.
  if (!waiting_.empty()) waiting_.front()->woken.notify_one();
  return std::move(me.outcome);
}

void SqliteStore::commit(const std::vector<Pending*>& batch) {
  const auto lock = writing();
  const auto alone = [&](Connection& c, Pending& p) {
    p.outcome = p.queries ? together(c, *p.queries) : c.query(*p.sql, *p.params);
  };
  // In the group's transaction: false when the database refused one of the writer's statements.
  const auto inGroup = [&](Connection& c, Pending& p) {
    if (!p.queries) return (p.outcome = c.query(*p.sql, *p.params)).done();
    for (size_t k = 0; k < p.queries->size(); ++k) {
      Outcome outcome = c.query((*p.queries)[k].sql, (*p.queries)[k].params);
      if (!outcome.done() || k == 0) p.outcome = std::move(outcome);
      if (!p.outcome.done()) return false;
    }
    return true;
  };
  bool ran = false;
  const Outcome reached = withConnection([&](Connection& c) {
    ran = true;
    if (batch.size() == 1) {
      alone(c, *batch[0]);
      return Outcome{};
    }
    const auto all = [&](const Outcome& o) {
      for (Pending* p : batch) p->outcome = Outcome::failed(o.status, o.error);
    };
    Outcome step = c.query("BEGIN IMMEDIATE", {});
    if (!step.done()) return all(step), Outcome{};
    bool refused = false;
    for (Pending* p : batch)
      if (!inGroup(c, *p)) {
        refused = true;
        break;
      }
    if (refused) {
      // Rare: a statement the database refused. The group is undone and each writer runs on its own, so that
      // only the refused one fails and every outcome is its own.
      c.query("ROLLBACK", {});
      for (Pending* p : batch) alone(c, *p);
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
  // A WAL that a long burst of writes grew is cut back to 64 MiB when it starts again from its beginning.
  sqlite3_exec(db, "PRAGMA journal_size_limit = 67108864", nullptr, nullptr, nullptr);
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

#pragma once
// The embedded store: one SQLite file in the data folder, opened in WAL mode by a pool of connections.

#include <atomic>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"

struct sqlite3;

namespace lumora::server {

// How the store trades speed against safety (the README has a table).
struct SqliteTuning {
  // Writers that queue while one commits are committed together, in one transaction (when one statement is
  // refused, the group is undone and each runs on its own, so that the others still stand).
  bool groupCommit = true;
  // Every commit waits for the disk (FULL), or only checkpoints do (NORMAL: a power cut may lose the last
  // commits, an application crash loses none).
  bool fullSync = false;
  // The WAL is copied back into the database by a thread of its own, not by the request that filled it.
  bool backgroundCheckpoints = true;
};

class SqliteStore : public SqlStore {
 public:
  // Opens the file, creating it and its tables when needed; throws std::runtime_error when it cannot.
  explicit SqliteStore(std::string path, size_t poolSize = 8, int busyTimeoutMs = 2000, SqliteTuning tuning = {});
  ~SqliteStore() override;
  // Copies the WAL back into the database now, as the checkpointer does when it has grown; false when the file
  // cannot be opened. The WAL then starts again from its beginning at the next commit.
  bool checkpoint();

 protected:
  std::unique_ptr<Connection> connect(std::string& error) override;
  std::unique_lock<std::mutex> writing() override { return std::unique_lock(writer_); }
  Outcome write(const std::string& sql, const std::vector<Param>& params) override;
  Outcome writeTogether(const std::vector<Query>& queries) override;

 private:
  struct Pending;
  std::mutex writer_;  // SQLite has one writer at a time
  std::string path_;
  int busyTimeoutMs_;
  SqliteTuning tuning_;

  // Writers waiting for the next group commit, which the first of them runs.
  std::mutex groupMutex_;
  std::vector<Pending*> waiting_;
  bool committing_ = false;  // a writer is committing a group
  Outcome queue(Pending& me);  // waits for the group commit that takes it, or commits the group itself
  void commit(const std::vector<Pending*>& batch);

  // The checkpointer, woken when the WAL has grown.
  std::mutex checkpointMutex_;
  std::condition_variable walGrew_;
  bool checkpointsStopping_ = false;
  std::atomic<int> walPages_{0};     // frames in the WAL, as the last commit left it
  std::atomic<int> copiedPages_{0};  // of those, copied back by the last checkpoint
  int uncopied() const;
  std::thread checkpointer_;
  void walGrown(int pages);  // called by SQLite after each commit
  void checkpoints();
  void copyBack(sqlite3* db, bool whole);
};

}  // namespace lumora::server

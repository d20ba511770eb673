#pragma once
// Where the game's records are kept: one interface, with SQLite (embedded, one file) and MariaDB behind it.
// A store runs parsed statements as its own prepared statements with the values bound, from many threads.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/statements.h"

namespace lumora::server {

using Cell = std::optional<std::string>;  // text, or null
using Rows = std::vector<std::vector<Cell>>;

struct Outcome {
  enum class Status {
    Done,         // rows hold the result: the column names first
    Failed,       // the database refused the statement; nothing changed
    Unavailable,  // the database could not be reached or was busy; nothing changed
    Unknown,      // the connection broke after a change was sent: it may or may not be applied
  };
  Status status = Status::Done;
  Rows rows;
  std::string error;

  bool done() const { return status == Status::Done; }
  static Outcome failed(Status status, std::string error) { return {status, {}, std::move(error)}; }
};

class Store {
 public:
  virtual ~Store() = default;
  // Runs one statement of the game.
  virtual Outcome run(const Statement& statement) = 0;
  // Refills sortedplayers_cron: players with a nickname ordered by score, then accuracy, then level.
  virtual Outcome rankPlayers() = 0;
  // Marks a player's e-mail address as validated (an empty validation code); rows hold the rows changed.
  virtual Outcome validateEmail(std::int64_t id) = 0;
  // Where and with which link token to send a validation mail for the player: rows [["email", "token"], [..]],
  // or no row when the player has no address or had a mail less than intervalSeconds ago. A token younger than
  // a week is sent again, so every mail of one request carries the same link; else freshToken is kept.
  virtual Outcome validationMail(std::int64_t id, const std::string& freshToken, std::int64_t nowSeconds,
                                 int intervalSeconds) = 0;
  // Follows a mail's link: validates the address the token was sent to, if the player still has it; rows hold
  // the rows changed. The token is then spent.
  virtual Outcome validateByToken(const std::string& token) = 0;
  // Takes or renews the lease of a job that one server runs at a time: done with rows [["held"], ["1"]] when
  // holder has it until nowSeconds + seconds (it was free, expired, or already its own), ["0"] when another
  // server holds it. A holder that stops lets it go with seconds 0.
  virtual Outcome takeLease(const std::string& name, const std::string& holder, std::int64_t nowSeconds,
                            int seconds) = 0;
  // The players' question reports of `since` (YYYY-MM-DD) or later, every one when since is empty: rows
  // [[questionId, category, translation, reason, reportText, deviceID, gameVersion, dateReported, id], ...],
  // newest first.
  virtual Outcome questionReports(const std::string& since) {
    (void)since;
    return Outcome::failed(Outcome::Status::Failed, "this storage keeps no question reports");
  }
};

// A value bound to a placeholder: a text, or a whole number.
struct Param {
  std::string text;
  std::optional<std::int64_t> number;
};

// One open connection of a SQL store.
class Connection {
 public:
  virtual ~Connection() = default;
  // Runs one SQL statement with its values bound. A statement without rows answers
  // [["affectedRows", "insertId"], [n, id]].
  virtual Outcome query(const std::string& sql, const std::vector<Param>& params) = 0;
  // False once the connection is lost; it is then dropped and a new one opened.
  virtual bool usable() const = 0;
};

// What differs between the SQL databases.
struct Dialect {
  std::string serverDate;                    // the current-date expression
  std::string serverTime;                    // the current-time expression
  std::string number;                        // how a text is ordered as a number: CAST(%s AS ...)
  bool finishersProcedure = false;           // updateFinishers is a stored procedure (else a transaction here)
  std::vector<std::string> rankingPrologue;  // statements before the ranking's INSERT ... SELECT
  std::string rankingTarget;                 // the table the ranking's INSERT fills
  std::vector<std::string> rankingEpilogue;  // statements after it
  std::string rankingInsertPrefix;           // put in front of that INSERT (a statement option)
  std::string insertIgnore;                  // an INSERT that skips a row whose key is already there
  std::string begin = "BEGIN";               // starts a transaction that writes
  // An UPDATE leaves its indexed columns to a second statement that writes them only when they change: the
  // database rewrites an index entry whenever its column is set, even to the value it has.
  bool keysApart = false;
};

// One SQL statement with its values.
struct Query {
  std::string sql;
  std::vector<Param> params;
};

// A store on a SQL database, with a pool of connections.
class SqlStore : public Store {
 public:
  SqlStore(Dialect dialect, size_t poolSize);
  Outcome run(const Statement& statement) override;
  Outcome rankPlayers() override;
  Outcome validateEmail(std::int64_t id) override;
  Outcome validationMail(std::int64_t id, const std::string& freshToken, std::int64_t nowSeconds,
                         int intervalSeconds) override;
  Outcome validateByToken(const std::string& token) override;
  Outcome takeLease(const std::string& name, const std::string& holder, std::int64_t nowSeconds,
                    int seconds) override;
  Outcome questionReports(const std::string& since) override;

 protected:
  // Opens a connection; nothing when the database cannot be reached (the reason in error).
  virtual std::unique_ptr<Connection> connect(std::string& error) = 0;
  // Runs work on a pooled connection; a lost connection is dropped.
  Outcome withConnection(const std::function<Outcome(Connection&)>& work);
  // Held while a statement writes: a database with one writer at a time queues writers here instead of
  // letting them wait on its own lock. Nothing by default.
  virtual std::unique_lock<std::mutex> writing() { return {}; }
  // Runs one statement that changes rows (an insert or an update of the game); under writing() by default.
  virtual Outcome write(const std::string& sql, const std::vector<Param>& params);
  // Runs statements that change rows in one transaction, with the outcome of the first (a later one refused
  // undoes them all); under writing() by default.
  virtual Outcome writeTogether(const std::vector<Query>& queries);
  // The same on a connection at hand.
  Outcome together(Connection& c, const std::vector<Query>& queries) const;

 private:
  Outcome finish(Connection& c, const Statement& statement);
  Dialect dialect_;
  size_t poolSize_;
  size_t open_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

// The columns of a ranking reply, in order: what the game reads of each ranked player, and nothing else.
const std::vector<std::string>& rankingColumns();

// The SQL that creates a table (and its indexes) in this dialect: "sqlite" or "mariadb".
std::vector<std::string> createTableSql(const std::string& dialect, const std::string& table);

}  // namespace lumora::server

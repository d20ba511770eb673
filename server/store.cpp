/*
 * Turns parsed statements of the game, and some jobs of the server, into SQL with bound values and
 * runs them on connections from a bounded pool. run builds the text and its parameters; reads go
 * straight to withConnection, changes through write, writeTogether or finish. The code here takes
 * the writing() lock before it asks for a connection and holds it until the last answer. Threads
 * share idle_ and open_ under mutex_, while the SQL itself runs outside it. Parameters must be
 * added in the order in which their question marks stand in the text.
 */
#include "server/store.h"

#include <algorithm>
#include <cstdlib>

#include "online/wire.h"
#include "server/schema.h"

namespace lumora::server {

namespace {

// Table and column names cannot be bound as values, so they become part of the text. The name is
// copied unchanged and has to be a plain identifier without a backquote.
std::string quoted(const std::string& name) { return "`" + name + "`"; }

void appendQuoted(std::string& sql, const std::string& name) {
  sql += '`';
  sql += name;
  sql += '`';
}

std::string commaList(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// A server date or time becomes the dialect's expression and adds no parameter; a text adds one
// question mark and one parameter. The parameter list can therefore be shorter than the list of
// values.
void appendValue(std::string& sql, const Value& value, const Dialect& dialect, std::vector<Param>& params) {
  switch (value.kind) {
    case Value::Kind::ServerDate: sql += dialect.serverDate; return;
    case Value::Kind::ServerTime: sql += dialect.serverTime; return;
    case Value::Kind::Text: break;
  }
  params.push_back({value.text, std::nullopt});
  sql += '?';
}

// Besides returning the piece of SQL it may add to params, so callers must call it in the order in
// which the pieces are later joined.
std::string valueSql(const Value& value, const Dialect& dialect, std::vector<Param>& params) {
  std::string sql;
  appendValue(sql, value, dialect, params);
  return sql;
}

// An id is bound as a number too: "42" gives 42, and a text that does not start with a number
// gives 0. Other key columns carry the text alone.
Param keyParam(const Statement& s) {
  if (s.keyColumn == "id") return {s.key, std::strtoll(s.key.c_str(), nullptr, 10)};
  return {s.key, std::nullopt};
}

// UPDATE table SET ... WHERE key = ?, its values added to params (the key's is the caller's): written straight into
// one text, as an update of the game sets some sixty columns.
std::string updateSql(const Statement& s, const std::vector<Assignment>& sets, const Dialect& dialect,
                      std::vector<Param>& params) {
  // The extra place is for the key that the caller appends.
  params.reserve(params.size() + sets.size() + 1);
  std::string sql;
  // Only an estimate that spares regrowth: sixty columns reserve 64 + 40 * 60 = 2464 bytes, and a
  // longer text still fits by growing.
  sql.reserve(64 + 40 * sets.size());
  sql = "UPDATE ";
  appendQuoted(sql, s.table);
  sql += " SET ";
  for (size_t k = 0; k < sets.size(); ++k) {
    if (k) sql += ", ";
    appendQuoted(sql, sets[k].column);
    sql += " = ";
    appendValue(sql, sets[k].value, dialect, params);
  }
  sql += " WHERE ";
  appendQuoted(sql, s.keyColumn);
  sql += " = ?";
  return sql;
}

// An update's assignments: those of other columns, and those of the table's indexed columns to a text.
std::pair<std::vector<Assignment>, std::vector<Assignment>> splitKeys(const Statement& s) {
  std::pair<std::vector<Assignment>, std::vector<Assignment>> split;
  const Table* table = findTable(s.table);
  const auto indexed = [&](const Assignment& a) {
    // For a table not in the schema everything stays in the first group. So do server dates and
    // times, since keyUpdate binds its values as texts.
    if (!table || a.value.kind != Value::Kind::Text) return false;
    for (const auto& index : table->indexes)
      if (std::find(index.begin(), index.end(), a.column) != index.end()) return true;
    return std::find(table->uniqueKey.begin(), table->uniqueKey.end(), a.column) != table->uniqueKey.end();
  };
  for (const auto& a : s.assignments) (indexed(a) ? split.second : split.first).push_back(a);
  return split;
}

// Sets the indexed columns only where one of them changes: UPDATE ... WHERE key = ? AND (k1 IS NOT ? OR ...).
Query keyUpdate(const Statement& s, const std::vector<Assignment>& keys) {
  // IS NOT also compares with null. With <> a column holding null would make the condition null,
  // and the row would never get its new value.
  Query q;
  std::string changes;
  q.sql = "UPDATE " + quoted(s.table) + " SET ";
  for (size_t k = 0; k < keys.size(); ++k) {
    q.sql += (k ? ", " : "") + quoted(keys[k].column) + " = ?";
    changes += (k ? " OR " : "") + quoted(keys[k].column) + " IS NOT ?";
    q.params.push_back({keys[k].value.text, std::nullopt});
  }
  q.sql += " WHERE " + quoted(s.keyColumn) + " = ? AND (" + changes + ")";
  // The values are bound twice, around the key: for columns a and b the order is a, b, key, a, b.
  q.params.push_back(keyParam(s));
  for (const auto& key : keys) q.params.push_back({key.value.text, std::nullopt});
  return q;
}

// The dialect's template must contain %s, as replace throws when find returns npos.
std::string numberExpression(const Dialect& dialect, const std::string& column) {
  std::string expr = dialect.number;
  expr.replace(expr.find("%s"), 2, quoted(column));
  return expr;
}

// SUM answers in the database's own number format (5.98, 5.9800, 3.0); the game gets one format.
void normaliseSum(Outcome& outcome) {
  // Row 0 holds the column names. A null cell, which SUM gives when no row matches, stays null.
  for (size_t r = 1; r < outcome.rows.size(); ++r)
    for (auto& cell : outcome.rows[r])
      if (cell) cell = wire::formatStatementNumber(std::strtod(cell->c_str(), nullptr));
}

// rankPlayers puts the target table in front and replaces the three % marks. The final id settles
// ties: of two players equal in score, accuracy and level, ids 7 and 9, number 7 ranks first.
const char* kRankedPlayers =
    " (`id`, `rank`) SELECT `id`, ROW_NUMBER() OVER (ORDER BY %score DESC, %accuracy DESC, %level DESC, `id`)"
    " FROM `players` WHERE `nickName` IS NOT NULL AND `nickName` <> '' AND `nickName` <> 'none'";

}  // namespace

// Opens no connection yet; each is made when first needed. poolSize must be at least 1, or
// withConnection would wait forever.
SqlStore::SqlStore(Dialect dialect, size_t poolSize) : dialect_(std::move(dialect)), poolSize_(poolSize) {}

// Borrows an idle connection or opens one, runs work, then returns or drops it. work must not call
// withConnection itself: with the pool used up it would wait for the connection it already holds.
Outcome SqlStore::withConnection(const std::function<Outcome(Connection&)>& work) {
  std::unique_ptr<Connection> connection;
  {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return !idle_.empty() || open_ < poolSize_; });
    if (!idle_.empty()) {
      connection = std::move(idle_.back());
      idle_.pop_back();
    } else {
      // The place is counted before connecting, because the mutex is free during connect and other
      // threads could otherwise exceed poolSize_.
      ++open_;
    }
  }
  if (!connection) {
    std::string error;
    connection = connect(error);
    if (!connection) {
      std::lock_guard lock(mutex_);
      // Gives the place back; without this each failed attempt would shrink the pool until callers
      // waited forever.
      --open_;
      released_.notify_one();
      return Outcome::failed(Outcome::Status::Unavailable, error);
    }
  }
  Outcome outcome = work(*connection);
  {
    std::lock_guard lock(mutex_);
    if (connection->usable())
      idle_.push_back(std::move(connection));
    else
      --open_;
  }
  // Woken after the unlock, a waiter takes the connection at once instead of blocking on the mutex again.
  released_.notify_one();
  return outcome;
}

// Most actions fill sql and params and share the execution at the end. Finish and an update split
// in two need several statements on one connection, so they return from their own case.
Outcome SqlStore::run(const Statement& s) {
  std::vector<Param> params;
  std::string sql;
  const std::string where = " WHERE " + quoted(s.keyColumn) + " = ?";
  switch (s.action) {
    case Action::Select: {
      std::vector<std::string> columns;
      // A quoted star would be read as a column of that name.
      for (const auto& c : s.columns) columns.push_back(c == "*" ? "*" : quoted(c));
      sql = "SELECT " + commaList(columns) + " FROM " + quoted(s.table) + where;
      params.push_back(keyParam(s));
      break;
    }
    case Action::Sum:
      // The alias fixes the column name of the reply, whatever name the database would give the
      // sum.
      sql = "SELECT SUM(`amount`) AS `sum(amount)` FROM `purchases`" + where;
      params.push_back(keyParam(s));
      break;
    case Action::Insert: {
      std::vector<std::string> columns, values;
      for (const auto& a : s.assignments) {
        columns.push_back(quoted(a.column));
        values.push_back(valueSql(a.value, dialect_, params));
      }
      sql = "INSERT INTO " + quoted(s.table) + " (" + commaList(columns) + ") VALUES (" + commaList(values) + ")";
      break;
    }
    case Action::Update: {
      if (dialect_.keysApart) {
        auto [main, keys] = splitKeys(s);
        // Two statements are needed only when both groups have columns; otherwise one plain UPDATE
        // does, even if it sets indexed columns alone.
        if (!main.empty() && !keys.empty()) {
          // Braces evaluate from left to right, so updateSql has filled params before they are
          // moved. The key is added after that, as its mark comes last.
          Query first{updateSql(s, main, dialect_, params), std::move(params)};
          first.params.push_back(keyParam(s));
          return writeTogether({std::move(first), keyUpdate(s, keys)});
        }
      }
      sql = updateSql(s, s.assignments, dialect_, params);
      params.push_back(keyParam(s));
      break;
    }
    case Action::RankWindow:
    case Action::TopRank: {
      // Only what the game shows of a ranked player: never another player's address, names, device or token.
      std::vector<std::string> columns;
      // Only the rank comes from sortedplayers_cron, the rest from players. The aliases give the
      // reply bare column names.
      for (const auto& c : rankingColumns())
        columns.push_back((c == "rank" ? "`sortedplayers_cron`." : "`players`.") + quoted(c) + " AS " + quoted(c));
      sql = "SELECT " + commaList(columns) + " FROM `sortedplayers_cron` JOIN `players` ON `sortedplayers_cron`.`id` = `players`.`id` WHERE ";
      if (s.action == Action::TopRank) {
        sql += "`sortedplayers_cron`.`rank` = 1";
      } else {
        // Starts up to 20 places above the player: rank 50 gives > 29, so the list begins at 30,
        // and rank 5 gives > -16, so it begins at the top. For a player without a rank the
        // subquery is null and no row matches.
        sql += "`sortedplayers_cron`.`rank` > (SELECT `rank` FROM `sortedplayers_cron` WHERE `id` = ?) - 21"
               " ORDER BY `sortedplayers_cron`.`rank` LIMIT ?";
        params.push_back(keyParam(s));
        params.push_back({std::to_string(s.limit), s.limit});
      }
      break;
    }
    case Action::Finish: {
      // The lock comes before the connection, so writers waiting their turn do not occupy the pool
      // while readers need it.
      const auto lock = writing();
      return withConnection([&](Connection& c) { return finish(c, s); });
    }
  }
  const bool writes = s.action == Action::Insert || s.action == Action::Update;
  Outcome outcome = writes ? write(sql, params) : withConnection([&](Connection& c) { return c.query(sql, params); });
  if (s.action == Action::Sum && outcome.done()) normaliseSum(outcome);
  // A read that was cut off changed nothing, whatever became of it.
  if (!writes && outcome.status == Outcome::Status::Unknown) outcome.status = Outcome::Status::Unavailable;
  return outcome;
}

Outcome SqlStore::write(const std::string& sql, const std::vector<Param>& params) {
  const auto lock = writing();
  return withConnection([&](Connection& c) { return c.query(sql, params); });
}

Outcome SqlStore::writeTogether(const std::vector<Query>& queries) {
  const auto lock = writing();
  return withConnection([&](Connection& c) { return together(c, queries); });
}

// A single statement needs no transaction of its own. Otherwise the first statement's outcome is
// kept and returned only once COMMIT has succeeded.
Outcome SqlStore::together(Connection& c, const std::vector<Query>& queries) const {
  if (queries.size() == 1) return c.query(queries[0].sql, queries[0].params);
  Outcome first = c.query(dialect_.begin, {});
  if (!first.done()) return first;
  for (size_t k = 0; k < queries.size(); ++k) {
    Outcome outcome = c.query(queries[k].sql, queries[k].params);
    if (!outcome.done()) {
      c.query("ROLLBACK", {});
      return outcome;
    }
    if (k == 0) first = std::move(outcome);
  }
  Outcome committed = c.query("COMMIT", {});
  // After a refused COMMIT the transaction may still be open; the ROLLBACK keeps it from going
  // back to the pool with the connection.
  if (!committed.done()) {
    c.query("ROLLBACK", {});
    return committed;
  }
  return first;
}

Outcome SqlStore::finish(Connection& c, const Statement& s) {
  std::vector<Param> params;
  std::vector<std::string> values;
  for (const auto& a : s.assignments) values.push_back(valueSql(a.value, dialect_, params));
  if (dialect_.finishersProcedure) return c.query("CALL `updateFinishers`(" + commaList(values) + ")", params);

  // The same as the procedure: one row per finished game, reported again when a reply was lost.
  std::vector<std::string> columns, updates;
  for (const auto& a : s.assignments) {
    columns.push_back(quoted(a.column));
    updates.push_back(quoted(a.column) + " = excluded." + quoted(a.column));
  }
  // On a conflict the right-hand timesReported is the stored one, so a first report leaves 1 and a
  // repeat of the same game makes it 2.
  const std::string upsert = "INSERT INTO `finishers` (" + commaList(columns) + ", `timesReported`) VALUES (" +
                             commaList(values) + ", 1) ON CONFLICT (`deviceID`, `dateStarted`, `dtStarted`) " +
                             "DO UPDATE SET " + commaList(updates) + ", `timesReported` = `timesReported` + 1";
  std::vector<Param> key;
  // The key values are picked in assignment order, so the statement must list deviceID,
  // dateStarted and dtStarted in that order to meet the marks of the SELECT.
  for (const auto& a : s.assignments)
    if (a.column == "deviceID" || a.column == "dateStarted" || a.column == "dtStarted") key.push_back({a.value.text, {}});
  // IMMEDIATE takes the write lock at the start, so a busy database refuses here, before anything
  // is changed.
  Outcome outcome = c.query("BEGIN IMMEDIATE", {});
  if (!outcome.done()) return outcome;
  outcome = c.query(upsert, params);
  if (outcome.done())
    outcome = c.query("SELECT `id`, `timesReported` FROM `finishers` WHERE `deviceID` = ? AND `dateStarted` = ? AND "
                      "`dtStarted` = ?",
                      key);
  if (outcome.done()) {
    // Replaces the outcome only on failure; on success the caller gets the id and timesReported
    // just read.
    Outcome committed = c.query("COMMIT", {});
    if (!committed.done()) outcome = committed;
  }
  if (!outcome.done()) c.query("ROLLBACK", {});
  return outcome;
}

// Runs the dialect's prologue, the ranking INSERT and the epilogue in order on one connection, and
// answers with the number of rows inserted.
Outcome SqlStore::rankPlayers() {
  const auto lock = writing();
  return withConnection([&](Connection& c) {
    std::string insert = dialect_.rankingInsertPrefix + "INSERT INTO " + quoted(dialect_.rankingTarget) + kRankedPlayers;
    for (const char* column : {"score", "accuracy", "level"}) {
      const std::string mark = std::string("%") + column;
      insert.replace(insert.find(mark), mark.size(), numberExpression(dialect_, column));
    }
    std::vector<std::string> steps = dialect_.rankingPrologue;
    steps.push_back(insert);
    steps.insert(steps.end(), dialect_.rankingEpilogue.begin(), dialect_.rankingEpilogue.end());
    Outcome inserted;
    for (const auto& sql : steps) {
      Outcome outcome = c.query(sql, {});
      if (!outcome.done()) {
        // Ends a transaction that an earlier step may have opened, so a half-done refill is not
        // left on a pooled connection.
        c.query("ROLLBACK", {});
        return outcome;
      }
      // The INSERT is recognised by its text, as its position depends on the length of the
      // prologue.
      if (sql == insert) inserted = outcome;
    }
    Outcome result;
    result.rows = {{std::string("rankedPlayers")}, {inserted.rows.size() > 1 ? inserted.rows[1][0] : Cell("0")}};
    return result;
  });
}

Outcome SqlStore::validateEmail(std::int64_t id) {
  const auto lock = writing();
  return withConnection([&](Connection& c) {
    return c.query("UPDATE `players` SET `emailValidationCode` = '' WHERE `id` = ?", {{std::to_string(id), id}});
  });
}

Outcome SqlStore::takeLease(const std::string& name, const std::string& holder, std::int64_t now, int seconds) {
  const auto lock = writing();
  return withConnection([&](Connection& c) {
    // Makes sure the row exists, with no holder and long expired, so the UPDATE below is the one
    // place where the lease is won.
    Outcome made = c.query(dialect_.insertIgnore + " INTO `server_leases` (`name`, `holder`, `expires`) VALUES (?, '', 0)",
                           {{name, {}}});
    if (!made.done()) return made;
    // One statement decides, so that two servers asking at once cannot both win (on a cluster the second is
    // refused as a conflict).
    const std::int64_t until = seconds > 0 ? now + seconds : 0;
    // At now 1000 with 30 seconds the lease runs until 1030: another holder asking at 1030 is
    // refused, at 1031 it wins. Letting go stores 0, which any later time passes.
    Outcome taken = c.query("UPDATE `server_leases` SET `holder` = ?, `expires` = ? WHERE `name` = ? AND "
                            "(`holder` = ? OR `expires` < ?)",
                            {{holder, {}}, {std::to_string(until), until}, {name, {}}, {holder, {}},
                             {std::to_string(now), now}});
    if (!taken.done()) return taken;
    Outcome held;
    held.rows = {{std::string("held")}, {std::string(taken.rows.size() > 1 && taken.rows[1][0] == "1" ? "1" : "0")}};
    return held;
  });
}

Outcome SqlStore::validationMail(std::int64_t id, const std::string& freshToken, std::int64_t now, int interval) {
  const auto lock = writing();
  return withConnection([&](Connection& c) {
    const Param player{std::to_string(id), id};
    Outcome address = c.query("SELECT `email` FROM `players` WHERE `id` = ?", {player});
    if (!address.done()) return address;
    Outcome none;
    // With the column names alone this means no mail is to be sent; a row is added only at the
    // end.
    none.rows = {{std::string("email"), std::string("token")}};
    // A missing player and a null address both end as an empty cell.
    const Cell email = address.rows.size() > 1 ? address.rows[1][0] : Cell();
    if (!email || email->empty() || *email == "none") return none;
    Outcome earlier = c.query("SELECT `token`, `email`, `createdAt`, `sentAt` FROM `email_validations` WHERE "
                              "`playerId` = ?", {player});
    if (!earlier.done()) return earlier;
    std::string token = freshToken;
    if (earlier.rows.size() > 1) {
      const auto& row = earlier.rows[1];
      const auto number = [](const Cell& cell) { return cell ? std::strtoll(cell->c_str(), nullptr, 10) : 0; };
      // With an interval of 300 and a mail sent at 1000, a request at 1200 gets none and one at
      // 1400 does. A changed address skips both tests and gets the fresh token at once.
      if (row[1] == email && now - number(row[3]) < interval) return none;
      if (row[1] == email && now - number(row[2]) < 7 * 86400 && row[0]) token = *row[0];
    }
    const bool kept = token != freshToken;
    const Param at{std::to_string(now), now};
    // A kept token keeps its createdAt, so its week counts from its creation and not from the
    // latest mail. That text has one mark fewer, hence the two parameter lists.
    Outcome written =
        earlier.rows.size() > 1
            ? c.query("UPDATE `email_validations` SET `token` = ?, `email` = ?, `createdAt` = " +
                          std::string(kept ? "`createdAt`" : "?") + ", `sentAt` = ? WHERE `playerId` = ?",
                      kept ? std::vector<Param>{{token, {}}, {*email, {}}, at, player}
                           : std::vector<Param>{{token, {}}, {*email, {}}, at, at, player})
            : c.query("INSERT INTO `email_validations` (`playerId`, `token`, `email`, `createdAt`, `sentAt`) "
                      "VALUES (?, ?, ?, ?, ?)",
                      {player, {token, {}}, {*email, {}}, at, at});
    // The token is handed out only once it is stored, so validateByToken can find it when the link
    // is followed.
    if (!written.done()) return written;
    none.rows.push_back({email, token});
    return none;
  });
}

Outcome SqlStore::validateByToken(const std::string& token) {
  const auto lock = writing();
  return withConnection([&](Connection& c) {
    Outcome found = c.query("SELECT `playerId`, `email` FROM `email_validations` WHERE `token` = ?", {{token, {}}});
    if (!found.done()) return found;
    Outcome changed;
    // An unknown token is answered like an update that changed no row.
    changed.rows = {{std::string("affectedRows"), std::string("insertId")}, {std::string("0"), std::string("0")}};
    if (found.rows.size() < 2 || !found.rows[1][0] || !found.rows[1][1]) return changed;
    const std::int64_t id = std::strtoll(found.rows[1][0]->c_str(), nullptr, 10);
    const Param player{std::to_string(id), id};
    changed = c.query("UPDATE `players` SET `emailValidationCode` = '' WHERE `id` = ? AND `email` = ?",
                      {player, {*found.rows[1][1], {}}});
    // The record goes once the update has run, even if the address no longer matched and no row
    // changed. The answer stays that of the update.
    if (changed.done()) c.query("DELETE FROM `email_validations` WHERE `playerId` = ?", {player});
    return changed;
  });
}

// The ranking SELECT is built from this list, so a column added here is sent to players. The
// static list is built once and the reference stays valid.
const std::vector<std::string>& rankingColumns() {
  static const std::vector<std::string> columns = {"rank",     "id",           "nickName",    "score",        "level",
                                                   "accuracy", "cityAndState", "facebook_ID", "iOSplayerName"};
  return columns;
}

std::vector<std::string> createTableSql(const std::string& dialect, const std::string& tableName) {
  // The table must be in the schema, as the pointer is used without a test. Any dialect other than
  // "sqlite" gets the MariaDB form.
  const Table& table = *findTable(tableName);
  const bool sqlite = dialect == "sqlite";
  std::vector<std::string> columns;
  for (const auto& c : table.columns) {
    std::string type;
    switch (c.kind) {
      case ColumnKind::Id:
        type = sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY";
        break;
      // MariaDB cannot index a TEXT column without a prefix length, so key columns get a bounded
      // VARCHAR there.
      case ColumnKind::Key: type = sqlite ? "TEXT" : "VARCHAR(" + std::to_string(c.maxBytes) + ")"; break;
      // TEXT in MariaDB ends at 65535 bytes; a column allowed more becomes MEDIUMTEXT.
      case ColumnKind::Text: type = sqlite || c.maxBytes <= 65535 ? "TEXT" : "MEDIUMTEXT"; break;
      case ColumnKind::Count:
        type = std::string(sqlite ? "INTEGER" : "BIGINT") + " NOT NULL DEFAULT 0" +
               (c.name == "id" ? " PRIMARY KEY" : "");
        break;
      case ColumnKind::Amount: type = sqlite ? "REAL" : "DOUBLE"; break;
    }
    columns.push_back(quoted(c.name) + " " + type);
  }
  if (!table.uniqueKey.empty()) {
    std::vector<std::string> names;
    for (const auto& n : table.uniqueKey) names.push_back(quoted(n));
    columns.push_back("UNIQUE (" + commaList(names) + ")");
  }
  // The table comes first in the result, as its indexes need it. The binary collation makes
  // MariaDB compare texts with regard to case, as SQLite does by default.
  std::vector<std::string> sql = {"CREATE TABLE IF NOT EXISTS " + quoted(table.name) + " (" + commaList(columns) + ")" +
                                  (sqlite ? "" : " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin")};
  for (const auto& index : table.indexes) {
    std::vector<std::string> names;
    std::string indexName = table.name;
    // Index names are shared across a whole SQLite database, so the table's name leads: table t
    // with columns a and b gives t_a_b.
    for (const auto& n : index) names.push_back(quoted(n)), indexName += "_" + n;
    sql.push_back("CREATE INDEX IF NOT EXISTS " + quoted(indexName) + " ON " + quoted(table.name) + " (" +
                  commaList(names) + ")");
  }
  return sql;
}

}  // namespace lumora::server

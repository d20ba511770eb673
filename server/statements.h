#pragma once
// The statements the game sends, read back into their parts. Only the shapes that the game builds are accepted,
// each table and column checked against the schema and each literal decoded; the storage then runs its own
// prepared statement with these values bound. The statement text itself is never run.

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::server {

enum class Action {
  Select,      // columns of rows found by one key
  Sum,         // the sum of purchases.amount for one key
  Insert,      // one new row
  Update,      // columns of the rows found by one key
  Finish,      // updateFinishers with its arguments
  RankWindow,  // up to `limit` ranked players from 20 ranks above the player with id `key`
  TopRank,     // the player ranked first
};

// A value as it is stored: a text bound as it stands, or the database's date or time of day.
struct Value {
  enum class Kind { Text, ServerDate, ServerTime };
  Kind kind = Kind::Text;
  std::string text;
  bool operator==(const Value&) const = default;
};

struct Assignment {
  std::string column;
  Value value;
};

struct Statement {
  std::string shape;  // the name of the game's command that sends this shape
  Action action = Action::Select;
  std::string table;
  std::vector<std::string> columns;     // Select: the columns asked for, in order ("*" for all)
  std::vector<Assignment> assignments;  // Insert, Update: the columns set; Finish: the finishers columns filled
  std::string keyColumn;                // the column of the condition
  std::string key;                      // its value (for an id: its digits)
  int limit = 0;                        // RankWindow: the number of rows asked for
};

struct Parsed {
  bool ok = false;
  Statement statement;
  std::string error;  // why it was refused; names columns and positions, never values
};

// Reads a statement; refuses every text that is not one of the game's shapes.
Parsed parseStatement(const std::string& text);

// The longest statement accepted, in bytes; a purchase report, which carries the store's receipt, may be longer.
inline constexpr size_t kMaxStatementBytes = 8000;
inline constexpr size_t kMaxPurchaseStatementBytes = 2 * 128 * 1024 + 32 * 1024;  // every receipt byte escaped

}  // namespace lumora::server

#pragma once
// The tables of the game's database: every column the game writes or reads, its storage kind and the longest
// value it accepts. Both storages create their tables from this one description.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::server {

enum class ColumnKind {
  Id,      // the row's number, given by the database
  Key,     // text that rows are looked up by (indexed)
  Text,    // any text the game sends
  Count,   // a whole number kept by the server
  Amount,  // a decimal amount that is summed (a double: the game writes up to 14 significant digits)
};

// The longest text of a question report: 500 characters of up to four bytes.
inline constexpr size_t kMaxReportTextBytes = 2000;

// The longest store receipt a purchase report may carry.
inline constexpr size_t kMaxReceiptBytes = 128 * 1024;

struct Column {
  std::string name;
  ColumnKind kind = ColumnKind::Text;
  size_t maxBytes = 255;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> indexes;  // plain indexes, one list of columns each
  std::vector<std::string> uniqueKey;             // columns of the one unique key, when there is one
  bool serverOnly = false;                        // no statement of a client names it

  const Column* find(const std::string& column) const;  // exact name
};

// Every table: players, purchases, lives_for_gold, sessions, sortedplayers_cron, finishers, email_validations,
// server_leases, question_reports.
const std::vector<Table>& schema();
// The table of that exact name, or nothing.
const Table* findTable(const std::string& name);
// The column of the table of that name, matched without regard to case, or nothing.
const Column* columnAnyCase(const Table& table, std::string_view name);
// The canonical spelling of a column of the table, matched without regard to case ("" when there is none).
std::string canonicalColumn(const Table& table, const std::string& name);

// The arguments of updateFinishers in the order of the call: the finishers columns that they fill.
const std::vector<std::string>& finisherArguments();

}  // namespace lumora::server

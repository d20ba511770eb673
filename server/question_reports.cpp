/*
 * Fetches players' question reports from the database and prints them as text, grouped by
 * question. The query returns rows by descending id; printQuestionReports groups them in memory
 * without losing that order and ends with a total. Cells are picked by their position in the
 * SELECT, so a change to its column list must be matched in the printing. Stored values pass
 * through oneLine, which keeps each report on one line.
 */
#include "server/question_reports.h"

#include <cctype>
#include <map>
#include <vector>

namespace lumora::server {

// Checks shape and ranges, not the calendar: 2024-02-31 passes, 2024-13-01 does not. The length
// test comes first because the fixed indexes rely on it, and the digit test keeps std::stoi from
// throwing.
bool isReportDate(const std::string& t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  const int month = std::stoi(t.substr(5, 2)), day = std::stoi(t.substr(8, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

Outcome SqlStore::questionReports(const std::string& since) {
  return withConnection([&](Connection& c) {
    const std::string columns =
        "SELECT `questionId`, `category`, `translation`, `reason`, `reportText`, `deviceID`, `gameVersion`, "
        "`dateReported`, `id` FROM `question_reports`";
    if (since.empty()) return c.query(columns + " ORDER BY `id` DESC", {});
    // The date is compared as text, which follows the calendar only for year-first, zero-padded
    // dates.
    return c.query(columns + " WHERE `dateReported` >= ? ORDER BY `id` DESC", {{since, {}}});
  });
}

namespace {

std::string cell(const Cell& c) { return c ? *c : std::string(); }

// A text on one line for the terminal: line breaks and other control bytes shown as escapes.
std::string oneLine(const std::string& text) {
  std::string out;
  // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be negative and pass
  // for control bytes.
  for (unsigned char ch : text) {
    if (ch == '\n') out += "\\n";
    else if (ch == '\r') out += "\\r";
    else if (ch == '\t') out += "\\t";
    else if (ch < 0x20 || ch == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", ch);
      out += buf;
    } else out += static_cast<char>(ch);
  }
  return out;
}

}  // namespace

int printQuestionReports(Store& store, const std::string& since, std::FILE* out) {
  const Outcome o = store.questionReports(since);
  if (!o.done()) {
    std::fprintf(stderr, "lumora-server: %s\n", o.error.c_str());
    return 1;
  }
  // Rows come newest first: the first row of a question is its newest, and questions keep that order.
  std::vector<std::string> order;
  // The map sorts by question id, hence the separate order list. Its pointers lead into o.rows,
  // which must stay unchanged until the printing ends.
  std::map<std::string, std::vector<const std::vector<Cell>*>> byQuestion;
  // Row 0 holds the column names.
  for (size_t i = 1; i < o.rows.size(); ++i) {
    const std::string q = cell(o.rows[i][0]);
    if (!byQuestion.count(q)) order.push_back(q);
    byQuestion[q].push_back(&o.rows[i]);
  }
  size_t total = 0;
  for (const std::string& q : order) {
    const auto& reports = byQuestion[q];
    total += reports.size();
    std::fprintf(out, "%s  %s  %zu report%s\n", oneLine(q).c_str(), oneLine(cell((*reports[0])[1])).c_str(),
                 reports.size(), reports.size() == 1 ? "" : "s");
    for (const auto* r : reports)
      std::fprintf(out, "  %s  %s  %s  \"%s\"  device %s  version %s\n", oneLine(cell((*r)[7])).c_str(),
                   oneLine(cell((*r)[2])).c_str(), oneLine(cell((*r)[3])).c_str(), oneLine(cell((*r)[4])).c_str(),
                   oneLine(cell((*r)[5])).c_str(), oneLine(cell((*r)[6])).c_str());
  }
  std::fprintf(out, "%zu report%s of %zu question%s%s\n", total, total == 1 ? "" : "s", order.size(),
               order.size() == 1 ? "" : "s", since.empty() ? "" : (" since " + since).c_str());
  return 0;
}

}  // namespace lumora::server

#pragma once
// The editor's list of players' question reports: lumora-server --reports [--since YYYY-MM-DD].

#include <cstdio>
#include <string>

#include "server/store.h"

namespace lumora::server {

// True for a date written YYYY-MM-DD.
bool isReportDate(const std::string& text);

// Writes the reports of `since` or later (all when empty), grouped by question: the question with the newest
// report first, and within a question the newest report first. Returns 0, or 1 when the store failed.
int printQuestionReports(Store& store, const std::string& since, std::FILE* out);

}  // namespace lumora::server

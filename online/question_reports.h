#pragma once
// Players who report a wrong question: the report is kept in G (pendingQuestionReports) until our server has
// stored it, sent at once and again at every start while the device was offline. Only the reporting player's
// own report travels, and nothing of another player ever comes back.

#include <string>
#include <vector>

#include "app/record.h"

namespace lumora {

// The reasons a player can give, in the order the sheet lists them.
const std::vector<std::string>& questionReportReasons();

// The longest text of a report, in characters.
inline constexpr size_t kMaxReportTextChars = 500;

// What is wrong with a report's own text, as the player is told it; empty when it may be sent.
std::string reportTextProblem(const std::string& text);

// The statement that stores one report (questionId, category, translation, reason, text, gameVersion) with this
// device's id and the server's date.
std::string questionReportStatement(const json& report);

// Keeps the report and sends it. The report holds questionId, category, translation, reason and text.
void reportQuestion(json report);
// Sends every report still kept; each is dropped once the server has confirmed it.
void sendPendingQuestionReports();

// Registers this module's operations by name.
void registerQuestionReportOps();

}  // namespace lumora

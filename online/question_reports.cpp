/*
 * A new report gets an id, joins the list in G and is saved before its request goes out, so a run
 * that ends early still has it at the next start. The reply handler takes it off the list: a
 * success or an error object drops it, while an unreadable reply or a lost connection leaves it
 * there. The id ties these steps together, both in the saved list and in the set that stops a
 * second request for the same report.
 */
#include "online/question_reports.h"

#include <algorithm>
#include <set>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "online/database.h"
#include "online/wire.h"

namespace lumora {

namespace {

constexpr const char* kPending = "pendingQuestionReports";
constexpr size_t kMaxKept = 50;  // a device offline for long keeps its latest reports, not an endless list

// Reports on their way, by their id, so that a start and a new report never send one twice at once.
std::set<std::string>& inFlight() {
  static std::set<std::string> ids;
  return ids;
}

// Returns the live list inside G, so a change through the reference changes the record that
// saveGame writes. A missing or wrongly typed value becomes an empty array first.
json& pending() {
  json& list = G()[kPending];
  if (!list.is_array()) list = json::array();
  return list;
}

std::string field(const json& report, const char* name) {
  return report.contains(name) && report[name].is_string() ? report[name].get<std::string>() : std::string();
}

// The erase shifts the later entries, so the loop ends there. An id that the cap has already
// pushed out changes nothing and saves nothing.
void drop(const std::string& id) {
  json& list = pending();
  for (size_t i = 0; i < list.size(); ++i)
    if (field(list[i], "reportId") == id) {
      list.erase(i);
      saveGame();
      return;
    }
}

void send(const json& report) {
  const std::string id = field(report, "reportId");
  if (id.empty() || !inFlight().insert(id).second) return;
  const std::string statement = questionReportStatement(report);
  NetworkRequest request;
  request.url = V().accessDatabaseAddress + "q=" + wire::urlencode(statement) +
                "&checksum=" + std::to_string(wire::checksum(statement, game().settings.requestMultiplier));
  // Kept as an identity to compare with later; nothing is read through it.
  Vars* owner = &V();
  request.listener = [id, owner](const json& event) {
    // Comes before the restart check because the set outlives V: an id left in it would block the
    // next try.
    inFlight().erase(id);
    if (!hasGame() || game().v.get() != owner) return;  // a restart: the next start sends it again
    // With exceptions off, unreadable text gives a discarded value that is no object, so the
    // report is kept.
    const json reply = json::parse(event.value("response", std::string()), nullptr, false);
    if (reply.is_object() && reply.value("success", false) == true) {
      zprint('Q', "question report " + id + " stored");
      drop(id);
    } else if (reply.is_object() && reply.contains("error")) {
      // The server read it and refused it: sending it again would be refused again.
      zprint('Q', "question report " + id + " refused by the server: " + reply.value("error", std::string()));
      drop(id);
    } else {
      zprint('Q', "question report " + id + " not stored, kept: " + event.value("response", std::string()).substr(0, 200));
    }
  };
  request.onError = [id] {
    inFlight().erase(id);
    zprint('Q', "question report " + id + " kept until the next start: no connection");
  };
  zprint('Q', "question report " + id + ": " + statement);
  networkRequest(request);
}

}  // namespace

const std::vector<std::string>& questionReportReasons() {
  static const std::vector<std::string> reasons = {"The marked answer is wrong", "More than one answer is right",
                                                   "The passage does not hold the answer", "Spelling or wording",
                                                   "Other"};
  return reasons;
}

std::string reportTextProblem(const std::string& text) {
  if (!wire::validUtf8(text)) return "Please use letters, digits and punctuation only.";
  size_t chars = 0;
  for (unsigned char c : text) {
    if (c < 0x20 && c != '\n') return "Please use letters, digits and punctuation only.";
    if ((c & 0xC0) != 0x80) ++chars;
  }
  if (chars > kMaxReportTextChars)
    return "Please keep it under " + std::to_string(kMaxReportTextChars) + " characters.";
  return "";
}

// Names and values grow in one loop and so stay in step. The date is added by hand because
// CURDATE() must reach the server as a call, not as a quoted text.
std::string questionReportStatement(const json& report) {
  const std::vector<std::pair<const char*, std::string>> columns = {
      {"questionId", field(report, "questionId")}, {"category", field(report, "category")},
      {"translation", field(report, "translation")}, {"reason", field(report, "reason")},
      {"reportText", field(report, "text")},        {"deviceID", G().text("deviceID", "none")},
      {"gameVersion", field(report, "gameVersion")}};
  std::string names, values;
  for (const auto& [name, value] : columns) {
    names += std::string(names.empty() ? "" : ", ") + name;
    values += (values.empty() ? "" : ", ") + wire::quoteLiteral(value);
  }
  return "INSERT INTO question_reports (" + names + ", dateReported) VALUES (" + values + ", CURDATE())";
}

void reportQuestion(json report) {
  // The counter starts again with the process, and the seconds keep runs apart: the first two
  // reports of a run, both made in second 1000, become 1000-1 and 1000-2.
  static unsigned serial = 0;
  report["reportId"] = std::to_string(static_cast<long long>(game().epochSeconds())) + "-" + std::to_string(++serial);
  if (!report.contains("gameVersion")) report["gameVersion"] = V().gameVersion;
  json& list = pending();
  list.push_back(report);
  while (list.size() > kMaxKept) list.erase(0);
  saveGame();
  send(report);
}

void sendPendingQuestionReports() {
  // A copy, because the reply handlers erase from the live list.
  const json list = pending();
  if (list.empty()) return;
  zprint('Q', std::to_string(list.size()) + " question report(s) kept from before");
  for (const json& report : list) send(report);
}

void registerQuestionReportOps() {
  registerOp(op("sendPendingQuestionReports", sendPendingQuestionReports));
}

}  // namespace lumora

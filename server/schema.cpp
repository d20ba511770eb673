#include "server/schema.h"

#include <algorithm>
#include <unordered_map>

namespace lumora::server {

namespace {

Column text(const char* name, size_t maxBytes = 255) { return {name, ColumnKind::Text, maxBytes}; }
Column key(const char* name) { return {name, ColumnKind::Key, 255}; }

std::vector<Table> makeSchema() {
  Table players{"players", {{"id", ColumnKind::Id, 20}, key("deviceID")}, {{"deviceID"}, {"iOSplayerID"}}, {}};
  for (const char* name :
       {"emailValidationCode", "gameName", "gameVersion", "dateFirstPlayed", "dateLastPlayed", "timeLastPlayed",
        "localTimeLastPlayed", "devicePlatform", "deviceDetails", "deviceArchitecture", "deviceCountry",
        "deviceLanguage", "deviceManufacturer", "deviceModel", "businessModel", "store", "ipAddress", "ipCountry",
        "cityAndState", "longitude", "latitude", "questionsAnswered", "answeredRight", "accuracy", "categoryIndex1",
        "categoryIndex2", "categoryIndex3", "categoryIndex4", "categoryIndex5", "score", "level", "lives",
        "goldCoins", "coinsEarned", "friendsInvited", "certsEarned", "completedCategories"})
    players.columns.push_back(text(name));
  players.columns.push_back(text("notificationsToken", 1024));
  for (const char* name : {"rating", "share", "clickedRoviVer", "clickedVUR", "clickedQLF", "clickedAd", "gamerID",
                           "auth_type", "facebook_ID", "fbLoginAttempts"})
    players.columns.push_back(text(name));
  players.columns.push_back(key("iOSplayerID"));
  for (const char* name : {"iOSplayerName", "buyer", "amountSpent", "supportUs", "age", "firstName", "lastName",
                           "nickName", "email", "dateRegistered"})
    players.columns.push_back(text(name));
  players.columns.push_back({"numberOfAdditionalValidationSends", ColumnKind::Count, 20});
  for (const char* name : {"bestFinishedAccuracy", "bestFinishedScore", "page", "dateCert1Earned", "dateCert2Earned",
                           "dateCert3Earned", "dateCert4Earned", "dateCert5Earned", "dateCert6Earned"})
    players.columns.push_back(text(name));

  Table purchases{"purchases", {{"id", ColumnKind::Id, 20}, key("deviceID"), text("gamerID"), key("iOSplayerID"),
                                text("price"), {"amount", ColumnKind::Amount, 20}},
                  {{"deviceID"}, {"iOSplayerID"}}, {}};
  for (const char* name : {"itemPurchased", "howManyPurchased", "purchaseDate", "devicePlatform", "deviceDetails",
                           "deviceCountry", "deviceLanguage", "IPaddress", "IPcountry", "store", "gameVersion",
                           "level", "lives", "goldCoins", "certsEarned", "playerFirstLastName", "businessModel",
                           "gameName"})
    purchases.columns.push_back(text(name));
  // Store receipts run to tens of kilobytes (an App Store receipt with many transactions more); a bound stays.
  for (auto c : {text("tReceipt", kMaxReceiptBytes), text("tIdentifier"), text("tDate"), text("tSignature", 8192)})
    purchases.columns.push_back(c);

  Table livesForGold{"lives_for_gold",
                     {{"id", ColumnKind::Id, 20}, key("deviceID"), text("lives"), text("gold"), text("dateTraded")},
                     {{"deviceID"}}, {}};
  Table sessions{"sessions",
                 {{"id", ColumnKind::Id, 20}, key("deviceID"), text("serverDateOfSession"),
                  text("serverTimeOfSession")},
                 {{"deviceID"}}, {}};
  Table ranking{"sortedplayers_cron", {{"id", ColumnKind::Count, 20}, {"rank", ColumnKind::Count, 20}}, {}, {"rank"}};

  Table finishers{"finishers", {{"id", ColumnKind::Id, 20}, key("deviceID"), text("dateFinished"), {"dateStarted", ColumnKind::Key, 64},
                                {"dtStarted", ColumnKind::Key, 64}},
                  {}, {"deviceID", "dateStarted", "dtStarted"}};
  for (const auto& name : finisherArguments())
    if (std::none_of(finishers.columns.begin(), finishers.columns.end(), [&](const Column& c) { return c.name == name; }))
      finishers.columns.push_back(text(name.c_str()));
  finishers.columns.push_back({"timesReported", ColumnKind::Count, 20});
  finishers.serverOnly = true;
  // The link of a validation mail: its token is secret, so no statement of a client reads this table.
  Table validations{"email_validations",
                    {{"playerId", ColumnKind::Count, 20}, {"token", ColumnKind::Key, 64}, text("email"),
                     {"createdAt", ColumnKind::Count, 20}, {"sentAt", ColumnKind::Count, 20}},
                    {{"token"}}, {"playerId"}, true};
  // Jobs that one server of several runs at a time (the ranking): who holds each, and until when (Unix seconds).
  Table leases{"server_leases",
               {{"name", ColumnKind::Key, 64}, {"holder", ColumnKind::Key, 128}, {"expires", ColumnKind::Count, 20}},
               {}, {"name"}, true};
  // Players' reports of a wrong question, for the editor (lumora-server --reports); no client reads them back.
  Table questionReports{"question_reports",
                        {{"id", ColumnKind::Id, 20}, key("questionId"), text("category"), text("translation"),
                         text("reason"), text("reportText", kMaxReportTextBytes), key("deviceID"),
                         text("gameVersion"), key("dateReported")},
                        {{"questionId"}, {"dateReported"}}, {}};
  return {players, purchases, livesForGold, sessions, ranking, finishers, validations, leases, questionReports};
}

}  // namespace

namespace {

std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Looks names up by a view, so that a statement's names are found without a copy of each.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// The columns of the schema's tables by their names in lower case (the first of a name, as a search would find):
// the statement reader looks up some fifty a statement.
const Column* indexed(const Table& table, std::string_view lowerName) {
  using Index = std::unordered_map<std::string, const Column*, NameHash, std::equal_to<>>;
  static const std::unordered_map<const Table*, Index> indexes = [] {
    std::unordered_map<const Table*, Index> all;
    for (const auto& t : schema())
      for (const auto& c : t.columns) all[&t].emplace(lowerCase(c.name), &c);
    return all;
  }();
  const auto index = indexes.find(&table);
  if (index == indexes.end()) {  // a table of its own, not of the schema
    for (const auto& c : table.columns)
      if (lowerCase(c.name) == lowerName) return &c;
    return nullptr;
  }
  const auto found = index->second.find(lowerName);
  return found == index->second.end() ? nullptr : found->second;
}

}  // namespace

const Column* Table::find(const std::string& column) const {
  const Column* found = columnAnyCase(*this, column);
  if (found && found->name == column) return found;
  if (!found) return nullptr;
  for (const auto& c : columns)  // another spelling of a name that differs only in case
    if (c.name == column) return &c;
  return nullptr;
}

const std::vector<Table>& schema() {
  static const std::vector<Table> tables = makeSchema();
  return tables;
}

const Table* findTable(const std::string& name) {
  for (const auto& t : schema())
    if (t.name == name) return &t;
  return nullptr;
}

const Column* columnAnyCase(const Table& table, std::string_view name) {
  // No column's name is this long: a longer one is no column, and needs no room of its own.
  char lower[64];
  if (name.size() > sizeof lower) return nullptr;
  for (size_t k = 0; k < name.size(); ++k)
    lower[k] = name[k] >= 'A' && name[k] <= 'Z' ? static_cast<char>(name[k] - 'A' + 'a') : name[k];
  return indexed(table, std::string_view(lower, name.size()));
}

std::string canonicalColumn(const Table& table, const std::string& name) {
  const Column* found = columnAnyCase(table, name);
  return found ? found->name : "";
}

const std::vector<std::string>& finisherArguments() {
  static const std::vector<std::string> names = {
      "deviceID",      "dateFinished",     "dateStarted",        "dtStarted",          "auth_type",
      "friendsInvited", "buyer",           "amountSpent",        "firstName",          "lastName",
      "nickName",      "email",            "devicePlatform",     "deviceDetails",      "cityAndState",
      "deviceCountry", "ipCountry",        "deviceLanguage",     "deviceManufacturer", "deviceModel",
      "deviceArchitecture", "gameVersion", "score",              "level",              "lives",
      "goldCoins",     "coinsEarned",      "accuracy",           "bestFinishedAccuracy", "answeredRight",
      "totalNumberOfQuestions", "questionsRightWithHelp"};
  return names;
}

}  // namespace lumora::server

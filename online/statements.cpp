/*
 * Turns a database command number into the SQL text that is sent for it. buildStatement picks a
 * builder; the builder reads G's saved record and V's state of the run at that moment, so both
 * must already hold the values to be sent. Small helpers turn each value into finished SQL, and
 * updatePlayers and insertInto join the column lists without escaping anything more.
 * printStatements loads game.json into G and runs the same builders to show their output.
 */
#include "online/statements.h"

#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "app/game.h"
#include "app/saved_game.h"
#include "online/database.h"
#include "engage/store_vars.h"
#include "online/replies.h"
#include "online/wire.h"

namespace lumora {

namespace {

// SQL calls that the database evaluates with its own clock. They go into the column lists bare:
// passed through literal they would be stored as the text 'CURDATE()'.
const std::string kServerDate = "CURDATE()";
const std::string kServerTime = "CURTIME()";

// A value as the text it is written as: texts as they are, numbers in the statement format.
std::string plain(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Integers pass through double as well, and formatStatementNumber keeps 14 significant digits,
  // so a longer id survives only if the record holds it as a string.
  if (value.is_number()) return wire::formatStatementNumber(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // A null, which is also what field gives for an absent name, becomes an empty text: the column
  // is set to '' and not to NULL.
  if (value.is_null()) return "";
  // Lists and objects are written as their JSON text.
  return value.dump();
}

// Looks a name up without adding it to the record; an absent name gives a JSON null.
json field(const std::string& name) {
  const auto& data = G().data;
  auto it = data.find(name);
  return it == data.end() ? json() : *it;
}

// Numbers are quoted too: 12 becomes '12'.
std::string literal(const json& value) { return wire::quoteLiteral(plain(value)); }
std::string literal(const std::string& value) { return wire::quoteLiteral(value); }
// Needed for calls such as literal(""): a char pointer converts equally well to json and to
// std::string, so without this overload the call would be ambiguous.
std::string literal(const char* value) { return wire::quoteLiteral(value); }
std::string literal(double value) { return wire::quoteLiteral(wire::formatStatementNumber(value)); }
std::string literal(int value) { return literal(static_cast<double>(value)); }
// The same literal between double quotes: the escaping covers both kinds of quote.
std::string doubleLiteral(const json& value) {
  // The first and last characters of a literal are its delimiters, so swapping those two is
  // enough: 'say \"hi\"' becomes "say \"hi\"".
  std::string s = literal(value);
  s.front() = s.back() = '"';
  return s;
}
// A field of G as a literal. A missing field gives '', so naming a column with g overwrites the
// server's value even when the record knows nothing; columns that must keep their value have to be
// left out of the list.
std::string g(const std::string& name) { return literal(field(name)); }
// MySQL reads double quotes as a text only while its ANSI_QUOTES mode is off; in that mode they
// would name a column.
std::string gDouble(const std::string& name) { return doubleLiteral(field(name)); }
std::string localTime() { return literal(localTimeOfDay()); }

// Category counter k (1 to 5): slot k + 1 of G.questionCounterPerCategory.
std::string categoryCounter(int k) {
  const json list = field("questionCounterPerCategory");
  // The index counts from zero, so counter 1 reads the second element and the list's first element
  // is skipped.
  const size_t slot = static_cast<size_t>(k);
  // A missing or short list gives '' for the counter instead of reading past the end.
  return literal(list.is_array() && slot < list.size() ? list[slot] : json());
}

// The player's id where it stands bare in a condition; accessDB refuses the by-id commands unless it is all digits.
std::string bareId() { return G().text("DB_id", "0"); }

using Columns = std::vector<std::pair<std::string, std::string>>;

// Names, values and condition are taken as finished SQL. With page and '3' and the condition id =
// 7 the result is UPDATE players SET page = '3' WHERE id = 7. The list must not be empty, or SET
// would have nothing after it.
std::string updatePlayers(const Columns& set, const std::string& where) {
  std::string s = "UPDATE players SET ";
  for (size_t i = 0; i < set.size(); ++i) s += (i ? ", " : "") + set[i].first + " = " + set[i].second;
  return s + " WHERE " + where;
}

// Names and values grow in the same loop, so the two lists keep the same order and length, which
// is what pairs them in an INSERT.
std::string insertInto(const std::string& table, const Columns& columns) {
  std::string names, values;
  for (size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", " : "") + columns[i].first;
    values += (i ? ", " : "") + columns[i].second;
  }
  return "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")";
}

// Without DB_id in G this reads id = 0, as bareId falls back to "0".
std::string byId() { return "id = " + bareId(); }

std::string getDB_id() { return "SELECT id, email FROM players WHERE deviceID = " + g("deviceID"); }

// Needs no player id, only the device id. The statements that use byId reach the new row only once
// its id is in G as DB_id.
std::string createRecord() {
  return insertInto("players", {{"deviceID", g("deviceID")},
                                {"emailValidationCode", "0"},
                                {"gameName", literal(V().appName)},
                                {"dateFirstPlayed", kServerDate},
                                {"gameVersion", literal(V().gameVersion)}});
}

// The id is quoted here, unlike in byId, so a missing DB_id gives id = '' and not id = 0.
std::string restoreDeviceRecord() { return "SELECT * FROM players WHERE id = " + g("DB_id"); }

// Also sets emailValidationCode back to 0, over whatever the row held, including the empty code
// that updateMainGameVariables writes for a Facebook login.
std::string createFirstFields() {
  return updatePlayers({{"gameName", literal(V().appName)},
                        {"dateLastPlayed", kServerDate},
                        {"timeLastPlayed", kServerTime},
                        {"localTimeLastPlayed", localTime()},
                        {"devicePlatform", g("platform")},
                        {"deviceDetails", g("androidApiLeveloriOSmodel")},
                        {"deviceArchitecture", g("deviceArchitecture")},
                        {"deviceCountry", g("systemLocaleCountry")},
                        {"deviceLanguage", g("systemLocaleLanguage")},
                        {"deviceManufacturer", g("deviceManufacturer")},
                        {"deviceModel", g("deviceModel")},
                        {"gameVersion", literal(V().gameVersion)},
                        {"emailValidationCode", "0"},
                        {"businessModel", g("businessModel")},
                        {"store", g("store")}},
                       byId());
}

std::string sendIPandCountry() {
  return updatePlayers({{"gameName", literal(V().appName)},
                        {"ipAddress", g("ipAddress")},
                        {"dateLastPlayed", kServerDate},
                        {"timeLastPlayed", kServerTime},
                        {"localTimeLastPlayed", localTime()},
                        {"ipCountry", g("ipCountry")}},
                       byId());
}

// Accepts exactly dateCert1Earned to dateCert6Earned. The name comes from the saved record and is
// placed in the statement as a column, where quoting a value does not help, so only this fixed
// form may pass.
bool isCertificateDateColumn(const std::string& name) {
  // 8 letters, one digit and 6 letters make 15. The length is tested first, so that compare at 9
  // and name[8] stay inside the text.
  return name.size() == 15 && name.rfind("dateCert", 0) == 0 && name.compare(9, 6, "Earned") == 0 &&
         name[8] >= '1' && name[8] <= '6';
}

// The list is built in stretches because some columns are conditional: a column left out keeps
// what the server has, while a listed one is overwritten.
std::string updateMainGameVariables() {
  const Vars& v = V();
  Columns c = {{"gameName", literal(v.appName)},
               {"dateLastPlayed", kServerDate},
               {"timeLastPlayed", kServerTime},
               {"localTimeLastPlayed", localTime()},
               {"deviceID", g("deviceID")},
               {"devicePlatform", g("platform")},
               {"deviceDetails", g("androidApiLeveloriOSmodel")},
               {"deviceCountry", g("systemLocaleCountry")},
               {"deviceLanguage", g("systemLocaleLanguage")},
               {"deviceManufacturer", g("deviceManufacturer")},
               {"deviceModel", g("deviceModel")},
               {"deviceArchitecture", g("deviceArchitecture")},
               {"gameVersion", literal(v.gameVersion)},
               {"store", g("store")},
               {"questionsAnswered", g("numberOfQuestionsAnswered")},
               {"answeredRight", g("numberOfQuestionsAnsweredRight")},
               {"accuracy", g("accuracy")}};
  // Writes categoryIndex1 to categoryIndex5, each from the counter of the same number.
  for (int k = 1; k <= 5; ++k) c.push_back({"categoryIndex" + std::to_string(k), categoryCounter(k)});
  const Columns middle = {{"score", g("score")},
                          {"level", g("level")},
                          {"lives", g("lives")},
                          {"notificationsToken", g("notificationsToken")},
                          {"rating", gDouble("rating")},
                          {"clickedRoviVer", g("clickedRoviVer")},
                          {"clickedVUR", g("clickedVUR")},
                          {"clickedQLF", g("clickedQLF")},
                          {"clickedAd", g("clickedAd")},
                          {"gamerID", g("gamerID")}};
  c.insert(c.end(), middle.begin(), middle.end());
  // Both a missing id and "0" mean that there is no Facebook account, and then the server's
  // facebook_ID is left alone.
  if (G().text("facebook_ID", "0") != "0") {
    c.push_back({"facebook_ID", g("facebook_ID")});
    // A Facebook login counts as a validated e-mail address.
    if (G().text("auth_type") == "FB") c.push_back({"emailValidationCode", literal("")});
  }
  const Columns account = {{"fbLoginAttempts", g("fbLoginAttempts")}, {"iOSplayerID", g("iOSplayerID")},
                           {"iOSplayerName", g("iOSplayerName")},     {"buyer", g("buyer")},
                           {"amountSpent", g("amountSpent")},         {"businessModel", g("businessModel")}};
  c.insert(c.end(), account.begin(), account.end());
  // An empty answer is not sent, so it cannot wipe one stored earlier.
  if (!G().text("supportUs").empty()) c.push_back({"supportUs", g("supportUs")});
  if (G().has("reportDateCertEarnedToThisField")) {
    // The record names the column to stamp: with dateCert3Earned in this field the statement gains
    // dateCert3Earned = CURDATE(). The field is not cleared here, so each statement built while it
    // is still set writes the current date again.
    const std::string column = G().text("reportDateCertEarnedToThisField");
    // Any other name is dropped without a message and the rest of the update still goes out.
    if (isCertificateDateColumn(column)) c.push_back({column, kServerDate});
  }
  const Columns totals = {{"goldCoins", g("goldCoins")},
                          {"coinsEarned", g("coinsEarned")},
                          {"friendsInvited", g("friendsInvited")},
                          {"certsEarned", g("certsEarned")}};
  c.insert(c.end(), totals.begin(), totals.end());
  if (G().has("ageRangeGiven")) c.push_back({"age", g("ageRangeGiven")});
  c.push_back({"completedCategories", g("completedCategories")});
  return updatePlayers(c, byId());
}

// Serves commands 7 and 31, which differ in one column: 31 never sends facebook_ID, even when G
// has one. Each sending sets dateRegistered to the current date.
std::string registrationDetails(bool withFacebook) {
  Columns c = {{"auth_type", gDouble("auth_type")},   {"dateLastPlayed", kServerDate},
               {"timeLastPlayed", kServerTime},       {"localTimeLastPlayed", localTime()},
               {"dateRegistered", kServerDate},       {"firstName", gDouble("firstName")},
               {"lastName", gDouble("lastName")},     {"nickName", gDouble("nickName")}};
  if (withFacebook && G().text("facebook_ID", "0") != "0") c.push_back({"facebook_ID", g("facebook_ID")});
  c.push_back({"email", g("email")});
  return updatePlayers(c, byId());
}

// Used for commands 8 and 11. The statement itself only sets the two columns, the send counter to
// 0 and the code to 1.
std::string requestValidationEmail() {
  return updatePlayers({{"numberOfAdditionalValidationSends", "0"}, {"emailValidationCode", "1"}}, byId());
}

// Commands 9 and 10 send this same text, so only the command number tells their replies apart.
std::string selectValidationCode() { return "SELECT emailValidationCode FROM players WHERE " + byId(); }

std::string findIDfromIOSplayerID() {
  return "SELECT id, email FROM players WHERE iOSplayerID = " + g("iOSplayerID");
}

// The price, item and receipt come from V and storeVars and not from the saved record, so they
// must still describe this purchase when the statement is built.
std::string reportPurchase() {
  const Vars& v = V();
  // Cuts one byte, the currency sign: "$1.99" gives "1.99" for amount, while the price column
  // keeps the whole text. The test for empty is needed because substr(1) throws on an empty
  // string.
  const std::string priceText = v.price.empty() ? std::string() : v.price.substr(1);
  Columns c = {{"deviceID", g("deviceID")},
               {"gamerID", g("gamerID")},
               {"iOSplayerID", g("iOSplayerID")},
               {"price", literal(v.price)},
               {"amount", literal(makeStringIntoDecimalNumber(priceText))},
               {"itemPurchased", literal(v.itemPurchased)},
               {"howManyPurchased", literal(v.howManyPurchased)},
               {"purchaseDate", kServerDate},
               {"devicePlatform", g("platform")},
               {"deviceDetails", g("androidApiLeveloriOSmodel")},
               {"deviceCountry", g("systemLocaleCountry")},
               {"deviceLanguage", g("systemLocaleLanguage")},
               {"IPaddress", g("ipAddress")},
               {"IPcountry", g("ipCountry")},
               {"store", g("store")},
               {"gameVersion", literal(v.gameVersion)},
               {"level", g("level")},
               {"lives", g("lives")},
               {"goldCoins", g("goldCoins")},
               {"certsEarned", g("certsEarned")}};
  // The name "none" counts as no name; then the column is left out of the row.
  if (G().has("firstName") && G().text("firstName") != "none")
    // Two long names together may pass the 255 bytes the server keeps: cut between characters.
    c.push_back(
        {"playerFirstLastName", literal(wire::cutUtf8(G().text("lastName") + ", " + G().text("firstName"), 255))});
  const Columns rest = {{"businessModel", g("businessModel")},
                        {"gameName", literal(v.appName)},
                        {"tReceipt", literal(storeVars().transactionReceipt)},
                        {"tIdentifier", literal(storeVars().transactionIdentifier)},
                        {"tDate", literal(storeVars().transactionDate)},
                        {"tSignature", literal(storeVars().transactionSignature)}};
  c.insert(c.end(), rest.begin(), rest.end());
  return insertInto("purchases", c);
}

std::string sumTotalPurchase() {
  // An iOSplayerID of fewer than 5 characters counts as missing. reportPurchase stores '' for a
  // missing one, so a search by it would add up the purchases of other players without an id. On
  // Android the device id is used whatever the other field holds.
  const bool byDevice = G().text("platform") == "android" || G().text("iOSplayerID").size() < 5;
  // SQL's sum over no rows is NULL and not 0, so a player without purchases gets a null cell.
  return std::string("SELECT sum(amount) FROM purchases WHERE ") +
         (byDevice ? "deviceID = " + g("deviceID") : "iOSplayerID = " + g("iOSplayerID"));
}

std::string getBestFinishedAccuracy() { return "SELECT bestFinishedAccuracy FROM players WHERE id = " + g("DB_id"); }

std::string setBestFinishedAccuracy() {
  return updatePlayers({{"bestFinishedAccuracy", g("bestFinishedAccuracy")}, {"bestFinishedScore", g("bestFinishedScore")}},
                       "id = " + g("DB_id"));
}

// Finds the row by device, so it works before the player's id is known.
std::string reportPage() { return updatePlayers({{"page", g("page")}}, "deviceID = " + g("deviceID")); }

std::string sendLocation() {
  return updatePlayers({{"ipAddress", g("ipAddress")},
                        {"cityAndState", g("cityAndState")},
                        {"longitude", g("longitude")},
                        {"latitude", g("latitude")},
                        {"dateLastPlayed", kServerDate},
                        {"timeLastPlayed", kServerTime},
                        {"localTimeLastPlayed", localTime()},
                        {"ipCountry", g("ipCountry")}},
                       byId());
}

// Takes both amounts from V, which must still hold the trade when this is built.
std::string reportGoldForLivesTrade() {
  return insertInto("lives_for_gold", {{"deviceID", g("deviceID")},
                                       {"lives", literal(V().numberOfLivesReceivedForTradingGold)},
                                       {"gold", literal(V().numberOfGoldTradedForLives)},
                                       {"dateTraded", kServerDate}});
}

std::string reportSession() {
  return insertInto("sessions",
                    {{"deviceID", g("deviceID")}, {"serverDateOfSession", kServerDate}, {"serverTimeOfSession", kServerTime}});
}

// Ends in WHERE, so a condition must follow. Both tables have an id column, hence the table names
// in front of the columns.
const char* const kRankedPlayers =
    "SELECT * FROM sortedplayers_cron JOIN players ON sortedplayers_cron.id = players.id WHERE ";

// The player with up to 20 neighbours on each side. Rank 100 gives rank > 79, so with one player
// per rank the 41 rows are 80 to 120; rank 5 gives rank > -16, so the rows start at 1. If the
// player has no row in sortedplayers_cron, the inner SELECT is NULL and nothing comes back.
std::string rankPlayersAndGetRange() {
  return std::string(kRankedPlayers) + "sortedplayers_cron.rank > (SELECT rank FROM sortedplayers_cron WHERE " +
         byId() + ") - 21 ORDER BY sortedplayers_cron.rank ASC LIMIT 0, 41";
}

std::string getTopPlayerFromCronRank() { return std::string(kRankedPlayers) + "sortedplayers_cron.rank = 1"; }

std::string addToFinishers() {
  const Vars& v = V();
  // A CALL matches its arguments by position alone. These 32 must stay in the order in which the
  // procedure declares them; adding, removing or swapping one here needs the same change there.
  const std::vector<std::string> args = {
      g("deviceID"),           kServerDate,          g("dateStarted"),
      g("dtStarted"),          g("auth_type"),       g("friendsInvited"),
      g("buyer"),              g("amountSpent"),     g("firstName"),
      g("lastName"),           g("nickName"),        g("email"),
      g("platform"),           g("androidApiLeveloriOSmodel"), g("cityAndState"),
      g("systemLocaleCountry"), g("ipCountry"),      g("systemLocaleLanguage"),
      g("deviceManufacturer"), g("deviceModel"),     g("deviceArchitecture"),
      literal(v.gameVersion),   g("score"),           g("level"),
      g("lives"),              g("goldCoins"),       g("coinsEarned"),
      g("accuracy"),           g("bestFinishedAccuracy"), g("numberOfQuestionsAnsweredRight"),
      literal(v.totalNumberOfQuestions), g("questionsRightWithHelp")};
  std::string s = "CALL updateFinishers(";
  for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
  return s + ")";
}

}  // namespace

std::string localTimeOfDay() {
  // The time comes from the game's clock, so it follows whatever epochSeconds reports.
  const std::time_t t = static_cast<std::time_t>(game().epochSeconds());
  std::tm local{};
  localtime_r(&t, &local);
  char buf[16];
  // The seconds are fixed at 00: 9:05:47 in the morning gives 09:05:00.
  std::snprintf(buf, sizeof buf, "%02d:%02d:00", local.tm_hour, local.tm_min);
  return buf;
}

// Some numbers share a builder: 8 with 11, 9 with 10, and 7 with 31 apart from its flag. A number
// without a case gives nullopt, which callers must take as nothing to send.
std::optional<std::string> buildStatement(int number) {
  switch (number) {
    case 1: return getDB_id();
    case 2: return createRecord();
    case 3: return restoreDeviceRecord();
    case 4: return createFirstFields();
    case 5: return sendIPandCountry();
    case 6: return updateMainGameVariables();
    case 7: return registrationDetails(true);
    case 8: return requestValidationEmail();
    case 9: return selectValidationCode();
    case 10: return selectValidationCode();
    case 11: return requestValidationEmail();
    case 16: return findIDfromIOSplayerID();
    case 17: return reportPurchase();
    case 18: return sumTotalPurchase();
    case 19: return getBestFinishedAccuracy();
    case 20: return setBestFinishedAccuracy();
    case 21: return reportPage();
    case 23: return sendLocation();
    case 24: return reportGoldForLivesTrade();
    case 25: return reportSession();
    case 27: return rankPlayersAndGetRange();
    case 28: return getTopPlayerFromCronRank();
    case 29: return addToFinishers();
    case 31: return registrationDetails(false);
    default: return std::nullopt;
  }
}

int printStatements() {
  // The record as it stands in the documents folder, with the defaults of absent fields; nothing is written.
  if (auto text = game().platform->files->read(platform::Dir::Documents, "game.json")) {
    // With exceptions off, a broken file parses to a discarded value. That is not an object, so it
    // ends in the message below like a list or a bare number would.
    json record = json::parse(*text, nullptr, false);
    if (record.is_object()) G().data = std::move(record);
    else std::fprintf(stderr, "game.json is not a JSON object; the defaults are used\n");
  }
  // Must come after the load: the assignment above replaces the whole record, and defaults set
  // before it would be lost.
  setUnsetGamerVariables();
  // Commands without a statement print no line.
  for (const DBCommand& c : dbCommands())
    if (auto statement = buildStatement(c.number)) std::printf("%s\t%s\n", c.name, statement->c_str());
  return 0;
}

}  // namespace lumora

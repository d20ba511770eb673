/*
 * Everything here only puts text together; nothing is sent or parsed. Quoted literals and bare SQL
 * such as CURDATE() are paired with column names, and two joiners turn such a list into one UPDATE
 * or INSERT, while the SELECT and CALL texts are written out directly. A player's builders draw on
 * its map and id and change neither, so they can be called in any order and as often as wanted.
 * The last function runs them all for one player. The order of the pairs is the order of the
 * columns in the text.
 */
#pragma once
// The statements the game sends, built here as the game builds them, from a player whose values are named by
// column. Tests of the parser, the stores and the HTTP front share them.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "online/wire.h"

namespace lumora::servertest {

inline std::string q(const std::string& value) { return wire::quoteLiteral(value); }
// Only the two outer characters are replaced, so the inside stays as quoteLiteral left it. The
// result must therefore come back with a quote at each end.
inline std::string dq(const std::string& value) {
  std::string s = wire::quoteLiteral(value);
  s.front() = s.back() = '"';
  return s;
}

using Columns = std::vector<std::pair<std::string, std::string>>;

// Values and the condition go in as given, so the caller quotes them. For id 1,
// sendValidationEmail gives "UPDATE players SET numberOfAdditionalValidationSends = 0,
// emailValidationCode = 1 WHERE id = 1". The list needs at least one pair to make a valid
// statement.
inline std::string update(const std::string& table, const Columns& set, const std::string& where) {
  std::string s = "UPDATE " + table + " SET ";
  for (size_t i = 0; i < set.size(); ++i) s += (i ? ", " : "") + set[i].first + " = " + set[i].second;
  return s + " WHERE " + where;
}

inline std::string insert(const std::string& table, const Columns& columns) {
  std::string names, values;
  // Both lists grow in the same pass, which keeps the nth name matched to the nth value.
  for (size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", " : "") + columns[i].first;
    values += (i ? ", " : "") + columns[i].second;
  }
  return "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")";
}

// A player as the statements see it: values by column name; a column not given is "v-" and its name.
struct Player {
  // Kept apart from the map: an "id" entry in values would not change the condition that byId()
  // builds.
  std::string id = "1";
  // Keys are case-sensitive: sendIPandCountry reads ipAddress and ipCountry, while reportPurchase
  // reads IPaddress and IPcountry, so a test that sets one spelling leaves the other at its
  // fallback.
  std::map<std::string, std::string> values = {{"deviceID", "device-0001"}, {"score", "12"}, {"accuracy", "87.5"},
                                               {"level", "5"},             {"nickName", "Bo"}};

  // The fallback carries the column's name, so two unset columns never share a value and a mix-up
  // between them shows in the text. A column set to an empty string stays empty.
  std::string at(const std::string& column) const {
    auto found = values.find(column);
    return found == values.end() ? "v-" + column : found->second;
  }
  std::string lit(const std::string& column) const { return q(at(column)); }
  // The id is bare here, whereas restoreDeviceRecord and the bestFinished statements quote it. The
  // two forms are different text, so one cannot stand in for the other where the exact statement
  // matters.
  std::string byId() const { return "id = " + id; }

  // Keeps the order of the names and quotes every value, numbers too: the score 12 goes out as a
  // string literal.
  Columns columns(std::initializer_list<const char*> names) const {
    Columns c;
    for (const char* n : names) c.push_back({n, lit(n)});
    return c;
  }
  Columns lastPlayed() const {
    // The two functions stay unquoted so that the database evaluates them; in quotes they would be
    // plain text. The local time is fixed, which keeps the statement the same from run to run.
    return {{"dateLastPlayed", "CURDATE()"}, {"timeLastPlayed", "CURTIME()"}, {"localTimeLastPlayed", q("09:05:00")}};
  }

  std::string getDB_id() const { return "SELECT id, email FROM players WHERE deviceID = " + lit("deviceID"); }
  std::string createRecord() const {
    return insert("players", {{"deviceID", lit("deviceID")},
                              {"emailValidationCode", "0"},
                              {"gameName", lit("gameName")},
                              {"dateFirstPlayed", "CURDATE()"},
                              {"gameVersion", lit("gameVersion")}});
  }
  std::string restoreDeviceRecord() const { return "SELECT * FROM players WHERE id = " + q(id); }
  // An UPDATE, so the row must already exist and its id be known.
  std::string createFirstFields() const {
    Columns c = columns({"gameName"});
    // The loop keeps the returned list alive until it ends, so p may refer into it.
    for (auto& p : lastPlayed()) c.push_back(p);
    for (auto& p : columns({"devicePlatform", "deviceDetails", "deviceArchitecture", "deviceCountry", "deviceLanguage",
                            "deviceManufacturer", "deviceModel", "gameVersion"}))
      c.push_back(p);
    c.push_back({"emailValidationCode", "0"});
    for (auto& p : columns({"businessModel", "store"})) c.push_back(p);
    return update("players", c, byId());
  }
  std::string sendIPandCountry() const {
    Columns c = columns({"gameName", "ipAddress"});
    for (auto& p : lastPlayed()) c.push_back(p);
    c.push_back({"ipCountry", lit("ipCountry")});
    return update("players", c, byId());
  }
  // everyShape fills this by position, so a field moved or inserted here changes what its braces
  // mean.
  struct MainOptions {
    bool facebook = false, facebookLogin = false, supportUs = false, age = false;
    std::string certificate;  // dateCertNEarned, or none
  };
  // Optional columns go in at their own places, not at the end. With no option set there are 43
  // columns; all of them set add five, making 48.
  std::string updateMainGameVariables(const MainOptions& o) const {
    Columns c = columns({"gameName"});
    for (auto& p : lastPlayed()) c.push_back(p);
    for (auto& p : columns({"deviceID", "devicePlatform", "deviceDetails", "deviceCountry", "deviceLanguage",
                            "deviceManufacturer", "deviceModel", "deviceArchitecture", "gameVersion", "store",
                            "questionsAnswered", "answeredRight", "accuracy", "categoryIndex1", "categoryIndex2",
                            "categoryIndex3", "categoryIndex4", "categoryIndex5", "score", "level", "lives",
                            "notificationsToken"}))
      c.push_back(p);
    c.push_back({"rating", dq(at("rating"))});
    for (auto& p : columns({"clickedRoviVer", "clickedVUR", "clickedQLF", "clickedAd", "gamerID"})) c.push_back(p);
    if (o.facebook) c.push_back({"facebook_ID", lit("facebook_ID")});
    // Needs both flags: facebookLogin without facebook adds nothing.
    if (o.facebook && o.facebookLogin) c.push_back({"emailValidationCode", q("")});
    for (auto& p : columns({"fbLoginAttempts", "iOSplayerID", "iOSplayerName", "buyer", "amountSpent", "businessModel"}))
      c.push_back(p);
    if (o.supportUs) c.push_back({"supportUs", lit("supportUs")});
    // The option is itself the column's name and goes in unquoted; its value is the current date.
    if (!o.certificate.empty()) c.push_back({o.certificate, "CURDATE()"});
    for (auto& p : columns({"goldCoins", "coinsEarned", "friendsInvited", "certsEarned"})) c.push_back(p);
    if (o.age) c.push_back({"age", lit("age")});
    c.push_back({"completedCategories", lit("completedCategories")});
    return update("players", c, byId());
  }
  std::string updateMainGameVariables() const { return updateMainGameVariables(MainOptions{}); }
  std::string registration(bool withFacebook) const {
    Columns c = {{"auth_type", dq(at("auth_type"))}};
    for (auto& p : lastPlayed()) c.push_back(p);
    c.push_back({"dateRegistered", "CURDATE()"});
    // The names and auth_type take double quotes while the other literals go through lit(), so one
    // statement mixes both styles.
    for (const char* n : {"firstName", "lastName", "nickName"}) c.push_back({n, dq(at(n))});
    if (withFacebook) c.push_back({"facebook_ID", lit("facebook_ID")});
    c.push_back({"email", lit("email")});
    return update("players", c, byId());
  }
  std::string sendValidationEmail() const {
    return update("players", {{"numberOfAdditionalValidationSends", "0"}, {"emailValidationCode", "1"}}, byId());
  }
  std::string waitingForValidation() const { return "SELECT emailValidationCode FROM players WHERE " + byId(); }
  std::string findIDfromIOSplayerID() const {
    return "SELECT id, email FROM players WHERE iOSplayerID = " + lit("iOSplayerID");
  }
  std::string reportPurchase(const std::string& amount, bool withName) const {
    Columns c = columns({"deviceID", "gamerID", "iOSplayerID"});
    // The sum comes from the argument, not the player's map, and is written twice: "2.99" gives a
    // price of $2.99 and an amount of 2.99. sumTotalPurchase adds up the amount column.
    c.push_back({"price", q("$" + amount)});
    c.push_back({"amount", q(amount)});
    for (auto& p : columns({"itemPurchased", "howManyPurchased"})) c.push_back(p);
    c.push_back({"purchaseDate", "CURDATE()"});
    for (auto& p : columns({"devicePlatform", "deviceDetails", "deviceCountry", "deviceLanguage", "IPaddress",
                            "IPcountry", "store", "gameVersion", "level", "lives", "goldCoins", "certsEarned"}))
      c.push_back(p);
    // Joined before quoting, so both names form one literal, last name first.
    if (withName) c.push_back({"playerFirstLastName", q(at("lastName") + ", " + at("firstName"))});
    for (auto& p : columns({"businessModel", "gameName", "tReceipt", "tIdentifier", "tDate", "tSignature"}))
      c.push_back(p);
    return insert("purchases", c);
  }
  std::string sumTotalPurchase(bool byDevice) const {
    // The parentheses are needed: + binds tighter than ?:, so without them the SELECT part would
    // become the condition and vanish from the result.
    return "SELECT sum(amount) FROM purchases WHERE " +
           (byDevice ? "deviceID = " + lit("deviceID") : "iOSplayerID = " + lit("iOSplayerID"));
  }
  std::string getBestFinishedAccuracy() const {
    return "SELECT bestFinishedAccuracy FROM players WHERE id = " + q(id);
  }
  std::string setBestFinishedAccuracy() const {
    return update("players", columns({"bestFinishedAccuracy", "bestFinishedScore"}), "id = " + q(id));
  }
  // Finds the row by device, so the player's id plays no part.
  std::string reportPage() const { return update("players", columns({"page"}), "deviceID = " + lit("deviceID")); }
  std::string sendLocation() const {
    Columns c = columns({"ipAddress", "cityAndState", "longitude", "latitude"});
    for (auto& p : lastPlayed()) c.push_back(p);
    c.push_back({"ipCountry", lit("ipCountry")});
    return update("players", c, byId());
  }
  std::string reportGoldForLivesTrade() const {
    // Lives and gold are fixed at 5 and 100; the player's own values are not read.
    return insert("lives_for_gold",
                  {{"deviceID", lit("deviceID")}, {"lives", q("5")}, {"gold", q("100")}, {"dateTraded", "CURDATE()"}});
  }
  std::string reportSession() const {
    return insert("sessions",
                  {{"deviceID", lit("deviceID")}, {"serverDateOfSession", "CURDATE()"}, {"serverTimeOfSession", "CURTIME()"}});
  }
  std::string rankPlayersAndGetRange() const {
    // Takes the player with up to 20 neighbours on each side. At rank 50 the condition is rank >
    // 29, and 41 rows from there are ranks 30 to 70 if none is missing or shared. A player absent
    // from the ranking makes the subquery null, and no row matches.
    return "SELECT * FROM sortedplayers_cron JOIN players ON sortedplayers_cron.id = players.id WHERE "
           "sortedplayers_cron.rank > (SELECT rank FROM sortedplayers_cron WHERE " +
           byId() + ") - 21 ORDER BY sortedplayers_cron.rank ASC LIMIT 0, 41";
  }
  std::string getTopPlayerFromCronRank() const {
    return "SELECT * FROM sortedplayers_cron JOIN players ON sortedplayers_cron.id = players.id WHERE "
           "sortedplayers_cron.rank = 1";
  }
  std::string addToFinishers() const {
    // Arguments are matched by position, since no column name reaches the text: the device, the
    // date and the 30 values below make 32. Reordering the list would still give a well-formed
    // call, with values in the wrong parameters.
    std::string s = "CALL updateFinishers(" + lit("deviceID") + ", CURDATE()";
    for (const char* n : {"dateStarted", "dtStarted", "auth_type", "friendsInvited", "buyer", "amountSpent", "firstName",
                          "lastName", "nickName", "email", "devicePlatform", "deviceDetails", "cityAndState",
                          "deviceCountry", "ipCountry", "deviceLanguage", "deviceManufacturer", "deviceModel",
                          "deviceArchitecture", "gameVersion", "score", "level", "lives", "goldCoins", "coinsEarned",
                          "accuracy", "bestFinishedAccuracy", "answeredRight", "totalNumberOfQuestions",
                          "questionsRightWithHelp"})
      s += ", " + lit(n);
    return s + ")";
  }
};

// One of each statement of the game, named by its shape, for a player.
inline std::vector<std::pair<std::string, std::string>> everyShape(const Player& p) {
  // A list and not a map, because names repeat: updateMainGameVariables appears three times, with
  // no options, with all, and with facebook but no login. The 26 entries cover both settings of
  // each flag that a builder takes directly.
  return {
      {"getDB_id", p.getDB_id()},
      {"createRecord", p.createRecord()},
      {"restoreDeviceRecord", p.restoreDeviceRecord()},
      {"createFirstFields", p.createFirstFields()},
      {"sendIPandCountry", p.sendIPandCountry()},
      {"updateMainGameVariables", p.updateMainGameVariables()},
      {"updateMainGameVariables",
       p.updateMainGameVariables({true, true, true, true, "dateCert3Earned"})},
      {"updateMainGameVariables", p.updateMainGameVariables({true, false, false, false, ""})},
      {"sendRegistrationInfoThenWaitForValidationEmail", p.registration(true)},
      {"sendEMAILregistrationInfoWithoutNeedForValidation", p.registration(false)},
      {"sendValidationEmail", p.sendValidationEmail()},
      {"waitingForValidation", p.waitingForValidation()},
      {"findIDfromIOSplayerID", p.findIDfromIOSplayerID()},
      {"reportPurchase", p.reportPurchase("2.99", false)},
      {"reportPurchase", p.reportPurchase("2.99", true)},
      {"sumTotalPurchase", p.sumTotalPurchase(true)},
      {"sumTotalPurchase", p.sumTotalPurchase(false)},
      {"getBestFinishedAccuracy", p.getBestFinishedAccuracy()},
      {"setBestFinishedAccuracy", p.setBestFinishedAccuracy()},
      {"reportPage", p.reportPage()},
      {"sendLocation", p.sendLocation()},
      {"reportGoldForLivesTrade", p.reportGoldForLivesTrade()},
      {"reportSession", p.reportSession()},
      {"rankPlayersAndGetRange", p.rankPlayersAndGetRange()},
      {"getTopPlayerFromCronRank", p.getTopPlayerFromCronRank()},
      {"addToFinishers", p.addToFinishers()},
  };
}

}  // namespace lumora::servertest

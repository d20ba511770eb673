/*
 * Reacts to decoded database replies by changing the saved game G and the run's state in V and
 * onlineVars, and often by sending the next command, so that a chain of replies carries a longer
 * procedure. handleDBreply picks the reaction by command number. At start-up the lookup either
 * finds a record id and asks whether to restore or start over, or it leads to a new record whose
 * id is then fetched and first fields filled. A ranking refresh goes from the reply to
 * updateMainGameVariables over the top player to the window around the player's own row, and the
 * ranking flag is unset when that chain ends.
 */
#include "online/replies.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "screens/advert.h"
#include "app/system.h"
#include "app/widgets.h"
#include "online/database.h"
#include "online/gamecenter.h"
#include "online/online_vars.h"
#include "online/reply_check.h"
#include "play/progress_vars.h"

namespace lumora {

namespace {

// Chained commands go out through the scheduler with a fresh params record.
void send(const std::string& command, double delay = 1) {
  // dbParams runs at the moment of this call, not when the delay is over, so whatever the params
  // should reflect must be set before send is called.
  go2(GoTo{delay, namedOp("accessDB"), json::array({dbParams(command)})});
}

bool success(const json& reply) { return reply.contains("success") && reply["success"] == true; }
// An empty list still counts as a result here; nonEmptyResult is the stricter test.
bool hasResult(const json& reply) { return reply.contains("result") && !reply["result"].is_null(); }
bool nonEmptyResult(const json& reply) {
  return hasResult(reply) && (reply["result"].is_array() || reply["result"].is_object()) && !reply["result"].empty();
}

// A cell as text; numbers the way the game writes them, null (or anything else) as nothing.
std::optional<std::string> cellText(const json& cell) {
  if (cell.is_string()) return cell.get<std::string>();
  if (cell.is_number()) return formatNumber(cell.get<double>());
  return std::nullopt;
}

// A text that is a number from end to end.
std::optional<double> numberIn(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  // strtod stops at the first character it cannot use, so "12abc" leaves end at 'a' and is
  // refused. The finite check refuses "inf" and "nan", which strtod would accept.
  if (end == text->c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// ---- Record lookup (replies 1 and 16) -----------------------------------------------------------------------

void createRecordForThisDevice() {
  // Set before the command goes out: when the id of the new record arrives, recordLookup sees this
  // mark and sends createFirstFields instead of asking the player about restoring.
  onlineVars().noDBrecordYet = "YES";
  send("createRecord");
}

void afterGameCenterWait() {
  // The word "none" has four characters, so it ends the wait in waitForGameCenter like a real
  // player id and has to be excluded here by name.
  const std::string playerId = G().text("iOSplayerID");
  if (playerId == "none" || playerId.size() < 4)
    createRecordForThisDevice();
  else
    send("findIDfromIOSplayerID");
}

// Checks G.iOSplayerID now and then once a second, at most seven times in all.
void waitForGameCenter(int checksDone) {
  // The first check comes with checksDone 0 and the seventh with 6, about six seconds later; that
  // one goes on whether or not an id has arrived.
  if (G().text("iOSplayerID").size() >= 4 || checksDone + 1 >= 7) {
    afterGameCenterWait();
    return;
  }
  game().loop.after(1000, [checksDone] { waitForGameCenter(checksDone + 1); });
}

// A record id as the server keeps it: digits only, and not the "0" that means none.
bool validRecordId(const std::string& id) {
  // The second search refuses ids made of zeros alone, such as "000", while "007" passes. Eighteen
  // digits always fit a signed 64-bit integer.
  return !id.empty() && id.size() <= 18 && id.find_first_not_of("0123456789") == std::string::npos &&
         id.find_first_not_of('0') != std::string::npos;
}

void recordLookup(int number, const json& reply) {
  // A result that holds just the column names has no row 2, so it gives no id and counts as "no
  // record found", not as an error.
  const auto id = getDBfieldResponse("id", reply.value("result", json()));
  if (id && !validRecordId(*id)) {
    // Kept, such an id would leave every command by id refused for good.
    zprint('D', "the server sent an id that is not a number (" + replycheck::shortened(*id, 40) + "); not kept");
    retryLostReply(number);
    return;
  }
  if (id) {
    // The id is saved before the next step, so it is kept even if the game is closed while the
    // question or the next command is pending.
    G().set("DB_id", *id);
    saveGame();
    if (onlineVars().noDBrecordYet)
      send("createFirstFields");
    else
      askToRestoreGame();
    return;
  }
  if (onlineVars().recordCreated) {
    // The record made in this run is not found: ask again later, never make another one.
    zprint('D', "the record created in this run is not found yet");
    retryLostReply(1);
    return;
  }
  // Reply 16 and the android platform go straight to a new record. Elsewhere reply 1 first waits
  // for a Game Center id, by which an existing record may still be found.
  if (number == 16 || G().text("platform") == "android") {
    createRecordForThisDevice();
    return;
  }
  waitForGameCenter(0);
}

// ---- The restore question -----------------------------------------------------------------------------------

void removeEntryScreens() {
  engine::removeAndForget(V().G_ageSelection);
  engine::removeAndForget(V().G_connect);
  removeAd();
}

void startOver() {
  // The reset comes before send because the params record is built during that call; in the other
  // order it would be built from the game being given up.
  callOp("resetGame");
  send("updateMainGameVariables", 10);
  clearMostGroups();
  callOp("continueAtStartUp");
}

// ---- The restore (reply 3) ----------------------------------------------------------------------------------

struct RestoreRow {
  // Holds a reference, not a copy: the result must outlive the row. The cells come from row 2, the
  // first one below the column names.
  const json& result;
  std::optional<std::string> cell(const char* name) const { return getDBfieldResponse(name, result); }
};

// A present cell replaces the G value; a number stays a number.
void copyCell(const RestoreRow& row, const char* column, const char* into) {
  // An empty text is a present cell and replaces the G value; a missing, null or boolean cell
  // leaves it alone. A text that is no number replaces even a number.
  const auto value = row.cell(column);
  if (!value) return;
  const auto asNumber = numberIn(value);
  if (G().has(into) && G()[into].is_number() && asNumber)
    G().set(into, *asNumber);
  else
    G().set(into, *value);
}

// A present cell replaces the G value when it is larger as a number; true when it did.
bool takeLarger(const RestoreRow& row, const char* column, const char* into) {
  const auto value = numberIn(row.cell(column));
  if (!value || *value <= G().num(into)) return false;
  G().set(into, *value);
  return true;
}

// Merges the server's row into G field by field. auth_type is copied first because the
// registration test below reads it from G.
void mergeRestoredRecord(const RestoreRow& row) {
  Vars& v = V();
  copyCell(row, "gamerID", "gamerID");
  copyCell(row, "auth_type", "auth_type");
  const auto code = row.cell("emailValidationCode");
  // An e-mail registration becomes complete only when the code cell is present and empty. A
  // missing or null code proves nothing and leaves registration at 0, whereas "FB" needs no code.
  if (G().integer("registration") == 0 && (row.cell("auth_type") == "email" || G().text("auth_type") == "FB")) {
    if ((code && code->empty()) || G().text("auth_type") == "FB") G().set("registration", 1);
  }
  // A Facebook id names a photo file and a web address: digits only.
  const auto facebookId = row.cell("facebook_ID");
  const bool digits = facebookId && facebookId->size() > 2 && facebookId->size() <= 40 &&
                      facebookId->find_first_not_of("0123456789") == std::string::npos;
  G().set("facebook_ID", digits ? *facebookId : std::string("0"));
  if (G().text("platform") == "ios") {
    copyCell(row, "iOSplayerID", "iOSplayerID");
    copyCell(row, "iOSplayerName", "iOSplayerName");
  }
  initIOSgameCenter("query3", nullptr);
  for (const char* name : {"firstName", "lastName", "nickName", "email", "certsEarned"}) copyCell(row, name, name);
  getDeviceDetails();
  // The right answers and the category counters follow the total, so that the numbers belong
  // together. With 120 questions in G, a server total of 150 brings its companions along; a total
  // of 90 leaves them untouched, even where one counter is larger on the server.
  if (takeLarger(row, "questionsAnswered", "numberOfQuestionsAnswered")) {
    copyCell(row, "answeredRight", "numberOfQuestionsAnsweredRight");
    // The list is padded to six entries so that indexes 1 to 5 can be written: an empty list
    // becomes 0, 1, 1, 1, 1, 1. A category without a readable cell keeps its counter.
    json counters = G().has("questionCounterPerCategory") ? G()["questionCounterPerCategory"] : json::array();
    if (!counters.is_array()) counters = json::array();
    while (counters.size() < 6) counters.push_back(counters.empty() ? 0 : 1);
    for (int k = 1; k <= 5; ++k)
      if (const auto n = numberIn(row.cell(("categoryIndex" + std::to_string(k)).c_str())))
        counters[static_cast<size_t>(k)] = *n;
    G().set("questionCounterPerCategory", counters);
  }
  takeLarger(row, "score", "score");
  takeLarger(row, "level", "level");
  // takeLarger has already run when the second condition is tested. Before the title screen is
  // reached, a server value equal to defaultLives also wins over a larger one in G: with a default
  // of 5, a saved 8 goes back to 5.
  if (!takeLarger(row, "lives", "lives") && V().reachedTitleScreen == 0) {
    const auto lives = numberIn(row.cell("lives"));
    if (lives && *lives == v.defaultLives) G().set("lives", *lives);
  }
  // These values only grow, so what was gained on the device since the server's last update is not
  // lost. The cells of the next list are copied whatever G holds.
  for (const char* name : {"goldCoins", "coinsEarned", "friendsInvited"}) takeLarger(row, name, name);
  for (const char* name : {"rating", "share", "clickedRoviVer", "clickedVUR", "clickedQLF", "buyer"})
    copyCell(row, name, name);
  for (const char* name : {"amountSpent", "bestFinishedAccuracy", "bestFinishedScore"}) takeLarger(row, name, name);
  copyCell(row, "clickedAd", "clickedAd");
}

void restoreReply(const json& reply) {
  const json result = reply.value("result", json());
  const RestoreRow row{result};
  const auto id = row.cell("id");
  // A row with another id, or none, is not merged, but the steps after this block still run: the
  // game is unpaused and started again, so the player is not left waiting in the restore.
  if (id && *id == G().text("DB_id")) {
    mergeRestoredRecord(row);
    saveGame();
    if (G().integer("registration") == 1) send("getTopPlayerFromCronRank", 1000);
  } else {
    zprint('D', "the restored record is not this player's (id " + id.value_or("none") + ")");
  }
  unpauseGame();
  game().flags.askForNotificationsOnlyOncePerSession = false;
  game().flags.restoringGame = false;
  send("updateMainGameVariables");
  game().flags.justRestoredGame = true;
  game().loop.after(2000, [] { clearAllGroups(namedOp("startGame")); });
}

// ---- Ranking ------------------------------------------------------------------------------------------------

void clearRankingLists() {
  // The seven lists run in parallel, one index for one player, so they are emptied together.
  Vars& v = V();
  for (auto* list : {&v.DB_rankList, &v.DB_levelList, &v.DB_accuracyList, &v.DB_nickNameList, &v.DB_locationList,
                     &v.DB_facebook_IDlist, &v.DB_scoresList})
    list->clear();
}

void certificateDateAndRankingRefresh() {
  const std::string dateField = G().text("reportDateCertEarnedToThisField");
  // Takes two rounds when all six certificates are earned. With "dateCert5Earned" in the field,
  // this reply changes it to "dateCert6Earned" and sends another update; the reply to that one
  // finds the sixth already named and erases the field, which ends the repetition.
  if (G().has("reportDateCertEarnedToThisField") && dateField != "dateCert6Earned" &&
      G().text("certsEarned") == "YYYYYY") {
    // The sixth certificate's date goes out with one more update.
    G().set("reportDateCertEarnedToThisField", "dateCert6Earned");
    send("updateMainGameVariables", 100);
  } else {
    G().erase("reportDateCertEarnedToThisField");
  }
  saveGame();
  if (G().integer("registration") == 1 && onlineVars().gettingRankingFlag == "preparingforbusy") {
    // With nothing listed yet the refresh starts almost at once; otherwise the present list stays
    // for 4.5 seconds first. The command then has its own delay of 600 ms.
    const double wait = V().DB_rankList.empty() ? 1 : 4500;
    game().loop.after(wait, [] { send("getTopPlayerFromCronRank", 600); });
  }
}

void topPlayerReply(const json& reply) {
  // The old players go only now that new ones have arrived. The top player is put in first, and
  // the window is appended below by the next reply.
  clearRankingLists();
  addToRankingList(reply["result"], 2);
  send("rankPlayersAndGetRange", 100);
}

// How many players the window lists: what the progress screen found room for, else what fits on this screen.
int rankingWindowSize() {
  const Vars& v = V();
  if (progressVars().totalNumberOfRankingsWeHaveRoomToDisplay > 0)
    return progressVars().totalNumberOfRankingsWeHaveRoomToDisplay - 1;
  // The scale grows on squatter screens and never falls below 1. A screen 768 wide and 1024 high
  // gives 2.166667 / 1.333 * 0.8 = 1.3; with a font size of 20 a row is 26 high, 486.4 / 26 holds
  // 18 whole rows, and the result is 16.
  double scale = (2.166667 / (v.H / v.W)) * 0.8;
  if (scale < 1) scale = 1;
  const double rowHeight = v.mainFontSize * scale;
  return static_cast<int>(std::floor(v.H * 0.475 / rowHeight)) - 2;
}

void rankingWindowReply(const json& reply) {
  if (hasResult(reply)) {
    const json& result = reply["result"];
    int n = rankingWindowSize();
    // Rows count from 1, with the names in row 1. For a window of 16 the first row is 9, which
    // shows rows 9 to 24.
    int first = 25 - n;
    if (result.is_array())
      for (size_t r = 1; r < result.size(); ++r) {
        // The player's own row is found by the record id: the reply carries no other player's device id.
        const auto id = getDBfieldResponse("id", result, static_cast<int>(r + 1));
        if (id && *id == G().text("DB_id")) {
          const int own = static_cast<int>(r + 1);
          // Moves the window up so that the player keeps the same place in it. With 16 rows and
          // the player in row 14, first goes from 9 to 3 and rows 3 to 18 are shown, the player
          // eleven below the first, just as for row 20.
          if (own < 20) first -= 20 - own;
          break;
        }
      }
    // The names are not a player, so the window starts at row 2 at the earliest and gives up one
    // row. A player in row 12 would put first at 1; rows 2 to 16 are shown instead. Rows past the
    // end are skipped by addToRankingList.
    if (first < 2) {
      first = 2;
      n -= 1;
    }
    for (int row = first; row < first + n; ++row) addToRankingList(result, row);
  }
  // Unset with or without a result, because this reply ends the chain; otherwise gettingRanking
  // would stay true.
  setRankingFlag("", "rankPlayersAndGetRange reply");
}

// ---- Location (reply 22) ------------------------------------------------------------------------------------

void locationReply(const json& reply) {
  const json& result = reply["result"];
  // The reply check also lets an empty list through for this command. Then no field changes, and
  // the location already in G is sent.
  if (result.is_object()) {
    const std::pair<const char*, const char*> fields[] = {{"country", "ipCountry"},
                                                          {"ip", "ipAddress"},
                                                          {"cityAndState", "cityAndState"},
                                                          {"longitude", "longitude"},
                                                          {"latitude", "latitude"}};
    for (const auto& [member, into] : fields)
      if (result.contains(member))
        if (const auto value = cellText(result[member])) G().set(into, *value);
  }
  if (G().has("DB_id") && G().text("DB_id") != "0") send("sendLocation");
}

// The erased fields are not saved here: releaseHeldBackCommand saves the game in every case.
void finishersReply() {
  G().erase("sentDBfinishedData");
  G().erase("sentDBfinishedDataRefusals");
  releaseHeldBackCommand();
}

// A finishers report that the server refuses for what it holds is refused again at every start: after a few
// refusals it is dropped, and it never holds back the command it stood in front of.
constexpr int kFinishersRefusalsBeforeDropping = 3;

void finishersRefused() {
  // The count lives in G and is saved by releaseHeldBackCommand, so it goes on across restarts:
  // refusals one and two keep the report, the third drops it.
  const int refusals = G().integer("sentDBfinishedDataRefusals") + 1;
  if (refusals >= kFinishersRefusalsBeforeDropping) {
    zprint('D', "the finishers report was refused " + std::to_string(refusals) + " times; dropped");
    G().erase("sentDBfinishedData");
    G().erase("sentDBfinishedDataRefusals");
  } else {
    zprint('D', "the finishers report was refused (" + std::to_string(refusals) + " of " +
                    std::to_string(kFinishersRefusalsBeforeDropping) + ")");
    G().set("sentDBfinishedDataRefusals", refusals);
  }
  releaseHeldBackCommand();
}

}  // namespace

void releaseHeldBackCommand() {
  if (G().has("doTheseParamsAfterFinishedData") && G()["doTheseParamsAfterFinishedData"].is_object()) {
    // Sends the stored params as they were held back, not a fresh record. They are copied into the
    // scheduled call before the field is erased, so the erasure below does not touch them.
    go2(GoTo{100, namedOp("accessDB"), json::array({G()["doTheseParamsAfterFinishedData"]})});
  }
  G().erase("doTheseParamsAfterFinishedData");
  saveGame();
}

std::optional<std::string> getDBfieldResponse(const std::string& name, const json& result, int row) {
  auto missing = [&name]() -> std::optional<std::string> {
    zprint('D', "ERROR - COULD NOT FIND field:" + name);
    return std::nullopt;
  };
  if (!result.is_array() || result.empty() || row < 1 || static_cast<size_t>(row) > result.size()) return missing();
  const json& names = result[0];
  const json& values = result[static_cast<size_t>(row - 1)];
  // A null in the first cell makes the whole row count as missing, even when the wanted column has
  // a value: "score" is not found in a row of null and 5.
  if (!names.is_array() || names.empty() || names[0].is_null() || !values.is_array() || values.empty() ||
      values[0].is_null())
    return missing();
  for (size_t i = 0; i < names.size(); ++i) {
    if (!names[i].is_string() || names[i].get<std::string>() != name) continue;
    // A row may be shorter than the list of names; a column beyond its end is missing.
    if (i >= values.size()) return missing();
    const auto cell = cellText(values[i]);
    return cell ? cell : missing();
  }
  return missing();
}

void addToRankingList(const json& result, int row) {
  if (!result.is_array() || row < 2 || static_cast<size_t>(row) > result.size()) return;
  Vars& v = V();
  const auto rank = getDBfieldResponse("rank", result, row);
  // Players are told apart by the text of their rank. The top player, listed by topPlayerReply,
  // can come again within the window and must not appear twice.
  if (rank && std::find(v.DB_rankList.begin(), v.DB_rankList.end(), *rank) != v.DB_rankList.end()) return;
  const auto level = getDBfieldResponse("level", result, row);
  const auto accuracy = getDBfieldResponse("accuracy", result, row);
  const auto nickName = getDBfieldResponse("nickName", result, row);
  const auto location = getDBfieldResponse("cityAndState", result, row);
  const auto facebook = getDBfieldResponse("facebook_ID", result, row);
  const auto iOSname = getDBfieldResponse("iOSplayerName", result, row);
  const auto score = getDBfieldResponse("score", result, row);
  // These checks come before the first push_back, so a refused row leaves all seven lists at the
  // same length.
  if (!numberIn(rank) || !numberIn(level) || !numberIn(accuracy) || !nickName) return;
  std::string name = *nickName;
  std::string facebookId = facebook.value_or("");
  // An id under eight characters is stored as "0" and no photo is asked for. With a longer one the
  // iOSplayerName, if it has at least two characters, takes the place of the nickname, for the
  // photo request too.
  if (facebookId.size() < 8) {
    facebookId = "0";
  } else {
    if (iOSname && iOSname->size() > 1) name = *iOSname;
    callOp("getFBphoto", {facebookId, name});
  }
  v.DB_rankList.push_back(*rank);
  v.DB_levelList.push_back(*level);
  v.DB_accuracyList.push_back(*accuracy);
  v.DB_nickNameList.push_back(name);
  // A missing location or score is filled with an empty text, not skipped, because a gap would
  // shift the later players in that list.
  v.DB_locationList.push_back(location.value_or(""));
  v.DB_facebook_IDlist.push_back(facebookId);
  v.DB_scoresList.push_back(score.value_or(""));
}

void setRankingFlag(const std::string& flag, const std::string& where) {
  Vars& v = V();
  if (onlineVars().gettingRankingFlag == flag) return;
  zprint('D', "ranking flag " +
                  (onlineVars().gettingRankingFlag.empty() ? std::string("unset") : onlineVars().gettingRankingFlag) +
                  " -> " + (flag.empty() ? std::string("unset") : flag) + " (" + where + ")");
  onlineVars().gettingRankingFlag = flag;
  // gettingRanking mirrors the flag, so the flag has to be changed through this function to keep
  // the two in step.
  v.gettingRanking = !flag.empty();
}

double makeStringIntoDecimalNumber(const json& value) {
  std::string text;
  if (value.is_string()) text = value.get<std::string>();
  else if (value.is_number()) text = formatNumber(value.get<double>());
  else if (!value.is_null()) text = value.dump();
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.') kept += c;
  return numberIn(kept).value_or(0);
}

void getIPandCountry() { send("getLocation"); }

void askToRestoreGame() {
  // Set before the question can be shown, because the reply to command 23 sends
  // updateMainGameVariables only while this is 0; the server's record must not be overwritten
  // before the player has chosen to restore it.
  onlineVars().noPromptToRestore = 1;
  if (!game().flags.finallyFinishedInit) {
    game().loop.after(1000, askToRestoreGame);
    return;
  }
  removeAd();
  showAlert("New Game", "Do you want to start a new game? This will cause you to lose your previous progress.",
            {"Start Over", "Restore My Game"}, [](const json& event) {
              if (event.value("action", "") != "clicked") return;
              removeEntryScreens();
              // Buttons count from 1, so 1 is "Start Over" and anything else restores.
              if (event.value("index", 0) != 1) {
                restoreGame();
                return;
              }
              showAlert("New Game", "Are you sure you want to start over?", {"Yes", "No"}, [](const json& sure) {
                if (sure.value("action", "") != "clicked") return;
                // "No" does not lead back to the first question: it restores the game.
                if (sure.value("index", 0) == 1)
                  startOver();
                else
                  restoreGame();
              });
            });
}

void restoreGame() {
  game().flags.restoringGame = true;
  // Cleared for the new attempt; left over from an earlier one, it would make handleDBreply ignore
  // the reply to this restore.
  onlineVars().restoreGivenUp = false;
  // Tries again every 250 ms until neither transition runs, with restoringGame already set during
  // the wait.
  if (V().transitionInStatus || V().transitionOutStatus) {
    game().loop.after(250, restoreGame);
    return;
  }
  send("restoreDeviceRecord");
}

void handleDBreply(int number, const json& reply) {
  switch (number) {
    case 1:
    case 16:
      // Reply 1 goes on even with an empty result, since finding nothing is what leads to a new
      // record; reply 16 needs at least the column names.
      if (number == 1 || nonEmptyResult(reply)) recordLookup(number, reply);
      break;
    case 2:
      if (hasResult(reply) && success(reply)) {
        onlineVars().recordCreated = true;
        send("getDB_id");
      }
      break;
    case 3:
      // A reply that comes after the restore was given up restarts nothing.
      if (!onlineVars().restoreGivenUp)
        restoreReply(reply);
      else
        zprint('D', "a restore reply after the restore was given up; ignored");
      break;
    case 4:
      // Only a record made in this run takes this step; for one that existed before, the player's
      // answer to the restore question decides what is sent.
      if (nonEmptyResult(reply) && onlineVars().noDBrecordYet) {
        getIPandCountry();
        send("updateMainGameVariables");
      }
      break;
    case 6:
      if (nonEmptyResult(reply))
        certificateDateAndRankingRefresh();
      else if (onlineVars().gettingRankingFlag == "preparingforbusy")
        setRankingFlag("", "updateMainGameVariables refused");  // no refresh follows
      break;
    case 7:
    case 9:
    case 10:
    case 11:
    case 31:
      // Command numbers start at 1 and the table at 0, so command 7 is entry 6.
      callOp("registrationReply", {dbCommands()[static_cast<size_t>(number - 1)].name, reply});
      break;
    case 17:
      if (nonEmptyResult(reply)) send("sumTotalPurchase");
      break;
    case 18:
      if (nonEmptyResult(reply))
        if (const auto sum = getDBfieldResponse("sum(amount)", reply["result"])) {
          G().set("amountSpent", *sum);
          saveGame();
          send("updateMainGameVariables");
        }
      break;
    case 19:
      if (nonEmptyResult(reply))
        if (const auto best = numberIn(getDBfieldResponse("bestFinishedAccuracy", reply["result"])))
          if (*best < G().num("bestFinishedAccuracy")) send("setBestFinishedAccuracy");
      break;
    case 20:
      if (nonEmptyResult(reply)) send("sumTotalPurchase");
      break;
    case 22:
      if (hasResult(reply) && success(reply)) locationReply(reply);
      break;
    case 23:
      if (hasResult(reply) && success(reply) && !onlineVars().noDBrecordYet && onlineVars().noPromptToRestore == 0)
        send("updateMainGameVariables");
      break;
    case 27:
      rankingWindowReply(reply);
      break;
    case 28:
      if (hasResult(reply))
        topPlayerReply(reply);
      else
        setRankingFlag("", "getTopPlayerFromCronRank without a result");
      break;
    case 29:
      if (nonEmptyResult(reply) && success(reply))
        finishersReply();
      else
        finishersRefused();
      break;
    // These replies need no reaction; they are listed so that the default branch does not log
    // them.
    case 21:
    case 24:
    case 25:
      break;
    default:
      zprint('D', "no response for query " + std::to_string(number));
      break;
  }
}

}  // namespace lumora

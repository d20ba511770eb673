/*
 * Sends numbered commands to the game server as statements with a checksum, and deals with the
 * replies and their loss. accessDB finds the command, gets its statement and hands it to
 * networkRequest. The reply, or an event made up when there is no connection, reaches
 * dbReplyListener, which passes a readable one to handleDBreply and then calls the operation the
 * sender named. retryLostReply repeats some lost commands after growing pauses. Retry counts,
 * callbacks and the last query sit in onlineVars(), by command number where that matters, and so
 * belong to one run of the game.
 */
#include "online/database.h"

#include <memory>

#include "app/game.h"
#include "app/tool_hooks.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "online/replies.h"
#include "online/statements.h"
#include "online/wire.h"
#include "online/online_vars.h"
#include "online/reply_check.h"

namespace lumora {

// Each number must be its place in the list plus one, because accessDB and retryLostReply read the
// name at number - 1: command 12 is at index 11. The last field marks the commands that accessDB
// sends only when the record has a usable DB_id.
const std::vector<DBCommand>& dbCommands() {
  static const std::vector<DBCommand> commands = {
      {1, "getDB_id", false},
      {2, "createRecord", false},
      {3, "restoreDeviceRecord", true},
      {4, "createFirstFields", true},
      {5, "sendIPandCountry", true},
      {6, "updateMainGameVariables", true},
      {7, "sendRegistrationInfoThenWaitForValidationEmail", true},
      {8, "sendValidationEmail", true},
      {9, "waitingForValidation", true},
      {10, "waitingForValidationOnceThenResendEmail", true},
      {11, "resendValidationEmailAfterInitialEmailsAlreadySent", true},
      {12, "rankPlayersAndReturnMyRank", false},
      {13, "getTopPlayer", false},
      {14, "get6playersAbove", false},
      {15, "get2playersBelow", false},
      {16, "findIDfromIOSplayerID", false},
      {17, "reportPurchase", false},
      {18, "sumTotalPurchase", false},
      {19, "getBestFinishedAccuracy", true},
      {20, "setBestFinishedAccuracy", true},
      {21, "reportPage", false},
      {22, "getLocation", false},
      {23, "sendLocation", true},
      {24, "reportGoldForLivesTrade", false},
      {25, "reportSession", false},
      {26, "reportInternalAdClick", false},
      {27, "rankPlayersAndGetRange", true},
      {28, "getTopPlayerFromCronRank", false},
      {29, "addToFinishers", false},
      {30, "addToAnswers", false},
      {31, "sendEMAILregistrationInfoWithoutNeedForValidation", true},
  };
  return commands;
}

// The pointer leads into the static table, so it stays good for the life of the program; an
// unknown name gives nullptr.
const DBCommand* findDBCommand(const std::string& name) {
  for (const DBCommand& c : dbCommands())
    if (name == c.name) return &c;
  return nullptr;
}

namespace {

constexpr int kLocation = 22;
constexpr int kFinishers = 29;
constexpr int kRestore = 3;
// A lost reply of a command the player waits for is asked again after 2 s, 4 s, 8 s ... six times at most.
constexpr double kFirstRetryMs = 2000;
constexpr int kMaxRetries = 6;

// 0 means that the call has no serial. dbParams counts from 1, so it never gives out 0 itself.
std::uint64_t serialOf(const json& params) {
  return params.is_object() && params.contains("serial") && params["serial"].is_number_unsigned()
             ? params["serial"].get<std::uint64_t>()
             : 0;
}

bool allDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// The record to keep for a replay: what the caller asked, without the identity of this call.
json heldBack(const json& params) {
  // With its old serial, a replay within 250 ms could be dropped by accessDB as a double of the
  // call that was held back.
  json kept = params;
  kept.erase("serial");
  return kept;
}

// How long "Restoring Game..." may stay up while no reply comes.
constexpr double kRestoreTimeoutMs = 20000;

// A lost restore: the veil comes down, and the player may try again or play on with this device's game. Playing
// on forgets the server id for this run, so that nothing overwrites the server's record; the next start asks again.
void restoreTimedOut(std::uint64_t attempt) {
  // A timer of an earlier attempt finds another number in restoreAttempt and does nothing, as does
  // one that fires after the restore has ended.
  if (!game().flags.restoringGame || onlineVars().restoreAttempt != attempt) return;
  zprint('D', "no restore reply within " + std::to_string(static_cast<int>(kRestoreTimeoutMs / 1000)) + " s");
  game().flags.restoringGame = false;
  // Stops a retry that is already waiting in the loop; retryLostReply and its timer both look at
  // this.
  onlineVars().restoreGivenUp = true;
  // Without this entry the next restore counts as a first send in beforeSending and gets a
  // time-out of its own.
  onlineVars().retries.erase(kRestore);
  unpauseGame();
  showAlert("Restore Failed",
            "The game server did not answer, so your game could not be restored yet. You can try again now, or "
            "play on and be asked again at the next start.",
            {"Try Again", "Play On"}, [](const json& event) {
              // Only a click on the first button tries again; any other event takes the way of
              // Play On.
              if (event.value("action", "") == "clicked" && event.value("index", 0) == 1) {
                restoreGame();
                return;
              }
              // With the id "0", accessDB refuses every command marked byId.
              G().set("DB_id", "0");
              saveGame();
            });
}

void beforeSending(int number, const std::string& statement) {
  switch (number) {
    case kRestore: {
      G().set("agreeToTerms", "yes");
      saveGame();
      pauseGame("Restoring Game...");
      // Retries of a lost reply keep the first send's time-out.
      if (onlineVars().retries.count(kRestore)) break;
      const std::uint64_t attempt = ++onlineVars().restoreAttempt;
      game().loop.after(kRestoreTimeoutMs, [attempt] { restoreTimedOut(attempt); });
      break;
    }
    case 6:
      if (G().integer("registration") == 1) setRankingFlag("preparingforbusy", "accessDB updateMainGameVariables");
      break;
    case 27:
    case 28:
      if (G().integer("registration") == 1) setRankingFlag("busy", "accessDB query " + std::to_string(number));
      break;
    case kFinishers:
      // Saved before the send, so that a report whose reply never comes is still in the record at
      // the next start, where accessDB sends it ahead of other commands.
      G().set("sentDBfinishedData", statement);
      saveGame();
      break;
    default:
      break;
  }
}

// The completion event that stands for a reply when the device had no connection.
void noConnection(int number, const std::string& url) {
  // The event has the shape of a failed reply and no status, so dbReplyListener treats a missing
  // connection like any other loss.
  const json event = {{"url", "no network connection: " + url},
                      {"response", " "},
                      {"isError", true},
                      {"error", "no network connection"}};
  game().loop.after(20, [number, event] { dbReplyListener(number, event); });
  callOp("showNoInternetNotice");
}

}  // namespace

json dbParams(const std::string& command, const std::string& onComplete) {
  static std::uint64_t lastSerial = 0;
  json p = {{"command", command}};
  if (!onComplete.empty()) p["onComplete"] = onComplete;
  // Two calls for the same command get different serials; one params object passed twice keeps its
  // serial, and accessDB knows the double by that.
  p["serial"] = ++lastSerial;
  return p;
}

void accessDB(const json& params) {
  if (toolHooks().suppressDatabaseCommand && toolHooks().suppressDatabaseCommand(params)) return;
  Vars& v = V();
  const double now = game().loop.now();
  const std::uint64_t serial = serialOf(params);
  // Serial 7 sent at 1000 ms is dropped when it comes again at 1250 ms and goes out at 1251 ms. A
  // call without a serial is never dropped here.
  if (serial != 0 && onlineVars().lastParams == serial && now - onlineVars().lastTimeAccessedDatabase <= 250) return;
  onlineVars().lastTimeAccessedDatabase = now;
  onlineVars().lastParams = serial;

  const std::string name = params.is_object() ? params.value("command", std::string()) : std::string();
  const DBCommand* command = findDBCommand(name);
  if (!command) {
    zprint('Q', "command given to accessDB could not be found: " + name);
    return;
  }
  const std::string id = G().text("DB_id", "0");
  // A command refused here gets no reply event, so its onComplete operation is not called either.
  if (command->byId && (id == "0" || !allDigits(id))) {
    zprint('Q', "QUERY ERROR - no DB_id: query " + std::to_string(command->number) + ", DB_id " + id);
    return;
  }

  int number = command->number;
  std::string statement;
  // lastQuery is still empty only until the first send of a run. A finishers report left in the
  // record then takes the place of the command, which is saved in the record to be sent later.
  if (!onlineVars().lastQuery && number != kFinishers && G().has("sentDBfinishedData")) {
    zprint('Q', "the unconfirmed finishers report goes first; " + name + " waits for its reply");
    number = kFinishers;
    statement = G().text("sentDBfinishedData");
    G().set("doTheseParamsAfterFinishedData", heldBack(params));
    saveGame();
  } else if (number == kLocation) {
    statement = game().settings.locationAccessText;
  } else if (auto built = buildStatement(number)) {
    statement = *built;
  } else {
    zprint('Q', "accessDB: " + name + " has no statement");
    return;
  }

  beforeSending(number, statement);
  // There is one callback for each command number, so a later send of the same command replaces
  // the name, and a send without onComplete clears it.
  onlineVars().afterAccessingDBgoHere[number] =
      params.is_object() ? params.value("onComplete", std::string()) : std::string();
  onlineVars().lastQuery = number;

  const std::string address = number == kLocation ? v.returnIPandLocationAddress : v.accessDatabaseAddress;
  // The checksum is taken over the plain statement, before it is encoded for the URL.
  const std::string url = address + "q=" + wire::urlencode(statement) +
                          "&checksum=" + std::to_string(wire::checksum(statement, game().settings.requestMultiplier));
  zprint('Q', "query " + std::to_string(number) + " " + dbCommands()[static_cast<size_t>(number - 1)].name + ": " +
                  statement);
  NetworkRequest request;
  request.url = url;
  // The number is captured, because other commands may have changed lastQuery by the time the
  // reply comes.
  request.listener = [number](const json& event) { dbReplyListener(number, event); };
  request.onError = [number, url] { noConnection(number, url); };
  networkRequest(request);
}

std::optional<std::string> networkRequest(const NetworkRequest& request) {
  platform::Http& http = *game().platform->http;
  if (http.networkAvailable()) {
    ++V().numberOfNetworkRequests;
    // Listener and address are copied, as the caller's request may be gone when the reply arrives.
    auto listener = request.listener;
    const std::string url = request.url;
    http.get(url, [listener, url](const platform::HttpReply& reply) {
      const json event = {{"url", url},
                          {"response", reply.body},
                          {"isError", !reply.ok},
                          {"status", reply.status},
                          {"error", reply.error}};
      if (listener) listener(event);
    });
  } else {
    zprint('Q', "No Network Connection");
    // The error handler runs later from the loop, never inside this call, so the caller has
    // finished its own work first.
    if (request.onError) game().loop.after(50, request.onError);
  }
  return request.id;
}

static bool retriedWhenLost(int number) {
  return number == 1 || number == 2 || number == kRestore || number == 7 || number == 9 || number == 16 || number == 31;
}

void retryLostReply(int number) {
  if (!hasGame() || !game().v) return;
  if (number == kRestore && onlineVars().restoreGivenUp) return;
  // The lookup makes an entry of 0 at the first loss. That entry also tells beforeSending that a
  // restore is a repeat.
  int& tries = onlineVars().retries[number];
  if (tries >= kMaxRetries) {
    zprint('D', "query " + std::to_string(number) + " given up after " + std::to_string(tries) + " tries");
    // Erasing ends the reference tries, so the log line has to read it first.
    onlineVars().retries.erase(number);
    return;
  }
  // The pause doubles with each try: 0 tries give 2000 ms, 5 give 64000. All six together wait 126
  // s before the command is given up.
  const double delay = kFirstRetryMs * static_cast<double>(1 << tries);
  ++tries;
  zprint('D', "query " + std::to_string(number) + " sent again in " + std::to_string(static_cast<int>(delay)) + " ms");
  // A lost createRecord may still have made the record: looking it up again finds it, or makes it then.
  const std::string command = dbCommands()[static_cast<size_t>((number == 2 ? 1 : number) - 1)].name;
  game().loop.after(delay, [number, command] {
    // Asked again here, because the restore may have been given up during the pause.
    if (number == kRestore && onlineVars().restoreGivenUp) return;
    callOp("accessDB", {dbParams(command)});
  });
}

void dbReplyListener(int number, const json& event) {
  const std::string text = event.value("response", std::string());
  const long status = event.contains("status") && event["status"].is_number() ? event["status"].get<long>() : 0;
  const auto reading = replycheck::readReply(number, !event.value("isError", false), status, text);
  // Shortened: a reply may be long or hostile, and a ranking lists other players.
  zprint('D', "reply to query " + std::to_string(number) + ": " + replycheck::shortened(text));
  // A reply can come after the game has been taken down; from here on the code needs V.
  if (!hasGame() || !game().v) return;
  if (!reading.reply) {
    zprint('D', "no reply to query " + std::to_string(number) + ": " + reading.why +
                    (event.value("error", std::string()).empty() ? "" : " (" + event.value("error", std::string()) + ")"));
    // A lost ranking reply ends the wait for it; the lists keep what they had.
    if (number == 6 || number == 27 || number == 28) setRankingFlag("", "no reply to query " + std::to_string(number));
    if (retriedWhenLost(number)) retryLostReply(number);
    // The report stays for the next start; the command it held back goes now.
    if (number == kFinishers) releaseHeldBackCommand();
  } else {
    // A good reply clears the count, so the next loss starts again with the shortest pause.
    onlineVars().retries.erase(number);
    handleDBreply(number, *reading.reply);
    // The restore restarts the game; the callback of the old run is not called.
    if (number == kRestore) return;
  }
  // Handling the reply may have ended the game, so this is checked once more. A lost reply gets
  // here too: the callback runs at the first loss, and the retries, sent without onComplete, do
  // not bring it back.
  if (!hasGame() || !game().v) return;
  auto& callbacks = onlineVars().afterAccessingDBgoHere;
  auto it = callbacks.find(number);
  if (it != callbacks.end() && !it->second.empty()) callOp(it->second);
}

void showNoInternetNotice() { V().noInternet = true; }

void registerDatabaseOps() {
  registerOp(opWithArgs("accessDB", [](const Args& a) {
    if (a.empty()) return;
    // A bare name is accepted in place of full params; it has no serial and no callback.
    accessDB(a[0].is_string() ? json{{"command", a[0]}} : a[0]);
  }));
  registerOp(op("showNoInternetNotice", showNoInternetNotice));
  registerOp(op("getIPandCountry", getIPandCountry));
  registerOp(opWithArgs("setRankingFlag", [](const Args& a) {
    // Arguments that are missing or not text become empty strings.
    setRankingFlag(!a.empty() && a[0].is_string() ? a[0].get<std::string>() : std::string(),
                   a.size() > 1 && a[1].is_string() ? a[1].get<std::string>() : std::string());
  }));
}

}  // namespace lumora

#pragma once
// The database commands: the command table, sending one command's statement to the game server, and the
// generic part of the reply listener. Callers never wait: they schedule accessDB and carry on.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/record.h"

namespace lumora {

struct DBCommand {
  int number;        // 1 to 31, the key of the reply handling and the completion callbacks
  const char* name;
  bool byId;         // the statement addresses the player's row by G.DB_id
};
// The 31 commands in the order of their numbers.
const std::vector<DBCommand>& dbCommands();
// The command of that name, or nothing.
const DBCommand* findDBCommand(const std::string& name);

// A new params record for accessDB: {"command", "onComplete" (an operation name, optional), "serial"}. The serial
// is the record's identity: copies of it are the same record for the repeat guard; another call makes another.
json dbParams(const std::string& command, const std::string& onComplete = "");

// Builds the command's statement from G and V as they are now and sends it; returns at once.
void accessDB(const json& params);

struct NetworkRequest {
  std::string url;
  std::string type = "GET";
  std::function<void(const json& event)> listener;  // the completion event: url, response, isError
  std::function<void()> onError;                    // no connection
  std::optional<std::string> id;
};
// The one place where an HTTP request leaves the game; returns the request's id when it has one.
std::optional<std::string> networkRequest(const NetworkRequest& request);

// The generic reply listener for a command number: decodes, logs, hands the reply on, runs the completion callback.
void dbReplyListener(int number, const json& event);
// Sends a command again later after its reply was lost: 2 s, 4 s, 8 s ... six times at most, then a log line.
void retryLostReply(int number);

// Notes that a database request found no connection (V.noInternet); nothing is shown.
void showNoInternetNotice();

// Registers accessDB and the operations of the replies by name.
void registerDatabaseOps();

}  // namespace lumora

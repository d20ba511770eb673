#pragma once
// Fields of V that belong to the database commands, their replies, the ranking lists and the location.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/node.h"

namespace lumora {

struct OnlineVars {
  // ---- Sending: the repeat guard, the last command sent, the completion callbacks
  double lastTimeAccessedDatabase = 0;               // game time of the last call that passed the guard
  std::optional<std::uint64_t> lastParams;           // the identity of that call's params record (0: it had none)
  std::optional<int> lastQuery;                      // number of the last command sent in this run
  std::map<int, std::string> afterAccessingDBgoHere;  // command number -> operation run after its reply

  // ---- The ranking flag as text: "preparingforbusy", "busy" or empty (V.gettingRanking is true while set)
  std::string gettingRankingFlag;

  // ---- Start-up with the server record
  std::optional<std::string> noDBrecordYet;  // "YES" once this run decided to create a server record
  bool recordCreated = false;                // the server confirmed the record made in this run
  int noPromptToRestore = 0;                 // 1 once the restore question was put in this run

  // ---- Lost replies: the tries so far of each command sent again, and which restore the time-out belongs to
  std::map<int, int> retries;
  std::uint64_t restoreAttempt = 0;
  bool restoreGivenUp = false;  // the player was told that the restore failed; a late reply restarts nothing
};

// This run's fields of this kind: a part of V, rebuilt with it.
OnlineVars& onlineVars();

}  // namespace lumora

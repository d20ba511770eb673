#pragma once
// What each database reply does: the player's server record at start-up with the offer to restore a game, the
// restore itself, the ranking lists of the progress screen, the location, and the small reports.

#include <optional>
#include <string>

#include "app/record.h"

namespace lumora {

// The per-command handling of a decoded reply {success, result}.
void handleDBreply(int number, const json& reply);

// The value of column name in row (1-based, row 1 holds the names) of a row-list result; nothing (logged) when
// the result, the row, the column or the cell is missing.
std::optional<std::string> getDBfieldResponse(const std::string& name, const json& result, int row = 2);
// Appends the player of that row to the seven ranking lists, unless the row is missing, already listed or unreadable.
void addToRankingList(const json& result, int row);
// Sets the ranking flag ("preparingforbusy", "busy", or empty for unset) and logs a change with where it came from.
void setRankingFlag(const std::string& flag, const std::string& where);
// The digits and full stops of the value as a number; 0 when they do not make one ("$2.99" without "$": 2.99).
double makeStringIntoDecimalNumber(const json& value);

// Starts the location lookup: getLocation after 1 ms.
void getIPandCountry();
// Puts the question "new game or restore" once start-up is complete.
void askToRestoreGame();
// Fetches the server's record of this game once no screen transition runs.
void restoreGame();
// Sends the command that an unconfirmed finishers report held back, if there is one (after 100 ms).
void releaseHeldBackCommand();

}  // namespace lumora

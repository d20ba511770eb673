#pragma once
// The SQL statement of each database command, built from G and V as they are at the moment of sending.
// Values travel as quoted literals (escaped for MySQL); the player's id is written bare where it is a condition.

#include <optional>
#include <string>

namespace lumora {

// The statement of command number 1 to 31; nothing for the commands that carry none (12-15, 22, 26, 30).
std::optional<std::string> buildStatement(int number);

// The device's local time of day as the statements carry it: hh:mm:00.
std::string localTimeOfDay();

// Writes every statement that the current game.json gives, one a line after its command name; returns 0.
int printStatements();

}  // namespace lumora

#pragma once
// The player's counters. Every change goes through these functions and is saved at once.

#include <optional>
#include <string>

namespace lumora {

// Adds gold, or spends it for a negative amount: true when done; nothing (and the get-more menu for gold)
// when the player does not have that much.
std::optional<bool> addToGold(int amount);
// A percentage as the game shows it: 87.5 stays 87.5, 90.0 reads 90.
std::string trimPCT(double percent);

}  // namespace lumora

#pragma once
// The player's counters. Every change goes through these functions and is saved at once; on a play screen the
// coins, hearts and level badges fly into the corner icons and the server hears of the change.

#include <optional>
#include <string>

namespace lumora {

// One point of score; every 25th point pays a gold coin.
void addOneToScore();
// Adds gold, or spends it for a negative amount: true when done; nothing (and the get-more menu for gold)
// when the player does not have that much once the coins already on their way out have gone.
std::optional<bool> addToGold(int amount);
// Adds or removes lives (never below 0); never refuses.
void addToLives(int amount);
// Raises the level by steps, one badge at a time.
void addToLevel(int steps);
// The level once every badge under way has landed.
int levelWithStepsUnderWay();
// A percentage as the game shows it: 87.5 stays 87.5, 90.0 reads 90.
std::string trimPCT(double percent);
// A percentage text without a zero decimal: "75.0%" reads "75%", "66.6%" stays.
std::string trimPCT(const std::string& text);
// The get-more menu; item is "Lives" or "Gold"; fromSupport when opened from the store icon or the support-us screen.
void getMoreLivesAndGold(const std::string& item, bool fromSupport = false);
// Performs gold-for-lives trade 1, 2 or 3.
void L_getLivesForGold(int index);
// Buys store pack index (1 to 5).
void L_getLivesAndGoldForMoney(int index);
// Five free lives on a new day when none are left; cancels the scheduled reminders.
void addLivesEveryDayIfZero();
// A new game after a restore prompt: progress back to the start, lives and gold raised to their floors.
void resetGame();
// Play again after a finished game, then restart.
void startGameOver();
// Today's day and month as four digits, the day first ("0701" for 7 January).
std::string todayDayAndMonth();
// Registers the operations of the economy, the corner icons and the spin screen by name.
void registerEconomyOps();

}  // namespace lumora

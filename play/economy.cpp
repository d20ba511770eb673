#include "play/economy.h"

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"

namespace lumora {

std::optional<bool> addToGold(int amount) {
  const int gold = G().integer("goldCoins");
  if (amount < 0 && gold + amount < 0) {
    go2(GoTo{1, namedOp("getMoreLivesAndGold"), json::array({"Gold"})});
    return std::nullopt;
  }
  // Without the corner icons on display the gold changes at once, unanimated.
  G().set("goldCoins", gold + amount);
  saveGame();
  return true;
}

std::string trimPCT(double percent) { return formatNumber(std::round(percent * 10) / 10); }

}  // namespace lumora

#include "online/gamecenter.h"

#include <memory>

#include "app/game.h"
#include "app/saved_game.h"

namespace lumora {

void initIOSgameCenter(const std::string& from, std::function<void()> next) {
  zprint('a', "initIOSgameCenter from " + from);
  const bool onIOSDevice = V().isIOS == 1;
  if (!onIOSDevice || game().flags.gameCenterLoggedInAlready) {
    if (next) next();
    return;
  }
  const std::string known = G().text("iOSplayerID");
  if (known != "none" && known.size() >= 4) {
    if (next) next();
    return;
  }
  game().flags.gameCenterLoggedInAlready = true;
  V().gameCenterSignedIn = 0;
  auto ran = std::make_shared<bool>(false);
  auto runOnce = [ran, next] {
    if (*ran) return;
    *ran = true;
    if (next) next();
  };
  Vars* owner = game().v.get();
  game().platform->gameCenter->init([runOnce, owner](const std::string& status) {
    if (game().v.get() == owner) owner->gameCenterSignedIn = 1;
    auto& gc = *game().platform->gameCenter;
    const std::string id = gc.playerId(), name = gc.playerName();
    if (status == "signed in" && !id.empty() && !name.empty()) {
      G().set("iOSplayerID", id);
      G().set("iOSplayerName", name);
      if (G().text("nickName") == "none") G().set("nickName", name);
    } else {
      G().set("iOSplayerID", "none");
      G().set("iOSplayerName", "none");
    }
    saveGame();
    runOnce();
  });
  game().loop.after(10000, [runOnce, owner] {
    if (game().v.get() == owner && owner->gameCenterSignedIn == 1) return;
    runOnce();
  });
}

}  // namespace lumora

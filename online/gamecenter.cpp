/*
 * Asks Game Center for the player's id and name, stores them in G and then lets start-up go on
 * through next, with a time-out so that a silent service can't hold it up.
 */
#include "online/gamecenter.h"

#include <memory>

#include "app/game.h"
#include "app/saved_game.h"

namespace lumora {

void initIOSgameCenter(const std::string& from, std::function<void()> next) {
  zprint('a', "initIOSgameCenter from " + from);
  if (V().isIOS != 1 || game().flags.gameCenterLoggedInAlready) {
    if (next) next();
    return;
  }
  const std::string known = G().text("iOSplayerID");
  // "none" has four characters itself, so the length test alone would accept it as an id.
  if (known != "none" && known.size() >= 4) {
    zprint('a', "initIOSgameCenter: player known already: " + known);
    if (next) next();
    return;
  }
  game().flags.gameCenterLoggedInAlready = true;
  V().gameCenterSignedIn = 0;
  // The continuation runs once, whichever comes first: the answer or the time-out.
  struct Progress {
    bool ran = false, answered = false;
  };
  // Shared by the answer and the timer, both of which outlive this call.
  auto progress = std::make_shared<Progress>();
  auto runOnce = [progress, next] {
    if (progress->ran) return;
    progress->ran = true;
    if (next) next();
  };
  // An answer after the time-out still updates and saves the player's details; only next isn't run
  // again.
  game().platform->gameCenter->init([runOnce, progress](const std::string& status) {
    progress->answered = true;
    // Set for any answer, even one without a sign-in.
    if (game().v) V().gameCenterSignedIn = 1;
    auto& gc = *game().platform->gameCenter;
    const std::string id = status == "signed in" ? gc.playerId() : "";
    const std::string name = status == "signed in" ? gc.playerName() : "";
    zprint('a', "Game Center: " + status + (id.empty() ? "" : " as " + id + " (" + name + ")"));
    if (!id.empty() && !name.empty()) {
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
  game().loop.after(10000, [runOnce, progress] {
    if (progress->answered) return;
    zprint('a', "Game Center: no answer after 10000 ms, going on");
    runOnce();
  });
}

}  // namespace lumora

/*
 * Covers the screen with a picture advert during start-up and turns a touch on it into either
 * closing or a visit to the download page. The nodes and the shown-once flag live in the shared
 * Vars, while clickedAd in the saved game keeps the player's choice. Where the finger lifts
 * decides the way. Closing, or clicking Okay in the notice, takes the advert down and then calls
 * continueAtStartUp.
 */
#include "screens/advert.h"

#include <algorithm>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/widgets.h"

namespace lumora {

void registerAdvertOps() {
  registerOp(
      opWithArgs("adScreen", [](const Args& a) { adScreen(!a.empty() && a[0].is_boolean() && a[0].get<bool>()); }));
  registerOp(op("removeAd", removeAd));
}

void adScreen(bool force) {
  Vars& v = V();
  if (v.firstAndOnlyAdDisplay && !force) return;
  v.firstAndOnlyAdDisplay = true;
  engine::removeAndForget(v.G_ad);
  auto g = engine::newGroup(&game().stage.root());
  v.G_ad = g;
  auto backdrop = engine::newRect(g.get(), 0, 0, static_cast<float>(v.W), static_cast<float>(v.H));
  backdrop->fill = engine::Paint::solid(v.color2a);
  // The picture has the full height and is at most 0.625 of it wide, so a wider screen shows the
  // backdrop on both sides. With W 320 and H 480 the width is 480 * 0.625 = 300 and the left edge
  // is at 10; with H 568 the picture fills the 320.
  const double w = v.H * std::min(v.W / v.H, 0.625);
  auto picture = engine::newImage(g.get(), game().resourcePath("images_title_specific/" + v.adFilename),
                                  static_cast<float>((v.W - w) / 2), 0, static_cast<float>(w), static_cast<float>(v.H));
  v.ad_D = picture;
  engine::removeAndForget(v.G_title);
  v.moreGames = true;
  // The picture takes every touch on the screen, the close mark's included.
  backdrop->onTouch = [](engine::TouchEvent& e) {
    adTouch(e);
    return true;
  };
  callOp("reportPage", {1});
  const float side = static_cast<float>(0.095 * v.W);
  auto mark = engine::newImage(g.get(), game().resourcePath("images/closebuttonblack.png"),
                               static_cast<float>(v.W - 0.0575 * v.W), static_cast<float>(0.03 * v.H), side, side);
  mark->anchorX = mark->anchorY = 0.5f;
  engine::TweenSpec turn;
  turn.target = mark;
  turn.time = 6000;
  turn.to.rotation = 360.0f;
  turn.iterations = 0;
  game().loop.tween(turn);
}

void adTouch(engine::TouchEvent& e) {
  if (e.phase != engine::Phase::Ended) return;
  Vars& v = V();
  const bool closeZone = e.x > 0.8 * v.W && e.y < 0.075 * v.H;
  const GoTo update{1, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})};
  if (closeZone) {
    // A stored YES survives a later close; the save and the update are then skipped.
    if (G().text("clickedAd") != "YES") {
      G().set("clickedAd", "NO");
      saveGame();
      go2(update);
    }
    removeAd();
    callOp("continueAtStartUp");
    return;
  }
  auto notice = [] {
    showAlert("Please Note",
              "The Ad you clicked on will take you to the download page of 'another' great Vespera brand game. "
              "Enjoy! But please, come back later to enjoy this game!",
              {"Okay"}, [](const json& event) {
                if (event.value("action", "") != "clicked") return;
                game().platform->device->openUrl(V().adDownloadLink);
                game().loop.after(1000, [] {
                  removeAd();
                  callOp("continueAtStartUp");
                });
              });
  };
  if (G().text("clickedAd") != "YES") {
    G().set("clickedAd", "YES");
    saveGame();
    go2(update);
    game().loop.after(1000, notice);
  } else {
    notice();
  }
}

void removeAd() {
  Vars& v = V();
  // A repeated call finds nothing displayed and leaves moreGames as it is.
  if (!displayed(v.G_ad)) return;
  engine::removeAndForget(v.ad_D);
  engine::removeAndForget(v.G_ad);
  v.moreGames = false;
}

}  // namespace lumora

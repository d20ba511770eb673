// The progress screen with a full ranking of seven rows, drawn with the real art at three screen sizes.
// The picture is written only when LUMORA_SHOTS names a folder; the checks on the rows run always.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <SDL.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/progress.h"
#include "support/layout_check.h"
#include "support/test_game.h"
#include "play/progress_vars.h"

using namespace lumora;
using lumora::testing::TestGame;
namespace fs = std::filesystem;

namespace {

struct Size {
  int w, h;
  float safeTop;
  const char* name;
};
const Size kSizes[] = {{540, 960, 0, "540x960"}, {1536, 2048, 0, "1536x2048"}, {540, 1170, 44, "540x1170_safe_top_44"}};

// Every text node under `node` whose text is exactly `text`.
size_t countTexts(engine::Node& node, const std::string& text) {
  size_t n = 0;
  engine::visit(node, [&](engine::Node& x) {
    if (x.kind() == engine::Kind::Text && !x.removed() && x.text() == text) ++n;
  });
  return n;
}

}  // namespace

TEST(LoopScreenshots, AProgressScreenWithSevenRankingRows) {
  for (const Size& size : kSizes) {
    Options o;
    o.width = size.w;
    o.height = size.h;
    o.safeTop = size.safeTop;
    TestGame t(o, false);
    lumora::testing::linkShippedAssets(t.resources().path());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
      engine::Renderer r(sdl, size.w, size.h);
      game().renderer = &r;
      t.start();
      t.advance(5);
      engine::removeAndForget(V().G_splash);
      G().set("registration", 1);
      G().set("nickName", "Lydia");
      G().set("score", 4321);
      G().set("numberOfQuestionsAnswered", 300);
      G().set("numberOfQuestionsAnsweredRight", 262);
      Vars& v = V();
      v.DB_rankList = {"40", "41", "42", "43", "44", "45", "10000"};
      v.DB_levelList = {"120", "101", "99", "88", "87", "9", "5"};
      v.DB_accuracyList = {"93.4", "91.2", "90.0", "87.3", "86.1", "80.5", "75.0"};
      v.DB_nickNameList = {"Bartholomew", "Boaz", "Naomi", "Lydia", "Silas", "Priscilla", "Maximilianus Tabitha"};
      v.DB_locationList = {"Thessaloniki, GR", "none", "Austin, US", "Leeds, GB", "Accra, GH", "Perth, AU",
                           "Santa Cruz de la Sierra, BO"};
      v.DB_facebook_IDlist = {"0", "0", "0", "0", "0", "0", "0"};
      v.DB_scoresList = {"6100", "5200", "5010", "4321", "4300", "900", "400"};
      v.G_continue = engine::newGroup(&game().stage.root());  // as when reached from the question screen
      callOp("displayIcons");
      progressAndRankingScreen();
      t.advance(1800);
      EXPECT_EQ(progressVars().rankLine, 4) << size.name;
      EXPECT_EQ(countTexts(game().stage.root(), "Bartholomew"), 1u);
      EXPECT_EQ(countTexts(game().stage.root(), "10000"), 1u);
      EXPECT_EQ(countTexts(game().stage.root(), "none"), 0u) << "a player without a known place shows none";
      EXPECT_EQ(lumora::testing::textsContaining(game().stage.root(), "Maximilianus").size(), 1u);
      // Three-digit levels, a five-digit rank, a long nickname and a long place all stay in their columns.
      for (const std::string& fault : lumora::testing::textLayoutFaults(game().stage.root(), size.w, size.h))
        ADD_FAILURE() << size.name << ": " << fault;
      r.drawFrame({&game().stage.root(), &game().stage.overlay()});
      if (const char* dir = std::getenv("LUMORA_SHOTS")) {
        fs::create_directories(dir);
        r.savePng(std::string(dir) + "/progress_ranking7_" + size.name + ".png");
      }
      game().renderer = nullptr;
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
}

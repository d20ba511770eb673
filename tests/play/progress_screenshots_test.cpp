// Pictures of the level-up, Bible, progress and achievements screens with the real art, at three screen sizes.
// They are written only when LUMORA_SHOTS names a folder; the checks on the drawn frames run always.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <SDL.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/achievements.h"
#include "play/levelup.h"
#include "play/progress.h"
#include "screens/bible_screen.h"
#include "support/test_game.h"
#include "play/question_vars.h"

using namespace lumora;
using lumora::testing::TestGame;
namespace fs = std::filesystem;

namespace {

// One screen to draw on: its size in pixels, the inset at the top, and the text that ends the
// picture's file name.
struct Size {
  int w, h;
  float safeTop;
  const char* name;
};
const Size kSizes[] = {{540, 960, 0, "540x960"}, {1536, 2048, 0, "1536x2048"}, {540, 1170, 44, "540x1170_safe44"}};

// A screen to picture. build runs on a started game whose splash is gone, and must advance the
// clock until the screen has settled, because the frame is drawn right after it returns.
struct Shot {
  const char* name;
  std::function<void(TestGame&)> build;
};

// Draws the stage and returns the share of pixels that differ from the background's top colour.
double drawAndSave(TestGame& t, engine::Renderer& r, SDL_Surface* surface, const std::string& file) {
  r.drawFrame({&game().stage.root(), &game().stage.overlay()});
  if (const char* dir = std::getenv("LUMORA_SHOTS")) {
    fs::create_directories(dir);
    r.savePng(std::string(dir) + "/" + file);
  }
  (void)t;
  // The surface is ARGB8888, so the mask below keeps red and green and ignores blue and alpha:
  // 0xFF000080 is not counted, 0xFF010000 is.
  const Uint32* px = static_cast<const Uint32*>(surface->pixels);
  const int n = surface->w * surface->h;
  int lit = 0;
  for (int i = 0; i < n; ++i)
    if ((px[i] & 0xFFFF00) != 0) ++lit;  // anything with red or green: text, art, bars
  return static_cast<double>(lit) / n;
}

}  // namespace

TEST(ProgressScreenshots, EachScreenDrawsAtEverySize) {
  const Shot shots[] = {
      {"levelup",
       [](TestGame& t) {
         G().set("level", 9);
         levelUpScreen(11);
         t.advance(1500);
       }},
      {"bible",
       [](TestGame& t) {
         questionVars().question = "In which city was Jesus born, as the prophet had written?";
         // bookRefs and verseRefs belong together by index: Matthew goes with 1:23-2:6, a passage
         // that runs into the next chapter, and Micah with 5:2.
         questionVars().bookRefs = {"Matthew", "Micah"};
         questionVars().verseRefs = {"1:23-2:6", "5:2"};
         V().thisAnswerRight = "no";
         readBibleScreen();
         t.advance(700);
       }},
      {"bible_contents",
       [](TestGame& t) {
         questionVars().question = "Which book comes first?";
         questionVars().bookRefs = {"Contents"};
         questionVars().verseRefs = {"1:1"};
         readBibleScreen();
         t.advance(700);
       }},
      {"progress_unregistered",
       [](TestGame& t) {
         // 96 right out of 120 is an accuracy of 80%.
         G().set("numberOfQuestionsAnswered", 120);
         G().set("numberOfQuestionsAnsweredRight", 96);
         callOp("displayIcons");
         progressAndRankingScreen();
         t.advance(1800);
       }},
      {"progress_ranking",
       [](TestGame& t) {
         G().set("registration", 1);
         G().set("nickName", "Lydia");
         G().set("score", 4321);
         G().set("numberOfQuestionsAnswered", 300);
         G().set("numberOfQuestionsAnsweredRight", 262);
         Vars& v = V();
         // The DB lists are columns of one table, so all of them need the same length; entry i of
         // each makes up row i.
         v.DB_rankList = {"41", "42", "43", "44", "45", "10000"};
         v.DB_levelList = {"101", "99", "88", "87", "9", "5"};
         v.DB_accuracyList = {"91.2", "90.0", "87.3", "86.1", "80.5", "75.0"};
         // Lydia's row also holds the score 4321 set above, and the ranking knows the player's own
         // row by nickname and score together.
         v.DB_nickNameList = {"Boaz", "Naomi", "Lydia", "Silas", "Priscilla", "Tabitha"};
         v.DB_locationList = {"Lyon, FR", "Austin, US", "Leeds, GB", "Accra, GH", "Perth, AU", "Lima, PE"};
         v.DB_facebook_IDlist = {"0", "0", "0", "0", "0", "0"};
         v.DB_scoresList = {"5200", "5010", "4321", "4300", "900", "400"};
         // A registered player sees the ranking only when coming from a screen with a continue
         // layer, so one is put up first.
         v.G_continue = engine::newGroup(&game().stage.root());
         callOp("displayIcons");
         progressAndRankingScreen();
         t.advance(1800);
       }},
      {"achievements",
       [](TestGame& t) {
         G().set("numberOfQuestionsAnswered", 400);
         G().set("level", 45);
         G().set("coinsEarned", 96);
         G().set("friendsInvited", 4);
         G().set("registration", 1);
         G().set("auth_type", "email");
         // One letter for each of the six certificates; here only the second is earned, so earned
         // and unearned ones appear in one picture.
         G().set("certsEarned", "NYNNNN");
         G().set("questionCounterPerCategory", json::array({0, 101, 500, 40, 12, 77}));
         achievementsScreen("spinScreen");
         t.advance(1500);
       }},
      {"certificates",
       [](TestGame& t) {
         G().set("numberOfQuestionsAnswered", 400);
         G().set("registration", 1);
         G().set("auth_type", "email");
         G().set("firstName", "Lydia");
         G().set("lastName", "Purple");
         G().set("certsEarned", "YYYYYY");
         G().set("bestFinishedScore", 4321);
         G().set("bestFinishedAccuracy", 87.5);
         achievementsScreen("spinScreen");
         t.advance(700);
         // The certificates are opened from the achievements screen, which gets 700 ms to come in
         // first.
         shareAndPrintCerts();
         t.advance(700);
       }},
  };
  // Three sizes by seven screens make 21 runs, each with its own game, surface and renderer, so no
  // state carries over.
  for (const Size& size : kSizes) {
    for (const Shot& shot : shots) {
      Options o;
      o.width = size.w;
      o.height = size.h;
      o.safeTop = size.safeTop;
      TestGame t(o, false);
      // The shipped art is linked before start(), so that it is in place when the game first looks
      // for it.
      lumora::testing::linkShippedAssets(t.resources().path());
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_ARGB8888);
      // A software renderer draws into the surface in memory, so the test needs no window and can
      // read the pixels directly.
      SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
      {
        // The inner block ends the life of r before the SDL renderer it was built on is destroyed
        // below.
        engine::Renderer r(sdl, size.w, size.h);
        game().renderer = &r;
        t.start();
        t.advance(5);
        engine::removeAndForget(V().G_splash);
        shot.build(t);
        const double lit = drawAndSave(t, r, surface, std::string(shot.name) + "_" + size.name + ".png");
        // More than 1% of the pixels must be lit: at 540x960 that is over 5184 of 518400, which an
        // empty background would not reach.
        EXPECT_GT(lit, 0.01) << shot.name << " " << size.name;
        // game() keeps a plain pointer to the local r, so it is cleared before r goes out of
        // scope.
        game().renderer = nullptr;
      }
      // The renderer goes before the surface, because it draws into the surface's memory.
      SDL_DestroyRenderer(sdl);
      SDL_FreeSurface(surface);
    }
  }
}

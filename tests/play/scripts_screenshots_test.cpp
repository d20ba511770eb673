// Names in other scripts (Greek, Cyrillic, Hebrew, Arabic, Chinese, emoji) on a ranking row, in a message box
// title and on a certificate, at 540x960 with the shipped fonts. The pictures are written only when
// LUMORA_SHOTS names a folder; the checks on the drawn text run always.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <SDL.h>
#include <SDL_ttf.h>

#include "app/game.h"
#include "app/widgets.h"
#include "engine/text.h"
#include "play/achievements.h"
#include "play/progress.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;
namespace fs = std::filesystem;

namespace {

// One picture to draw. The build function runs on a started game without its splash and has to
// leave the names on the stage, because they are searched for right after it returns.
struct Shot {
  const char* name;
  std::vector<std::string> names;  // texts that must be on screen, each drawn without a missing glyph
  std::function<void(TestGame&)> build;
};

// True when every character of the text comes from a font that has it.
bool everyGlyphProvided(const engine::Node& n) {
  const engine::TextLayout& l = n.layout();
  std::vector<engine::TextRun> runs;
  for (size_t i = 0; i < l.lines.size(); ++i) {
    const auto line = engine::textRuns(n.fontFile(), n.fontSize(), l.lines[i],
                                       l.lineRightToLeft[i] ? engine::TextDirection::RightToLeft
                                                            : engine::TextDirection::LeftToRight);
    runs.insert(runs.end(), line.begin(), line.end());
  }
  for (const auto& run : runs) {
    TTF_Font* f = engine::openFont(run.fontFile, n.fontSize());
    if (!f) return false;
    for (size_t i = 0; i < run.text.size();) {
      const unsigned char c = static_cast<unsigned char>(run.text[i]);
      // The lead byte gives the length of a UTF-8 character: below 0x80 one byte, 110 in the top
      // bits two, 1110 three, anything else four. The text must be well formed, as nothing here
      // checks the bytes that follow.
      const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
      // The mask keeps the payload bits of the lead byte. For 王, bytes E7 8E 8B, the length is 3
      // and the mask 0x0F, leaving 7; adding six bits from each later byte gives 0x1CE and then
      // 0x738B.
      char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(run.text[i + k]) & 0x3F);
      // The zero-width joiner, the emoji variation selector and the five skin tones modify their
      // neighbours and need no glyph of their own, so a font without them still passes.
      const bool joiner = cp == 0x200D || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF);
      if (!joiner && !TTF_GlyphIsProvided32(f, cp)) return false;
      i += len;
    }
  }
  return true;
}

}  // namespace

TEST(ScriptsScreenshots, NamesInOtherScriptsDraw) {
  const Shot shots[] = {
      {"ranking_scripts",
       {"Ωμέγα", "Иван", "שרה", "محمد", "王小明", "Anna 😀"},
       [](TestGame& t) {
         G().set("registration", 1);
         // The player is also the third entry of the list below, with the same name and score; 262
         // right out of 300 gives the 87.3 listed there.
         G().set("nickName", "محمد");
         G().set("score", 4321);
         G().set("numberOfQuestionsAnswered", 300);
         G().set("numberOfQuestionsAnsweredRight", 262);
         Vars& v = V();
         // The seven lists belong together by index, one entry per ranked player, so they must
         // keep the same length.
         v.DB_rankList = {"41", "42", "43", "44", "45", "46"};
         v.DB_levelList = {"101", "99", "88", "87", "9", "5"};
         v.DB_accuracyList = {"91.2", "90.0", "87.3", "86.1", "80.5", "75.0"};
         v.DB_nickNameList = {"Ωμέγα", "Иван", "محمد", "שרה", "王小明", "Anna 😀"};
         v.DB_locationList = {"Αθήνα, GR", "Москва, RU", "القاهرة, EG", "תל אביב, IL", "北京, CN", "Lima, PE"};
         v.DB_facebook_IDlist = {"0", "0", "0", "0", "0", "0"};
         v.DB_scoresList = {"5200", "5010", "4321", "4300", "900", "400"};
         v.G_continue = engine::newGroup(&game().stage.root());
         callOp("displayIcons");
         progressAndRankingScreen();
         t.advance(1800);
       }},
      {"message_scripts",
       {"Σοφία, Дарья, דוד, فاطمة, 李娜 🎉🙏"},
       [](TestGame& t) {
         MessageParams p;
         p.text = "Σοφία, Дарья, דוד, فاطمة, 李娜 🎉🙏";
         p.choices = {std::string("Okay"), std::monostate{}};
         displayMessage(p);
         t.advance(600);
       }},
      // A name with a bracket in a right-to-left paragraph, and a Greek paragraph whose second line begins
      // with Arabic words: each line reads its paragraph's way.
      {"message_paragraphs_scripts",
       {"محمد (Ali)"},
       [](TestGame& t) {
         MessageParams p;
         p.text = "محمد (Ali)\nΗ Ελένη έγραψε στη φίλη της فاطمة علي ένα γράμμα";
         p.choices = {std::string("Okay"), std::monostate{}};
         displayMessage(p);
         t.advance(600);
       }},
      {"certificate_scripts",
       {"أحمد 李 🙂"},
       [](TestGame& t) {
         G().set("numberOfQuestionsAnswered", 400);
         G().set("registration", 1);
         G().set("auth_type", "apple");
         // The certificate shows both fields joined by a space, so the expected text mixes Arabic,
         // Chinese and an emoji in one line.
         G().set("firstName", "أحمد");
         G().set("lastName", "李 🙂");
         G().set("certsEarned", "YYYYYY");
         G().set("bestFinishedScore", 4321);
         G().set("bestFinishedAccuracy", 87.5);
         achievementsScreen("spinScreen");
         t.advance(700);
         shareAndPrintCerts();
         t.advance(700);
       }},
  };
  for (const Shot& shot : shots) {
    Options o;
    TestGame t(o, false);
    lumora::testing::linkShippedAssets(t.resources().path());
    // A software renderer on a plain surface needs no window, so the drawing also runs on a
    // machine without a display.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, o.width, o.height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
      // The inner block makes the engine's renderer go away before the SDL renderer and the
      // surface it draws on are released below.
      engine::Renderer r(sdl, o.width, o.height);
      game().renderer = &r;
      t.start();
      t.advance(5);
      // The splash goes first so that it does not cover the picture.
      engine::removeAndForget(V().G_splash);
      shot.build(t);
      // These checks do not stop the test when they fail, so the renderer pointer is still reset
      // and the SDL objects are still freed.
      for (const std::string& name : shot.names) {
        const auto nodes = lumora::testing::textsContaining(game().stage.root(), name);
        EXPECT_FALSE(nodes.empty()) << shot.name << ": " << name;
        for (const engine::Node* n : nodes) EXPECT_TRUE(everyGlyphProvided(*n)) << shot.name << ": " << n->text();
      }
      // Drawn even when no picture is wanted, which keeps the drawing code under test. The overlay
      // comes second and so lies on top.
      r.drawFrame({&game().stage.root(), &game().stage.overlay()});
      if (const char* dir = std::getenv("LUMORA_SHOTS")) {
        fs::create_directories(dir);
        r.savePng(std::string(dir) + "/" + shot.name + "_540x960.png");
      }
      // The game must let go of the pointer before the renderer it points to leaves its block.
      game().renderer = nullptr;
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
}

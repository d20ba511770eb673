#include "engine/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>

using engine::TextRun;

namespace {

const std::string kFonts = std::string(LUMORA_SOURCE_DIR) + "/assets/fonts/";
const std::string kKristi = kFonts + "Kristi.ttf";  // slot 1: Latin only
const std::vector<std::string> kFallbacks = {kFonts + "NotoSans-Regular.ttf", kFonts + "NotoSansHebrew-Regular.ttf",
                                             kFonts + "NotoSansArabic-Regular.ttf",
                                             kFonts + "DroidSansFallbackFull.ttf", kFonts + "NotoColorEmoji.ttf"};

std::string name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Each run as "text|font|rtl", left to right.
std::vector<std::string> described(const std::string& font, const std::string& line) {
  std::vector<std::string> out;
  for (const TextRun& r : engine::textRuns(font, 30, line))
    out.push_back(r.text + "|" + name(r.fontFile) + (r.rightToLeft ? "|rtl" : ""));
  return out;
}

class Scripts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TTF_WasInit()) TTF_Init();
    engine::setFallbackFonts(kFallbacks);
  }
  void TearDown() override { engine::setFallbackFonts({}); }
};

}  // namespace

TEST_F(Scripts, EachCharacterComesFromAFontThatHasItInReadingOrder) {
  using V = std::vector<std::string>;
  struct Case {
    const char* line;
    V runs;
  } cases[] = {
      {"Lydia", {"Lydia|Kristi.ttf"}},
      {"Ωμέγα", {"Ωμέγα|NotoSans-Regular.ttf"}},
      {"Иван Петров", {"Иван Петров|NotoSans-Regular.ttf"}},
      {"שלום", {"שלום|NotoSansHebrew-Regular.ttf|rtl"}},
      {"محمد علي", {"محمد علي|NotoSansArabic-Regular.ttf|rtl"}},
      {"王小明", {"王小明|DroidSansFallbackFull.ttf"}},
      {"Anna 😀👍🏽", {"Anna |Kristi.ttf", "😀👍🏽|NotoColorEmoji.ttf"}},
      // A right-to-left name inside a left-to-right line keeps its place; a number after Arabic letters belongs
      // to them and stands at their left, reading left to right.
      {"Ahmed أحمد 12", {"Ahmed |Kristi.ttf", "12|Kristi.ttf", "أحمد |NotoSansArabic-Regular.ttf|rtl"}},
      {"Ahmed أحمد, Bob",
       {"Ahmed |Kristi.ttf", "أحمد|NotoSansArabic-Regular.ttf|rtl", ", |NotoSansArabic-Regular.ttf", "Bob|Kristi.ttf"}},
      // A line that starts right to left puts its first word at the right end.
      {"שלום Bob", {"Bob|Kristi.ttf", "שלום |NotoSansHebrew-Regular.ttf|rtl"}},
      {"דוד ושרה", {"דוד ושרה|NotoSansHebrew-Regular.ttf|rtl"}},
  };
  for (const auto& c : cases) EXPECT_EQ(described(kKristi, c.line), c.runs) << c.line;
}

TEST_F(Scripts, FallbackGlyphsWidenTheLayoutAndEmojiDrawInColour) {
  const engine::TextLayout greek = engine::layoutText(kKristi, 30, "Ωμέγα", 0);
  EXPECT_GT(greek.width, 30 * 2);
  engine::setFallbackFonts({});
  EXPECT_EQ(described(kKristi, "Ωμέγα"), std::vector<std::string>{"Ωμέγα|Kristi.ttf"}) << "without fallbacks";
  engine::setFallbackFonts(kFallbacks);

  // An emoji lands in the colour layer, scaled to the line, in more than one colour; the letters in the plain one.
  SDL_Surface* plain = SDL_CreateRGBSurfaceWithFormat(0, 200, 60, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* colour = SDL_CreateRGBSurfaceWithFormat(0, 200, 60, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(plain, nullptr, 0);
  SDL_FillRect(colour, nullptr, 0);
  EXPECT_TRUE(engine::drawTextLine(kKristi, 30, "Jo 😀", plain, colour, 0, 0));
  auto painted = [](SDL_Surface* s, int& minX, int& maxX, int& maxY, bool& tinted) {
    minX = s->w, maxX = -1, maxY = -1, tinted = false;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const Uint32 p = static_cast<const Uint32*>(s->pixels)[y * s->w + x];
        Uint8 r, g, b, a;
        SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
        if (a < 128) continue;
        minX = std::min(minX, x), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        tinted = tinted || r != g || g != b;
      }
  };
  int minX, maxX, maxY;
  bool tinted;
  painted(plain, minX, maxX, maxY, tinted);
  EXPECT_FALSE(tinted) << "plain glyphs are white, for the text's colour";
  const int lettersEnd = maxX;
  painted(colour, minX, maxX, maxY, tinted);
  EXPECT_TRUE(tinted);
  EXPECT_GT(minX, lettersEnd) << "the emoji follows the letters";
  EXPECT_LT(maxY, 50) << "scaled to the line, not drawn at the font's 109 px";
  SDL_FreeSurface(plain);
  SDL_FreeSurface(colour);
}

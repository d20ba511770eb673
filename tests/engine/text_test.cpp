#include "engine/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>

#include "engine/renderer.h"

using engine::TextDirection;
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

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// A surface cleared to transparent white, as the renderer clears its text blocks; freed with its owner.
struct Canvas {
  SDL_Surface* s;
  Canvas(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_FillRect(s, nullptr, 0x00FFFFFF);
  }
  ~Canvas() { SDL_FreeSurface(s); }
  Uint8 alpha(int x, int y) const { return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] >> 24; }
  // The rows and columns that hold ink.
  struct Box {
    int x1 = INT_MAX, y1 = INT_MAX, x2 = -1, y2 = -1;
  };
  Box ink() const {
    Box b;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x)
        if (alpha(x, y)) b = {std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x), std::max(b.y2, y)};
    return b;
  }
  std::vector<Uint8> mask() const {
    std::vector<Uint8> m;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) m.push_back(alpha(x, y));
    return m;
  }
};

// A software renderer on a surface of its own.
struct Screen {
  SDL_Surface* surface;
  SDL_Renderer* sdl;
  Screen(int w, int h)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        sdl(SDL_CreateSoftwareRenderer(surface)) {}
  ~Screen() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  SDL_Color at(int x, int y) const {
    const Uint32 p = static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
    return {static_cast<Uint8>(p >> 16), static_cast<Uint8>(p >> 8), static_cast<Uint8>(p), 255};
  }
  // Draws the tree on black.
  void draw(engine::Node& root) {
    engine::Renderer r(sdl, surface->w, surface->h);
    r.drawFrame({&root});
  }
};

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
  SDL_Surface* colour = nullptr;  // made by the first colour glyph
  SDL_FillRect(plain, nullptr, 0);
  const engine::TextLayout jo = engine::layoutText(kKristi, 30, "Jo 😀", 0);
  EXPECT_TRUE(engine::drawTextLine(kKristi, 30, "Jo 😀", engine::TextDirection::Auto, plain, &colour, 0,
                                   static_cast<int>(jo.lineBaselines[0])));
  ASSERT_NE(colour, nullptr);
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

TEST_F(Scripts, EachLineMakesRoomForTheGlyphsOfEveryFontOnIt) {
  // Fallback glyphs that rise above or reach below the text's own font (Noto Sans under League Spartan's short
  // ascent, Arabic's deep descent, emoji, accented capitals), alone and on wrapped lines one above another.
  struct Case {
    const char* font;
    float size;
    const char* text;
    float wrap;
  } cases[] = {
      {"LeagueSpartan-Black.otf", 40, "Дарья", 0},
      {"LeagueSpartan-Black.otf", 40, "דוד", 0},
      {"LeagueSpartan-Black.otf", 40, "Éric Ǻngström", 0},
      {"LeagueSpartan-Black.otf", 40, "מֹשֶׁה · مُحَمَّد", 0},  // points and vowel marks above and below
      {"Lato-BlackItalic.ttf", 40, "محمد (Ali)", 0},
      {"Kristi.ttf", 40, "Anna 😀", 0},
      {"LeagueSpartan-Black.otf", 34, "Σοφία, Дарья, דוד, فاطمة, 李娜 🎉🙏", 300},
      {"Quattrocento-Regular.otf", 34, "Ωμέγα\nمحمد\nДарья\nAnna", 0},
  };
  constexpr int kMargin = 80;
  for (const auto& c : cases) {
    const std::string font = kFonts + c.font;
    const engine::TextLayout l = engine::layoutText(font, c.size, c.text, c.wrap);
    ASSERT_EQ(l.lineBaselines.size(), l.lines.size()) << c.text;
    int bottomAbove = -1;
    for (size_t i = 0; i < l.lines.size(); ++i) {
      Canvas canvas(static_cast<int>(l.width) + 2 * kMargin, static_cast<int>(l.height) + 2 * kMargin);
      engine::drawTextLine(font, c.size, l.lines[i],
                           l.lineRightToLeft[i] ? TextDirection::RightToLeft : TextDirection::LeftToRight, canvas.s,
                           nullptr, kMargin, kMargin + static_cast<int>(std::lround(l.lineBaselines[i])));
      const Canvas::Box ink = canvas.ink();
      ASSERT_GE(ink.x2, 0) << l.lines[i];
      const int top = ink.y1 - kMargin, bottom = ink.y2 - kMargin;
      EXPECT_GE(top, 0) << "cut at the top: " << l.lines[i];
      EXPECT_LT(bottom, static_cast<int>(std::ceil(l.height))) << "cut at the bottom: " << l.lines[i];
      EXPECT_GT(top, bottomAbove) << "runs into the line above: " << l.lines[i];
      bottomAbove = bottom;
    }
  }
  // Plain Latin keeps the spacing of its own font.
  TTF_Font* kristi = engine::openFont(kKristi, 30);
  EXPECT_EQ(engine::layoutText(kKristi, 30, "Lydia\nPaul", 0).height, 2.0f * TTF_FontLineSkip(kristi));
}

TEST_F(Scripts, AParagraphKeepsItsDirectionOnEveryWrappedLine) {
  const std::string noto = kFonts + "NotoSans-Regular.ttf";
  const float greek = engine::layoutText(noto, 30, "Ωμέγα άλφα βήτα", 0).width + 2;
  const float hebrew = engine::layoutText(noto, 30, "שלום לכם חברים", 0).width + 2;
  struct Case {
    const char* text;
    float wrap;
    std::vector<bool> rightToLeft;
  } cases[] = {
      {"Ωμέγα άλφα βήτα فاطمة έγραψε", greek, {false, false}},  // the second line starts with an Arabic word
      {"שלום לכם חברים Bob שלום", hebrew, {true, true}},         // the second line starts with a Latin word
      {"Ωμέγα\nשלום", 0, {false, true}},                        // each paragraph its own way
      {"12, שלום Bob", 0, {true}},                              // numbers and commas do not decide
      {"\u2067שלום\u2069 Bob", 0, {false}},                     // nor does what an isolate holds
      {"12", 0, {false}},
  };
  for (const auto& c : cases) {
    const engine::TextLayout l = engine::layoutText(noto, 30, c.text, c.wrap);
    EXPECT_EQ(l.lineRightToLeft, c.rightToLeft) << c.text;
  }

  // The renderer draws each line its paragraph's way: the Arabic word at the left of the second line.
  const engine::TextLayout l = engine::layoutText(noto, 30, cases[0].text, greek);
  ASSERT_EQ(l.lines.size(), 2u);
  ASSERT_EQ(engine::paragraphDirection(l.lines[1]), TextDirection::RightToLeft) << "the line alone reads the other way";
  const int w = static_cast<int>(greek) + 1, h = static_cast<int>(l.height) + 1;
  Screen screen(w, h);
  auto root = engine::newGroup(nullptr);
  engine::newText(root.get(), cases[0].text, 0, 0, greek, noto, 30);
  screen.draw(*root);
  const auto differing = [&](TextDirection second) {
    Canvas expected(w, h);
    for (size_t i = 0; i < 2; ++i)
      engine::drawTextLine(noto, 30, l.lines[i], i == 0 ? TextDirection::LeftToRight : second, expected.s, nullptr, 0,
                           static_cast<int>(l.lineBaselines[i]));
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += std::abs(screen.at(x, y).r - expected.alpha(x, y)) > 24;
    return n;
  };
  EXPECT_LT(differing(TextDirection::LeftToRight), 10);
  EXPECT_GT(differing(TextDirection::RightToLeft), 100);
}

TEST_F(Scripts, EmojiKeepTheirColoursOnColouredTextAndFadeWithIt) {
  for (const float alpha : {1.0f, 0.5f}) {
    Screen screen(200, 60);
    auto root = engine::newGroup(nullptr);
    auto text = engine::newText(root.get(), "Jo 😀", 0, 0, 0, kKristi, 30);
    text->fill = engine::Paint::solid({0, 0, 1, 1});  // blue: a tinted yellow face would lose all its red
    text->alpha = alpha;
    screen.draw(*root);
    int reddest = 0, blueLetters = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) {
        const SDL_Color c = screen.at(x, y);
        reddest = std::max(reddest, static_cast<int>(c.r));
        blueLetters += c.b > 100 * alpha && c.r < 30 && c.g < 30;
      }
    EXPECT_GT(blueLetters, 20) << alpha;
    EXPECT_GT(reddest, 220 * alpha) << "the emoji in its own colours, at opacity " << alpha;
    EXPECT_LT(reddest, 255 * alpha + 10) << "faded with the text, at opacity " << alpha;
  }
}

TEST_F(Scripts, DirectionMarksAndControlsSteerTheOrderAndNeverDraw) {
  using V = std::vector<std::string>;
  const std::string heb = "|NotoSansHebrew-Regular.ttf";
  struct Case {
    std::string line;
    V runs;
  } cases[] = {
      // A right-to-left mark (or Arabic letter mark) first makes the paragraph read right to left.
      {"Bob שלום", {"Bob |Kristi.ttf", "שלום" + heb + "|rtl"}},
      {"\u200FBob שלום", {"שלום" + heb + "|rtl", " |Kristi.ttf|rtl", "Bob|Kristi.ttf"}},
      {"\u061CBob שלום", {"שלום" + heb + "|rtl", " |Kristi.ttf|rtl", "Bob|Kristi.ttf"}},
      // A left-to-right mark first, the other way round.
      {"\u200Eשלום Bob", {"שלום" + heb + "|rtl", " " + heb, "Bob|Kristi.ttf"}},
      // A mark is strong where it stands: the comma after it goes with the name that follows.
      {"שלום\u200E, Bob", {", Bob|Kristi.ttf", "שלום" + heb + "|rtl"}},
      // An override makes letters read its way; embeddings and isolates are never drawn.
      {"\u202EBob\u202C", {"Bob|Kristi.ttf|rtl"}},
      {"A\u202Ab\u202C \u2066c\u2069", {"Ab |Kristi.ttf", "c|Kristi.ttf"}},
      // What an isolate holds keeps to itself: the number after an isolated Arabic name is not taken in by it.
      {"محمد 50", {"50|Kristi.ttf", "محمد |NotoSansArabic-Regular.ttf|rtl"}},
      {"\u2068محمد\u2069 50", {"محمد|NotoSansArabic-Regular.ttf|rtl", " |NotoSansArabic-Regular.ttf", "50|Kristi.ttf"}},
      // Both halves of a bracket pair go the way of what they hold or of what comes before.
      {"\u2067Bob (12)\u2069 Ann", {"Bob (12)|Kristi.ttf", " Ann|Kristi.ttf"}},
      {"שלום Bob (Ann)", {"Bob (Ann)|Kristi.ttf", "שלום |NotoSansHebrew-Regular.ttf|rtl"}},
      {"Ali محمد (علي)",
       {"Ali |Kristi.ttf", ")|Kristi.ttf|rtl", "علي|NotoSansArabic-Regular.ttf|rtl", "(|Kristi.ttf|rtl",
        "محمد |NotoSansArabic-Regular.ttf|rtl"}},
      {"محمد (Ali)", {")|Kristi.ttf|rtl", "Ali|Kristi.ttf", "(|Kristi.ttf|rtl", "محمد |NotoSansArabic-Regular.ttf|rtl"}},
  };
  for (const auto& c : cases) EXPECT_EQ(described(kKristi, c.line), c.runs) << c.line;

  // With no fallbacks the text's own font, which has none of them, would draw each as a box.
  engine::setFallbackFonts({});
  const float width = engine::layoutText(kKristi, 30, "Bob", 0).width;
  const auto inkOf = [](const std::string& line) {
    Canvas canvas(120, 60);
    engine::drawTextLine(kKristi, 30, line, TextDirection::Auto, canvas.s, nullptr, 10, 40);
    return canvas.mask();
  };
  const std::vector<Uint8> bob = inkOf("Bob");
  for (char32_t c : {0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069}) {
    const std::string line = "Bob" + utf8(c);
    EXPECT_EQ(engine::layoutText(kKristi, 30, line, 0).width, width) << std::hex << static_cast<int>(c);
    if (c != 0x202E && c != 0x200F && c != 0x061C)  // these turn what follows, not Bob before them
      EXPECT_EQ(inkOf(line), bob) << std::hex << static_cast<int>(c);
  }
}

TEST_F(Scripts, BracketsMirrorInRightToLeftText) {
  const auto inkOf = [](const std::string& s, TextDirection d) {
    Canvas canvas(60, 60);
    engine::drawTextLine(kKristi, 30, s, d, canvas.s, nullptr, 10, 40);
    return canvas.mask();
  };
  const std::pair<const char*, const char*> pairs[] = {{"(", ")"}, {"[", "]"}, {"{", "}"}, {"<", ">"}};
  for (const auto& [open, close] : pairs) {
    EXPECT_NE(inkOf(open, TextDirection::LeftToRight), inkOf(close, TextDirection::LeftToRight)) << open;
    EXPECT_EQ(inkOf(open, TextDirection::RightToLeft), inkOf(close, TextDirection::LeftToRight)) << open;
    EXPECT_EQ(inkOf(close, TextDirection::RightToLeft), inkOf(open, TextDirection::LeftToRight)) << close;
  }
}

TEST_F(Scripts, ThePlayersTextSizeDrawsAsLaidOut) {
  const auto inkHeight = [](float scale) {
    engine::setTextScale(scale);
    Screen screen(300, 100);
    auto root = engine::newGroup(nullptr);
    engine::newText(root.get(), "Lydia Ωμέγα", 0, 0, 0, kKristi, 30);
    screen.draw(*root);
    int top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 300; ++x)
        if (screen.at(x, y).r > 64) top = std::min(top, y), bottom = std::max(bottom, y);
    engine::setTextScale(1);
    return bottom - top;
  };
  EXPECT_NEAR(inkHeight(1.3f), 1.3f * inkHeight(1), 3);
}

TEST_F(Scripts, TheRendererKeepsGlyphsThatReachBeyondTheTextsBox) {
  // A dollar sign above League Spartan's ascent, Kristi's q and J below its descent, a wrapped name.
  struct Case {
    const char* font;
    const char* text;
    float wrap;
  } cases[] = {
      {"LeagueSpartan-Black.otf", "$5 (gyp)", 0},
      {"Kristi.ttf", "Jquiz", 0},
      {"Kristi.ttf", "Jo qui\nDarja Дарья", 0},
      {"LeagueSpartan-Black.otf", "Σοφία, Дарья, דוד, فاطمة, 李娜", 250},
  };
  constexpr int kMargin = 40;
  for (const auto& c : cases) {
    const std::string font = kFonts + c.font;
    const engine::TextLayout l = engine::layoutText(font, 40, c.text, c.wrap);
    const int w = static_cast<int>(std::max(l.width, c.wrap)) + 2 * kMargin,
              h = static_cast<int>(l.height) + 2 * kMargin;
    // What the glyphs draw when nothing limits them, against what the renderer shows.
    Canvas free(w, h);
    for (size_t i = 0; i < l.lines.size(); ++i)
      engine::drawTextLine(font, 40, l.lines[i],
                           l.lineRightToLeft[i] ? TextDirection::RightToLeft : TextDirection::LeftToRight, free.s,
                           nullptr, kMargin, kMargin + static_cast<int>(std::lround(l.lineBaselines[i])));
    Screen screen(w, h);
    auto root = engine::newGroup(nullptr);
    engine::newText(root.get(), c.text, kMargin, kMargin, c.wrap, font, 40);
    screen.draw(*root);
    int top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (screen.at(x, y).r > 0) top = std::min(top, y), bottom = std::max(bottom, y);
    const Canvas::Box ink = free.ink();
    EXPECT_EQ(top, ink.y1) << c.text;
    EXPECT_EQ(bottom, ink.y2) << c.text;
  }
}

// In a browser the largest fallback fonts come after the first screens are drawn: a text drawn before they came,
// on a screen that stays, is laid out and drawn again with them, as if it had been drawn with them from the start.
TEST_F(Scripts, TextsDrawnBeforeTheFallbackFontsCameAreDrawnAgainWhenTheyCome) {
  const auto pixels = [](const Screen& s) {
    return std::vector<Uint32>(static_cast<const Uint32*>(s.surface->pixels),
                               static_cast<const Uint32*>(s.surface->pixels) + s.surface->h * s.surface->pitch / 4);
  };
  const std::string line = "Ωμέγα 王小明 😀";
  Screen fresh(400, 80);
  {
    auto root = engine::newGroup(nullptr);
    engine::newText(root.get(), line, 0, 0, 0, kKristi, 30);
    fresh.draw(*root);
  }

  engine::setFallbackFonts({kFallbacks.begin(), kFallbacks.begin() + 3});  // the first fonts are in, not CJK or emoji
  Screen early(400, 80);
  engine::Renderer r(early.sdl, 400, 80);
  auto root = engine::newGroup(nullptr);
  engine::Node* text = engine::newText(root.get(), line, 0, 0, 0, kKristi, 30).get();
  const float earlyWidth = text->layout().width;
  r.drawFrame({root.get()});
  const auto before = pixels(early);
  EXPECT_NE(before, pixels(fresh)) << "the fixture: without the later fonts the line draws otherwise";

  engine::setFallbackFonts(kFallbacks);
  EXPECT_NE(text->layout().width, earlyWidth) << "laid out again";
  r.drawFrame({root.get()});
  EXPECT_EQ(pixels(early), pixels(fresh)) << "drawn again as with every font from the start";
}

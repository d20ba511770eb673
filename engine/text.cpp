#include "engine/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

std::map<std::pair<std::string, int>, TTF_Font*>& fontCache() {
  static std::map<std::pair<std::string, int>, TTF_Font*> cache;
  return cache;
}

std::vector<std::string>& fallbackFiles() {
  static std::vector<std::string> files;
  return files;
}

// Fonts that come in fixed sizes only (colour emoji): SDL_ttf opens them at their one strike, and what they
// draw is scaled to the text's size.
std::map<std::string, bool>& fixedSizeFonts() {
  static std::map<std::string, bool> fixed;
  return fixed;
}

int pixelSize(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

// Byte length of the UTF-8 sequence that starts with c.
size_t utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 0x6) return 2;
  if ((c >> 4) == 0xE) return 3;
  if ((c >> 3) == 0x1E) return 4;
  return 1;
}

// The code point at s[i] (U+FFFD for a broken sequence).
char32_t codePoint(const std::string& s, size_t i, size_t n) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (i + n > s.size()) return 0xFFFD;
  switch (n) {
    case 1: return b(0) < 0x80 ? b(0) : 0xFFFD;
    case 2: return (char32_t(b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return (char32_t(b(0) & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return (char32_t(b(0) & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) |
                    (b(3) & 0x3F);
  }
}

// The little of the Unicode bidirectional classes that names need. Control: the embedding, override and
// isolate controls, which are never drawn.
enum class Dir { L, R, Number, Neutral, Mark, Control };

constexpr char32_t kLrm = 0x200E, kRlm = 0x200F, kAlm = 0x061C;
constexpr char32_t kLre = 0x202A, kRle = 0x202B, kPdf = 0x202C, kLro = 0x202D, kRlo = 0x202E;
constexpr char32_t kLri = 0x2066, kRli = 0x2067, kFsi = 0x2068, kPdi = 0x2069;

// Characters that steer the ordering and have no glyph of their own.
bool isInvisible(char32_t c) {
  return c == kLrm || c == kRlm || c == kAlm || (c >= kLre && c <= kRlo) || (c >= kLri && c <= kPdi);
}

bool isArabic(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x0870 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
bool isHebrew(char32_t c) { return (c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F); }

// Marks, joiners and selectors that belong to the character before them.
bool isMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 &&
                                          c != 0x05C3 && c != 0x05C6) ||
         (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
         (c >= 0x06D6 && c <= 0x06ED && c != 0x06DD && c != 0x06DE && c != 0x06E9) || c == 0x200C || c == 0x200D ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0xE0020 && c <= 0xE007F);
}

Dir direction(char32_t c) {
  if (c == kLrm) return Dir::L;
  if (c == kRlm || c == kAlm) return Dir::R;
  if ((c >= kLre && c <= kRlo) || (c >= kLri && c <= kPdi)) return Dir::Control;
  if (isMark(c)) return Dir::Mark;
  if ((c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return Dir::Number;
  if (isArabic(c) || isHebrew(c)) return Dir::R;
  if (c < 0x80) return std::isalpha(static_cast<int>(c)) ? Dir::L : Dir::Neutral;
  if ((c >= 0x00A0 && c <= 0x00BF) || c == 0x00D7 || c == 0x00F7 || (c >= 0x2000 && c <= 0x2BFF) ||
      (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF0F) ||
      (c >= 0x1F000 && c <= 0x1FAFF))
    return Dir::Neutral;  // punctuation, symbols and emoji take the direction around them
  return Dir::L;
}

// The script HarfBuzz shapes a run in (Arabic letters join only when it is told).
const char* scriptOf(char32_t c) {
  if (isArabic(c)) return "Arab";
  if (isHebrew(c)) return "Hebr";
  if (c >= 0x0370 && c <= 0x03FF) return "Grek";
  if (c >= 0x0400 && c <= 0x052F) return "Cyrl";
  if ((c >= 0x3040 && c <= 0x30FF)) return "Hira";
  if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF)) return "Hang";
  if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF))
    return "Hani";
  if (c < 0x0250 || (c >= 0x1E00 && c <= 0x1EFF)) return "Latn";
  return "Zyyy";
}

// One piece of a line in one font and one direction, in logical order.
struct Run {
  std::string text;
  int font = 0;  // 0: the text's own font, k: fallback k
  int level = 0;  // even: left to right; odd: right to left
  const char* script = "Zyyy";
};

struct Face {
  TTF_Font* font = nullptr;
  float scale = 1;     // fixed-size fonts are drawn scaled to the text's height
  bool fixed = false;  // colour emoji come in fixed sizes: their glyphs keep their own colours
};

// The text's own font and its fallbacks, at one size.
class Faces {
 public:
  Faces(const std::string& fontFile, float size) : size_(size) {
    files_.push_back(fontFile);
    faces_.push_back(open(fontFile));
    height_ = faces_[0].font ? static_cast<float>(TTF_FontHeight(faces_[0].font)) : size * 1.2f;
    for (const auto& f : fallbackFiles()) {
      files_.push_back(f);
      faces_.push_back(open(f));
    }
  }
  const std::string& file(int i) const { return files_[static_cast<size_t>(i)]; }
  const Face& operator[](int i) const { return faces_[static_cast<size_t>(i)]; }
  int count() const { return static_cast<int>(faces_.size()); }
  bool has(int i, char32_t c) const {
    return faces_[static_cast<size_t>(i)].font && TTF_GlyphIsProvided32(faces_[static_cast<size_t>(i)].font, c);
  }
  // The first font that has the character; the text's own when none has it (it draws its missing-glyph box).
  int choose(char32_t c, bool wantsColour) const {
    if (wantsColour)
      for (int i = 1; i < count(); ++i)
        if (faces_[static_cast<size_t>(i)].fixed && has(i, c)) return i;
    for (int i = 0; i < count(); ++i)
      if (has(i, c)) return i;
    return 0;
  }
  // How far the font reaches above and below the baseline, in pixels of the text.
  float ascent(int i) const {
    const Face& f = faces_[static_cast<size_t>(i)];
    return f.font ? static_cast<float>(TTF_FontAscent(f.font)) * f.scale : size_;
  }
  float descent(int i) const {
    const Face& f = faces_[static_cast<size_t>(i)];
    return f.font ? static_cast<float>(-TTF_FontDescent(f.font)) * f.scale : size_ * 0.2f;
  }

 private:
  Face open(const std::string& file) {
    Face f;
    f.font = openFont(file, size_);
    if (f.font && fixedSizeFonts()[file]) {
      const float h = static_cast<float>(TTF_FontHeight(f.font));
      const float target = faces_.empty() || !faces_[0].font ? size_ * 1.2f : height_;
      if (h > 0) f.scale = target / h;
      f.fixed = true;
    }
    return f;
  }
  float size_;
  float height_ = 0;
  std::vector<Face> faces_;
  std::vector<std::string> files_;
};

// Calls fn with each code point of s and the byte range it takes.
template <typename Fn>
void forEachCodePoint(const std::string& s, Fn fn) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8Length(static_cast<unsigned char>(s[i]));
    fn(codePoint(s, i, n), i, std::min(n, s.size() - i));
    i += n;
  }
}

// The level a paragraph reads at (0: left to right, 1: right to left): that of its first letter or direction
// mark, skipping what stands between an isolate and its end; left to right when it has none.
int baseLevel(const std::string& paragraph) {
  int isolates = 0, level = -1;
  forEachCodePoint(paragraph, [&](char32_t c, size_t, size_t) {
    if (level >= 0) return;
    if (c == kLri || c == kRli || c == kFsi) {
      ++isolates;
    } else if (c == kPdi) {
      isolates = std::max(0, isolates - 1);
    } else if (isolates == 0) {
      const Dir d = direction(c);
      if (d == Dir::L || d == Dir::R) level = d == Dir::R ? 1 : 0;
    }
  });
  return std::max(level, 0);
}

int levelFor(TextDirection d, const std::string& line) {
  if (d == TextDirection::Auto) return baseLevel(line);
  return d == TextDirection::RightToLeft ? 1 : 0;
}

// One character of a line on its way into a run.
struct Char {
  char32_t c;
  size_t at, len;
  Dir dir;
  int font = 0, level = 0;
  int way = 0;  // letters and numbers: 1 when they read right to left (numbers after such letters)
};

bool opensIsolate(char32_t c) { return c == kLri || c == kRli || c == kFsi; }

// The closing bracket of an opening one, or 0.
char32_t closingBracket(char32_t c) {
  switch (c) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case 0xFF08: return 0xFF09;
    case 0xFF3B: return 0xFF3D;
    case 0xFF5B: return 0xFF5D;
    default: return 0;
  }
}

// The least level above the given one that reads left to right (odd 0) or right to left (odd 1).
int levelAbove(int level, int odd) { return (level + 1) % 2 == odd ? level + 1 : level + 2; }

// Gives the characters from begin to end their levels within an embedding at the given level: letters of the
// other way, and numbers after right-to-left letters, go up a level; neutrals between two of the same way go
// with them, others take the embedding's way. What an isolate holds is laid out on its own a level up, and
// counts as one neutral outside; partner joins each isolate's start and end.
void resolveLevels(std::vector<Char>& chars, const std::string& line, const std::vector<size_t>& partner,
                   size_t begin, size_t end, int level) {
  const int odd = level % 2;
  const auto strongLevel = [&](Dir d) { return (d == Dir::R) == (odd == 1) ? level : level + 1; };
  Dir lastStrong = odd ? Dir::R : Dir::L;
  for (size_t k = begin; k < end; ++k) {
    Char& ch = chars[k];
    if (opensIsolate(ch.c)) {
      const size_t close = std::min(partner[k], end);
      int inner = ch.c == kRli ? 1 : 0;
      if (ch.c == kFsi) {
        const size_t from = ch.at + ch.len, to = close < chars.size() ? chars[close].at : line.size();
        inner = baseLevel(line.substr(from, to - from));
      }
      resolveLevels(chars, line, partner, k + 1, close, levelAbove(level, inner));
      k = close;
      continue;
    }
    if (ch.dir == Dir::L || ch.dir == Dir::R) {
      lastStrong = ch.dir;
      ch.level = strongLevel(ch.dir);
      ch.way = ch.dir == Dir::R;
    } else if (ch.dir == Dir::Number) {
      ch.level = lastStrong == Dir::R ? strongLevel(Dir::R) + 1 : strongLevel(Dir::L);
      ch.way = lastStrong == Dir::R;
    }
  }
  // The way of the nearest letter or number from j on, stepping over isolates.
  const auto way = [&](long j, long step) -> int {
    for (; j >= static_cast<long>(begin) && j < static_cast<long>(end); j += step) {
      const size_t u = static_cast<size_t>(j);
      if (step > 0 && opensIsolate(chars[u].c)) {
        j = static_cast<long>(std::min(partner[u], end));
      } else if (step < 0 && chars[u].c == kPdi && partner[u] < u) {
        j = static_cast<long>(partner[u]);
      } else if (chars[u].dir == Dir::L || chars[u].dir == Dir::R || chars[u].dir == Dir::Number) {
        return chars[u].way;
      }
    }
    return odd;
  };
  // Paired brackets go the way of what they hold, or of the text before them when what they hold reads the
  // other way, so that the two halves of a pair face each other.
  std::vector<std::pair<size_t, size_t>> pairs;
  std::vector<size_t> openers;
  for (size_t k = begin; k < end; ++k) {
    if (opensIsolate(chars[k].c)) {
      k = std::min(partner[k], end);
    } else if (chars[k].dir == Dir::Neutral && closingBracket(chars[k].c)) {
      openers.push_back(k);
    } else if (chars[k].dir == Dir::Neutral) {
      for (size_t i = openers.size(); i-- > 0;)
        if (closingBracket(chars[openers[i]].c) == chars[k].c) {
          pairs.push_back({openers[i], k});
          openers.resize(i);
          break;
        }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  for (const auto& [open, close] : pairs) {
    bool same = false, other = false;
    for (size_t j = open + 1; j < close; ++j) {
      const Dir d = chars[j].dir;
      if (opensIsolate(chars[j].c))
        j = std::min(partner[j], close);
      else if (d == Dir::L || d == Dir::R || d == Dir::Number)
        (chars[j].way == odd ? same : other) = true;
    }
    if (!same && !other) continue;
    const int to = same ? odd : (way(static_cast<long>(open) - 1, -1) == odd ? odd : 1 - odd);
    for (const size_t b : {open, close}) {
      chars[b].dir = to ? Dir::R : Dir::L;
      chars[b].level = strongLevel(chars[b].dir);
      chars[b].way = to;
    }
  }
  for (size_t k = begin; k < end; ++k) {
    Char& ch = chars[k];
    if (opensIsolate(ch.c)) {
      k = std::min(partner[k], end);
      continue;
    }
    if (ch.dir == Dir::Mark || ch.dir == Dir::Control) {
      ch.level = k > begin ? chars[k - 1].level : level;
    } else if (ch.dir == Dir::Neutral) {
      const long at = static_cast<long>(k);
      const int before = way(at - 1, -1), after = way(at + 1, 1);
      ch.level = before == after ? strongLevel(before ? Dir::R : Dir::L) : level;
    }
  }
}

// Splits a line of a paragraph at the given level into runs of one font and one direction, and puts them in
// the order they are seen, left to right. Within a run that reads right to left the shaper puts the glyphs in
// order. Direction marks and controls steer the order and are left out of the runs.
std::vector<Run> runsOf(const Faces& faces, const std::string& line, int base) {
  std::vector<Char> chars;
  // Overrides make what they enclose read one way; embeddings and isolates end an override inside them.
  struct Pushed {
    Dir override;  // L, R or Neutral for none
    bool isolate;
  };
  std::vector<Pushed> stack;
  forEachCodePoint(line, [&](char32_t c, size_t at, size_t len) {
    Dir d = direction(c);
    if (d == Dir::Control) {
      if (c == kPdf) {
        if (!stack.empty() && !stack.back().isolate) stack.pop_back();
      } else if (c == kPdi) {
        while (!stack.empty() && !stack.back().isolate) stack.pop_back();
        if (!stack.empty()) stack.pop_back();
      } else {
        const Dir o = c == kLro ? Dir::L : c == kRlo ? Dir::R : Dir::Neutral;
        stack.push_back({o, c == kLri || c == kRli || c == kFsi});
      }
    } else if (!stack.empty() && stack.back().override != Dir::Neutral && d != Dir::Mark && !isInvisible(c)) {
      d = stack.back().override;
    }
    chars.push_back({c, at, len, d});
  });
  // Fonts, character by character; a mark stays with its character, and a neutral with the font before it
  // when that font has it, so runs stay whole.
  for (size_t k = 0; k < chars.size(); ++k) {
    Char& ch = chars[k];
    const int before = k > 0 ? chars[k - 1].font : 0;
    if (isInvisible(ch.c)) {
      ch.font = before;
      continue;
    }
    const bool colour = k + 1 < chars.size() && chars[k + 1].c == 0xFE0F;
    // A word in a fallback font stays in it while that font has its letters (Greek in a Latin font that has a
    // few Greek letters would otherwise mix two faces).
    const bool staysInFallback = before != 0 && ch.c >= 0x80 && ch.dir != Dir::Neutral && faces.has(before, ch.c);
    if (k > 0 && (ch.dir == Dir::Mark || staysInFallback || (ch.dir == Dir::Neutral && faces.has(before, ch.c))))
      ch.font = before;
    else
      ch.font = faces.choose(ch.c, colour || ch.c >= 0x1F000);
  }
  // Each isolate's start and end, so that what it holds is laid out on its own.
  std::vector<size_t> partner, open;
  if (std::any_of(chars.begin(), chars.end(), [](const Char& ch) { return opensIsolate(ch.c) || ch.c == kPdi; }))
    partner.assign(chars.size(), SIZE_MAX);
  for (size_t k = 0; k < partner.size(); ++k) {
    if (opensIsolate(chars[k].c)) {
      open.push_back(k);
    } else if (chars[k].c == kPdi && !open.empty()) {
      partner[open.back()] = k;
      partner[k] = open.back();
      open.pop_back();
    }
  }
  for (size_t k : open) partner[k] = chars.size();
  resolveLevels(chars, line, partner, 0, chars.size(), base);
  // Runs in logical order, then reversed level by level, highest first.
  std::vector<Run> runs;
  for (const Char& ch : chars) {
    if (isInvisible(ch.c)) continue;
    if (runs.empty() || runs.back().font != ch.font || runs.back().level != ch.level) {
      runs.push_back({"", ch.font, ch.level, "Zyyy"});
    }
    Run& r = runs.back();
    r.text.append(line, ch.at, ch.len);
    if (std::strcmp(r.script, "Zyyy") == 0) r.script = scriptOf(ch.c);
  }
  int top = 0, lowestOdd = 99;
  for (const Run& r : runs) {
    top = std::max(top, r.level);
    if (r.level % 2) lowestOdd = std::min(lowestOdd, r.level);
  }
  for (int level = top; level >= lowestOdd && level > 0; --level)
    for (size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
      i = j;
    }
  return runs;
}

// Sets up the font for shaping the run.
TTF_Font* prepare(const Faces& faces, const Run& r) {
  TTF_Font* f = faces[r.font].font;
  if (f) {
    TTF_SetFontDirection(f, r.level % 2 ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(f, r.script);
  }
  return f;
}

float runWidth(const Faces& faces, const Run& r) {
  TTF_Font* f = prepare(faces, r);
  int w = 0, h = 0;
  if (f && TTF_SizeUTF8(f, r.text.c_str(), &w, &h) == 0) return static_cast<float>(w) * faces[r.font].scale;
  return 0;
}

// How far the glyphs of a text reach above and below the baseline, in the font's own pixels: all of them, and
// those of the characters beyond ASCII alone.
struct Ink {
  int above = 0, below = 0;
  int aboveBeyondAscii = 0, belowBeyondAscii = 0;
};

// How far each glyph of a font reaches above and below the baseline, measured once (loading a glyph runs
// its hinting program): ASCII in a table, filled at once, the rest as they come.
struct FontInk {
  std::array<std::pair<int, int>, 128> ascii{};
  std::unordered_map<char32_t, std::pair<int, int>> other;
};
std::map<TTF_Font*, FontInk>& fontInkCache() {
  static std::map<TTF_Font*, FontInk> cache;
  return cache;
}
std::pair<int, int> reachOf(TTF_Font* f, char32_t c) {
  int miny = 0, maxy = 0;
  if (TTF_GlyphMetrics32(f, c, nullptr, nullptr, &miny, &maxy, nullptr) != 0) return {0, 0};
  return {maxy, -miny};
}

Ink inkOf(TTF_Font* f, const std::string& text) {
  Ink ink;
  auto [it, added] = fontInkCache().try_emplace(f);
  FontInk& known = it->second;
  if (added)
    for (char32_t c = 32; c < 127; ++c) known.ascii[c] = reachOf(f, c);
  forEachCodePoint(text, [&](char32_t c, size_t, size_t) {
    if (c < 0x80) {
      ink.above = std::max(ink.above, known.ascii[c].first);
      ink.below = std::max(ink.below, known.ascii[c].second);
      return;
    }
    auto [at, fresh] = known.other.try_emplace(c);
    if (fresh) at->second = reachOf(f, c);
    const auto [above, below] = at->second;
    ink.above = std::max(ink.above, above);
    ink.below = std::max(ink.below, below);
    ink.aboveBeyondAscii = std::max(ink.aboveBeyondAscii, above);
    ink.belowBeyondAscii = std::max(ink.belowBeyondAscii, below);
  });
  return ink;
}

bool isAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A line's width, and how far it reaches above and below its baseline: as far as the text's own font does,
// and further where the glyphs of characters beyond ASCII need it, in whichever font draws them (Cyrillic
// from Noto Sans under a Latin font with a short ascent, accented capitals, emoji). inkAbove and inkBelow:
// how far all of its glyphs reach.
struct LineBox {
  float width = 0, above = 0, below = 0;
  float inkAbove = 0, inkBelow = 0;
};

struct Measurer {
  const Faces& faces;
  float size = 16;
  int base = 0;  // the level of the paragraph being laid out
  LineBox box(const std::string& s, bool withInk) const {
    LineBox b{0, faces.ascent(0), faces.descent(0), 0, 0};
    if (s.empty()) return b;
    if (!faces[0].font) {
      size_t count = 0;
      forEachCodePoint(s, [&](char32_t, size_t, size_t) { ++count; });
      b.width = static_cast<float>(count) * size * 0.55f;
      return b;
    }
    // Plain ASCII is one left-to-right run in the text's own font: measured at once.
    const auto add = [&](const Face& face, const std::string& text) {
      if (!withInk || !face.font) return;
      const Ink ink = inkOf(face.font, text);
      b.above = std::max(b.above, static_cast<float>(ink.aboveBeyondAscii) * face.scale);
      b.below = std::max(b.below, static_cast<float>(ink.belowBeyondAscii) * face.scale);
      b.inkAbove = std::max(b.inkAbove, static_cast<float>(ink.above) * face.scale);
      b.inkBelow = std::max(b.inkBelow, static_cast<float>(ink.below) * face.scale);
    };
    if (isAscii(s)) {
      b.width = runWidth(faces, Run{s, 0, 0, "Latn"});
      add(faces[0], s);
      return b;
    }
    for (const Run& r : runsOf(faces, s, base)) {
      b.width += runWidth(faces, r);
      add(faces[r.font], r.text);
    }
    return b;
  }
  float width(const std::string& s) const { return box(s, false).width; }
};

// Breaks one paragraph (no line feeds) into lines no wider than maxWidth.
void wrapParagraph(const Measurer& m, const std::string& para, float maxWidth, TextLayout& out) {
  if (maxWidth <= 0 || m.width(para) <= maxWidth) {
    out.lines.push_back(para);
    return;
  }
  std::string line;
  size_t i = 0;
  while (i < para.size()) {
    // Next word with the blanks before it.
    size_t j = i;
    while (j < para.size() && para[j] == ' ') ++j;
    while (j < para.size() && para[j] != ' ') ++j;
    std::string word = para.substr(i, j - i);
    std::string candidate = line + word;
    if (line.empty() || m.width(candidate) <= maxWidth) {
      line = candidate;
    } else {
      out.lines.push_back(line);
      size_t start = word.find_first_not_of(' ');
      line = start == std::string::npos ? "" : word.substr(start);
    }
    // A single word wider than the line is broken between characters.
    while (m.width(line) > maxWidth && line.size() > 1) {
      size_t cut = 0, k = 0;
      while (k < line.size()) {
        size_t next = k + utf8Length(static_cast<unsigned char>(line[k]));
        if (cut > 0 && m.width(line.substr(0, next)) > maxWidth) break;
        cut = next;
        k = next;
      }
      if (cut >= line.size()) break;
      out.lines.push_back(line.substr(0, cut));
      line = line.substr(cut);
    }
    i = j;
  }
  out.lines.push_back(line);
}

}  // namespace

TTF_Font* openFont(const std::string& fontFile, float size) {
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  auto fixed = fixedSizeFonts().find(fontFile);
  const int px = fixed != fixedSizeFonts().end() && fixed->second ? 0 : pixelSize(size);
  auto key = std::make_pair(fontFile, px);
  auto& cache = fontCache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  TTF_Font* font = fontFile.empty() ? nullptr : TTF_OpenFont(fontFile.c_str(), px);
  if (font && fixed == fixedSizeFonts().end()) {
    // A font of fixed sizes has the same height whatever size it is opened at: keep it once, at size 0.
    TTF_Font* other = TTF_OpenFont(fontFile.c_str(), px * 2 + 7);
    const bool isFixed = other && TTF_FontHeight(other) == TTF_FontHeight(font);
    if (other) TTF_CloseFont(other);
    fixedSizeFonts()[fontFile] = isFixed;
    if (isFixed) {
      cache[std::make_pair(fontFile, 0)] = font;
      return font;
    }
  }
  if (!font) {
    static std::set<std::string> reported;
    if (reported.insert(fontFile).second)
      std::fprintf(stderr, "font not available, using approximate metrics: '%s'\n", fontFile.c_str());
  }
  cache[key] = font;
  return font;
}

void closeFonts() {
  fontInkCache().clear();
  for (auto& [key, font] : fontCache())
    if (font) TTF_CloseFont(font);
  fontCache().clear();
}

TextLayout layoutText(const std::string& fontFile, float size, const std::string& text, float wrapWidth) {
  const Faces faces(fontFile, size);
  Measurer m{faces, size};
  TextLayout out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // The paragraph's direction holds for each of its lines, whatever letter a line starts with.
    m.base = baseLevel(para);
    wrapParagraph(m, para, wrapWidth, out);
    out.lineRightToLeft.resize(out.lines.size(), m.base == 1);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  out.lineHeight = faces[0].font ? static_cast<float>(TTF_FontLineSkip(faces[0].font)) : size * 1.2f;
  const float ascent = faces.ascent(0), descent = faces.descent(0);
  float top = 0;
  for (size_t i = 0; i < out.lines.size(); ++i) {
    m.base = out.lineRightToLeft[i] ? 1 : 0;
    const LineBox b = m.box(out.lines[i], true);
    out.lineWidths.push_back(b.width);
    out.width = std::max(out.width, b.width);
    // A line whose glyphs reach further than the font's own makes room for them, so nothing is cut and the
    // lines around it keep clear.
    const float above = std::max(0.0f, std::ceil(b.above - ascent)), below = std::max(0.0f, std::ceil(b.below - descent));
    out.lineBaselines.push_back(top + above + ascent);
    top += out.lineHeight + above + below;
    // A few glyphs of the text's own font reach beyond its ascent or descent (a dollar sign, a swash): the
    // picture of the text keeps them whole without spacing Latin lines unevenly.
    if (i == 0) out.inkAbove = std::max(0.0f, b.inkAbove - out.lineBaselines[0]);
    if (i + 1 == out.lines.size()) out.inkBelow = std::max(0.0f, out.lineBaselines[i] + b.inkBelow - top);
  }
  out.height = top;
  return out;
}

namespace {
unsigned gFallbackFontsVersion = 0;
}  // namespace

void setFallbackFonts(std::vector<std::string> files) {
  if (files == fallbackFiles()) return;
  fallbackFiles() = std::move(files);
  ++gFallbackFontsVersion;
}

unsigned fallbackFontsVersion() { return gFallbackFontsVersion; }

TextDirection paragraphDirection(const std::string& paragraph) {
  return baseLevel(paragraph) ? TextDirection::RightToLeft : TextDirection::LeftToRight;
}

std::vector<TextRun> textRuns(const std::string& fontFile, float size, const std::string& line,
                              TextDirection direction) {
  const Faces faces(fontFile, size);
  std::vector<TextRun> out;
  for (const Run& r : runsOf(faces, line, levelFor(direction, line)))
    out.push_back({r.text, faces.file(r.font), r.level % 2 == 1});
  return out;
}

bool drawTextLine(const std::string& fontFile, float size, const std::string& line, TextDirection direction,
                  SDL_Surface* plain, SDL_Surface** colour, int x, int y) {
  const Faces faces(fontFile, size);
  bool coloured = false;
  if (!faces[0].font || line.empty() || !plain) return coloured;
  float pen = static_cast<float>(x);
  for (const Run& r : runsOf(faces, line, levelFor(direction, line))) {
    TTF_Font* f = prepare(faces, r);
    const Face& face = faces[r.font];
    SDL_Surface* s = f ? TTF_RenderUTF8_Blended(f, r.text.c_str(), SDL_Color{255, 255, 255, 255}) : nullptr;
    if (!s) continue;
    const int w = static_cast<int>(std::lround(static_cast<float>(s->w) * face.scale));
    const int h = static_cast<int>(std::lround(static_cast<float>(s->h) * face.scale));
    // SDL_ttf moves a run down in its picture by as much as its tallest glyph rises above the font's ascent.
    int rise = 0;
    if (s->h > TTF_FontHeight(f))
      rise = std::clamp(inkOf(f, r.text).above - TTF_FontAscent(f), 0, s->h - TTF_FontHeight(f));
    const float baseline = static_cast<float>(TTF_FontAscent(f) + rise) * face.scale;
    SDL_Rect dst{static_cast<int>(std::lround(pen)), y - static_cast<int>(std::lround(baseline)), w, h};
    // Colour glyphs keep their colours: they go to their own layer, which the text's colour does not tint.
    // Plain glyphs blend into their layer, so that runs whose pictures overlap do not cut each other.
    SDL_Surface* into = plain;
    if (face.fixed && colour) {
      if (!*colour) {
        *colour = SDL_CreateRGBSurfaceWithFormat(0, plain->w, plain->h, 32, plain->format->format);
        if (*colour) SDL_FillRect(*colour, nullptr, 0);
      }
      if (*colour) into = *colour;
    }
    coloured = coloured || into != plain;
    SDL_SetSurfaceBlendMode(s, into == plain ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (face.scale != 1)
      SDL_BlitScaled(s, nullptr, into, &dst);
    else
      SDL_BlitSurface(s, nullptr, into, &dst);
    SDL_FreeSurface(s);
    pen += static_cast<float>(w);
  }
  return coloured;
}

}  // namespace engine

#include "engine/text.h"

#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace engine {

namespace {

std::map<std::pair<std::string, int>, TTF_Font*>& fontCache() {
  static std::map<std::pair<std::string, int>, TTF_Font*> cache;
  return cache;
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

struct Measurer {
  TTF_Font* font = nullptr;
  float size = 16;
  float width(const std::string& s) const {
    if (s.empty()) return 0;
    if (font) {
      int w = 0, h = 0;
      if (TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0) return static_cast<float>(w);
    }
    size_t count = 0;
    for (size_t i = 0; i < s.size(); i += utf8Length(static_cast<unsigned char>(s[i]))) ++count;
    return static_cast<float>(count) * size * 0.55f;
  }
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
  const int px = pixelSize(size);
  auto key = std::make_pair(fontFile, px);
  auto& cache = fontCache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  TTF_Font* font = fontFile.empty() ? nullptr : TTF_OpenFont(fontFile.c_str(), px);
  if (!font) {
    static std::set<std::string> reported;
    if (reported.insert(fontFile).second)
      std::fprintf(stderr, "font not available, using approximate metrics: '%s'\n", fontFile.c_str());
  }
  cache[key] = font;
  return font;
}

void closeFonts() {
  for (auto& [key, font] : fontCache())
    if (font) TTF_CloseFont(font);
  fontCache().clear();
}

TextLayout layoutText(const std::string& fontFile, float size, const std::string& text, float wrapWidth) {
  Measurer m{openFont(fontFile, size), size};
  TextLayout out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    wrapParagraph(m, text.substr(start, nl == std::string::npos ? std::string::npos : nl - start), wrapWidth,
                  out);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  out.lineHeight = m.font ? static_cast<float>(TTF_FontLineSkip(m.font)) : size * 1.2f;
  for (const auto& line : out.lines) {
    out.lineWidths.push_back(m.width(line));
    out.width = std::max(out.width, out.lineWidths.back());
  }
  out.height = out.lineHeight * static_cast<float>(out.lines.size());
  return out;
}

}  // namespace engine

#pragma once
// Text metrics and layout on TrueType fonts (SDL2_ttf), shared by the window and the headless run.

#include <string>
#include <vector>

#include "engine/node.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace engine {

// Lays a text out in the given font and size; wraps at wrapWidth when it is above 0.
// Line feeds always break. A font that cannot be opened gets approximate metrics (and one log line).
TextLayout layoutText(const std::string& fontFile, float size, const std::string& text, float wrapWidth);

// Fonts for the characters that a text's own font lacks, tried in order, character by character. A font of
// fixed sizes (colour emoji) is scaled to the text's height.
void setFallbackFonts(std::vector<std::string> files);
// Changes whenever the fallback fonts do: texts laid out or drawn with other fonts are made again (a browser gets
// the largest fonts after the first screens are drawn).
unsigned fallbackFontsVersion();

// The way a paragraph reads. Auto: the way of its first letter (or direction mark), left to right when it
// has none.
enum class TextDirection { Auto, LeftToRight, RightToLeft };
TextDirection paragraphDirection(const std::string& paragraph);

// A piece of a line in one font and one direction; the text is in reading order.
struct TextRun {
  std::string text;
  std::string fontFile;
  bool rightToLeft = false;
};
// The runs that a line of a paragraph of the given direction is drawn in, from left to right. Direction
// marks and embedding controls take part in the ordering but are in no run.
std::vector<TextRun> textRuns(const std::string& fontFile, float size, const std::string& line,
                              TextDirection direction = TextDirection::Auto);

// Draws one line of a layout, starting at x, on the baseline y: each character in the first font that has it,
// right-to-left runs in reading order (HarfBuzz shapes each run, so Arabic letters join and brackets mirror).
// Glyphs go to plain in white, to be tinted (clear it to transparent white, so that edges stay white). Colour
// glyphs go to *colour when colour is given, made on first need as large as plain, else to plain. True when
// colour was drawn.
bool drawTextLine(const std::string& fontFile, float size, const std::string& line, TextDirection direction,
                  SDL_Surface* plain, SDL_Surface** colour, int x, int y);

// The opened font for a file and pixel size, or nullptr. Fonts stay open until closeFonts().
TTF_Font* openFont(const std::string& fontFile, float size);
void closeFonts();

}  // namespace engine

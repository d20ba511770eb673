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

// A piece of a line in one font and one direction; the text is in reading order.
struct TextRun {
  std::string text;
  std::string fontFile;
  bool rightToLeft = false;
};
// The runs that a line is drawn in, from left to right.
std::vector<TextRun> textRuns(const std::string& fontFile, float size, const std::string& line);

// Draws one line of a layout with its top-left corner at (x, y): each character in the first font that has it,
// right-to-left scripts in reading order (HarfBuzz shapes each run, so Arabic letters join). Glyphs are white in
// plain, to be tinted; colour glyphs go to colour when it is given, else to plain. True when colour was drawn.
bool drawTextLine(const std::string& fontFile, float size, const std::string& line, SDL_Surface* plain,
                  SDL_Surface* colour, int x, int y);

// The opened font for a file and pixel size, or nullptr. Fonts stay open until closeFonts().
TTF_Font* openFont(const std::string& fontFile, float size);
void closeFonts();

}  // namespace engine

#pragma once
// Text metrics and layout on TrueType fonts (SDL2_ttf), shared by the window and the headless run.

#include <string>

#include "engine/node.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Lays a text out in the given font and size; wraps at wrapWidth when it is above 0.
// Line feeds always break. A font that cannot be opened gets approximate metrics (and one log line).
TextLayout layoutText(const std::string& fontFile, float size, const std::string& text, float wrapWidth);

// The opened font for a file and pixel size, or nullptr. Fonts stay open until closeFonts().
TTF_Font* openFont(const std::string& fontFile, float size);
void closeFonts();

}  // namespace engine

#pragma once
// What the benchmarks' plain SDL programs share: they draw the same shapes as the game with nothing of ours.

#include <SDL.h>

#include <algorithm>
#include <cmath>

// A white disc with a soft edge in a 256-pixel texture, the plain programs' circle.
inline SDL_Texture* makeCircleTexture(SDL_Renderer* sdl) {
  const int size = 256;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ABGR8888);
  auto* px = static_cast<Uint32*>(s->pixels);
  const float r = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      const float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      px[y * (s->pitch / 4) + x] = (static_cast<Uint32>(cover * 255.0f + 0.5f) << 24) | 0x00FFFFFFu;
    }
  SDL_Texture* t = SDL_CreateTextureFromSurface(sdl, s);
  SDL_FreeSurface(s);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

// Flashes per second, measured on drawn frames: the intro's lightning and the fireworks of a right answer are
// drawn every 20 ms of game time and the relative luminance of the whole frame and of each cell of a 6 x 6 grid
// (a cell is about the area the flash guidelines count) is followed. A flash is a pair of opposing changes of
// 0.1 or more whose darker side is below 0.8; no second of any cell may hold more than three.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <SDL.h>

#include "app/game.h"
#include "app/preferences.h"
#include "engine/renderer.h"
#include "play/question_fixture.h"
#include "play/question_vars.h"
#include "screens/entry.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::QuestionGame;
using lumora::testing::TestGame;

namespace {

constexpr int kW = 270, kH = 480, kGrid = 6;
constexpr double kStep = 20;

double linear(Uint8 c) {
  const double s = c / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// Mean relative luminance of the whole frame (index 0) and of each grid cell (1 ..).
std::vector<double> luminances(SDL_Surface* s) {
  std::vector<double> sum(1 + kGrid * kGrid, 0);
  std::vector<int> count(sum.size(), 0);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      Uint8 r, g, b;
      SDL_GetRGB(row[x], s->format, &r, &g, &b);
      const double l = 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
      const size_t cell = 1 + static_cast<size_t>((y * kGrid / s->h) * kGrid + x * kGrid / s->w);
      sum[0] += l, ++count[0];
      sum[cell] += l, ++count[cell];
    }
  }
  SDL_UnlockSurface(s);
  for (size_t i = 0; i < sum.size(); ++i) sum[i] /= std::max(1, count[i]);
  return sum;
}

// The moments (ms) of the changes of 0.1 or more, each opposite to the one before.
std::vector<double> changes(const std::vector<double>& series) {
  std::vector<double> at;
  if (series.empty()) return at;
  double extreme = series[0];
  int direction = 0;
  for (size_t i = 1; i < series.size(); ++i) {
    const double x = series[i];
    const bool rise = x - extreme >= 0.1 && direction <= 0, fall = extreme - x >= 0.1 && direction >= 0;
    if ((rise || fall) && std::min(x, extreme) < 0.8) {
      at.push_back(static_cast<double>(i) * kStep);
      direction = rise ? 1 : -1;
      extreme = x;
    } else if (direction == 0 ? false : (direction > 0 ? x > extreme : x < extreme)) {
      extreme = x;  // the change goes on: its extreme moves with it
    }
  }
  return at;
}

struct Measure {
  int mostFlashesInASecond = 0;  // over the frame and every cell
  int wholeFrameChanges = 0;     // changes of the whole frame's luminance
};

Measure measure(const std::vector<std::vector<double>>& frames) {
  Measure m;
  for (size_t k = 0; k < 1 + kGrid * kGrid; ++k) {
    std::vector<double> series;
    for (const auto& f : frames) series.push_back(f[k]);
    const std::vector<double> at = changes(series);
    if (k == 0) m.wholeFrameChanges = static_cast<int>(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
      size_t j = i;
      while (j < at.size() && at[j] < at[i] + 1000) ++j;
      m.mostFlashesInASecond = std::max(m.mostFlashesInASecond, static_cast<int>((j - i + 1) / 2));
    }
  }
  return m;
}

// Draws the stage every 20 ms for `ms` after `start` has set the scene up.
template <class Game, class Start>
std::vector<std::vector<double>> film(Game& t, double ms, Start start) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  std::vector<std::vector<double>> frames;
  {
    engine::Renderer r(sdl, kW, kH);
    game().renderer = &r;
    start();
    for (double done = 0; done <= ms; done += kStep) {
      r.drawFrame({&game().stage.root(), &game().stage.overlay()});
      frames.push_back(luminances(surface));
      t.advance(kStep);
    }
    game().renderer = nullptr;
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  return frames;
}

Options small() {
  Options o;
  o.width = kW;
  o.height = kH;
  return o;
}

Measure intro(bool reduced) {
  TestGame t(small(), false);
  lumora::testing::linkShippedAssets(t.resources().path(), false);
  t.start();
  t.advance(5000);
  G().set("reduceFlashing", reduced ? 1 : 0);
  return measure(film(t, 3500, [] { gameIntro(); }));
}

Measure fireworks(bool reduced) {
  QuestionGame q(small());
  G().set("reduceFlashing", reduced ? 1 : 0);
  q.ask();
  return measure(film(q.t, 2500, [&] { q.tapPane(questionVars().correctAnswer); }));
}

}  // namespace

TEST(Flashing, TheIntrosLightningIsOneFlashAndASoftGlowWhenReduced) {
  const Measure normal = intro(false), reduced = intro(true);
  std::printf("intro: default %d flashes/s (%d whole-frame changes), reduced %d flashes/s (%d)\n",
              normal.mostFlashesInASecond, normal.wholeFrameChanges, reduced.mostFlashesInASecond,
              reduced.wholeFrameChanges);
  EXPECT_GE(normal.wholeFrameChanges, 2) << "the probe sees the full-screen lightning";
  EXPECT_LE(normal.mostFlashesInASecond, 3);
  EXPECT_EQ(reduced.wholeFrameChanges, 0) << "no full-screen flash";
  EXPECT_LE(reduced.mostFlashesInASecond, 3);
}

TEST(Flashing, FireworksStayWithinThreeFlashesASecond) {
  const Measure normal = fireworks(false), reduced = fireworks(true);
  std::printf("fireworks: default %d flashes/s (%d whole-frame changes), reduced %d flashes/s (%d)\n",
              normal.mostFlashesInASecond, normal.wholeFrameChanges, reduced.mostFlashesInASecond,
              reduced.wholeFrameChanges);
  EXPECT_LE(normal.mostFlashesInASecond, 3);
  EXPECT_LE(reduced.mostFlashesInASecond, 3);
  EXPECT_EQ(reduced.wholeFrameChanges, 0);
}

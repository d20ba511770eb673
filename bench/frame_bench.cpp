// The busiest frame the game draws, at 1080x1920: 750 drifting translucent circles, 2250 spinning stars in
// flight, 350 circles with streaks, a full-screen gradient and 40 wrapped texts. It is measured as our engine
// draws it (clock, tweens, display tree, renderer) and as a plain SDL program draws the same shapes as
// directly as SDL allows (ready vertex arrays, one circle texture, ready text textures, no tree, no tweens).
//
//   frame_bench [benchmark options]      the benchmarks (the window ones need DISPLAY, e.g. under xvfb-run)
//   frame_bench --save-frames DIR        draws both versions of one frame into DIR as PNG and compares them
//   frame_bench --frames N [--window WxH]
//                                        our frame in a window N times; each frame's time, the median and the
//                                        worst (SDL_RENDER_DRIVER=software for the software renderer). --window:
//                                        the window's size in pixels, the scene scaled into it
//
// The browser version (built by tools/web_build.sh) draws only the --frames run, in the page's canvas, one
// frame per animation frame, and leaves the figures in Module.lumoraBench. The page gives it the canvas's
// size in pixels as --window (tests/web/frame_bench.py runs both).

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <benchmark/benchmark.h>
#endif

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/plain_sdl.h"
#include "engine/display.h"
#include "engine/loop.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/text.h"

namespace {

constexpr int kW = 1080, kH = 1920;
constexpr double kFrameMs = 16.67;
constexpr int kCircles = 750, kStars = 2250, kStreaks = 350, kTexts = 40;
constexpr float kCircleAlpha = 0.64f;
constexpr float kStreakWidth = 3;
constexpr float kTextSize = 34, kTextWrap = 900, kTextX = 90;
const engine::Color kWhite{1, 1, 1, 1};
const engine::Color kYellow{1, 0.85f, 0.1f, 1};
const engine::Color kSkyTop{0.05f, 0.04f, 0.25f, 1}, kSkyBottom{0.45f, 0.1f, 0.35f, 1};

// One object's endless tween from its first state to its last.
struct Move {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float a0 = 1, a1 = 1;  // opacity
  float r0 = 0, r1 = 0;  // rotation, degrees
  float radius = 0;      // circles and streak heads
  float ex = 0, ey = 0;  // streaks: the far end of the line, from the centre of the head
  double time = 1000;
};

struct TextItem {
  std::string text, font;
  float y = 0;
};

struct Scene {
  std::vector<Move> circles, stars, streaks;
  std::vector<TextItem> texts;
  std::vector<engine::Point> star;  // the star's outline, scaled to the screen
};

const char* const kLines[] = {
    "In the beginning, God created the heavens and the earth.",
    "The Lord is my shepherd; I shall lack nothing. He makes me lie down in green pastures.",
    "Your word is a lamp to my feet, and a light for my path.",
    "Trust in the Lord with all your heart, and don't lean on your own understanding.",
    "For God so loved the world, that he gave his one and only Son.",
    "Be strong and courageous. Don't be afraid, for the Lord your God is with you wherever you go.",
    "Love is patient and is kind; love doesn't envy. Love doesn't brag, is not proud.",
    "The heavens declare the glory of God. The expanse shows his handiwork.",
};

std::vector<std::string> fontFiles() {
  const std::string dir = std::string(LUMORA_SOURCE_DIR) + "/assets/fonts/";
  std::ifstream in(dir + "fonts.json");
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> out;
  if (j.is_object() && j.contains("slots"))
    for (const auto& s : j["slots"]) out.push_back(dir + s.get<std::string>());
  if (out.empty()) std::fprintf(stderr, "no font slots in %sfonts.json\n", dir.c_str());
  return out;
}

const Scene& scene() {
  static const Scene s = [] {
    Scene s;
    std::mt19937 rng(20240611);
    auto uni = [&rng](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    for (int i = 0; i < kCircles; ++i) {
      Move m;
      m.x0 = uni(0, kW);
      m.y0 = uni(0, kH);
      m.x1 = m.x0 + uni(-300, 300);
      m.y1 = m.y0 + uni(-600, 100);
      m.a0 = m.a1 = kCircleAlpha;
      m.radius = uni(2, 8);
      m.time = uni(2000, 6000);
      s.circles.push_back(m);
    }
    // Fireworks: every star flies out of its burst, fading and turning.
    for (int i = 0; i < kStars; ++i) {
      Move m;
      m.x0 = uni(0, kW);
      m.y0 = uni(0, kH);
      const float angle = uni(0, 2 * static_cast<float>(M_PI)), dist = uni(100, 400);
      m.x1 = m.x0 + dist * std::cos(angle);
      m.y1 = m.y0 + dist * std::sin(angle);
      m.a0 = 1;
      m.a1 = uni(0.2f, 0.6f);
      m.r0 = uni(0, 72);
      m.r1 = m.r0 + uni(-720, 720);
      m.time = uni(900, 2200);
      s.stars.push_back(m);
    }
    // Shooting circles: the line trails behind the head, pointing away from where it flies.
    for (int i = 0; i < kStreaks; ++i) {
      Move m;
      m.x0 = uni(0, kW);
      m.y0 = uni(0, kH);
      const float angle = uni(0, 2 * static_cast<float>(M_PI)), dist = uni(200, 600), len = uni(40, 120);
      m.x1 = m.x0 + dist * std::cos(angle);
      m.y1 = m.y0 + dist * std::sin(angle);
      m.ex = -len * std::cos(angle);
      m.ey = -len * std::sin(angle);
      m.a0 = 1;
      m.a1 = 0.3f;
      m.radius = uni(3, 6);
      m.time = uni(700, 1600);
      s.streaks.push_back(m);
    }
    const auto fonts = fontFiles();
    for (int i = 0; i < kTexts; ++i) {
      TextItem t;
      t.text = kLines[i % (sizeof kLines / sizeof kLines[0])];
      t.font = fonts.empty() ? std::string() : fonts[i % fonts.size()];
      t.y = 20.0f + 47.0f * i;
      s.texts.push_back(t);
    }
    const float scale = 0.02f * kH / 105.0f;
    const float pts[][2] = {{0, -110}, {27, -35}, {105, -35}, {43, 16}, {65, 90},
                            {0, 45},   {-65, 90}, {-43, 15}, {-105, -35}, {-27, -35}};
    for (const auto& p : pts) s.star.push_back({p[0] * scale, p[1] * scale});
    return s;
  }();
  return s;
}

// The same arithmetic as the clock's endless tweens: the fraction of the current round, then a straight line.
double phase(double now, double time) {
  double f = now / time;
  return f - std::floor(f);
}
float lerp(float a, float b, double p) { return static_cast<float>(a + (b - a) * p); }
Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color sdlColor(engine::Color c, float alpha) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)}; }

// ---------------------------------------------------------------------------------------------------------
// Our engine: a display tree moved by the clock's tweens.

struct OurFrame {
  engine::Loop loop;
  engine::NodePtr root = engine::newGroup(nullptr);

  explicit OurFrame(bool withTexts = true) {
    const Scene& s = scene();
    auto sky = engine::newRect(root.get(), 0, 0, kW, kH);
    sky->fill = engine::Paint::vertical(kSkyTop, kSkyBottom);

    auto dust = engine::newGroup(root.get());
    for (const Move& m : s.circles) {
      auto c = engine::newCircle(dust.get(), m.x0, m.y0, m.radius);
      c->alpha = kCircleAlpha;
      move(c, m, false, false);
    }
    auto fireworks = engine::newGroup(root.get());
    for (const Move& m : s.stars) {
      auto star = engine::newPolygon(fireworks.get(), m.x0, m.y0, s.star);
      star->fill = engine::Paint::solid(kWhite);
      star->alpha = m.a0;
      star->rotation = m.r0;
      move(star, m, true, true);
    }
    auto shooting = engine::newGroup(root.get());
    for (const Move& m : s.streaks) {
      auto line = engine::newLine(shooting.get(), {{0, 0}, {m.ex, m.ey}}, kStreakWidth, kYellow);
      line->x = m.x0;
      line->y = m.y0;
      move(line, m, true, false);
      auto head = engine::newCircle(shooting.get(), m.x0, m.y0, m.radius);
      move(head, m, false, false);
    }
    auto words = engine::newGroup(root.get());
    if (withTexts)
      for (const TextItem& t : s.texts)
        engine::newText(words.get(), t.text, kTextX, t.y, kTextWrap, t.font, kTextSize, engine::Align::Center);
  }

  void move(const engine::NodePtr& n, const Move& m, bool fade, bool turn) {
    engine::TweenSpec t;
    t.target = n;
    t.time = m.time;
    t.iterations = 0;
    t.to.x = m.x1;
    t.to.y = m.y1;
    if (fade) t.to.alpha = m.a1;
    if (turn) t.to.rotation = m.r1;
    loop.tween(std::move(t));
  }

  std::vector<engine::Node*> trees() const { return {root.get()}; }
};

// ---------------------------------------------------------------------------------------------------------
// The plain program: vertex arrays filled in place and sent with as few SDL calls as the drawing order allows.

struct PlainFrame {
  SDL_Renderer* sdl;
  SDL_Texture* circle = nullptr;
  std::vector<SDL_Texture*> textTextures;
  std::vector<SDL_FRect> textRects;
  std::vector<SDL_Vertex> sky, dust, stars, streaks;
  std::vector<int> quad = {0, 1, 2, 0, 2, 3}, dustIndices, starIndices;
  std::vector<SDL_FPoint> lineOutline;  // per streak: the line's four corners around the head's centre
  double now = 0;

  explicit PlainFrame(SDL_Renderer* renderer, bool withTexts = true) : sdl(renderer) {
    const Scene& s = scene();
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    circle = makeCircleTexture(sdl);
    const SDL_Color top = sdlColor(kSkyTop, 1), bottom = sdlColor(kSkyBottom, 1);
    sky = {{{0, 0}, top, {0, 0}}, {{kW, 0}, top, {0, 0}}, {{kW, kH}, bottom, {0, 0}}, {{0, kH}, bottom, {0, 0}}};

    const SDL_Color white = sdlColor(kWhite, kCircleAlpha);
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    dust.resize(4 * s.circles.size());
    for (size_t i = 0; i < s.circles.size(); ++i) {
      for (int k = 0; k < 4; ++k) dust[4 * i + k] = {{0, 0}, white, uv[k]};
      for (int k : quad) dustIndices.push_back(static_cast<int>(4 * i) + k);
    }
    // The star as five tips around a pentagon: eight triangles.
    const int tris[] = {9, 0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 1, 3, 5, 1, 5, 7, 1, 7, 9};
    stars.resize(10 * s.stars.size(), {{0, 0}, {255, 255, 255, 255}, {0, 0}});
    for (size_t i = 0; i < s.stars.size(); ++i)
      for (int k : tris) starIndices.push_back(static_cast<int>(10 * i) + k);

    const SDL_Color head = sdlColor(kWhite, 1);
    streaks.resize(8 * s.streaks.size());
    for (size_t i = 0; i < s.streaks.size(); ++i) {
      const Move& m = s.streaks[i];
      const float len = std::sqrt(m.ex * m.ex + m.ey * m.ey), half = kStreakWidth / 2;
      const float ux = m.ex / len * half, uy = m.ey / len * half, nx = -uy, ny = ux;
      lineOutline.push_back({-ux + nx, -uy + ny});
      lineOutline.push_back({m.ex + ux + nx, m.ey + uy + ny});
      lineOutline.push_back({m.ex + ux - nx, m.ey + uy - ny});
      lineOutline.push_back({-ux - nx, -uy - ny});
      for (int k = 0; k < 4; ++k) {
        streaks[8 * i + k] = {{0, 0}, sdlColor(kYellow, 1), {0, 0}};
        streaks[8 * i + 4 + k] = {{0, 0}, head, uv[k]};
      }
    }

    for (const TextItem& t : s.texts) {
      if (!withTexts) break;
      TTF_Font* font = engine::openFont(t.font, kTextSize);
      SDL_Texture* tex = nullptr;
      SDL_FRect rect{kTextX, t.y, 0, 0};
      if (font) {
        TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
        if (SDL_Surface* text = TTF_RenderUTF8_Blended_Wrapped(font, t.text.c_str(), {255, 255, 255, 255},
                                                               static_cast<Uint32>(kTextWrap))) {
          tex = SDL_CreateTextureFromSurface(sdl, text);
          SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
          rect = {kTextX + (kTextWrap - text->w) / 2, t.y, static_cast<float>(text->w),
                  static_cast<float>(text->h)};
          SDL_FreeSurface(text);
        }
        TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_LEFT);
      }
      textTextures.push_back(tex);
      textRects.push_back(rect);
    }
    update(0);
  }

  ~PlainFrame() {
    for (SDL_Texture* t : textTextures)
      if (t) SDL_DestroyTexture(t);
    SDL_DestroyTexture(circle);
  }

  // Moves everything to the time now + dt.
  void update(double dt) {
    now += dt;
    const Scene& s = scene();
    for (size_t i = 0; i < s.circles.size(); ++i) {
      const Move& m = s.circles[i];
      const double p = phase(now, m.time);
      const float x = lerp(m.x0, m.x1, p), y = lerp(m.y0, m.y1, p), r = m.radius;
      SDL_Vertex* v = &dust[4 * i];
      v[0].position = {x - r, y - r};
      v[1].position = {x + r, y - r};
      v[2].position = {x + r, y + r};
      v[3].position = {x - r, y + r};
    }
    for (size_t i = 0; i < s.stars.size(); ++i) {
      const Move& m = s.stars[i];
      const double p = phase(now, m.time);
      const float x = lerp(m.x0, m.x1, p), y = lerp(m.y0, m.y1, p);
      const Uint8 a = byte(lerp(m.a0, m.a1, p));
      const double rad = lerp(m.r0, m.r1, p) * M_PI / 180.0;
      const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
      SDL_Vertex* v = &stars[10 * i];
      for (int k = 0; k < 10; ++k) {
        const engine::Point q = s.star[k];
        v[k].position = {cs * q.x - sn * q.y + x, sn * q.x + cs * q.y + y};
        v[k].color.a = a;
      }
    }
    for (size_t i = 0; i < s.streaks.size(); ++i) {
      const Move& m = s.streaks[i];
      const double p = phase(now, m.time);
      const float x = lerp(m.x0, m.x1, p), y = lerp(m.y0, m.y1, p), r = m.radius;
      const Uint8 a = byte(lerp(m.a0, m.a1, p));
      SDL_Vertex* v = &streaks[8 * i];
      for (int k = 0; k < 4; ++k) {
        v[k].position = {lineOutline[4 * i + k].x + x, lineOutline[4 * i + k].y + y};
        v[k].color.a = a;
      }
      v[4].position = {x - r, y - r};
      v[5].position = {x + r, y - r};
      v[6].position = {x + r, y + r};
      v[7].position = {x - r, y + r};
    }
  }

  void draw() {
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    SDL_RenderGeometry(sdl, nullptr, sky.data(), 4, quad.data(), 6);
    SDL_RenderGeometry(sdl, circle, dust.data(), static_cast<int>(dust.size()), dustIndices.data(),
                       static_cast<int>(dustIndices.size()));
    SDL_RenderGeometry(sdl, nullptr, stars.data(), static_cast<int>(stars.size()), starIndices.data(),
                       static_cast<int>(starIndices.size()));
    // Each line lies under its own head, so lines and heads alternate between two textures.
    for (size_t i = 0; i < streaks.size(); i += 8) {
      SDL_RenderGeometry(sdl, nullptr, &streaks[i], 4, quad.data(), 6);
      SDL_RenderGeometry(sdl, circle, &streaks[i + 4], 4, quad.data(), 6);
    }
    for (size_t i = 0; i < textTextures.size(); ++i)
      if (textTextures[i]) SDL_RenderCopyF(sdl, textTextures[i], nullptr, &textRects[i]);
  }
};

// ---------------------------------------------------------------------------------------------------------
// Targets.

std::unique_ptr<engine::Display> openDisplay(bool headless, std::string& error) {
  engine::DisplayOptions o;
  o.width = kW;
  o.height = kH;
  o.headless = headless;
  o.title = "Lumora frame";
  return engine::Display::open(o, error);
}

struct SoftwareTarget {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ~SoftwareTarget() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
};

// The same window and renderer as the engine's own (accelerated, falling back to software).
struct WindowTarget {
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  WindowTarget() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("Plain frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH,
                              SDL_WINDOW_SHOWN);
    if (!window) return;
    sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!sdl) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (sdl) SDL_RenderSetLogicalSize(sdl, kW, kH);
  }
  ~WindowTarget() {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
  }
};

// The renderer's name and its output size in pixels, e.g. "opengl 1080x1920".
std::string rendererName(SDL_Renderer* sdl) {
  SDL_RendererInfo info;
  int w = 0, h = 0;
  if (SDL_GetRendererInfo(sdl, &info) != 0 || SDL_GetRendererOutputSize(sdl, &w, &h) != 0) return "?";
  return std::string(info.name) + " " + std::to_string(w) + "x" + std::to_string(h);
}

#ifndef __EMSCRIPTEN__
bool haveDisplay(benchmark::State& state) {
  const char* d = std::getenv("DISPLAY");
  if (d && *d) return true;
  state.SkipWithError("DISPLAY is not set: run under xvfb-run for the window benchmarks");
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Benchmarks.

// a) Our CPU work: the clock and its 3,700 tweens, then the draw list of the whole tree, not sent.
void oursCpu(benchmark::State& state) {
  std::string error;
  auto display = openDisplay(true, error);
  if (!display) return state.SkipWithError(error.c_str());
  OurFrame f;
  engine::Renderer& r = display->renderer();
  r.drawFrame(f.trees());  // makes the text and circle textures once
  for (auto _ : state) {
    f.loop.advance(kFrameMs);
    r.buildFrame(f.trees());
  }
}

// The plain program's CPU work: updating the vertex arrays.
void plainCpu(benchmark::State& state) {
  SoftwareTarget t;
  PlainFrame f(t.sdl);
  for (auto _ : state) {
    f.update(kFrameMs);
    benchmark::DoNotOptimize(f.stars.data());
    benchmark::ClobberMemory();
  }
}

// b) Our whole frame in the headless renderer (software rasterizer on a surface).
void oursSoftware(benchmark::State& state) {
  std::string error;
  auto display = openDisplay(true, error);
  if (!display) return state.SkipWithError(error.c_str());
  OurFrame f;
  display->renderer().drawFrame(f.trees());
  display->present();
  for (auto _ : state) {
    f.loop.advance(kFrameMs);
    display->renderer().drawFrame(f.trees());
    display->present();
  }
  state.SetLabel(rendererName(display->renderer().sdl()));
}

// d) The plain program in the same software renderer.
void plainSoftware(benchmark::State& state) {
  SoftwareTarget t;
  PlainFrame f(t.sdl);
  f.draw();
  SDL_RenderPresent(t.sdl);
  for (auto _ : state) {
    f.update(kFrameMs);
    f.draw();
    SDL_RenderPresent(t.sdl);
  }
  state.SetLabel(rendererName(t.sdl));
}

// c) Our whole frame in a window.
void oursWindow(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  std::string error;
  auto display = openDisplay(false, error);
  if (!display) return state.SkipWithError(error.c_str());
  OurFrame f;
  display->renderer().drawFrame(f.trees());
  display->present();
  for (auto _ : state) {
    SDL_PumpEvents();
    f.loop.advance(kFrameMs);
    display->renderer().drawFrame(f.trees());
    display->present();
  }
  state.SetLabel(rendererName(display->renderer().sdl()));
}

// d) The plain program in the same kind of window.
void plainWindow(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  WindowTarget t;
  if (!t.sdl) return state.SkipWithError(SDL_GetError());
  PlainFrame f(t.sdl);
  f.draw();
  SDL_RenderPresent(t.sdl);
  for (auto _ : state) {
    SDL_PumpEvents();
    f.update(kFrameMs);
    f.draw();
    SDL_RenderPresent(t.sdl);
  }
  state.SetLabel(rendererName(t.sdl));
}

BENCHMARK(oursCpu)->Name("frame/a_ours_cpu")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(plainCpu)->Name("frame/plain_cpu")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(oursSoftware)->Name("frame/b_ours_software")->Unit(benchmark::kMillisecond)->MinTime(1.5)->UseRealTime();
BENCHMARK(plainSoftware)->Name("frame/d_plain_software")->Unit(benchmark::kMillisecond)->MinTime(1.5)->UseRealTime();
BENCHMARK(oursWindow)->Name("frame/c_ours_window")->Unit(benchmark::kMillisecond)->MinTime(1.5)->UseRealTime();
BENCHMARK(plainWindow)->Name("frame/d_plain_window")->Unit(benchmark::kMillisecond)->MinTime(1.5)->UseRealTime();

#endif

// Draws the frame at 1 s in the software renderer both ways and saves them. The texts, which the two lay out
// each in their own way, are left out of a second pair of frames that is compared pixel by pixel.
int saveFrames(const std::string& dir) {
  double sum = 0;
  long differing = 0;
  for (bool withTexts : {true, false}) {
    std::string error;
    auto display = openDisplay(true, error);
    if (!display) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    OurFrame ours(withTexts);
    SoftwareTarget t;
    PlainFrame plain(t.sdl, withTexts);
    for (int i = 0; i < 60; ++i) {
      ours.loop.advance(kFrameMs);
      plain.update(kFrameMs);
    }
    display->renderer().drawFrame(ours.trees());
    display->present();
    plain.draw();
    SDL_RenderPresent(t.sdl);
    SDL_Surface* a = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_RenderReadPixels(display->renderer().sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, a->pixels, a->pitch);
    SDL_Surface* b = t.surface;
    const std::string suffix = withTexts ? "" : "-no-texts";
    IMG_SavePNG(a, (dir + "/frame-ours" + suffix + ".png").c_str());
    IMG_SavePNG(b, (dir + "/frame-plain" + suffix + ".png").c_str());
    if (!withTexts)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const Uint32 pa = static_cast<Uint32*>(a->pixels)[y * a->pitch / 4 + x];
          const Uint32 pb = static_cast<Uint32*>(b->pixels)[y * b->pitch / 4 + x];
          int worst = 0;
          for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(static_cast<int>((pa >> shift) & 0xFF) - static_cast<int>((pb >> shift) & 0xFF));
            sum += d;
            worst = std::max(worst, d);
          }
          differing += worst > 8;
        }
    SDL_FreeSurface(a);
  }
  const double pixels = static_cast<double>(kW) * kH;
  std::printf("without the texts: mean difference %.3f of 255 per channel; %.4f%% of pixels differ by more than 8\n",
              sum / (3.0 * pixels), 100.0 * differing / pixels);
  return 0;
}

// Our frame in a window, one frame after another: the time of each (the clock, the tree drawn, the frame shown),
// after a first frame that makes the textures.
struct FrameRun {
  std::unique_ptr<engine::Display> display;
  std::unique_ptr<OurFrame> frame;
  std::vector<double> ms, intervals;  // each frame's own time; the time from one frame's start to the next's
  std::chrono::steady_clock::time_point last{};
  int wanted = 0;
  int windowW = 0, windowH = 0;  // the window's size in pixels; 0: the scene's (shrunk to fit the screen)

  bool open(int frames) {
    std::string error;
    display = openDisplay(false, error);
    if (!display) {
      std::fprintf(stderr, "no window: %s\n", error.c_str());
      return false;
    }
    // The scene keeps its size and is scaled into the window, as the game's content is.
    if (windowW > 0 && windowH > 0) {
      SDL_SetWindowSize(SDL_RenderGetWindow(display->renderer().sdl()), windowW, windowH);
      SDL_PumpEvents();
    }
    frame = std::make_unique<OurFrame>();
    display->renderer().drawFrame(frame->trees());
    display->present();
    wanted = frames;
    return true;
  }
  // One frame; false once all are drawn.
  bool step() {
    const auto start = std::chrono::steady_clock::now();
    if (!ms.empty()) intervals.push_back(std::chrono::duration<double, std::milli>(start - last).count());
    last = start;
    SDL_PumpEvents();
    frame->loop.advance(kFrameMs);
    display->renderer().drawFrame(frame->trees());
    display->present();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return static_cast<int>(ms.size()) < wanted;
  }
  static std::pair<double, double> medianAndWorst(std::vector<double> v) {
    if (v.empty()) return {0, 0};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
  }
  // In the browser the frame's own time leaves out what the GPU does after it; the interval, paced by the
  // page's animation frames, includes it.
  void report() const {
    const auto [median, worst] = medianAndWorst(ms);
    const auto [medianInterval, worstInterval] = medianAndWorst(intervals);
    std::printf("frames %zu on %s: median %.2f ms, worst %.2f ms; from frame to frame: median %.2f ms, worst %.2f ms\n",
                ms.size(), rendererName(display->renderer().sdl()).c_str(), median, worst, medianInterval,
                worstInterval);
#ifdef __EMSCRIPTEN__
    EM_ASM({
      Module.lumoraBench = {};
      Module.lumoraBench.median = $0;
      Module.lumoraBench.worst = $1;
      Module.lumoraBench.medianInterval = $2;
      Module.lumoraBench.worstInterval = $3;
    }, median, worst, medianInterval, worstInterval);
#endif
  }
};

#ifdef __EMSCRIPTEN__
FrameRun* webRun = nullptr;
#endif

int runFrames(int frames, const char* window) {
  auto run = std::make_unique<FrameRun>();
  if (window && std::sscanf(window, "%dx%d", &run->windowW, &run->windowH) != 2) {
    std::fprintf(stderr, "--window expects WxH\n");
    return 2;
  }
  if (frames < 1 || !run->open(frames)) return 1;
#ifdef __EMSCRIPTEN__
  // The browser's frame loop: one frame per animation frame, for the life of the page.
  webRun = run.release();
  emscripten_set_main_loop(
      [] {
        if (webRun && !webRun->step()) {
          webRun->report();
          emscripten_cancel_main_loop();
        }
      },
      0, 1);
#else
  while (run->step()) {
  }
  run->report();
#endif
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  int code = 0;
  if (argc == 3 && std::strcmp(argv[1], "--save-frames") == 0) {
    code = saveFrames(argv[2]);
  } else if ((argc == 3 || (argc == 5 && std::strcmp(argv[3], "--window") == 0)) &&
             std::strcmp(argv[1], "--frames") == 0) {
    code = runFrames(std::atoi(argv[2]), argc == 5 ? argv[4] : nullptr);
  } else {
#ifdef __EMSCRIPTEN__
    std::fprintf(stderr, "usage: frame_bench --frames N [--window WxH] | --save-frames DIR\n");
    code = 2;
#else
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#endif
  }
  engine::closeFonts();
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return code;
}

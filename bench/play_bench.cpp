// The play loop's effects and the loading of the question bank, at 1080x1920 with the game's own assets.
//
// Effects, each replayed in a fresh game on the virtual clock with the same seed, so that every replay is the
// same: the question screen while a right answer sets off the ten bursts and the big firework, the big firework
// on its own, and the layer of moving circles. Each is measured as
//   cpu       our CPU work for one frame: the clock advanced 16.67 ms, then the draw list built (not sent);
//   software  our whole frame at a few fixed moments in the software renderer (clock, build, rasterize);
//   plain     the same frames drawn by a plain SDL program: the shapes of our tree at those moments, captured
//             once into ready vertex arrays (one circle texture, ready text and picture textures, blits for
//             unturned pictures and texts) and sent with as few SDL calls as the drawing order allows.
// Bank: loadJSONquestionFiles on the shipped files and on a generated bank of 10,000 questions.
//
//   play_bench [benchmark options]      the benchmarks
//   play_bench --save-frames DIR        draws ours and plain at the first moment of each effect into DIR as PNG
//                                       and compares them

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/all_ops.h"
#include "bench/plain_sdl.h"
#include "app/game.h"
#include "bench/bench_game.h"
#include "app/scheduler.h"
#include "game/startup.h"
#include "engine/display.h"
#include "engine/renderer.h"
#include "engine/text.h"
#include "online/database.h"
#include "platform/desktop.h"
#include "play/bank.h"
#include "play/economy.h"
#include "play/followup.h"
#include "play/icons.h"
#include "play/progress.h"
#include "play/question.h"
#include "screens/fireworks.h"
#include "screens/title.h"
#include "play/economy_vars.h"
#include "play/question_vars.h"

namespace {

namespace fs = std::filesystem;
using engine::Kind;
using engine::Node;

constexpr int kW = 1080, kH = 1920;
constexpr double kFrameMs = 16.67;
constexpr unsigned kSeed = 20240611;
const std::string kAssets = std::string(LUMORA_SOURCE_DIR) + "/assets";

// ---------------------------------------------------------------------------------------------------------
// A game without a window or sound.

class SilentMixer : public engine::Mixer {
 public:
  int channelCount() const override { return 32; }
  engine::SoundId loadSound(const std::string&) override { return 1; }
  int firstFreeChannel(int from, int) override { return from; }
  void setVolume(int, float) override {}
  float volume(int) const override { return 1; }
  bool play(int, engine::SoundId, int, int) override { return true; }
  bool playMusicFile(int, const std::string&, int, int) override { return true; }
  void stop(int) override {}
  void fadeOut(int, int) override {}
  bool playing(int) const override { return false; }
};

class TempDir {
 public:
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "lumora-bench-XXXXXX").string();
    path_ = mkdtemp(templ.data()) ? templ : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const {
    const fs::path p = fs::path(path_) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  std::string path_;
};

// A started game at 1080x1920 on the virtual clock. The screens of the start-up that no effect needs are left
// out (their names do nothing), so that the stage holds only what is measured.
class Session {
 public:
  explicit Session(const std::string& resources = kAssets, engine::Renderer* renderer = nullptr) {
    lumora::Options o;
    o.resources = resources;
    o.documents = documents_.path();
    o.width = kW;
    o.height = kH;
    o.headless = true;
    o.offline = true;
    o.seed = kSeed;
    o.clock = 1798761600;
    lumora::clearOps();
    game_ = std::make_unique<lumora::Game>(o);
    lumora::setGame(game_.get());
    game_->log.setQuiet(true);
    game_->renderer = renderer;
    lumora::bench::useDesktopPlatform(*game_, o, kW, kH);
    game_->mixer = std::make_unique<SilentMixer>();
    lumora::bench::registerOpsWithout({"titleScreen", "connectScreen", "progressAndRankingScreen", "disclaimerScreen",
                                       "ageSelectionScreen", "accessDB", "readBibleScreen", "getMoreLivesAndGold"});
  }
  ~Session() {
    game_->mixer.reset();
    game_->platform.reset();
    lumora::setGame(nullptr);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  lumora::Game& game() { return *game_; }
  void advance(double ms) { game_->loop.advance(ms); }

  // The splash and its transitions are over; the background circles move.
  void start() {
    lumora::launch();
    advance(5000);
    engine::removeAndForget(lumora::V().G_splash);
  }

  // The first question of The Prophets on display, its countdown running.
  void ask() {
    using lumora::G;
    using lumora::V;
    lumora::loadJSONquestionFiles();
    G().set("lives", 10);
    G().set("goldCoins", 50);
    G().set("score", 0);
    G().set("powerUpsTutorialClicked", lumora::json::array({1, 1, 1, 1}));
    lumora::displayIcons();
    const int slot = 4;
    V().spinResult = slot;
    lumora::economyVars().currentCategoryFill = {0.5f, 0.25f, 0.75f, 1};
    lumora::economyVars().spinResultText = V().spinner[static_cast<size_t>(slot - 1)] + " #1";
    lumora::questionScreen();
    advance(V().transitionTime + 1100);
  }

 private:
  TempDir documents_;
  std::unique_ptr<lumora::Game> game_;
};

// ---------------------------------------------------------------------------------------------------------
// The effects.

struct Effect {
  const char* name;
  std::function<void(Session&)> setUp;       // from a fresh game to the effect's start
  std::function<std::vector<Node*>()> trees;  // what is drawn
  std::vector<double> moments;                // ms after the start: the frames of the software comparison
  double span;                                // ms after the start: the frames of the CPU measure
};

std::vector<Node*> stageTrees() {
  auto& stage = lumora::game().stage;
  return {&stage.root(), &stage.overlay()};
}

std::vector<Node*> treeOf(const lumora::Ref& ref) {
  auto n = engine::lockAlive(ref);
  return {n ? n.get() : nullptr};
}

const std::vector<Effect>& effects() {
  static const std::vector<Effect> list = {
      {"question_fireworks",
       [](Session& s) {
         s.start();
         s.ask();
         engine::TouchEvent e;
         e.phase = engine::Phase::Ended;
         lumora::L_questionAnswered(e, lumora::questionVars().correctAnswer);
       },
       stageTrees, {250, 600, 1000, 1300, 1700, 2200}, 2700},
      {"big_firework",
       [](Session& s) {
         s.start();
         s.ask();
         // Alone: no background, no countdown; only the firework's group is drawn.
         auto& v = lumora::V();
         engine::removeAndForget(v.G_movingCircles);
         s.game().loop.cancelTimer(s.game().flags.movingCirclesTimer);
         lumora::questionVars().countDownActive = false;
         lumora::doBigFirework();
       },
       [] { return treeOf(lumora::V().G_bigFirework); }, {300, 700, 1000, 1300, 1700, 2200}, 2700},
      {"moving_circles", [](Session& s) { s.start(); }, [] { return treeOf(lumora::V().G_movingCircles); },
       {500, 2000, 4000, 6000}, 6000},
  };
  return list;
}

int frameOf(double ms) { return static_cast<int>(std::lround(ms / kFrameMs)); }

// Fireworks fix their parameters once per run, drawing from the random numbers: a first game does that, so
// that every replay after it draws the same numbers.
void settleRunParameters() {
  static bool done = false;
  if (done) return;
  done = true;
  Session s;
  s.start();
  lumora::setFireworkParameters();
}

// ---------------------------------------------------------------------------------------------------------
// The plain program: the shapes of one frame as ready vertex arrays and blits.

Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color sdlColor(engine::Color c, float alpha) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)}; }

// Textures made once on the plain program's renderer: the circle, the pictures, the texts.
struct PlainTextures {
  SDL_Renderer* sdl;
  SDL_Texture* circle;
  std::map<std::string, SDL_Texture*> images, texts;

  explicit PlainTextures(SDL_Renderer* r) : sdl(r), circle(makeCircleTexture(r)) {}
  ~PlainTextures() {
    for (auto* m : {&images, &texts})
      for (auto& [k, t] : *m)
        if (t) SDL_DestroyTexture(t);
    SDL_DestroyTexture(circle);
  }
  PlainTextures(const PlainTextures&) = delete;
  PlainTextures& operator=(const PlainTextures&) = delete;

  SDL_Texture* image(const std::string& path) {
    auto [it, fresh] = images.try_emplace(path, nullptr);
    if (fresh) {
      it->second = IMG_LoadTexture(sdl, path.c_str());
      if (it->second) SDL_SetTextureBlendMode(it->second, SDL_BLENDMODE_BLEND);
    }
    return it->second;
  }

  // The text in white, wrapped at its box's width and aligned in it.
  SDL_Texture* text(const Node& n, int& w, int& h) {
    const int box = std::max(1, static_cast<int>(std::ceil(n.contentWidth())));
    const std::string key = n.fontFile() + '\x1f' + std::to_string(n.fontSize()) + '\x1f' + std::to_string(box) +
                            '\x1f' + std::to_string(static_cast<int>(n.align)) + '\x1f' + n.text();
    auto [it, fresh] = texts.try_emplace(key, nullptr);
    if (fresh) {
      if (TTF_Font* font = engine::openFont(n.fontFile(), n.fontSize())) {
        TTF_SetFontWrappedAlign(font, n.align == engine::Align::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                      : n.align == engine::Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                        : TTF_WRAPPED_ALIGN_LEFT);
        const Uint32 wrap = n.wrapWidth() > 0 ? static_cast<Uint32>(box) : 0;
        if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, n.text().c_str(), {255, 255, 255, 255}, wrap)) {
          it->second = SDL_CreateTextureFromSurface(sdl, s);
          SDL_SetTextureBlendMode(it->second, SDL_BLENDMODE_BLEND);
          SDL_FreeSurface(s);
        }
        TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_LEFT);
      }
    }
    w = h = 0;
    if (it->second) SDL_QueryTexture(it->second, nullptr, nullptr, &w, &h);
    return it->second;
  }
};

struct PlainCall {
  SDL_Texture* texture = nullptr;
  bool blit = false;                // a copy of the whole texture into dst
  SDL_FRect dst{};
  SDL_Color mod{255, 255, 255, 255};
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
};

struct PlainScene {
  std::vector<PlainCall> calls;
  size_t shapes = 0;
};

// Walks our tree as it stands and writes down what it shows, in drawing order.
class Capture {
 public:
  Capture(PlainTextures& textures, PlainScene& scene) : tex_(textures), scene_(scene) {}

  void tree(const Node& root) { node(root, Affine{}, 1.0f); }

 private:
  struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    SDL_FPoint at(float x, float y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    Affine then(const Affine& m) const {
      return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d, a * m.e + c * m.f + e,
              b * m.e + d * m.f + f};
    }
    bool turned() const { return std::fabs(b) > 1e-4f || std::fabs(c) > 1e-4f; }
  };

  PlainCall& geometry(SDL_Texture* t) {
    if (scene_.calls.empty() || scene_.calls.back().blit || scene_.calls.back().texture != t) {
      scene_.calls.emplace_back();
      scene_.calls.back().texture = t;
    }
    return scene_.calls.back();
  }

  void quad(SDL_Texture* t, const Affine& m, float x1, float y1, float x2, float y2, SDL_Color top, SDL_Color bottom) {
    PlainCall& c = geometry(t);
    const int base = static_cast<int>(c.vertices.size());
    c.vertices.push_back({m.at(x1, y1), top, {0, 0}});
    c.vertices.push_back({m.at(x2, y1), top, {1, 0}});
    c.vertices.push_back({m.at(x2, y2), bottom, {1, 1}});
    c.vertices.push_back({m.at(x1, y2), bottom, {0, 1}});
    for (int k : {0, 1, 2, 0, 2, 3}) c.indices.push_back(base + k);
  }

  void blitOrQuad(SDL_Texture* t, const Affine& m, float x1, float y1, float x2, float y2, SDL_Color color) {
    if (m.turned() || m.a <= 0 || m.d <= 0) return quad(t, m, x1, y1, x2, y2, color, color);
    PlainCall c;
    c.texture = t;
    c.blit = true;
    const SDL_FPoint p = m.at(x1, y1), q = m.at(x2, y2);
    c.dst = {p.x, p.y, q.x - p.x, q.y - p.y};
    c.mod = color;
    scene_.calls.push_back(std::move(c));
  }

  // Straight segments as quads, each lengthened by half the width so that corners close.
  void strokes(const Affine& m, const std::vector<SDL_FPoint>& pts, float width, SDL_Color color, bool closed) {
    const int n = static_cast<int>(pts.size());
    if (n < 2 || width <= 0) return;
    PlainCall& c = geometry(nullptr);
    const float half = width / 2;
    for (int i = 0; i < (closed ? n : n - 1); ++i) {
      const SDL_FPoint p = pts[i], q = pts[(i + 1) % n];
      const float len = std::hypot(q.x - p.x, q.y - p.y);
      if (len <= 0) continue;
      const float ux = (q.x - p.x) / len * half, uy = (q.y - p.y) / len * half, nx = -uy, ny = ux;
      const int base = static_cast<int>(c.vertices.size());
      c.vertices.push_back({m.at(p.x - ux + nx, p.y - uy + ny), color, {0, 0}});
      c.vertices.push_back({m.at(q.x + ux + nx, q.y + uy + ny), color, {0, 0}});
      c.vertices.push_back({m.at(q.x + ux - nx, q.y + uy - ny), color, {0, 0}});
      c.vertices.push_back({m.at(p.x - ux - nx, p.y - uy - ny), color, {0, 0}});
      for (int k : {0, 1, 2, 0, 2, 3}) c.indices.push_back(base + k);
    }
  }

  // A convex outline as a fan around its centre; the five-pointed star as its tips around the pentagon.
  void fill(const Affine& m, const std::vector<SDL_FPoint>& outline, SDL_FPoint centre, SDL_Color color) {
    PlainCall& c = geometry(nullptr);
    const int base = static_cast<int>(c.vertices.size()), n = static_cast<int>(outline.size());
    if (n == 10) {
      for (const auto& p : outline) c.vertices.push_back({m.at(p.x, p.y), color, {0, 0}});
      for (int k : {9, 0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 1, 3, 5, 1, 5, 7, 1, 7, 9})
        c.indices.push_back(base + k);
      return;
    }
    c.vertices.push_back({m.at(centre.x, centre.y), color, {0, 0}});
    for (const auto& p : outline) c.vertices.push_back({m.at(p.x, p.y), color, {0, 0}});
    for (int i = 0; i < n; ++i)
      for (int k : {0, 1 + i, 1 + (i + 1) % n}) c.indices.push_back(base + k);
  }

  static int segmentsFor(float radius) { return std::clamp(static_cast<int>(radius / 2.0f), 6, 48); }

  void node(const Node& n, const Affine& parent, float parentAlpha) {
    if (n.removed() || !n.visible) return;
    const float alpha = parentAlpha * n.alpha;
    if (alpha <= 0.001f) return;
    const double rad = n.rotation * M_PI / 180.0;
    const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
    const Affine m = parent.then({cs * n.xScale, sn * n.xScale, -sn * n.yScale, cs * n.yScale, n.x, n.y});
    if (n.kind() == Kind::Group) {
      for (const auto& c : n.children()) node(*c, m, alpha);
      return;
    }
    ++scene_.shapes;
    const engine::Rect r = n.localBounds();
    const SDL_Color top = sdlColor(n.fill.top, alpha), bottom = sdlColor(n.fill.bottom, alpha);
    const SDL_Color stroke = sdlColor(n.strokeColor, alpha);
    switch (n.kind()) {
      case Kind::Rect:
        if (!n.fill.none) quad(nullptr, m, r.x1, r.y1, r.x2, r.y2, top, bottom);
        strokes(m, {{r.x1, r.y1}, {r.x2, r.y1}, {r.x2, r.y2}, {r.x1, r.y2}}, n.strokeWidth, stroke, true);
        break;
      case Kind::RoundedRect: {
        const float cr = std::clamp(n.cornerRadius, 0.0f, std::min(r.width(), r.height()) / 2);
        const int seg = segmentsFor(cr) / 2 + 2;
        const float cx[4] = {r.x2 - cr, r.x2 - cr, r.x1 + cr, r.x1 + cr};
        const float cy[4] = {r.y1 + cr, r.y2 - cr, r.y2 - cr, r.y1 + cr};
        std::vector<SDL_FPoint> outline;
        for (int corner = 0; corner < 4; ++corner)
          for (int i = 0; i <= seg; ++i) {
            const double a = -M_PI / 2 + corner * M_PI / 2 + (M_PI / 2) * i / seg;
            outline.push_back({cx[corner] + cr * static_cast<float>(std::cos(a)),
                               cy[corner] + cr * static_cast<float>(std::sin(a))});
          }
        if (!n.fill.none) fill(m, outline, {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2}, top);
        strokes(m, outline, n.strokeWidth, stroke, true);
        break;
      }
      case Kind::Circle:
        if (!n.fill.none) quad(tex_.circle, m, r.x1, r.y1, r.x2, r.y2, top, bottom);
        if (n.strokeWidth > 0) {
          const float radius = r.width() / 2;
          const int seg = segmentsFor(radius) * 2;
          std::vector<SDL_FPoint> ring;
          for (int i = 0; i < seg; ++i) {
            const double a = 2 * M_PI * i / seg;
            ring.push_back({(r.x1 + r.x2) / 2 + radius * static_cast<float>(std::cos(a)),
                            (r.y1 + r.y2) / 2 + radius * static_cast<float>(std::sin(a))});
          }
          strokes(m, ring, n.strokeWidth, stroke, true);
        }
        break;
      case Kind::Line: {
        std::vector<SDL_FPoint> pts;
        for (const auto& p : n.points) pts.push_back({p.x, p.y});
        strokes(m, pts, std::max(1.0f, n.strokeWidth), stroke, false);
        break;
      }
      case Kind::Polygon: {
        std::vector<SDL_FPoint> pts;
        for (const auto& p : n.points) pts.push_back({p.x, p.y});
        if (pts.size() >= 3 && !n.fill.none) fill(m, pts, pts[0], top);
        strokes(m, pts, n.strokeWidth, stroke, true);
        break;
      }
      case Kind::Image:
        if (SDL_Texture* t = tex_.image(n.imagePath)) blitOrQuad(t, m, r.x1, r.y1, r.x2, r.y2, sdlColor({1, 1, 1, 1}, alpha));
        break;
      case Kind::Text: {
        int w = 0, h = 0;
        if (n.text().empty()) break;
        if (SDL_Texture* t = tex_.text(n, w, h)) {
          const float box = std::ceil(n.contentWidth());
          float x = r.x1;
          if (n.wrapWidth() <= 0) x = r.x1;
          else if (n.align == engine::Align::Center) x = r.x1 + (box - static_cast<float>(w)) / 2;
          else if (n.align == engine::Align::Right) x = r.x1 + box - static_cast<float>(w);
          blitOrQuad(t, m, x, r.y1, x + static_cast<float>(w), r.y1 + static_cast<float>(h), top);
        }
        break;
      }
      default:
        break;
    }
  }

  PlainTextures& tex_;
  PlainScene& scene_;
};

void drawPlain(SDL_Renderer* sdl, const PlainScene& scene) {
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);
  for (const PlainCall& c : scene.calls) {
    if (c.blit) {
      SDL_SetTextureColorMod(c.texture, c.mod.r, c.mod.g, c.mod.b);
      SDL_SetTextureAlphaMod(c.texture, c.mod.a);
      SDL_RenderCopyF(sdl, c.texture, nullptr, &c.dst);
    } else if (!c.indices.empty()) {
      SDL_RenderGeometry(sdl, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()), c.indices.data(),
                         static_cast<int>(c.indices.size()));
    }
  }
}

// The effect's frames at its moments, as the plain program draws them.
std::vector<PlainScene> captureMoments(const Effect& effect, PlainTextures& textures) {
  settleRunParameters();
  Session s;
  effect.setUp(s);
  std::vector<PlainScene> scenes;
  int frame = 0;
  for (double moment : effect.moments) {
    for (; frame < frameOf(moment); ++frame) s.advance(kFrameMs);
    PlainScene scene;
    Capture capture(textures, scene);
    for (Node* t : effect.trees())
      if (t) capture.tree(*t);
    scenes.push_back(std::move(scene));
  }
  return scenes;
}

// ---------------------------------------------------------------------------------------------------------
// Targets.

std::unique_ptr<engine::Display> openHeadless(std::string& error) {
  engine::DisplayOptions o;
  o.width = kW;
  o.height = kH;
  o.headless = true;
  return engine::Display::open(o, error);
}

struct SoftwareTarget {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  SoftwareTarget() { SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND); }
  ~SoftwareTarget() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;
};

// ---------------------------------------------------------------------------------------------------------
// Benchmarks.

// Milliseconds of CPU time of this thread: the worst frame is not a moment when the machine ran something else.
double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Every benchmark reports the same counters (the CSV output needs them in every run); 0 where one does not apply.
struct Counters {
  double worstMs = 0, shapes = 0, sdlCalls = 0, questions = 0;
  void put(benchmark::State& state) const {
    state.counters["worst_ms"] = worstMs;
    state.counters["shapes"] = shapes;
    state.counters["sdl_calls"] = sdlCalls;
    state.counters["questions"] = questions;
  }
};

// a) Our CPU work per frame over the whole effect, replayed in fresh games; the worst frame (CPU time) is a
// counter.
void effectCpu(benchmark::State& state, const Effect* effect) {
  std::string error;
  auto display = openHeadless(error);
  if (!display) return state.SkipWithError(error.c_str());
  engine::Renderer& r = display->renderer();
  settleRunParameters();
  const int frames = frameOf(effect->span);
  std::unique_ptr<Session> s;
  auto replay = [&] {
    s.reset();
    s = std::make_unique<Session>(kAssets, &r);
    effect->setUp(*s);
  };
  // A first replay drawn in full makes the text, picture and circle textures.
  replay();
  for (int f = 0; f < frames; ++f) {
    s->advance(kFrameMs);
    r.drawFrame(effect->trees());
  }
  replay();
  int frame = 0;
  double worst = 0;
  for (auto _ : state) {
    if (frame == frames) {
      state.PauseTiming();
      replay();
      frame = 0;
      state.ResumeTiming();
    }
    const double t0 = threadMs();
    s->advance(kFrameMs);
    r.buildFrame(effect->trees());
    worst = std::max(worst, threadMs() - t0);
    ++frame;
  }
  Counters{worst}.put(state);
  state.SetLabel(std::to_string(frames) + " frames");
  s.reset();
}

// b) Our whole frame at the effect's moments in the headless renderer: the step of the clock that reaches the
// moment, the draw list and the software rasterizer.
void effectSoftware(benchmark::State& state, const Effect* effect) {
  std::string error;
  auto display = openHeadless(error);
  if (!display) return state.SkipWithError(error.c_str());
  engine::Renderer& r = display->renderer();
  settleRunParameters();
  std::unique_ptr<Session> s;
  size_t next = 0;
  int frame = 0;
  auto replay = [&] {
    s.reset();
    s = std::make_unique<Session>(kAssets, &r);
    effect->setUp(*s);
    next = 0;
    frame = 0;
  };
  // One replay drawn at its moments makes the textures.
  replay();
  for (double m : effect->moments) {
    for (; frame < frameOf(m); ++frame) s->advance(kFrameMs);
    r.drawFrame(effect->trees());
  }
  replay();
  for (auto _ : state) {
    state.PauseTiming();
    if (next == effect->moments.size()) replay();
    for (; frame < frameOf(effect->moments[next]) - 1; ++frame) s->advance(kFrameMs);
    state.ResumeTiming();
    s->advance(kFrameMs);
    ++frame;
    r.drawFrame(effect->trees());
    display->present();
    ++next;
  }
  Counters{}.put(state);
  state.SetLabel(std::to_string(effect->moments.size()) + " moments");
  s.reset();
}

// d) The plain program drawing the captured frames of the same moments in the same software renderer.
void effectPlain(benchmark::State& state, const Effect* effect) {
  SoftwareTarget t;
  PlainTextures textures(t.sdl);
  const std::vector<PlainScene> scenes = captureMoments(*effect, textures);
  for (const PlainScene& scene : scenes) drawPlain(t.sdl, scene);
  size_t next = 0, calls = 0, shapes = 0;
  for (const PlainScene& scene : scenes) {
    calls += scene.calls.size();
    shapes += scene.shapes;
  }
  for (auto _ : state) {
    drawPlain(t.sdl, scenes[next]);
    SDL_RenderPresent(t.sdl);
    next = (next + 1) % scenes.size();
  }
  const double n = static_cast<double>(scenes.size());
  Counters{0, static_cast<double>(shapes) / n, static_cast<double>(calls) / n}.put(state);
}

// Loading the bank into V.
void bankLoad(benchmark::State& state, const std::string* resources) {
  Session s(*resources);
  s.game().v = std::make_unique<lumora::Vars>();  // the records of a start, without the screens of one
  lumora::loadJSONquestionFiles();
  for (auto _ : state) lumora::loadJSONquestionFiles();
  Counters{0, 0, 0, static_cast<double>(lumora::V().totalNumberOfQuestions)}.put(state);
}

// 10,000 questions in five files, their texts as long as the shipped ones.
const std::string& syntheticBank() {
  static TempDir dir;
  static const bool written = [] {
    const char* names[] = {"alpha.json", "beta.json", "gamma.json", "delta.json", "epsilon.json"};
    lumora::json categories{{"texts", lumora::json::array()}, {"filenames", lumora::json::array()}};
    for (int file = 0; file < 5; ++file) {
      lumora::json set;
      for (const char* key : {"questions", "answers1", "answers2", "answers3", "answers4", "correctanswer",
                              "levels", "answerbooks", "answerverses"})
        set[key] = lumora::json::array();
      for (int i = 0; i < 2000; ++i) {
        const std::string n = std::to_string(file * 2000 + i + 1);
        set["questions"].push_back("Question " + n + ": which of the kings of Judah repaired the temple and read "
                                   "the book of the law to the people?");
        for (int a = 1; a <= 4; ++a)
          set["answers" + std::to_string(a)].push_back("Answer " + std::to_string(a) + " to question " + n);
        set["correctanswer"].push_back(std::to_string(i % 4 + 1));
        set["levels"].push_back(i % 5 + 1);
        set["answerbooks"].push_back("2 Kings;2 Chronicles");
        set["answerverses"].push_back("22:8;34:15");
      }
      categories["texts"].push_back(std::string("Category ") + names[file]);
      categories["filenames"].push_back(names[file]);
      dir.write(std::string("questions/") + names[file], set.dump());
    }
    dir.write("questions/categories.json", categories.dump());
    return true;
  }();
  (void)written;
  return dir.path();
}

void registerBenchmarks() {
  for (const Effect& e : effects()) {
    const std::string n = e.name;
    benchmark::RegisterBenchmark(("play/" + n + "/a_ours_cpu").c_str(), effectCpu, &e)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark(("play/" + n + "/b_ours_software").c_str(), effectSoftware, &e)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.5)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("play/" + n + "/d_plain_software").c_str(), effectPlain, &e)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.5)
        ->UseRealTime();
  }
  static const std::string shipped = kAssets;
  static const std::string synthetic = syntheticBank();
  benchmark::RegisterBenchmark("bank/shipped", bankLoad, &shipped)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  benchmark::RegisterBenchmark("bank/synthetic_10000", bankLoad, &synthetic)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
}

// Draws the first moment of each effect both ways, saves both and compares them pixel by pixel.
int saveFrames(const std::string& dir) {
  for (const Effect& e : effects()) {
    std::string error;
    auto display = openHeadless(error);
    if (!display) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    settleRunParameters();
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    {
      Session s(kAssets, &display->renderer());
      e.setUp(s);
      for (int f = 0; f < frameOf(e.moments[0]); ++f) s.advance(kFrameMs);
      display->renderer().drawFrame(e.trees());
      display->present();
      SDL_RenderReadPixels(display->renderer().sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, ours->pixels, ours->pitch);
    }
    SoftwareTarget t;
    PlainTextures textures(t.sdl);
    const std::vector<PlainScene> scenes = captureMoments(e, textures);
    drawPlain(t.sdl, scenes[0]);
    SDL_RenderPresent(t.sdl);
    IMG_SavePNG(ours, (dir + "/" + e.name + "-ours.png").c_str());
    IMG_SavePNG(t.surface, (dir + "/" + e.name + "-plain.png").c_str());
    double sum = 0;
    long differing = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const Uint32 pa = static_cast<Uint32*>(ours->pixels)[y * ours->pitch / 4 + x];
        const Uint32 pb = static_cast<Uint32*>(t.surface->pixels)[y * t.surface->pitch / 4 + x];
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const int d = std::abs(static_cast<int>((pa >> shift) & 0xFF) - static_cast<int>((pb >> shift) & 0xFF));
          sum += d;
          worst = std::max(worst, d);
        }
        differing += worst > 8;
      }
    SDL_FreeSurface(ours);
    const double pixels = static_cast<double>(kW) * kH;
    std::printf("%s at %.0f ms: %zu shapes, %zu SDL calls; mean difference %.3f of 255 per channel, %.3f%% of "
                "pixels differ by more than 8\n",
                e.name, e.moments[0], scenes[0].shapes, scenes[0].calls.size(), sum / (3.0 * pixels),
                100.0 * differing / pixels);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  int code = 0;
  if (argc == 3 && std::strcmp(argv[1], "--save-frames") == 0) {
    code = saveFrames(argv[2]);
  } else {
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  engine::closeFonts();
  engine::releaseImageSurfaces();
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return code;
}

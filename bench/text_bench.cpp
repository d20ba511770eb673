// What a text costs when it changes: laying it out (wrapping, fonts, directions, line boxes) and making its
// texture, for plain Latin lines and for names in other scripts, with the shipped fonts and their fallbacks.
// The software renderer draws into a surface, so no display is needed.

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/text.h"

namespace {

const std::string kFonts = std::string(LUMORA_SOURCE_DIR) + "/assets/fonts/";

struct Fonts {
  std::vector<std::string> slots;
  Fonts() {
    std::ifstream in(kFonts + "fonts.json");
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> fallbacks;
    if (j.is_object()) {
      for (const auto& s : j.value("slots", nlohmann::json::array())) slots.push_back(kFonts + s.get<std::string>());
      for (const auto& s : j.value("fallbacks", nlohmann::json::array()))
        fallbacks.push_back(kFonts + s.get<std::string>());
    }
    if (!TTF_WasInit()) TTF_Init();
    engine::setFallbackFonts(fallbacks);
  }
};
const Fonts& fonts() {
  static const Fonts f;
  return f;
}

const std::vector<std::string> kLatin = {
    "For the word of God is living and active, sharper than any two-edged sword, piercing even to the "
    "dividing of soul and spirit.",
    "Which book comes right after the Gospel of John?",
    "Lydia, a seller of purple, 4321 points",
};
const std::vector<std::string> kNames = {
    "Дарья Иванова", "דוד ושרה", "محمد (Ali)", "Ωμέγα", "王小明", "Anna 😀👍🏽",
    "Σοφία, Дарья, דוד, فاطمة, 李娜 🎉🙏",
    "Η Ελένη έγραψε μια μεγάλη ιστορία για το χωριό της και η φίλη της فاطمة علي قرأتها بصوت عال",
};

void layout(benchmark::State& state, const std::vector<std::string>& texts) {
  const Fonts& f = fonts();
  for (auto _ : state)
    for (size_t i = 0; i < texts.size(); ++i) {
      const auto l = engine::layoutText(f.slots[i % f.slots.size()], 30, texts[i], 400);
      benchmark::DoNotOptimize(l.height);
    }
}
void layoutLatin(benchmark::State& state) { layout(state, kLatin); }
void layoutNames(benchmark::State& state) { layout(state, kNames); }

// Lays the texts out and makes their textures anew at every round, in coloured text.
void draw(benchmark::State& state, const std::vector<std::string>& texts) {
  const Fonts& f = fonts();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    engine::Renderer r(sdl, 540, 960);
    engine::NodePtr root = engine::newGroup(nullptr);
    std::vector<engine::NodePtr> nodes;
    for (size_t i = 0; i < texts.size(); ++i) {
      nodes.push_back(engine::newText(root.get(), texts[i], 20, 20 + 110.0f * static_cast<float>(i), 400,
                                      f.slots[i % f.slots.size()], 30));
      nodes.back()->fill = engine::Paint::solid({1, 0.85f, 0.1f, 1});
    }
    int round = 0;
    for (auto _ : state) {
      // A changed text: laid out again and drawn into a new texture.
      for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->setText(texts[i] + (round % 2 ? " " : ""));
      ++round;
      r.releaseCaches();
      r.drawFrame({root.get()});
    }
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}
void drawLatin(benchmark::State& state) { draw(state, kLatin); }
void drawNames(benchmark::State& state) { draw(state, kNames); }

}  // namespace

BENCHMARK(layoutLatin)->Name("text/layout_latin")->Unit(benchmark::kMicrosecond);
BENCHMARK(layoutNames)->Name("text/layout_names")->Unit(benchmark::kMicrosecond);
BENCHMARK(drawLatin)->Name("text/draw_latin")->Unit(benchmark::kMicrosecond);
BENCHMARK(drawNames)->Name("text/draw_names")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// Lumora: the Bible trivia quiz game.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/all_ops.h"
#include "app/game.h"
#include "app/runner.h"
#include "app/saved_game.h"
#include "app/sound.h"
#include "app/vars.h"
#include "game/startup.h"
#include "engine/text.h"
#include "platform/desktop.h"
#include "tools/self_play.h"
#include "tools/tools.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#include <filesystem>

#include "platform/web.h"
#endif

namespace {

const char* kUsage =
    "usage: lumora [--resources DIR] [--documents DIR] [--size WxH] [--safe-top N]\n"
    "              [--platform android|ios|simulator|desktop] [--store google|apple|amazon|none]\n"
    "              [--server URL] [--graph-host URL] [--offline] [--http-timeout MS] [--seed N] [--clock EPOCH_SECONDS]\n"
    "              [--device-id ID] [--game-center signed-in|not-signed-in|silent]\n"
    "              [--headless] [--script FILE] [--log FILE]\n"
    "       lumora --self-test | --check-content | --convert-questions SRC OUTDIR | --print-statements\n"
#if LUMORA_DEVELOPER_SWITCHES
    "       development build: [--dev-switch saveQuestions|testAllQuestionsAutomatically|increaseGoldAndLives|\n"
    "                           testAllQuestionsByPlayingThem[=1|2]] (repeatable)\n"
#endif
    ;

bool parseOptions(int argc, char** argv, lumora::Options& o, std::string& tool, std::vector<std::string>& toolArgs,
                  std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--resources") {
      if (!value(o.resources)) return false;
    } else if (a == "--documents") {
      if (!value(o.documents)) return false;
    } else if (a == "--size") {
      if (!value(v) || std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) {
        error = "--size expects WxH";
        return false;
      }
    } else if (a == "--safe-top") {
      if (!value(v)) return false;
      o.safeTop = std::strtof(v.c_str(), nullptr);
    } else if (a == "--platform") {
      if (!value(o.platform)) return false;
      if (o.platform != "android" && o.platform != "ios" && o.platform != "simulator" && o.platform != "desktop") {
        error = "unknown platform " + o.platform;
        return false;
      }
    } else if (a == "--store") {
      if (!value(o.store)) return false;
    } else if (a == "--server") {
      if (!value(o.server)) return false;
    } else if (a == "--graph-host") {
      if (!value(o.graphHost)) return false;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--http-timeout") {
      if (!value(v)) return false;
      o.httpTimeoutMs = std::strtol(v.c_str(), nullptr, 10);
      if (o.httpTimeoutMs <= 0) {
        error = "--http-timeout takes milliseconds";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      o.seed = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
    } else if (a == "--clock") {
      if (!value(v)) return false;
      o.clock = std::strtod(v.c_str(), nullptr);
    } else if (a == "--device-id") {
      if (!value(o.deviceId)) return false;
    } else if (a == "--game-center") {
      if (!value(v)) return false;
      o.gameCenter = v == "signed-in" ? "signed in" : v == "silent" ? "silent" : "not signed in";
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--script") {
      if (!value(o.script)) return false;
    } else if (a == "--log") {
      if (!value(o.logFile)) return false;
    } else if (a == "--self-test" || a == "--check-content" || a == "--print-statements") {
      tool = a;
    } else if (a == "--convert-questions") {
      tool = a;
      if (i + 2 >= argc) {
        error = "--convert-questions needs SRC and OUTDIR";
        return false;
      }
      toolArgs = {argv[i + 1], argv[i + 2]};
      i += 2;
#if LUMORA_DEVELOPER_SWITCHES
    } else if (a == "--dev-switch") {
      if (!value(v) || !lumora::setDeveloperSwitch(v, error)) return false;
#endif
    } else if (a == "--help" || a == "-h") {
      error = "";
      return false;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

#ifdef __EMSCRIPTEN__
lumora::Runner* webRunner = nullptr;
// The sounds there when the program started; the music that is not among them comes with the page's later
// package.
std::vector<std::string> soundsAtStart;

// The last input events the window received, oldest first, one a line: what a failed browser test shows.
std::vector<std::string>& recentInput() {
  static std::vector<std::string> lines;
  return lines;
}

int noteInput(void*, SDL_Event* e) {
  char line[96];
  const unsigned at = SDL_GetTicks();
  switch (e->type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
      std::snprintf(line, sizeof line, "%u finger %s %lld %.3f %.3f", at, e->type == SDL_FINGERDOWN ? "down" : "up",
                    static_cast<long long>(e->tfinger.fingerId), e->tfinger.x, e->tfinger.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      std::snprintf(line, sizeof line, "%u mouse %s %u %d %d", at, e->type == SDL_MOUSEBUTTONDOWN ? "down" : "up",
                    e->button.which, e->button.x, e->button.y);
      break;
    default:
      return 1;
  }
  auto& lines = recentInput();
  lines.push_back(line);
  if (lines.size() > 40) lines.erase(lines.begin());
  return 1;
}
#endif

std::string defaultStore(const std::string& platform) {
  if (platform == "android") return "google";
  if (platform == "ios" || platform == "simulator") return "apple";
  return "none";
}

}  // namespace

int main(int argc, char** argv) {
  lumora::Options options;
  std::string tool, error;
  std::vector<std::string> toolArgs;
  if (!parseOptions(argc, argv, options, tool, toolArgs, error)) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  if (!tool.empty()) return lumora::runTool(tool, toolArgs, options);
  if (options.store.empty()) options.store = defaultStore(options.platform);
  if (options.headless) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  }
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "SDL could not start: %s\n", SDL_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

  int code = 0;
  {
    // On the heap: in the browser everything outlives main, whose frame loop the page then drives.
    auto owned = std::make_unique<lumora::Game>(options);
    lumora::Game& game = *owned;
    lumora::setGame(&game);
    if (!options.logFile.empty()) game.log.toFile(options.logFile);

    engine::DisplayOptions d;
    d.width = options.width;
    d.height = options.height;
    d.headless = options.headless;
    auto display = engine::Display::open(d, error);
    if (!display) {
      std::fprintf(stderr, "no display: %s\n", error.c_str());
      return 1;
    }
    game.renderer = &display->renderer();

    platform::DesktopSetup setup;
    setup.profile.platform = options.platform;
    setup.profile.store = options.store;
    setup.profile.safeTop = options.safeTop;
    setup.profile.width = static_cast<float>(options.width);
    setup.profile.height = static_cast<float>(options.height);
    setup.profile.deviceId = options.deviceId;
    setup.profile.gameCenter = options.gameCenter;
    setup.resourceDir = options.resources;
    setup.documentsDir = options.documents;
    setup.offline = options.offline;
    setup.httpTimeoutMs = options.httpTimeoutMs;
    setup.stage = &game.stage;
    setup.post = [&game](double ms, std::function<void()> fn) { game.loop.after(ms, std::move(fn)); };
    // The dialogs use the body-text face of the game.
    setup.uiFont = lumora::fontFileForSlot(options.resources, 4);
#ifdef __EMSCRIPTEN__
    game.platform = platform::newWebPlatform(setup);
#else
    game.platform = platform::newDesktopPlatform(setup);
#endif
    game.settings = lumora::loadSettings(*game.platform->files);
    if (!options.graphHost.empty()) game.settings.graphHost = options.graphHost;
    game.mixer = engine::newSdlMixer();

    lumora::registerAllOps();
#ifdef __EMSCRIPTEN__
    // The browser's frame loop from here on, for the life of the page: this call does not return.
    webRunner = new lumora::Runner(game, display.release());
    SDL_AddEventWatch(noteInput, nullptr);
    std::error_code none;
    for (const auto& f : std::filesystem::directory_iterator(options.resources + "/sounds", none))
      soundsAtStart.push_back(f.path().filename().string());
    owned.release();
    lumora::launch();
    emscripten_set_main_loop(
        [] {
          const double start = emscripten_get_now();
          webRunner->externalFrame();
          // The page keeps the frame times (the first frame, the worst one) for the benchmark and the test.
          EM_ASM({ if (Module.lumoraFrameDone) Module.lumoraFrameDone($0, $1); }, start, emscripten_get_now());
        },
        0, 1);
#endif
    lumora::Runner runner(game, display.get());
    lumora::launch();
    code = runner.run(options.script);
    if (game.v) lumora::flushSavedGame();  // a change of the last second is not lost with the window
    game.renderer = nullptr;
    game.mixer.reset();
    game.platform.reset();
    engine::closeFonts();
    engine::releaseImageSurfaces();
    lumora::setGame(nullptr);
  }
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return code;
}

#ifdef __EMSCRIPTEN__
// For the page and the browser test, read only: where a press of the button showing text lands ("x y" in the
// game's pixels, empty when there is none); and every enabled button with the texts drawn over it, as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lumora_web_find(const char* text) {
  static std::string out;
  float x = 0, y = 0;
  out = webRunner && webRunner->findButton(text, x, y) ? std::to_string(x) + " " + std::to_string(y) : "";
  return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* lumora_web_buttons() {
  static std::string out;
  nlohmann::json list = nlohmann::json::array();
  auto& stage = lumora::game().stage;
  std::vector<engine::Node*> texts, buttons;
  for (engine::Node* root : {&stage.root(), &stage.overlay()})
    engine::visit(*root, [&](engine::Node& n) {
      if (n.removed() || !n.worldVisible()) return;
      if (n.kind() == engine::Kind::Text) texts.push_back(&n);
      if (n.onTouch && n.isEnabled && n.worldAlpha() > 0) buttons.push_back(&n);
    });
  for (engine::Node* b : buttons) {
    const engine::Rect r = b->stageBounds();
    std::string shown = b->label;
    for (engine::Node* t : texts) {
      const engine::Rect tr = t->stageBounds();
      if (r.contains((tr.x1 + tr.x2) / 2, (tr.y1 + tr.y2) / 2)) shown += (shown.empty() ? "" : " | ") + t->text();
    }
    list.push_back({{"text", shown}, {"x", (r.x1 + r.x2) / 2}, {"y", (r.y1 + r.y2) / 2}});
  }
  out = list.dump();
  return out.c_str();
}

// The text of the field that has the keyboard (empty when none has it).
extern "C" EMSCRIPTEN_KEEPALIVE const char* lumora_web_field_text() {
  static std::string out;
  auto field = webRunner && lumora::game().platform ? lumora::game().platform->textFields->focused() : nullptr;
  out = field ? field->text() : "";
  return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* lumora_web_recent_input() {
  static std::string out;
  out.clear();
  for (const auto& l : recentInput()) out += l + "\n";
  return out.c_str();
}

// Whether the screen is still changing: the game's buttons take no press while a screen comes in or goes.
extern "C" EMSCRIPTEN_KEEPALIVE int lumora_web_busy() {
  if (!webRunner || !lumora::game().v) return 1;
  const lumora::Vars& v = lumora::V();
  return v.transitionInStatus || v.transitionOutStatus || lumora::game().flags.restoringGame ? 1 : 0;
}

// A check of the scripted runs ("expect-screen G_spin", "expect-log answered"); 0 when it holds.
extern "C" EMSCRIPTEN_KEEPALIVE int lumora_web_expect(const char* line) {
  if (!webRunner || std::strncmp(line, "expect-", 7) != 0) return 1;
  // The page's checks see the whole log of the page's life.
  if (std::strncmp(line, "expect-log ", 11) == 0) return lumora::game().log.contains(line + 11, 0) ? 0 : 1;
  return webRunner->runScript({line});
}

// The page has loaded its later package (the large fallback fonts, the longer music, the Bibles): text draws
// with every fallback font from now on, and a screen's music that was asked for before its file came starts.
extern "C" EMSCRIPTEN_KEEPALIVE void lumora_web_later_assets() {
  if (!webRunner || !lumora::game().v) return;
  const std::string& resources = lumora::game().options.resources;
  engine::setFallbackFonts(lumora::fallbackFontFiles(resources));
  const lumora::Vars& v = lumora::V();
  const std::string music = v.currentMusic;
  const bool came = !music.empty() &&
                    std::find(soundsAtStart.begin(), soundsAtStart.end(), music) == soundsAtStart.end() &&
                    lumora::game().platform->files->exists(platform::Dir::Resources, "sounds/" + music);
  // Only the screens' own music is long enough to come later, and every one of them loops.
  if (came && lumora::game().mixer && !lumora::game().mixer->playing(v.musicChannel)) lumora::playMusic(music, -1);
}

// The page went to the background (visible 0) or came back: the game hears it as a phone's app would, and
// what it has not saved yet is saved before the browser may close the tab.
extern "C" EMSCRIPTEN_KEEPALIVE void lumora_web_visibility(int visible) {
  if (!webRunner) return;
  webRunner->appEvent(visible ? engine::AppEvent::Resume : engine::AppEvent::Suspend);
  if (!visible && lumora::game().v) lumora::flushSavedGame();
}
#endif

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
#include "game/startup.h"
#include "engine/text.h"
#include "platform/desktop.h"
#include "tools/self_play.h"
#include "tools/tools.h"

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
    lumora::Game game(options);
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
    game.platform = platform::newDesktopPlatform(setup);
    game.settings = lumora::loadSettings(*game.platform->files);
    if (!options.graphHost.empty()) game.settings.graphHost = options.graphHost;
    game.mixer = engine::newSdlMixer();

    lumora::registerAllOps();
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

#pragma once
// What the benchmarks' headless games share: the desktop's services, offline, on the game's own clock, and the
// screens a benchmark leaves out.

#include <functional>
#include <initializer_list>
#include <utility>

#include "app/game.h"
#include "app/scheduler.h"
#include "game/all_ops.h"
#include "platform/desktop.h"

namespace lumora::bench {

// Gives the game the desktop's platform for its options at the given size and reads its settings.
inline void useDesktopPlatform(Game& game, const Options& o, float width, float height) {
  platform::DesktopSetup setup;
  setup.profile.platform = o.platform;
  setup.profile.store = "none";
  setup.profile.width = width;
  setup.profile.height = height;
  setup.profile.deviceId = "bench-device";
  setup.resourceDir = o.resources;
  setup.documentsDir = o.documents;
  setup.offline = true;
  setup.stage = &game.stage;
  Game* g = &game;
  setup.post = [g](double ms, std::function<void()> fn) { g->loop.after(ms, std::move(fn)); };
  game.platform = platform::newDesktopPlatform(setup);
  game.settings = loadSettings(*game.platform->files);
}

// Registers every operation, then makes the named screens do nothing.
inline void registerOpsWithout(std::initializer_list<const char*> screens) {
  registerAllOps();
  for (const char* name : screens) registerOp(opWithArgs(name, [](const Args&) {}));
}

}  // namespace lumora::bench

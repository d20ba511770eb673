#pragma once
// Hooks through which a tool of a higher layer (the game that plays itself) changes what a lower layer does.
// The tool installs them when its operations are registered; an empty hook changes nothing.

#include <functional>

#include "app/record.h"

namespace lumora {

struct ToolHooks {
  std::function<bool()> selfPlaying;                                // true while the game plays itself
  std::function<bool(const json& params)> suppressDatabaseCommand;  // true (and logged) to drop a command
};
inline ToolHooks& toolHooks() {
  static ToolHooks hooks;
  return hooks;
}

// True while the game plays itself.
inline bool selfPlayingHook() { return toolHooks().selfPlaying && toolHooks().selfPlaying(); }

}  // namespace lumora

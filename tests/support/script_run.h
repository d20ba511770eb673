#pragma once
// Runs the game binary on a script of tests/scripts/ (or a path), in a scratch folder, on the fixed clock and seed
// that the scripts are written for.

#include <string>

#include "support/test_game.h"

namespace lumora::testing {

struct ScriptResult {
  int code = -1;    // 0 when the whole script ran; 1 at the first failing line
  std::string err;  // what the run wrote to stderr (the failing line and why)
};

struct ScriptOptions {
  std::string resources;      // empty: the repo's assets
  std::string log = "log.txt";
  std::string extra;          // more launch options, e.g. "--size 1536x2048 --platform ios"
  bool headless = true;
  bool offline = true;
};

// A script name without a slash is taken from tests/scripts/. The documents folder is dir/docs.
ScriptResult runScript(const TempDir& dir, const std::string& script, const ScriptOptions& options = {});

}  // namespace lumora::testing

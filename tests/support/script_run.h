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

// A script name without a slash is taken from tests/scripts/. The run works in `folder`; its documents folder
// is folder/docs.
ScriptResult runScript(const std::string& folder, const std::string& script, const ScriptOptions& options = {});
inline ScriptResult runScript(const TempDir& dir, const std::string& script, const ScriptOptions& options = {}) {
  return runScript(dir.path(), script, options);
}

}  // namespace lumora::testing

#pragma once
// The game's command-line tools: the question converter, the self-test, the statement printer.

#include <string>
#include <vector>

#include "app/game.h"

namespace lumora {

// Runs the tool named by its option ("--self-test", "--convert-questions", "--print-statements") with its
// arguments and the game's options; returns the process exit code.
int runTool(const std::string& tool, const std::vector<std::string>& args, const Options& options);

}  // namespace lumora

#include "tools/tools.h"

#include <cstdio>

namespace lumora {

int runTool(const std::string& tool, const std::vector<std::string>&, const Options&) {
  std::fprintf(stderr, "%s: not built yet\n", tool.c_str());
  return 2;
}

}  // namespace lumora

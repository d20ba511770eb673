/*
 * Builds one shell command that enters the scratch folder and runs the game there, waits for it,
 * and returns its exit code with its stderr. Because of the cd, the relative names docs, err.txt
 * and the default log all land in that folder.
 */
#include "support/script_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lumora::testing {

ScriptResult runScript(const std::string& folder, const std::string& script, const ScriptOptions& o) {
  const std::string src = LUMORA_SOURCE_DIR;
  const std::string path = script.find('/') == std::string::npos ? src + "/tests/scripts/" + script : script;
  const std::string resources = o.resources.empty() ? src + "/assets" : o.resources;
  const std::string cmd = "cd '" + folder + "' && '" + LUMORA_BINARY + "'" + (o.headless ? " --headless" : "") +
                          (o.offline ? " --offline" : "") + " --resources '" + resources +
                          "' --documents docs --clock 1798761600 --seed 3 --log " + o.log + " --script '" + path +
                          "' " + o.extra + " 2> err.txt";
  ScriptResult r;
  const int status = std::system(cmd.c_str());
  // -1 means the shell could not be started or was ended by a signal.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream err;
  err << std::ifstream(folder + "/err.txt").rdbuf();
  r.err = err.str();
  return r;
}

}  // namespace lumora::testing

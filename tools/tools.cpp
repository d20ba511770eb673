/*
 * Runs one command-line tool per call and turns its outcome into a process exit code: 0 for
 * success, 1 for a failed conversion or self-test, 2 for wrong arguments or an unknown tool.
 * runTool picks the tool by exact name, and each one builds a ToolGame on its stack before calling
 * code that reaches the game through game(). That global stays set only while the ToolGame lives,
 * so the work must finish before it goes out of scope.
 */
#include "tools/tools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/saved_game.h"
#include "online/statements.h"
#include "play/bank.h"
#include "platform/desktop.h"
#include "tools/content_check.h"
#include "tools/questions.h"
#include "tools/selftest.h"

namespace lumora {

namespace {

// A game without a display for a tool: the records and the files, nothing drawn, nothing sent, nothing saved.
class ToolGame {
 public:
  // The game is registered first because the later setup calls receive no game argument. The post
  // callback captures this, so the object must stay at one address.
  explicit ToolGame(const Options& options) : game_(options) {
    setGame(&game_);
    if (!options.logFile.empty()) game_.log.toFile(options.logFile);
    platform::DesktopSetup setup;
    setup.profile.platform = options.platform;
    setup.resourceDir = options.resources;
    setup.documentsDir = options.documents;
    setup.offline = true;
    setup.stage = &game_.stage;
    setup.post = [this](double ms, std::function<void()> fn) { game_.loop.after(ms, std::move(fn)); };
    game_.platform = platform::newDesktopPlatform(setup);
    game_.v = newVars();
    initializeRegularGlobalVariablesOnce();
    setUnsetGamerVariables();
  }
  // Runs before game_ is destroyed, so the global pointer never outlives the game.
  ~ToolGame() { setGame(nullptr); }

 private:
  Game game_;
};

// An empty file gives an empty string; only a file that cannot be opened gives nullopt.
std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A tool writes no documents: its documents folder is the system's temporary one, which exists already.
Options readOnly(Options options) {
  options.documents = std::filesystem::temp_directory_path().string();
  return options;
}

int convertQuestions(const std::vector<std::string>& args, const Options& options) {
  if (args.size() != 2) {
    std::fprintf(stderr, "--convert-questions needs SRC and OUTDIR\n");
    return 2;
  }
  const std::string &source = args[0], &outdir = args[1];
  ToolGame tool(readOnly(options));
  // Preset for the read failure, where neither later step runs to replace it.
  std::string error = source + " cannot be read";
  const auto text = readWholeFile(source);
  std::optional<std::vector<QuestionRecord>> records;
  if (text) records = readQuestionTable(*text, source, error);
  bool written = false;
  if (records) {
    // The output folder is made only for a table that reads.
    game().platform->files = std::make_unique<platform::Files>(options.resources, outdir);
    // Dir::Documents means outdir here, since the Files object was just replaced.
    written = writeQuestionFiles(buildQuestionFiles(*records), platform::Dir::Documents, error);
  }
  if (!written) {
    std::fprintf(stderr, "convert-questions: %s; nothing written\n", error.c_str());
    return 1;
  }
  return 0;
}

int selfTest(const Options& options) {
  ToolGame tool(readOnly(options));
  loadJSONquestionFiles();
  const int problems = testAllQuestionAnswers();
  // The count is not used as the exit code: POSIX keeps its low 8 bits, so 256 problems would read
  // as 0.
  if (problems > 0) {
    std::fprintf(stderr, "self-test: %d problem lines (DATA PROBLEM or ERROR) in the log\n", problems);
    return 1;
  }
  return 0;
}

int checkContentTool(const Options& options) {
  ToolGame tool(readOnly(options));
  loadJSONquestionFiles();
  return runContentCheck();
}

}  // namespace

int runTool(const std::string& tool, const std::vector<std::string>& args, const Options& options) {
  if (tool == "--convert-questions") return convertQuestions(args, options);
  if (tool == "--self-test") return selfTest(options);
  if (tool == "--check-content") return checkContentTool(options);
  if (tool == "--print-statements") {
    Options quiet = options;  // standard output carries the statements only
    if (quiet.logFile.empty()) quiet.logFile = "/dev/null";
    ToolGame statements(quiet);
    return printStatements();
  }
  std::fprintf(stderr, "%s: not built yet\n", tool.c_str());
  return 2;
}

}  // namespace lumora

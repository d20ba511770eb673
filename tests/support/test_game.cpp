/*
 * Builds a game on throwaway folders with a mixer that only records, and gives tests the means to
 * drive and inspect it. The constructor makes the game current with setGame, fills the resource
 * folder, attaches platform, settings and mixer, and registers the operations. After that start()
 * launches it, advance() moves its loop and tap() feeds its stage. The folders are declared before
 * the game in the class, so they are destroyed after it.
 */
#include "support/test_game.h"

#include "app/saved_game.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/saved_game.h"
#include "game/all_ops.h"
#include "game/startup.h"
#include "platform/desktop.h"

namespace {
// Tests record the pages the game opens; they never start a browser.
[[maybe_unused]] const bool kNoBrowser = setenv("LUMORA_NO_BROWSER", "1", 1) == 0;
}  // namespace

namespace lumora::testing {

namespace fs = std::filesystem;

engine::SoundId FakeMixer::loadSound(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  for (const auto& m : missing)
    if (m == name) return 0;
  // An id is the position in loaded counted from 1, which leaves 0 free to mean failure: the first
  // sound gets 1, and play() finds its name at index 0. Loading the same file twice gives two ids.
  loaded.push_back(name);
  return static_cast<engine::SoundId>(loaded.size());
}

int FakeMixer::firstFreeChannel(int from, int to) {
  for (int ch = from; ch <= to; ++ch)
    if (!playing(ch)) return ch;
  // 0 means that no channel in the range is free.
  return 0;
}

float FakeMixer::volume(int channel) const {
  auto it = volumes.find(channel);
  // A channel whose volume was never set is at full volume.
  return it == volumes.end() ? 1.0f : it->second;
}

bool FakeMixer::play(int channel, engine::SoundId sound, int loops, int fadeInMs) {
  // Refused plays are not recorded, so calls holds only those that started.
  if (sound <= 0 || sound > static_cast<int>(loaded.size())) return false;
  calls.push_back({"play", channel, loaded[static_cast<size_t>(sound - 1)], loops, fadeInMs});
  busy[channel] = true;
  return true;
}

bool FakeMixer::playMusicFile(int channel, const std::string& path, int loops, int fadeInMs) {
  const std::string name = fs::path(path).filename().string();
  // Music is matched against missing by file name, as sounds are, but gets no id and does not
  // enter loaded.
  for (const auto& m : missing)
    if (m == name) return false;
  calls.push_back({"music", channel, name, loops, fadeInMs});
  busy[channel] = true;
  return true;
}

void FakeMixer::stop(int channel) {
  calls.push_back({"stop", channel, "", 0, 0});
  // Channel 0 stands for all channels here, so stopping it clears every busy mark.
  if (channel == 0)
    busy.clear();
  else
    busy[channel] = false;
}

void FakeMixer::fadeOut(int channel, int ms) {
  calls.push_back({"fadeOut", channel, "", 0, ms});  // still playing while it fades
}

bool FakeMixer::playing(int channel) const {
  auto it = busy.find(channel);
  return it != busy.end() && it->second;
}

std::vector<FakeMixer::Call> FakeMixer::callsOf(const std::string& what) const {
  std::vector<Call> out;
  for (const auto& c : calls)
    if (c.what == what) out.push_back(c);
  return out;
}

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "lumora-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself and creates the folder, so it needs a writable
  // string and gives each object its own path.
  char* made = mkdtemp(templ.data());
  path_ = made ? made : templ;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failures without throwing a filesystem error out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  const fs::path p = fs::path(path_) / name;
  // Names may hold folders, as in "questions/categories.json"; opening the stream would fail if
  // they did not exist.
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::exists(const std::string& name) const { return fs::exists(fs::path(path_) / name); }

TestGame::TestGame(Options options, bool withQuestions) {
  // The fresh folders replace any paths the caller gave. A clock or seed left unset gets a fixed
  // value so that runs repeat.
  options.resources = resources_.path();
  options.documents = documents_.path();
  if (!options.clock) options.clock = 1798761600;  // 2027-01-01 00:00:00 UTC
  if (!options.seed) options.seed = 7;
  clearOps();  // operations registered by an earlier test may point into objects that are gone
  game_ = std::make_unique<Game>(options);
  setGame(game_.get());
  game_->log.setQuiet(true);
  if (withQuestions) {
    resources_.write("questions/categories.json",
                     R"({"texts":["New Testament","Old Testament"],"filenames":["newtestament.json","oldtestament.json"]})");
    // The arrays run in parallel, one entry per question. Q1 has the options a, c, e, g and the
    // right answer 1, which is a; Q2 has b, d, f, h and the right answer 2, which is d.
    const char* set =
        R"({"questions":["Q1","Q2"],"answers1":["a","b"],"answers2":["c","d"],"answers3":["e","f"],)"
        R"("answers4":["g","h"],"correctanswer":["1","2"],"levels":[1,2],"answerbooks":["John","Acts"],)"
        R"("answerverses":["3:16","1:8"]})";
    resources_.write("questions/newtestament.json", set);
    resources_.write("questions/oldtestament.json", set);
  }
  platform::DesktopSetup setup;
  setup.profile.platform = options.platform;
  setup.profile.store = options.store.empty() ? "none" : options.store;
  setup.profile.safeTop = options.safeTop;
  setup.profile.width = static_cast<float>(options.width);
  setup.profile.height = static_cast<float>(options.height);
  setup.profile.deviceId = options.deviceId.empty() ? "test-device" : options.deviceId;
  setup.profile.gameCenter = options.gameCenter;
  setup.resourceDir = options.resources;
  setup.documentsDir = options.documents;
  setup.offline = true;
  setup.stage = &game_->stage;
  Game* g = game_.get();
  // Platform callbacks are put on the game's own loop, so they run only when a test advances the
  // virtual clock.
  setup.post = [g](double ms, std::function<void()> fn) { g->loop.after(ms, std::move(fn)); };
  game_->platform = platform::newDesktopPlatform(setup);
  game_->settings = loadSettings(*game_->platform->files);
  auto mixer = std::make_unique<FakeMixer>();
  // The game takes ownership of the mixer; this plain pointer keeps the fake's own members within
  // reach and is valid as long as the game holds that mixer.
  mixer_ = mixer.get();
  game_->mixer = std::move(mixer);
  registerAllOps();
}

// The body runs before the members are destroyed, so the current game is cleared while the object
// still exists.
TestGame::~TestGame() { setGame(nullptr); }

void TestGame::start() {
  launch();
  // One millisecond on the virtual clock lets the work that launch() left on the loop run.
  advance(1);
}

size_t TestGame::countLogged(const std::string& text) const {
  size_t n = 0;
  // Counts lines, not occurrences: a line holding the text twice adds one.
  for (const auto& l : game_->log.lines())
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

std::string TestGame::savedGame() const {
  // A save may still be waiting, and the file would then be old or absent, so it is written out
  // first.
  flushSavedGame();
  return documents_.read("game.json");
}

void TestGame::tap(float x, float y) {
  game_->stage.touch(engine::Phase::Began, x, y);
  game_->stage.touch(engine::Phase::Ended, x, y);
}

void linkShippedAssets(const std::string& resourceDir, bool questions) {
  const fs::path assets = fs::path(LUMORA_SOURCE_DIR) / "assets";
  // Linking throws when the name is already there. A TestGame built with its own questions has a
  // questions folder, so it needs questions set to false here.
  for (const char* d : {"images", "images_title_specific", "fonts", "sounds", "bibles"})
    fs::create_directory_symlink(assets / d, fs::path(resourceDir) / d);
  if (questions) fs::create_directory_symlink(assets / "questions", fs::path(resourceDir) / "questions");
}

// The pointers belong to the tree and are good only while their nodes live. An empty text matches
// every text node that is not removed.
std::vector<engine::Node*> textsContaining(engine::Node& root, const std::string& text) {
  std::vector<engine::Node*> out;
  engine::visit(root, [&](engine::Node& n) {
    if (n.kind() == engine::Kind::Text && !n.removed() && n.text().find(text) != std::string::npos) out.push_back(&n);
  });
  return out;
}

}  // namespace lumora::testing

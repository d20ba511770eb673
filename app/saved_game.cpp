#include "app/saved_game.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/game.h"
#include "app/tool_hooks.h"
#include "app/widgets.h"

namespace lumora {

namespace {
const char* kGameFile = "game.json";

platform::Files& files() { return *game().platform->files; }

std::string dirName(platform::Dir d) { return d == platform::Dir::Resources ? "resources" : "documents"; }
}  // namespace

namespace {

// What a player's record may hold. A real one is a few kilobytes with about a hundred members; anything far
// beyond these is damage (or an attack) and is treated like a file that cannot be read.
constexpr size_t kMaxRecordBytes = 1 << 20;
constexpr int kMaxRecordDepth = 32;
constexpr size_t kMaxRecordMembers = 5000;
// Saves are written at most once a second: a change is on disk within a second of being made.
constexpr double kSaveGapMs = 1000;
// While saves keep failing, the player is told again after this long.
constexpr double kRetellFailureMs = 5 * 60 * 1000;

SaveSchedule& saveState() { return game().saves; }

// Depth and member count of a JSON text, read in one pass without building it; false past the limits.
bool withinRecordLimits(const std::string& text, std::string& why) {
  if (text.size() > kMaxRecordBytes) {
    why = "it has " + std::to_string(text.size()) + " bytes, more than a record can hold";
    return false;
  }
  int depth = 0;
  size_t members = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '{' || c == '[') {
      if (++depth > kMaxRecordDepth) {
        why = "it is nested more than " + std::to_string(kMaxRecordDepth) + " levels deep";
        return false;
      }
    } else if (c == '}' || c == ']') --depth;
    else if (c == ':' && ++members > kMaxRecordMembers) {
      why = "it has more than " + std::to_string(kMaxRecordMembers) + " members";
      return false;
    }
  }
  return true;
}

bool isNumberLike(const json& v) {
  if (v.is_number()) return true;
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0' && std::isfinite(d);
}

// Whether a saved value has the kind its field holds. A number field may hold a text that reads as a number
// (the server's replies bring numbers as texts); a list of counters must have its counters.
bool hasItsKind(const GamerField& f, const json& v) {
  const std::string type = f.type;
  if (type == "number") return isNumberLike(v);
  if (type == "text" || type == "text or number") return v.is_string() || v.is_number();
  if (type == "record") return v.is_object();
  if (type == "list") {
    if (!v.is_array()) return false;
    if (f.defaultValue.is_array() && !f.defaultValue.empty()) {
      if (v.size() < f.defaultValue.size()) return false;
      return std::all_of(v.begin(), v.end(), isNumberLike);
    }
    return std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number() || e.is_string(); });
  }
  return true;
}

// Counts that the game uses as such: a saved value outside its range is brought back into it.
struct CountRange {
  const char* name;
  double least, most;
};
constexpr CountRange kCountRanges[] = {
    {"level", 1, 1e9},           {"score", 0, 1e12},
    {"goldCoins", 0, 1e9},       {"lives", 0, 1e9},
    {"numberOfQuestionsAnswered", 0, 1e9}, {"numberOfQuestionsAnsweredRight", 0, 1e9},
    {"questionsRightWithHelp", 0, 1e9},    {"coinsEarned", 0, 1e12},
    {"friendsInvited", 0, 1e9},  {"fbLoginAttempts", 0, 1e9},
    {"gameMusicCounter", 0, 1e3}, {"page", 0, 1e3},
};

void moveAside(const std::string& text, const std::string& why) {
  // Keep the damaged file for whoever looks into it, and start as a new player would.
  const std::string aside = std::string(kGameFile) + ".bad-" + formatNumber(std::floor(game().epochSeconds()));
  const bool moved = files().rename(platform::Dir::Documents, kGameFile, aside) ||
                     files().writeAtomic(platform::Dir::Documents, aside, text);
  zprint('Y', "game.json could not be read as a record (" + why + "); " +
                  (moved ? "moved aside as " + aside : "it could not be moved aside") + "; starting a fresh record");
  if (!game().v) return;
  showAlert("Saved Game Damaged",
            "Your saved game could not be read, so a new game begins." +
                (moved ? " The old file is kept as " + files().path(platform::Dir::Documents, aside) + "."
                       : std::string(" The old file could not be kept.")),
            {"Okay"});
}

void tellSaveFailure(const std::string& reason) {
  SaveSchedule& state = saveState();
  const double now = game().loop.now();
  if (state.toldFailureAtMs && now - *state.toldFailureAtMs < kRetellFailureMs) return;
  state.toldFailureAtMs = now;
  if (!game().v) return;
  showAlert("Progress Not Saved",
            "Your progress could not be saved on this device" + (reason.empty() ? std::string() : " (" + reason + ")") +
                ". You can go on playing, and the game keeps trying; free some space or restart the device so "
                "that nothing is lost.",
            {"Okay"});
}

void writeNow() {
  SaveSchedule& state = saveState();
  if (state.pending) game().loop.cancelTimer(state.pending);
  state.pending = 0;
  std::string text;
  try {
    // Compact, and a text that is not UTF-8 is written with replacement characters instead of stopping the game.
    text = G().data.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception& e) {
    zprint('Y', std::string("saveGame: the record could not be written out: ") + e.what());
    return;
  }
  if (state.lastWriteMs && text == state.lastWritten) return;  // nothing changed since the last write
  state.lastWriteMs = game().loop.now();
  if (!files().writeAtomic(platform::Dir::Documents, kGameFile, text)) {
    const std::string reason = files().lastError();
    zprint('Y', "saveGame: game.json could not be written" + (reason.empty() ? "" : ": " + reason));
    state.lastWritten.clear();
    tellSaveFailure(reason);
    return;
  }
  state.lastWritten = std::move(text);
  state.toldFailureAtMs.reset();
}

}  // namespace

void loadGame() {
  auto text = files().read(platform::Dir::Documents, kGameFile);
  if (!text) {
    G().data = json::object();
    logLine("loadFile Unsuccessful - no game.json file found");
    saveGame();
    return;
  }
  std::string why;
  json parsed;
  if (withinRecordLimits(*text, why)) {
    parsed = json::parse(*text, nullptr, false);
    if (!parsed.is_object()) why = "it is not a JSON record";
  }
  if (!why.empty()) {
    moveAside(*text, why);
    G().data = json::object();
    saveGame();
    return;
  }
  G().data = std::move(parsed);
  zprint('Y', "loadFile Successful - G.DB_id:" + G().text("DB_id"));
}

void setUnsetGamerVariables() {
  // The game that plays itself starts from a device's defaults, in the simulator too.
  const bool simulator = game().v && game().v->isSimulator == 1 && !selfPlayingHook();
  for (const GamerField& f : gamerFields()) {
    if (G().has(f.name) && !hasItsKind(f, G().at(f.name))) {
      zprint('Y', std::string("game.json: ") + f.name + " holds " + G().at(f.name).dump().substr(0, 80) +
                      ", not a " + f.type + "; it starts again from its default");
      G().erase(f.name);
    }
    if (!f.hasDefault || G().has(f.name)) continue;
    json value = f.defaultValue;
    if (game().v) {
      const Vars& v = V();
      if (std::string(f.name) == "goldCoins") value = simulator ? v.defaultGoldSimulator : v.defaultGold;
      if (std::string(f.name) == "lives") value = simulator ? v.defaultLivesSimulator : v.defaultLives;
    }
    G().set(f.name, value);
  }
  for (const CountRange& c : kCountRanges) {
    const double value = G().num(c.name);
    if (value >= c.least && value <= c.most) continue;
    const double within = std::clamp(value, c.least, c.most);
    zprint('Y', std::string("game.json: ") + c.name + " is " + formatNumber(value) + ", out of range; it is " +
                    formatNumber(within) + " now");
    G().set(c.name, within);
  }
  // We ship the World English Bible where older records name a translation we do not carry.
  if (G().text("translation") == "NASB") G().set("translation", "WEB");
}

void saveGame() {
  SaveSchedule& state = saveState();
  const double now = game().loop.now();
  if (!state.lastWriteMs || now - *state.lastWriteMs >= kSaveGapMs) {
    writeNow();
    return;
  }
  if (state.pending) return;  // the waiting save will write this change too
  state.pending = game().loop.after(*state.lastWriteMs + kSaveGapMs - now, [] {
    saveState().pending = 0;
    writeNow();
  });
}

void flushSavedGame() {
  if (saveState().pending) writeNow();
}

std::optional<std::string> loadFile(const FileRequest& r) {
  return files().read(r.directory, r.override + r.filename);
}

std::optional<std::string> saveFile(const std::string& filename, platform::Dir directory, const std::string& contents) {
  if (filename.empty() || filename.find("..") != std::string::npos) {
    zprint('Z', "error saving file:" + filename);
    return std::nullopt;
  }
  files().writeAtomic(directory, filename, contents);
  return std::string("ok");
}

int isFileLocal(const std::string& filename, platform::Dir directory) {
  const bool exists = files().exists(directory, filename);
  zprint('Y', std::string(exists ? "DoesFileExist:YES:" : "DoesFileExist:NO:") + files().path(directory, filename) +
                  ":" + dirName(directory) + ":" + filename);
  return exists ? 1 : 0;
}

CopyResult copyFile(const std::string& sourceName, std::optional<platform::Dir> sourceDirectory,
                    const std::string& targetName, platform::Dir targetDirectory, bool overwrite) {
  const platform::Dir from = sourceDirectory.value_or(platform::Dir::Resources);
  auto content = files().read(from, sourceName);
  if (!content) return CopyResult::NoSource;
  if (!overwrite && files().exists(targetDirectory, targetName)) return CopyResult::TargetKept;
  if (!files().writeAtomic(targetDirectory, targetName, *content)) return CopyResult::Failed;
  G().set("copiedShareImage", 1);
  saveGame();
  return CopyResult::Copied;
}

}  // namespace lumora

/*
 * Keeps the saved record in step with game.json and offers small file helpers. loadGame() must run
 * before setUnsetGamerVariables(), since it replaces the whole record and would discard the
 * defaults. From then on saveGame() writes at once or leaves a single timer to do so, and
 * flushSavedGame() brings a waiting write forward. They share the game's SaveSchedule, which holds
 * that timer, the last written text and the times that space out writes and failure messages.
 */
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

// Saves are written at most once a second: a change is on disk within a second of being made.
constexpr double kSaveGapMs = 1000;
// While saves keep failing, the player is told again after this long.
constexpr double kRetellFailureMs = 5 * 60 * 1000;

SaveSchedule& saveState() { return game().saves; }

// The name carries whole seconds: at 1700000000.7 the file becomes game.json.bad-1700000000.
void moveAside(const std::string& text, const std::string& why) {
  // Keep the damaged file for whoever looks into it, and start as a new player would.
  const std::string aside = std::string(kGameFile) + ".bad-" + formatNumber(std::floor(game().epochSeconds()));
  // If the rename fails, the text already in memory is written under the new name instead. The
  // damaged game.json then stays in place until the caller's saveGame() replaces it.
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
  // Counted on the game clock: a player told at 10,000 ms is told again at 310,000 ms at the
  // earliest. A successful write clears the time, so a new run of failures is reported at once.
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
  // A flush can come while the timer is still waiting; without the cancel, that timer would fire
  // later for a save already made.
  if (state.pending) game().loop.cancelTimer(state.pending);
  state.pending = 0;
  std::string text = recordText(G().data);
  // The first save of a session has no earlier write to compare with and goes to disk. An
  // unchanged record leaves lastWriteMs alone, so the next real change is not held back by it.
  if (state.lastWriteMs && text == state.lastWritten) return;  // nothing changed since the last write
  // Set before the result is known, so failing writes are also kept a second apart.
  state.lastWriteMs = game().loop.now();
  if (!files().writeAtomic(platform::Dir::Documents, kGameFile, text)) {
    const std::string reason = files().lastError();
    zprint('Y', "saveGame: game.json could not be written" + (reason.empty() ? "" : ": " + reason));
    // Forgetting the text lets the next saveGame() try again even if the record has not changed
    // since.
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
  std::optional<json> parsed = parseRecord(*text, why);
  if (!parsed) {
    moveAside(*text, why);
    G().data = json::object();
    saveGame();
    return;
  }
  G().data = std::move(*parsed);
  zprint('Y', "loadFile Successful - G.DB_id:" + G().text("DB_id"));
}

void setUnsetGamerVariables() {
  // The game that plays itself starts from a device's defaults, in the simulator too.
  const bool simulator = game().v && game().v->isSimulator == 1 && !selfPlayingHook();
  // Must come before the loop: it takes out fields of the wrong kind, and the loop then sees them
  // as absent and gives them their defaults.
  for (const std::string& note : repairFields(G())) zprint('Y', "game.json: " + note);
  for (const GamerField& f : gamerFields()) {
    // A saved null counts as absent and gets the default, while a saved 0 or empty text is kept.
    if (!f.hasDefault || G().has(f.name)) continue;
    json value = f.defaultValue;
    if (game().v) {
      const Vars& v = V();
      if (std::string(f.name) == "goldCoins") value = simulator ? v.defaultGoldSimulator : v.defaultGold;
      if (std::string(f.name) == "lives") value = simulator ? v.defaultLivesSimulator : v.defaultLives;
    }
    G().set(f.name, value);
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
  // With the last write at 5000 and a change at 5300, the delay is 5000 + 1000 - 5300 = 700, so
  // the write comes at 6000. The record is turned into text when the timer fires, so changes made
  // in between are included.
  state.pending = game().loop.after(*state.lastWriteMs + kSaveGapMs - now, [] {
    // Cleared first, so writeNow() does not try to cancel the timer that is just running.
    saveState().pending = 0;
    writeNow();
  });
}

void flushSavedGame() {
  // Ignores the one-second gap. A change for which saveGame() was not called has no waiting save
  // and is not written here.
  if (saveState().pending) writeNow();
}

std::optional<std::string> loadFile(const FileRequest& r) {
  // The folder is joined as it stands, so it must end in its own slash.
  return files().read(r.directory, r.override + r.filename);
}

std::optional<std::string> saveFile(const std::string& filename, platform::Dir directory, const std::string& contents) {
  // Two dots anywhere in the name are refused, so "a..b" is turned down as well as a step up to a
  // parent folder.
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
  // The source is checked before the target, so a missing source gives NoSource even when the
  // target already exists.
  if (!content) return CopyResult::NoSource;
  if (!overwrite && files().exists(targetDirectory, targetName)) return CopyResult::TargetKept;
  if (!files().writeAtomic(targetDirectory, targetName, *content)) return CopyResult::Failed;
  G().set("copiedShareImage", 1);
  saveGame();
  return CopyResult::Copied;
}

}  // namespace lumora

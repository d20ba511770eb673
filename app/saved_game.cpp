#include "app/saved_game.h"

#include <cmath>

#include "app/game.h"
#include "app/tool_hooks.h"

namespace lumora {

namespace {
const char* kGameFile = "game.json";

platform::Files& files() { return *game().platform->files; }

std::string dirName(platform::Dir d) { return d == platform::Dir::Resources ? "resources" : "documents"; }
}  // namespace

void loadGame() {
  auto text = files().read(platform::Dir::Documents, kGameFile);
  if (!text) {
    G().data = json::object();
    logLine("loadFile Unsuccessful - no game.json file found");
    saveGame();
    return;
  }
  json parsed = json::parse(*text, nullptr, false);
  if (!parsed.is_object()) {
    // Keep the damaged file for whoever looks into it, and start as a new player would.
    const std::string aside = std::string(kGameFile) + ".bad-" + formatNumber(std::floor(game().epochSeconds()));
    const bool moved = files().rename(platform::Dir::Documents, kGameFile, aside) ||
                       files().writeAtomic(platform::Dir::Documents, aside, *text);
    zprint('Y', std::string("game.json could not be read as a record; ") +
                    (moved ? "moved aside as " + aside : "it could not be moved aside") + "; starting a fresh record");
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
  if (!files().writeAtomic(platform::Dir::Documents, kGameFile, G().data.dump(1)))
    zprint('Y', "saveGame: game.json could not be written");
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

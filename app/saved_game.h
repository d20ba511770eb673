#pragma once
// The saved game (game.json in the documents directory) and the file helpers the game uses for its own files.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace lumora {

// The save that waits for its turn and what was last written, kept by the running game.
struct SaveSchedule {
  std::uint64_t pending = 0;  // the timer of the waiting save, 0 when none waits
  std::optional<double> lastWriteMs;
  std::string lastWritten;
  std::optional<double> toldFailureAtMs;  // when the player was last told that saves fail
};

// Reads game.json into G; writes a new one when there is none. A file that is not a JSON object, or one far
// larger or deeper than a record can be, is moved aside as game.json.bad-<seconds> and the game starts from an
// empty record, and the player is told where the old one is kept.
void loadGame();
// Gives every absent field its default; a known field that holds the wrong kind of value (a text where a list
// of counters belongs) starts again from its default, with a log line. Members no code knows are kept.
void setUnsetGamerVariables();
// Writes the whole of G to game.json, atomically and compactly: at once when the last write is a second old,
// else a second after it, so that a burst of changes costs one write. Nothing is written when nothing changed.
// A failed write is logged and told to the player (again after a while if it goes on).
void saveGame();
// Writes a waiting save now (before the game goes to the background or ends).
void flushSavedGame();

struct FileRequest {
  std::string filename;
  platform::Dir directory = platform::Dir::Resources;
  std::string override;  // a folder put in front of the name, e.g. "questions/"
};
// The whole content of a file, or nothing when it cannot be opened.
std::optional<std::string> loadFile(const FileRequest& request);
// Writes contents as the whole file; "ok", or nothing (and a log line) when the path cannot be formed.
std::optional<std::string> saveFile(const std::string& filename, platform::Dir directory, const std::string& contents);
// 1 when the file can be opened for reading, else 0.
int isFileLocal(const std::string& filename, platform::Dir directory);

enum class CopyResult { NoSource, TargetKept, Failed, Copied };
// Copies a file byte for byte. A successful copy sets G.copiedShareImage and saves G.
CopyResult copyFile(const std::string& sourceName, std::optional<platform::Dir> sourceDirectory,
                    const std::string& targetName, platform::Dir targetDirectory, bool overwrite);

}  // namespace lumora

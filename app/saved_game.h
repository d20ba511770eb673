#pragma once
// The saved game (game.json in the documents directory) and the file helpers the game uses for its own files.

#include <optional>
#include <string>

#include "platform/platform.h"

namespace lumora {

// Reads game.json into G; writes a new one when there is none. A file that is not a JSON object is moved
// aside as game.json.bad-<seconds> and the game starts from an empty record.
void loadGame();
// Gives every absent field its default and touches nothing else.
void setUnsetGamerVariables();
// Writes the whole of G to game.json, atomically.
void saveGame();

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

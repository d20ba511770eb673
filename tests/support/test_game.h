#pragma once
// A game for tests: the real records, scheduler and widgets on the virtual clock, desktop services drawn on the
// stage, a mixer that records what it was asked, and fresh resource and documents folders.

#include <map>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/mixer.h"

namespace lumora::testing {

// Remembers every mixer call; channels play until stopped or until a test ends them.
class FakeMixer : public engine::Mixer {
 public:
  struct Call {
    std::string what;
    int channel = 0;
    std::string sound;
    int loops = 0, fadeMs = 0;
  };
  std::vector<Call> calls;
  std::map<int, bool> busy;
  std::map<int, float> volumes;
  std::vector<std::string> loaded;
  std::vector<std::string> missing;  // file names that fail to load

  int channelCount() const override { return 32; }
  engine::SoundId loadSound(const std::string& path) override;
  int firstFreeChannel(int from, int to) override;
  void setVolume(int channel, float v) override { volumes[channel] = v; }
  float volume(int channel) const override;
  bool play(int channel, engine::SoundId sound, int loops, int fadeInMs) override;
  bool playMusicFile(int channel, const std::string& path, int loops, int fadeInMs) override;
  void stop(int channel) override;
  void fadeOut(int channel, int ms) override;
  bool playing(int channel) const override;
  std::vector<Call> callsOf(const std::string& what) const;
};

// A scratch folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

class TestGame {
 public:
  explicit TestGame(Options options = {}, bool withQuestions = true);
  ~TestGame();
  Game& game() { return *game_; }
  FakeMixer& mixer() { return *mixer_; }
  void advance(double ms) { game_->loop.advance(ms); }
  // Runs the start-up up to the point where startGame has run.
  void start();
  const TempDir& documents() const { return documents_; }
  const TempDir& resources() const { return resources_; }
  bool logged(const std::string& text) const { return game_->log.contains(text); }
  size_t countLogged(const std::string& text) const;
  void tap(float x, float y);  // a touch that begins and ends at a point
  void writeGameJson(const std::string& json) { documents_.write("game.json", json); }
  // game.json as it is on disk once a waiting save has been written.
  std::string savedGame() const;

 private:
  TempDir resources_, documents_;
  std::unique_ptr<Game> game_;
  FakeMixer* mixer_ = nullptr;
};

// Links the shipped art, fonts, sounds and verses, and the question files unless told not to, into a resource
// folder, so a test draws and plays with the real content.
void linkShippedAssets(const std::string& resourceDir, bool questions = true);

// The tree's text nodes whose text contains the given text.
std::vector<engine::Node*> textsContaining(engine::Node& root, const std::string& text);

}  // namespace lumora::testing

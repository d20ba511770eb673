#pragma once
// The audio mixer: numbered channels 1..32, each with its own volume; sounds loaded once and kept in memory;
// music streamed from its file each time it starts (decoded a piece at a time on the audio thread, never whole)
// and released when its channel ends.

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

using SoundId = int;  // 0: no sound (the file was missing or could not be decoded)

class Mixer {
 public:
  virtual ~Mixer() = default;
  virtual int channelCount() const = 0;
  // Loading the same file again gives the same sound, so a restart of the game holds no second copy.
  virtual SoundId loadSound(const std::string& path) = 0;
  // The bytes that the loaded sounds hold.
  virtual size_t soundBytes() const { return 0; }
  // The first channel from..to that plays nothing, or 0 when all are busy.
  virtual int firstFreeChannel(int from, int to) = 0;
  virtual void setVolume(int channel, float volume) = 0;
  virtual float volume(int channel) const = 0;
  // loops: 0 plays once, -1 without end, n plays n + 1 times.
  virtual bool play(int channel, SoundId sound, int loops, int fadeInMs) = 0;
  virtual bool playMusicFile(int channel, const std::string& path, int loops, int fadeInMs) = 0;
  virtual void stop(int channel) = 0;  // 0: every channel
  virtual void fadeOut(int channel, int ms) = 0;
  virtual bool playing(int channel) const = 0;
  // Releases what finished channels held; called once a frame on the event thread.
  virtual void collect() {}
};

// SDL_mixer with 32 channels. When no audio device can be opened the mixer stays silent but keeps working.
std::unique_ptr<Mixer> newSdlMixer();

}  // namespace engine

#include "engine/mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <vector>

namespace engine {

namespace {

constexpr int kChannels = 32;

// Set from SDL_mixer's audio thread when a channel ends; its music chunk is released on the event thread.
std::array<std::atomic<bool>, kChannels> channelEnded;

void onChannelFinished(int sdlChannel) {
  if (sdlChannel >= 0 && sdlChannel < kChannels) channelEnded[sdlChannel] = true;
}

class SdlMixer : public Mixer {
 public:
  SdlMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
      Mix_Init(MIX_INIT_MP3);
      Mix_AllocateChannels(kChannels);
      Mix_ChannelFinished(onChannelFinished);
      open_ = true;
    } else {
      std::fprintf(stderr, "audio not available, playing silently: %s\n", SDL_GetError());
    }
    volumes_.fill(1.0f);
    music_.fill(nullptr);
  }
  ~SdlMixer() override {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto*& c : music_)
      if (c) Mix_FreeChunk(c), c = nullptr;
    for (auto* c : sounds_)
      if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
  }

  int channelCount() const override { return kChannels; }

  SoundId loadSound(const std::string& path) override {
    if (!open_) return 0;
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) return 0;
    sounds_.push_back(c);
    return static_cast<SoundId>(sounds_.size());
  }

  int firstFreeChannel(int from, int to) override {
    collect();
    for (int ch = from; ch <= to && ch <= kChannels; ++ch)
      if (ch >= 1 && !playing(ch)) return ch;
    return 0;
  }

  void setVolume(int channel, float v) override {
    if (channel < 1 || channel > kChannels) return;
    volumes_[channel - 1] = v;
    if (open_) Mix_Volume(channel - 1, static_cast<int>(v * MIX_MAX_VOLUME + 0.5f));
  }
  float volume(int channel) const override {
    return channel >= 1 && channel <= kChannels ? volumes_[channel - 1] : 0.0f;
  }

  bool play(int channel, SoundId sound, int loops, int fadeInMs) override {
    if (!open_ || sound <= 0 || sound > static_cast<int>(sounds_.size())) return false;
    return start(channel, sounds_[sound - 1], loops, fadeInMs);
  }

  bool playMusicFile(int channel, const std::string& path, int loops, int fadeInMs) override {
    if (!open_ || channel < 1 || channel > kChannels) return false;
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) return false;
    stop(channel);
    collect();
    music_[channel - 1] = c;
    channelEnded[channel - 1] = false;
    return start(channel, c, loops, fadeInMs);
  }

  void stop(int channel) override {
    if (!open_) return;
    Mix_HaltChannel(channel == 0 ? -1 : channel - 1);
  }
  void fadeOut(int channel, int ms) override {
    if (!open_) return;
    if (ms <= 0)
      stop(channel);
    else
      Mix_FadeOutChannel(channel - 1, ms);
  }
  bool playing(int channel) const override {
    return open_ && channel >= 1 && channel <= kChannels && Mix_Playing(channel - 1) != 0;
  }

  void collect() override {
    for (int i = 0; i < kChannels; ++i)
      if (music_[i] && channelEnded[i].exchange(false) && !Mix_Playing(i)) {
        Mix_FreeChunk(music_[i]);
        music_[i] = nullptr;
      }
  }

 private:
  bool start(int channel, Mix_Chunk* chunk, int loops, int fadeInMs) {
    if (channel < 1 || channel > kChannels) return false;
    Mix_Volume(channel - 1, static_cast<int>(volumes_[channel - 1] * MIX_MAX_VOLUME + 0.5f));
    const int r = fadeInMs > 0 ? Mix_FadeInChannel(channel - 1, chunk, loops, fadeInMs)
                               : Mix_PlayChannel(channel - 1, chunk, loops);
    return r >= 0;
  }

  bool open_ = false;
  std::array<float, kChannels> volumes_{};
  std::array<Mix_Chunk*, kChannels> music_{};
  std::vector<Mix_Chunk*> sounds_;
};

}  // namespace

std::unique_ptr<Mixer> newSdlMixer() { return std::make_unique<SdlMixer>(); }

}  // namespace engine

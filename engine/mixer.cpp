/*
 * Puts two players behind one set of channel numbers: SDL_mixer for decoded effects and
 * MusicStreams for streamed music. Callers count channels from 1 and both players from 0, so
 * channel - 1 is what gets passed on. Starting one kind first silences the other on that channel,
 * and the stored volumes carry over to whatever starts next. Without a device, open_ stays false
 * and calls return before they touch SDL_mixer.
 */
#include "engine/mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "engine/music_streams.h"

namespace engine {

namespace {

constexpr int kChannels = 32;
// Channel indexes serve directly as stream slots, so each needs a slot.
static_assert(kChannels <= MusicStreams::kSlots);

// Effects play on SDL_mixer's channels; music is streamed by our own hook, which SDL_mixer calls on the audio
// thread before it adds the channels on top. A channel number names both, and at most one of them plays.
class SdlMixer : public Mixer {
 public:
  SdlMixer() {
    volumes_.fill(1.0f);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      std::fprintf(stderr, "audio not available, playing silently: %s\n", SDL_GetError());
      return;
    }
    Mix_Init(MIX_INIT_MP3);
    Mix_AllocateChannels(kChannels);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The device may open with other values than those asked for, and the streams must produce
    // what it really takes.
    Mix_QuerySpec(&rate, &format, &channels);
    open_ = true;
    if (format == AUDIO_S16SYS && (channels == 1 || channels == 2)) {
      music_ = std::make_unique<MusicStreams>(rate, channels);
      Mix_HookMusic(&SdlMixer::mixMusic, music_.get());
    } else {
      std::fprintf(stderr, "music not available: the audio device has an unusual format\n");
    }
  }
  // The order matters: the hook holds a raw pointer to music_, so it is removed before the streams
  // go, and channels are halted before their chunks are freed.
  ~SdlMixer() override {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HookMusic(nullptr, nullptr);  // returns once the audio thread has left the hook
    music_.reset();
    for (auto& [path, c] : sounds_) Mix_FreeChunk(c);
    Mix_CloseAudio();
  }

  int channelCount() const override { return kChannels; }

  SoundId loadSound(const std::string& path) override {
    if (!open_) return 0;
    // Each file is decoded once per mixer: a restart of the game loads its effects again and gets the same.
    if (auto it = ids_.find(path); it != ids_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) return 0;
    sounds_.emplace_back(path, c);
    // The id is the position plus one: the first sound gets 1, which leaves 0 for failure. Entries
    // stay until the destructor, so ids remain valid.
    const SoundId id = static_cast<SoundId>(sounds_.size());
    ids_[path] = id;
    return id;
  }

  size_t soundBytes() const override {
    size_t n = 0;
    for (const auto& [path, c] : sounds_) n += c->alen;
    return n;
  }

  int firstFreeChannel(int from, int to) override {
    collect();
    // A range reaching past the ends is cut: from 0 to 40 tries 1 to 32.
    for (int ch = from; ch <= to && ch <= kChannels; ++ch)
      if (ch >= 1 && !playing(ch)) return ch;
    return 0;
  }

  void setVolume(int channel, float v) override {
    if (channel < 1 || channel > kChannels) return;
    // Stored even without a device, so volume() still reports it.
    volumes_[channel - 1] = v;
    if (!open_) return;
    // Adding 0.5 rounds to the nearest step: with a maximum of 128, 0.7 gives 89.6 and becomes 90,
    // not 89.
    Mix_Volume(channel - 1, static_cast<int>(v * MIX_MAX_VOLUME + 0.5f));
    if (music_) music_->setVolume(channel - 1, v);
  }
  float volume(int channel) const override {
    return channel >= 1 && channel <= kChannels ? volumes_[channel - 1] : 0.0f;
  }

  bool play(int channel, SoundId sound, int loops, int fadeInMs) override {
    if (!open_ || channel < 1 || channel > kChannels || sound <= 0 || sound > static_cast<int>(sounds_.size()))
      return false;
    if (music_) music_->stop(channel - 1);
    Mix_Chunk* chunk = sounds_[static_cast<size_t>(sound - 1)].second;
    Mix_Volume(channel - 1, static_cast<int>(volumes_[channel - 1] * MIX_MAX_VOLUME + 0.5f));
    const int r = fadeInMs > 0 ? Mix_FadeInChannel(channel - 1, chunk, loops, fadeInMs)
                               : Mix_PlayChannel(channel - 1, chunk, loops);
    return r >= 0;
  }

  bool playMusicFile(int channel, const std::string& path, int loops, int fadeInMs) override {
    if (!music_ || channel < 1 || channel > kChannels) return false;
    Mix_HaltChannel(channel - 1);
    // A new stream knows nothing of earlier setVolume calls, so it is given the channel's level.
    return music_->start(channel - 1, path, loops, fadeInMs, volumes_[channel - 1]);
  }

  void stop(int channel) override {
    if (!open_) return;
    Mix_HaltChannel(channel == 0 ? -1 : channel - 1);
    if (music_) music_->stop(channel == 0 ? -1 : channel - 1);
  }

  void fadeOut(int channel, int ms) override {
    // Checked before the call to stop, where channel 0 would silence everything.
    if (!open_ || channel < 1 || channel > kChannels) return;
    if (ms <= 0) return stop(channel);
    Mix_FadeOutChannel(channel - 1, ms);
    if (music_) music_->fadeOut(channel - 1, ms);
  }

  bool playing(int channel) const override {
    if (!open_ || channel < 1 || channel > kChannels) return false;
    return Mix_Playing(channel - 1) != 0 || (music_ && music_->active(channel - 1));
  }

  void collect() override {
    if (music_) music_->collect();
  }

 private:
  static void mixMusic(void* streams, Uint8* out, int len) {
    // SDL counts bytes, mix counts samples: 4096 bytes are 2048 samples.
    static_cast<MusicStreams*>(streams)->mix(reinterpret_cast<std::int16_t*>(out),
                                             len / static_cast<int>(sizeof(std::int16_t)));
  }

  bool open_ = false;
  std::array<float, kChannels> volumes_{};
  std::vector<std::pair<std::string, Mix_Chunk*>> sounds_;
  std::map<std::string, SoundId> ids_;
  std::unique_ptr<MusicStreams> music_;
};

}  // namespace

std::unique_ptr<Mixer> newSdlMixer() { return std::make_unique<SdlMixer>(); }

}  // namespace engine

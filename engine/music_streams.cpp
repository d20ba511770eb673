#include "engine/music_streams.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
constexpr int kPieceFrames = 2048;  // what one stream decodes at a time, at most
}

struct MusicStreams::Stream {
  mpg123_handle* decoder = nullptr;
  int loops = 0;          // plays left after this one; -1: without end
  float volume = 1.0f;    // the channel's volume
  float gain = 1.0f;      // the fade's factor, 0 to 1
  float gainStep = 0.0f;  // added to gain at every frame: > 0 fades in, < 0 fades out and then ends
  bool ended = false;     // nothing more to play; the event thread releases it

  ~Stream() {
    if (decoder) mpg123_delete(decoder);
  }
};

MusicStreams::MusicStreams(int rate, int channels)
    : rate_(rate), channels_(std::clamp(channels, 1, 2)), piece_(static_cast<size_t>(kPieceFrames * channels_)) {}

MusicStreams::~MusicStreams() = default;

bool MusicStreams::start(int slot, const std::string& path, int loops, int fadeInMs, float volume) {
  if (slot < 0 || slot >= kSlots) return false;
  auto s = std::make_unique<Stream>();
  s->decoder = mpg123_new(nullptr, nullptr);
  if (!s->decoder) return false;
  mpg123_param(s->decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Whatever the file's rate and channels, the decoder converts to the output's.
  mpg123_format_none(s->decoder);
  if (mpg123_format(s->decoder, rate_, channels_ == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
          MPG123_OK ||
      mpg123_open(s->decoder, path.c_str()) != MPG123_OK)
    return false;
  long fileRate = 0;
  int fileChannels = 0, encoding = 0;
  if (mpg123_getformat(s->decoder, &fileRate, &fileChannels, &encoding) != MPG123_OK) return false;
  s->loops = loops < -1 ? -1 : loops;
  s->volume = volume;
  if (fadeInMs > 0) {
    s->gain = 0.0f;
    s->gainStep = 1000.0f / (static_cast<float>(fadeInMs) * static_cast<float>(rate_));
  }
  std::unique_ptr<Stream> old;
  {
    std::lock_guard lock(mutex_);
    old = std::move(streams_[static_cast<size_t>(slot)]);
    streams_[static_cast<size_t>(slot)] = std::move(s);
  }
  return true;  // the old stream is released here, outside the lock
}

void MusicStreams::fadeOut(int slot, int ms) {
  if (slot < 0 || slot >= kSlots) return;
  if (ms <= 0) return stop(slot);
  std::lock_guard lock(mutex_);
  if (auto& s = streams_[static_cast<size_t>(slot)])
    s->gainStep = -std::max(s->gain, 1e-6f) * 1000.0f / (static_cast<float>(ms) * static_cast<float>(rate_));
}

void MusicStreams::stop(int slot) {
  std::array<std::unique_ptr<Stream>, kSlots> gone;
  std::lock_guard lock(mutex_);
  for (int i = 0; i < kSlots; ++i)
    if (slot == -1 || slot == i) gone[static_cast<size_t>(i)] = std::move(streams_[static_cast<size_t>(i)]);
}  // the lock is released before the streams are

void MusicStreams::setVolume(int slot, float volume) {
  if (slot < 0 || slot >= kSlots) return;
  std::lock_guard lock(mutex_);
  if (auto& s = streams_[static_cast<size_t>(slot)]) s->volume = volume;
}

bool MusicStreams::active(int slot) const {
  if (slot < 0 || slot >= kSlots) return false;
  std::lock_guard lock(mutex_);
  const auto& s = streams_[static_cast<size_t>(slot)];
  return s && !s->ended;
}

size_t MusicStreams::openCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(streams_.begin(), streams_.end(), [](const auto& s) { return !!s; }));
}

void MusicStreams::collect() {
  std::array<std::unique_ptr<Stream>, kSlots> gone;
  std::lock_guard lock(mutex_);
  for (auto& s : streams_)
    if (s && s->ended) gone[static_cast<size_t>(&s - streams_.data())] = std::move(s);
}

void MusicStreams::mix(std::int16_t* out, int samples) {
  std::lock_guard lock(mutex_);
  for (auto& s : streams_)
    for (int done = 0; s && !s->ended && done < samples;) {
      const int n = std::min(samples - done, static_cast<int>(piece_.size()));
      const int got = decode(*s, n);
      addInto(*s, out + done, got);
      done += got;
      if (got < n) s->ended = true;  // the last play is over
    }
}

// Fills piece_ with up to samples from the stream's file, starting it again for each loop left.
int MusicStreams::decode(Stream& s, int samples) {
  int filled = 0;
  bool rewound = false;
  while (filled < samples) {
    size_t bytes = 0;
    const int r = mpg123_read(s.decoder, reinterpret_cast<unsigned char*>(piece_.data() + filled),
                              static_cast<size_t>(samples - filled) * sizeof(std::int16_t), &bytes);
    filled += static_cast<int>(bytes / sizeof(std::int16_t));
    if (bytes > 0) rewound = false;
    if (r == MPG123_NEW_FORMAT || (r == MPG123_OK && bytes > 0)) continue;
    // The end of the file (or damage): again while loops are left, unless a rewind gave nothing at all.
    if (r != MPG123_DONE || s.loops == 0 || rewound || mpg123_seek(s.decoder, 0, SEEK_SET) < 0) break;
    if (s.loops > 0) --s.loops;
    rewound = true;
  }
  return filled;
}

void MusicStreams::addInto(Stream& s, std::int16_t* out, int samples) {
  const int frames = samples / channels_;
  for (int f = 0; f < frames; ++f) {
    if (s.gainStep != 0.0f) {
      s.gain += s.gainStep;
      if (s.gain >= 1.0f) s.gain = 1.0f, s.gainStep = 0.0f;
      if (s.gain <= 0.0f) {
        s.ended = true;  // a fade-out has reached silence
        return;
      }
    }
    const float g = s.gain * s.volume;
    for (int c = 0; c < channels_; ++c) {
      const size_t i = static_cast<size_t>(f * channels_ + c);
      const int v = out[i] + static_cast<int>(static_cast<float>(piece_[i]) * g);
      out[i] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
    }
  }
}

}  // namespace engine

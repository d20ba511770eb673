#pragma once
// Streamed music: MP3 files decoded a piece at a time while they play, never whole. One stream per slot, each
// with its volume, loop count and fade; mix() adds the next piece of every stream to an output buffer. The
// mixer calls mix() from the audio thread and everything else from the event thread; a lock keeps them apart,
// and the event thread's calls never wait for more than one piece. Tests call mix() themselves.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class MusicStreams {
 public:
  static constexpr int kSlots = 32;
  // Output of signed 16-bit samples at rate frames a second, with 1 or 2 channels interleaved.
  MusicStreams(int rate, int channels);
  ~MusicStreams();
  MusicStreams(const MusicStreams&) = delete;
  MusicStreams& operator=(const MusicStreams&) = delete;

  // Opens the file on slot (0-based), replacing what played there. loops: 0 once, -1 without end, n: n + 1
  // times. Reads only the file's first frame; false when the file cannot be opened as MP3.
  bool start(int slot, const std::string& path, int loops, int fadeInMs, float volume);
  // From the present level down to silence over ms, then the stream ends.
  void fadeOut(int slot, int ms);
  void stop(int slot);  // -1: every slot
  void setVolume(int slot, float volume);
  bool active(int slot) const;
  size_t openCount() const;  // streams not yet released, ended ones included
  // Releases the streams that have ended.
  void collect();
  // Adds the next samples (frames × channels) of every stream into out.
  void mix(std::int16_t* out, int samples);

 private:
  struct Stream;
  int decode(Stream& s, int samples);
  void addInto(Stream& s, std::int16_t* out, int samples);

  int rate_, channels_;
  mutable std::mutex mutex_;
  std::array<std::unique_ptr<Stream>, kSlots> streams_;
  std::vector<std::int16_t> piece_;  // mix()'s decoding buffer
};

}  // namespace engine

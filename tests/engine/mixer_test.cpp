#include "engine/mixer.h"
#include "engine/music_streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "support/test_game.h"

using engine::MusicStreams;

namespace {

const std::string kSounds = std::string(LUMORA_SOURCE_DIR) + "/assets/sounds/";
constexpr int kRate = 44100, kBlock = 1024;  // frames of one audio callback

// Mixes blocks until the slot's stream has ended (or max blocks); returns the frames it played and the loudest
// sample of the first and of the last tenth.
struct Played {
  long frames = 0;
  int firstPeak = 0, lastPeak = 0;
};
Played playOut(MusicStreams& m, int slot, long maxBlocks = 100000) {
  std::vector<std::int16_t> out;
  long blocks = 0;
  for (; m.active(slot) && blocks < maxBlocks; ++blocks) {
    std::vector<std::int16_t> block(kBlock * 2, 0);
    m.mix(block.data(), kBlock * 2);
    out.insert(out.end(), block.begin(), block.end());
  }
  Played p;
  size_t last = out.size();
  while (last > 0 && out[last - 1] == 0) --last;  // the silence after the end
  p.frames = static_cast<long>(last / 2);
  auto peak = [&](size_t from, size_t to) {
    int best = 0;
    for (size_t i = from; i < to; ++i) best = std::max(best, std::abs(static_cast<int>(out[i])));
    return best;
  };
  p.firstPeak = peak(0, last / 10);
  p.lastPeak = peak(last - last / 10, last);
  return p;
}

}  // namespace

TEST(MusicStreams, PlaysOnceOrLoopsAndIsReleasedAtItsEnd) {
  MusicStreams m(kRate, 2);
  ASSERT_TRUE(m.start(0, kSounds + "wronganswermusic.mp3", 0, 0, 1.0f));
  const Played once = playOut(m, 0);
  EXPECT_GT(once.frames, kRate) << "a tune of a few seconds";
  EXPECT_FALSE(m.active(0));
  EXPECT_EQ(m.openCount(), 1u) << "released on the event thread, not in the audio callback";
  m.collect();
  EXPECT_EQ(m.openCount(), 0u);

  ASSERT_TRUE(m.start(2, kSounds + "wronganswermusic.mp3", 2, 0, 1.0f));
  // Within the silence that ends the file (up to a block) at the end of each play.
  EXPECT_NEAR(static_cast<double>(playOut(m, 2).frames), 3.0 * once.frames, 3 * kBlock) << "loops 2: three plays";

  ASSERT_TRUE(m.start(1, kSounds + "metal.mp3", -1, 0, 1.0f));
  playOut(m, 1, 2000);
  EXPECT_TRUE(m.active(1)) << "without end";
  m.stop(1);
  EXPECT_FALSE(m.active(1));
  EXPECT_EQ(m.openCount(), 1u) << "the stream that ended on slot 2 waits for collect";
}

TEST(MusicStreams, FadesInAndFadesOutToTheEnd) {
  MusicStreams m(kRate, 2);
  ASSERT_TRUE(m.start(0, kSounds + "m1961_03.mp3", -1, 3000, 1.0f));
  std::vector<std::int16_t> block(kBlock * 2, 0);
  m.mix(block.data(), kBlock * 2);  // the first 23 ms of a 3 s fade-in are almost silent
  int first = 0;
  for (auto s : block) first = std::max(first, std::abs(static_cast<int>(s)));
  EXPECT_LT(first, 32768 * 0.01);
  // Half way through the fade-in, a fade-out of 500 ms takes it from there to the end.
  for (int i = 0; i < kRate * 3 / 2 / kBlock; ++i) m.mix(block.data(), kBlock * 2);
  m.fadeOut(0, 500);
  const Played rest = playOut(m, 0);
  EXPECT_NEAR(static_cast<double>(rest.frames), kRate / 2.0, kBlock);
  EXPECT_LT(rest.lastPeak, rest.firstPeak / 4);
}

TEST(MusicStreams, TwoStreamsAddAndTheVolumeScales) {
  MusicStreams one(kRate, 2), two(kRate, 2);
  ASSERT_TRUE(one.start(0, kSounds + "m1961_03.mp3", 0, 0, 0.25f));
  ASSERT_TRUE(two.start(0, kSounds + "m1961_03.mp3", 0, 0, 0.25f));
  ASSERT_TRUE(two.start(5, kSounds + "m1961_03.mp3", 0, 0, 0.25f));
  std::vector<std::int16_t> a(kBlock * 2 * 40, 0), b(kBlock * 2 * 40, 0);
  one.mix(a.data(), static_cast<int>(a.size()));
  two.mix(b.data(), static_cast<int>(b.size()));
  long differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += std::abs(b[i] - 2 * a[i]) > 2;
  EXPECT_EQ(differ, 0) << "the same tune twice is twice as loud";
}

TEST(MusicStreams, AFileThatIsNotMusicDoesNotStart) {
  lumora::testing::TempDir dir;
  dir.write("noise.mp3", std::string(5000, 'x'));
  MusicStreams m(kRate, 2);
  EXPECT_FALSE(m.start(0, dir.path() + "/noise.mp3", -1, 0, 1.0f));
  EXPECT_FALSE(m.start(0, dir.path() + "/missing.mp3", -1, 0, 1.0f));
  EXPECT_FALSE(m.active(0));
  EXPECT_EQ(m.openCount(), 0u);
}

TEST(Mixer, AnEffectLoadedAgainIsTheSameAndHoldsNoMoreMemory) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto mixer = engine::newSdlMixer();
  const engine::SoundId first = mixer->loadSound(kSounds + "coins.mp3");
  if (!first) GTEST_SKIP() << "no audio device";
  const size_t bytes = mixer->soundBytes();
  EXPECT_GT(bytes, 0u);
  EXPECT_EQ(mixer->loadSound(kSounds + "coins.mp3"), first);
  EXPECT_EQ(mixer->soundBytes(), bytes);
  EXPECT_NE(mixer->loadSound(kSounds + "harp.mp3"), first);
  // Music and an effect share the channel numbers: starting one on a channel ends the other.
  ASSERT_TRUE(mixer->playMusicFile(2, kSounds + "m1961_03.mp3", -1, 0));
  EXPECT_TRUE(mixer->playing(2));
  mixer->play(2, first, 0, 0);
  mixer->stop(2);
  EXPECT_FALSE(mixer->playing(2));
}

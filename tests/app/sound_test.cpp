/*
 * Plays effects and music through a recording mixer and checks which calls reach it, on which
 * channels, and at what volume and fade. Starting the game makes mixer calls of its own, so the
 * tests that count calls clear the list after the start. Settings that affect loading, such as
 * missing files or another mixer, have to be in place before it. The last test swaps in the real
 * mixer to measure the memory held.
 */
#include "app/sound.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "game/startup.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;

TEST(Sound, TheSwitchesGateEverything) {
  TestGame t;
  t.start();
  t.mixer().calls.clear();
  G().set("soundOn", 0);
  playSound(V().s_coins);
  playScore();
  playFireworkSound();
  EXPECT_TRUE(t.mixer().callsOf("play").empty());
  G().set("musicOn", 0);
  // A known name is put in first, so the check below can tell that playMusic left it alone when
  // music is off.
  V().currentMusic = "before.mp3";
  playMusic("m1961_03.mp3", -1);
  EXPECT_EQ(V().currentMusic, "before.mp3");
  EXPECT_TRUE(t.mixer().callsOf("music").empty());
}

TEST(Sound, EffectsGoToTheEffectChannelsAtTheirVolume) {
  TestGame t;
  t.start();
  t.mixer().calls.clear();
  playSound(V().s_newselection, 0.5);
  auto plays = t.mixer().callsOf("play");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].sound, "newselection2.mp3");
  EXPECT_GE(plays[0].channel, kFirstEffectChannel);
  // The requested 0.5 arrives as 0.425, so this effect carries a factor of 0.85. The score sound
  // below goes out at full volume.
  EXPECT_FLOAT_EQ(t.mixer().volume(plays[0].channel), 0.425f);
  playScore();
  EXPECT_FLOAT_EQ(t.mixer().volume(t.mixer().callsOf("play").back().channel), 1.0f);
}

TEST(Music, LoopsAndFades) {
  TestGame t;
  t.start();
  auto& m = t.mixer();
  m.calls.clear();
  playMusic("a.mp3", 5);  // anything but -1 plays once
  EXPECT_EQ(m.callsOf("music").back().loops, 0);
  playMusic("b.mp3", -1, 3000, 2000);
  EXPECT_EQ(m.callsOf("music").back().loops, -1);
  EXPECT_EQ(m.callsOf("music").back().fadeMs, 3000);
  EXPECT_EQ(m.callsOf("fadeOut").back().fadeMs, 2000);  // the old one fades while the new one comes in
  // The old and the new tune sound together while one fades into the other, so they need separate
  // channels.
  EXPECT_NE(m.callsOf("music")[0].channel, m.callsOf("music")[1].channel);
  // Counted beforehand, because only the two stops caused by the next two tunes matter.
  const size_t stops = m.callsOf("stop").size();
  playMusic("c.mp3", -1, std::nullopt, 0.0);
  playMusic("d.mp3", -1);
  EXPECT_EQ(m.callsOf("stop").size(), stops + 2);  // a fade-out of 0 and none both stop at once
  EXPECT_EQ(V().currentMusic, "d.mp3");
  for (const auto& c : m.callsOf("music")) EXPECT_LE(c.channel, kLastMusicChannel);
}

TEST(Music, AMissingFileIsLoggedAndPlaysNothing) {
  TestGame t;
  // Set before the start, as the effects are loaded there. One that fails to load gets the id 0,
  // and playing that id must do no harm.
  t.mixer().missing = {"swipe1.mp3", "m1961_03.mp3"};
  t.start();
  EXPECT_EQ(V().s_woosh, 0);
  EXPECT_TRUE(t.logged("sound not available: sounds/swipe1.mp3"));
  playSound(V().s_woosh);
  playMusic("m1961_03.mp3", -1);
  EXPECT_TRUE(t.logged("music not available: sounds/m1961_03.mp3"));
}

TEST(Fireworks, SoundsAreRateLimitedAndFollowThePattern) {
  TestGame t;
  t.start();
  auto& m = t.mixer();
  m.calls.clear();
  for (int i = 0; i < 20; ++i) {
    playFireworkSound();
    t.advance(2.5);  // twenty calls within 50 ms
  }
  EXPECT_EQ(m.callsOf("play").size(), 1u);
  m.calls.clear();
  // Frees the channels the mixer double still counts as busy, so that only the time between calls
  // decides what sounds.
  m.busy.clear();
  for (int i = 0; i < 7; ++i) {
    // At 61 ms apart every call is heard, unlike the 2.5 ms above. The order repeats after five
    // sounds: 2, 3, 4, 3, 1, then 2 and 3 again.
    t.advance(61);
    playFireworkSound();
  }
  std::vector<std::string> heard;
  for (const auto& c : m.callsOf("play")) heard.push_back(c.sound);
  EXPECT_EQ(heard, (std::vector<std::string>{"firework2.mp3", "firework3.mp3", "firework4.mp3", "firework3.mp3",
                                             "firework1.mp3", "firework2.mp3", "firework3.mp3"}));
}

TEST(Sound, RestartsInTheSameProcessHoldTheEffectsOnce) {
  TestGame t;
  lumora::testing::linkShippedAssets(t.resources().path(), false);
  game().mixer = engine::newSdlMixer();  // the real one, on the dummy driver
  t.start();
  const size_t afterOne = game().mixer->soundBytes();
  if (afterOne == 0) GTEST_SKIP() << "no audio device";
  EXPECT_GT(afterOne, 1u << 20) << "the effects decoded";
  const engine::SoundId woosh = V().s_woosh;
  // Nine more starts in one process must reuse the loaded effects: the byte count and the id stay
  // what they were after the first.
  for (int i = 1; i < 10; ++i) {
    startGame();
    t.advance(3000);
  }
  EXPECT_EQ(game().mixer->soundBytes(), afterOne);
  EXPECT_EQ(V().s_woosh, woosh);
  game().mixer.reset();
}

/*
 * Plays effects and music through the game's mixer and does nothing audible when there is no
 * mixer. Start-up loads the effects into sound ids kept in Vars, and the play functions look for a
 * free channel in the effect range and drop the sound when none is left. Music is opened by file
 * name on a channel of its own range, so a new piece can start while the previous one still fades.
 * Loudness is a product of the switch in G, a fixed level and the player's slider.
 */
#include "app/sound.h"

#include "app/game.h"
#include "app/preferences.h"

namespace lumora {

namespace {

engine::Mixer* mixer() { return hasGame() ? game().mixer.get() : nullptr; }

// Returns 0 when there is no mixer or the file cannot be loaded. The play functions skip id 0, so
// a missing file costs one log line and a silent effect.
engine::SoundId load(const std::string& file) {
  engine::Mixer* m = mixer();
  if (!m) return 0;
  const engine::SoundId id = m->loadSound(game().resourcePath("sounds/" + file));
  if (!id) zprint('U', "sound not available: sounds/" + file);
  return id;
}

}  // namespace

// The player's sliders scale what the switches let through: a switch on means the slider's volume.
void setMusicVolume(double level) {
  level *= musicVolume();
  if (auto* m = mixer())
    for (int ch = kFirstMusicChannel; ch <= kLastMusicChannel; ++ch) m->setVolume(ch, static_cast<float>(level));
}

void setSoundVolume(double level) {
  level *= effectsVolume();
  if (auto* m = mixer())
    for (int ch = kFirstEffectChannel; ch <= kLastEffectChannel; ++ch) m->setVolume(ch, static_cast<float>(level));
}

void initSoundAndMusic() {
  Vars& v = V();
  // The switch and the default level go in here and setMusicVolume adds the slider, which gives
  // the same product that playMusic sets on its channel. The switch is read from G, so the saved
  // game has to be loaded first.
  setMusicVolume(G().num("musicOn") * v.defaultMusicLevel);
  v.s_slidedown = load("slidedown.mp3");
  v.s_coins = load("coins.mp3");
  v.s_metal = load("metal.mp3");
  v.s_horn = load("m1001_64.mp3");
  v.s_orchestraHit = load("m1199_11.mp3");
  v.s_fanfare = load("m1328_52.mp3");
  v.s_harp = load("harp.mp3");
  v.s_woosh = load("swipe1.mp3");
  v.s_chime = load("chime.mp3");
  v.s_score = load("scorebeep3.mp3");
  v.s_cashregister = load("cashregister.mp3");
  v.s_crowd1 = load("newcrowd1.mp3");
  v.s_crowd2 = load("newcrowd2.mp3");
  v.s_crowdscream = load("newcrowdscream.mp3");
  for (int i = 0; i < 4; ++i)
    v.fireworkSounds[static_cast<size_t>(i)] = load("firework" + std::to_string(i + 1) + ".mp3");
  v.s_bomb = load("bomb.mp3");
  v.s_gong1 = load("gong-a.mp3");
  v.s_gong2 = load("gong-b.mp3");
  v.s_bolt = load("m1199_11.mp3");
  v.s_thunder = load("thunder2.mp3");
  v.s_newselection = load("newselection2.mp3");
  zprint('U', "Sound channels:" + std::to_string(mixer() ? mixer()->channelCount() : 0));
}

void playSound(engine::SoundId sound, std::optional<double> factor) {
  if (G().integer("soundOn") != 1) return;
  engine::Mixer* m = mixer();
  if (!m || !sound) return;
  const double volume = 0.85 * (factor ? *factor : 1.0);
  // Channel 0 stands for none free: the new sound is then dropped and those already playing go on.
  const int ch = m->firstFreeChannel(kFirstEffectChannel, kLastEffectChannel);
  if (!ch) return;
  m->play(ch, sound, 0, 0);
  m->setVolume(ch, static_cast<float>(volume * G().num("soundOn") * effectsVolume()));
}

void playFireworkSound() {
  Vars& v = V();
  const double now = game().loop.now();
  if (now - v.fireworkSoundTimer < 60) return;
  // The counter runs 1 to 5 and wraps to 1, and a value outside that range also restarts at 1. At
  // 5 the pattern gives 3, which is index 2 of fireworkSounds.
  v.fireworkSound = (v.fireworkSound <= 0 || v.fireworkSound >= 5) ? 1 : v.fireworkSound + 1;
  static const int pattern[5] = {1, 2, 3, 4, 3};
  playSound(v.fireworkSounds[static_cast<size_t>(pattern[v.fireworkSound - 1] - 1)], 1.0);
  v.fireworkSoundTimer = now;
}

void playScore() {
  if (G().integer("soundOn") != 1) return;
  engine::Mixer* m = mixer();
  if (!m || !V().s_score) return;
  const int ch = m->firstFreeChannel(kFirstEffectChannel, kLastEffectChannel);
  if (!ch) return;
  m->play(ch, V().s_score, 0, 0);
  m->setVolume(ch, static_cast<float>(G().num("soundOn") * effectsVolume()));
}

void playMusic(const std::string& file, int loops, std::optional<double> fadeIn, std::optional<double> fadeOut,
               bool resume) {
  if (G().integer("musicOn") != 1) return;
  Vars& v = V();
  // Records the music last asked for, even if there is no mixer or the file fails to open. With
  // the switch off this is not reached, so the old name stays.
  v.currentMusic = file;
  ++v.musicStarts;
  const int sdlLoops = loops == -1 ? -1 : 0;
  const int fadeInMs = fadeIn ? static_cast<int>(*fadeIn) : 0;
  engine::Mixer* m = mixer();
  if (m) {
    if (fadeOut && *fadeOut > 0)
      m->fadeOut(v.musicChannel, static_cast<int>(*fadeOut));
    else
      m->stop(v.musicChannel);
    int ch = m->firstFreeChannel(kFirstMusicChannel, kLastMusicChannel);
    // From channel 3 the step leads to 3 % 3 + 1 = 1, and from 1 to 2, so it stays in the music
    // range.
    if (!ch) {
      // Every music channel still fades: the one after the current takes the new music.
      ch = v.musicChannel % kLastMusicChannel + 1;
      m->stop(ch);
    }
    v.musicChannel = ch;
    m->setVolume(ch, static_cast<float>(v.defaultMusicLevel * G().num("musicOn") * musicVolume()));
    if (!m->playMusicFile(ch, game().resourcePath("sounds/" + file), sdlLoops, fadeInMs))
      zprint('U', "music not available: sounds/" + file);
    else
      zprint('U', "music " + file + " on channel " + std::to_string(ch));
  }
  // Every music starts from its beginning; the resume flag only keeps its bookkeeping.
  if (resume) zprint('U', "resume requested for " + file);
  v.lastMusicFilenames = {file};
  v.lastMusicStartTimes = {game().loop.now()};
  v.lastMusicFilename = file;
}

void restartMainMusic() {
  playMusic(V().progressScreenMusic, -1, 3000, 2000, true);
  if (auto b = engine::lockAlive(V().continue2_C)) b->isEnabled = true;
}

}  // namespace lumora

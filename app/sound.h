#pragma once
// Sound effects and music. Effects are loaded once at start-up; music is opened from its file each time it
// starts. The player's two switches (G.soundOn, G.musicOn) gate everything here.
// Channels 1 to 3 carry music and 4 to 32 effects, so the two volume switches never touch each other's sounds.

#include <optional>
#include <string>

#include "engine/mixer.h"

namespace lumora {

inline constexpr int kFirstMusicChannel = 1, kLastMusicChannel = 3;
inline constexpr int kFirstEffectChannel = 4, kLastEffectChannel = 32;

// Sets the music volume from the switch and loads every effect.
void initSoundAndMusic();
void setMusicVolume(double level);  // channels 1 to 3
void setSoundVolume(double level);  // channels 4 to 32
// Plays a loaded effect once at 0.85 (times factor when given).
void playSound(engine::SoundId sound, std::optional<double> factor = std::nullopt);
// One firework sound, at most one every 60 ms, in the pattern 1, 2, 3, 4, 3.
void playFireworkSound();
// The score tick, at full volume.
void playScore();
// Starts a music file from sounds/: loops -1 plays without end, anything else once. The music playing now
// stops at once, or fades out over fadeOut ms when that is given.
void playMusic(const std::string& file, int loops = 0, std::optional<double> fadeIn = std::nullopt,
               std::optional<double> fadeOut = std::nullopt, bool resume = false);
// Back to the after-answer music.
void restartMainMusic();

}  // namespace lumora

#pragma once
// The player's own settings, kept in G (textSize, highContrast, colourBlindHelp, timerMode, reduceFlashing,
// musicVolume, effectsVolume, vibrationOn, notificationsOn), and what they change: the size of every text, the
// colours of the panes, the volumes, the vibration. The screens ask these functions, never G directly, so one
// place says what each setting means.

#include <string>

#include "engine/node.h"

namespace lumora {

// The factor of every text for a text size: "normal" 1, "large" 1.15, "larger" 1.3; anything else is normal.
float textScaleFor(const std::string& textSize);

bool highContrast();
bool colourBlindHelp();
// "normal", "relaxed" (the countdown runs at half speed) or "off" (practice without a timer).
std::string timerMode();
// How fast the countdown runs: 1 normal, 0.5 relaxed, 0 without a timer.
double countdownSpeed();
bool reduceFlashing();
double musicVolume();    // 0..1, the slider; the music switch still gates it
double effectsVolume();  // 0..1
bool vibrationOn();
bool notificationsOn();

// Sets what follows from the saved settings: the text scale, the pane colours in V and the volumes.
// Called at every start and after every change on the settings screen.
void applyPreferences();

// The fills of the panes that carry white or yellow text, by the contrast setting.
engine::Color lightPaneFill(bool highContrast);  // answers, choices, "Accept", "Great!", read-answer

// Vibrates the device unless the player switched vibration off.
void vibrateIfAllowed();

// WCAG relative luminance of an opaque colour, and the contrast ratio of two colours (1 to 21).
double relativeLuminance(engine::Color c);
double contrastRatio(engine::Color a, engine::Color b);
// A colour with opacity a laid over an opaque ground.
engine::Color over(engine::Color top, engine::Color ground);

}  // namespace lumora

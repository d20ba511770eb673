/*
 * Turns the raw values in G into usable settings, with a fallback for odd ones, and supplies the
 * colour arithmetic for judging contrast. Most settings are read from G at each call and so take
 * effect at once. Text scale, pane colour and the two switches' volumes are pushed out by
 * applyPreferences, which therefore has to run again after a change and needs V to exist.
 */
#include "app/preferences.h"

#include <algorithm>
#include <cmath>

#include "app/game.h"
#include "app/sound.h"

namespace lumora {

float textScaleFor(const std::string& textSize) {
  if (textSize == "large") return 1.15f;
  if (textSize == "larger") return 1.3f;
  return 1;
}

bool highContrast() { return G().integer("highContrast") == 1; }
bool colourBlindHelp() { return G().integer("colourBlindHelp") == 1; }

std::string timerMode() {
  const std::string mode = G().text("timerMode", "normal");
  return mode == "relaxed" || mode == "off" ? mode : "normal";
}

double countdownSpeed() {
  const std::string mode = timerMode();
  return mode == "relaxed" ? 0.5 : mode == "off" ? 0 : 1;
}

bool reduceFlashing() { return G().integer("reduceFlashing") == 1; }

namespace {
double unit(const char* name) {
  const double v = G().num(name, 1);
  // Clamping would let NaN through, so a value that is not finite counts as full volume; 1.7
  // becomes 1 and -0.2 becomes 0.
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
}
}  // namespace

double musicVolume() { return unit("musicVolume"); }
double effectsVolume() { return unit("effectsVolume"); }
// On unless the record holds 0, whereas the reading aids above need exactly 1 to be on.
bool vibrationOn() { return G().integer("vibrationOn", 1) != 0; }
bool notificationsOn() { return G().integer("notificationsOn", 1) != 0; }

engine::Color lightPaneFill(bool high) {
  // The light blue of the answer panes, deep enough for white (5.2 : 1) and yellow (4.8 : 1) text; high contrast
  // takes a navy that gives white 11 : 1.
  return high ? engine::Color{0.05f, 0.12f, 0.42f, 1} : engine::Color{0.2f, 0.4f, 0.85f, 1};
}

void applyPreferences() {
  engine::setTextScale(textScaleFor(G().text("textSize", "normal")));
  Vars& v = V();
  v.color0a = lightPaneFill(highContrast());
  // The switch works as a factor: musicOn = 0 gives volume 0, and 1 gives the default level.
  setMusicVolume(G().num("musicOn") * v.defaultMusicLevel);
  setSoundVolume(G().num("soundOn"));
}

void vibrateIfAllowed() {
  if (!vibrationOn()) return;
  if (game().platform && game().platform->device) game().platform->device->vibrate();
}

// Undoes the sRGB curve for each channel before weighting, since the weights hold for linear
// light. Opacity is ignored, so a translucent colour goes through over() first.
double relativeLuminance(engine::Color c) {
  auto lin = [](float x) {
    const double s = std::clamp(static_cast<double>(x), 0.0, 1.0);
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrastRatio(engine::Color a, engine::Color b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // The lighter colour is put on top, so the order of the arguments does not matter; white on
  // black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

engine::Color over(engine::Color top, engine::Color ground) {
  const float a = std::clamp(top.a, 0.0f, 1.0f);
  return {top.r * a + ground.r * (1 - a), top.g * a + ground.g * (1 - a), top.b * a + ground.b * (1 - a), 1};
}

}  // namespace lumora

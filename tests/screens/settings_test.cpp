// The settings screen: each choice is saved in G at once, survives a restart, and changes what it names: the
// text scale, the pane colours, the volumes, the vibration and the reminders.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "app/preferences.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/sound.h"
#include "screens/settings.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;

namespace {

// The enabled button whose label is `label`, pressed at its centre.
bool press(TestGame& t, const std::string& label) {
  engine::Node* found = nullptr;
  engine::visit(game().stage.root(), [&](engine::Node& n) {
    if (!n.removed() && n.onTouch && n.isEnabled && n.label == label && n.worldVisible()) found = &n;
  });
  if (!found) return false;
  const engine::Rect b = found->stageBounds();
  t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  return true;
}

engine::Rect boundsOf(const std::string& label) {
  engine::Rect r;
  engine::visit(game().stage.root(), [&](engine::Node& n) {
    if (!n.removed() && n.label == label) r = n.stageBounds();
  });
  return r;
}

struct Shown {
  TestGame t;
  Shown() {
    t.start();
    t.advance(5000);
    settingsScreen();
    t.advance(1000);
  }
};

}  // namespace

TEST(SettingsScreen, EveryChoiceIsSavedAndSurvivesARestart) {
  Shown s;
  struct Choice {
    const char* label;
    const char* field;
    nlohmann::json value;
  } choices[] = {{"Text size: Larger", "textSize", "larger"},
                 {"High contrast: On", "highContrast", 1},
                 {"Colour-blind help: On", "colourBlindHelp", 1},
                 {"Timer: Relaxed", "timerMode", "relaxed"},
                 {"Reduce flashing and motion: On", "reduceFlashing", 1},
                 {"Vibration: Off", "vibrationOn", 0},
                 {"Reminders: Off", "notificationsOn", 0}};
  for (const Choice& c : choices) {
    ASSERT_TRUE(press(s.t, c.label)) << c.label;
    EXPECT_EQ(G().at(c.field), c.value) << c.label;
  }
  EXPECT_FLOAT_EQ(engine::textScale(), 1.3f);
  EXPECT_TRUE(highContrast() && colourBlindHelp() && reduceFlashing());
  EXPECT_EQ(countdownSpeed(), 0.5);
  EXPECT_FALSE(vibrationOn());
  EXPECT_FALSE(notificationsOn());
  const auto saved = nlohmann::json::parse(s.t.savedGame());
  for (const Choice& c : choices) EXPECT_EQ(saved[c.field], c.value) << c.field;

  // A new start reads them back: the text scale and the pane colour follow the record.
  engine::setTextScale(1);
  callOp("startGame");
  s.t.advance(10);
  EXPECT_FLOAT_EQ(engine::textScale(), 1.3f);
  EXPECT_FLOAT_EQ(V().color0a.b, lightPaneFill(true).b);
  EXPECT_EQ(G().text("timerMode"), "relaxed");
}

TEST(SettingsScreen, TheSlidersSetTheVolumesAndTheSwitchesStillMeanSilence) {
  Shown s;
  const engine::Rect band = boundsOf("Music volume slider");
  ASSERT_GT(band.width(), 0);
  // A drag to a quarter of the way: the value follows in steps of 5 % and is saved on release.
  auto& stage = game().stage;
  const float y = (band.y1 + band.y2) / 2;
  stage.touch(engine::Phase::Began, band.x2, y);
  stage.touch(engine::Phase::Moved, band.x1 + 0.5f * band.width(), y);
  stage.touch(engine::Phase::Ended, band.x1 + 0.5f * band.width(), y);
  const double music = G().num("musicVolume");
  EXPECT_GT(music, 0.35);
  EXPECT_LT(music, 0.65);
  EXPECT_DOUBLE_EQ(music * 20, std::round(music * 20)) << "steps of 5 %";
  EXPECT_NEAR(s.t.mixer().volume(kFirstMusicChannel), 0.6 * music, 1e-6);
  EXPECT_EQ(nlohmann::json::parse(s.t.savedGame())["musicVolume"], music);

  // The music switch off is silence whatever the slider says; on again, the slider's volume.
  G().set("musicOn", 0);
  setMusicVolume(G().num("musicOn") * V().defaultMusicLevel);
  EXPECT_EQ(s.t.mixer().volume(kFirstMusicChannel), 0);
  G().set("musicOn", 1);
  setMusicVolume(G().num("musicOn") * V().defaultMusicLevel);
  EXPECT_NEAR(s.t.mixer().volume(kFirstMusicChannel), 0.6 * music, 1e-6);

  // Effects: played at 0.85 times the factor times the slider.
  const engine::Rect fx = boundsOf("Effects volume slider");
  stage.touch(engine::Phase::Began, fx.x1, (fx.y1 + fx.y2) / 2);
  stage.touch(engine::Phase::Ended, fx.x1, (fx.y1 + fx.y2) / 2);
  EXPECT_EQ(G().num("effectsVolume"), 0);
  G().set("effectsVolume", 0.5);
  s.t.mixer().calls.clear();
  playSound(V().s_newselection);
  const auto plays = s.t.mixer().callsOf("play");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_NEAR(s.t.mixer().volume(plays[0].channel), 0.85 * 0.5, 1e-6);
}

TEST(SettingsScreen, VibrationAndRemindersFollowTheirSwitches) {
  Shown s;
  auto vibrations = [] {
    size_t n = 0;
    for (const auto& c : game().platform->calls.calls()) n += c.what == "vibrate";
    return n;
  };
  const size_t before = vibrations();
  ASSERT_TRUE(press(s.t, "Vibration: Off"));
  vibrateIfAllowed();
  EXPECT_EQ(vibrations(), before);
  ASSERT_TRUE(press(s.t, "Vibration: On"));
  EXPECT_EQ(vibrations(), before + 1) << "switching it on shows it works";

  // Reminders scheduled, then switched off: the series is cancelled and a new visit schedules none.
  G().set("notificationsAccepted", "yes");
  callOp("setLocalNotificationForLivesRegenerate");
  s.t.advance(1100);
  ASSERT_NE(G().text("localNotifications"), "none");
  ASSERT_TRUE(press(s.t, "Reminders: Off"));
  s.t.advance(1100);
  EXPECT_EQ(G().text("localNotifications"), "none");
  callOp("notifications_init");
  s.t.advance(1100);
  EXPECT_EQ(G().text("localNotifications"), "none");
  ASSERT_TRUE(press(s.t, "Reminders: On"));
  s.t.advance(1100);
  EXPECT_NE(G().text("localNotifications"), "none");
}

TEST(SettingsScreen, DoneGoesBackToTheTitleScreen) {
  Shown s;
  ASSERT_TRUE(displayed(V().G_settings));
  ASSERT_TRUE(press(s.t, "Done"));
  s.t.advance(1500);
  EXPECT_TRUE(displayed(V().G_title));
  EXPECT_FALSE(displayed(V().G_settings));
}

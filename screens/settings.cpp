/*
 * Draws the settings screen from a table of rows and writes the player's choices into G.
 * settingsScreen creates the group kept in V().G_settings, and build fills it by letting fitBySize
 * call layOut with smaller and smaller text until it fits. A tap on a choice stores, saves and
 * applies the value, then rebuild swaps the group for a new one. A slider instead updates its own
 * nodes during the drag and saves when the touch ends. closeSettingsScreen moves the group out and
 * queues the title screen.
 */
#include "screens/settings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/game.h"
#include "app/preferences.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/sound.h"
#include "app/widgets.h"
#include "screens/title.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double d) { return static_cast<float>(d); }

struct Option {
  const char* label;
  // Written to G exactly as it stands here, so its type matters: the switches store 0 or 1, the
  // other choices a word.
  json value;
};
// One row: a switch or a choice of a few values, or (no options) a slider from 0 to 1.
struct Row {
  const char* title;
  // Key in G. sliderRow and afterChange compare it with fixed names, so a renamed field must be
  // changed there too.
  const char* field;
  std::vector<Option> options;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"Text size", "textSize", {{"Normal", "normal"}, {"Large", "large"}, {"Larger", "larger"}}},
      {"High contrast", "highContrast", {{"Off", 0}, {"On", 1}}},
      {"Colour-blind help", "colourBlindHelp", {{"Off", 0}, {"On", 1}}},
      {"Timer", "timerMode", {{"Normal", "normal"}, {"Relaxed", "relaxed"}, {"No timer", "off"}}},
      {"Reduce flashing and motion", "reduceFlashing", {{"Off", 0}, {"On", 1}}},
      {"Music volume", "musicVolume", {}},
      {"Effects volume", "effectsVolume", {}},
      {"Vibration", "vibrationOn", {{"Off", 0}, {"On", 1}}},
      {"Reminders", "notificationsOn", {{"Off", 0}, {"On", 1}}},
  };
  return r;
}

constexpr engine::Color kSelectedFill{1, 1, 0, 1};  // yellow, with dark text
constexpr engine::Color kBackground{0, 0, 0.126f, 1};

// Compares numbers as doubles, so a saved 1.0 still matches the option 1. The null that stands for
// a missing field matches no option, and the row then shows nothing selected.
bool sameValue(const json& saved, const json& option) {
  if (option.is_number()) return saved.is_number() && saved.get<double>() == option.get<double>();
  return saved == option;
}

// What follows a change beyond the record: the reminders come or go, a vibration shows the switch works.
void afterChange(const std::string& field) {
  if (field == "notificationsOn") {
    if (notificationsOn())
      callOp("notifications_init");
    else
      callOp("setLocalNotificationForLivesRegenerate");  // cancels the series; none is scheduled while off
  }
  if (field == "vibrationOn") vibrateIfAllowed();
}

void rebuild();

// A text that fits its box: made smaller, in 4 % steps down to 60 %, while it is wider than the box.
NodePtr fittedText(Node* parent, const std::string& text, float width, const std::string& font, float size) {
  auto t = engine::newText(parent, text, 0, 0, 0, font, size, engine::Align::Center);
  float s = size;
  // The limit is tested before each step, so the last step may pass it slightly: twelve steps
  // leave 0.613 of the size, and a thirteenth ends at 0.588. A text still too wide then stays too
  // wide.
  while (s > 0.6f * size && t->contentWidth() > width) {
    s *= 0.96f;
    t->setFont(font, s);
  }
  return t;
}

float choiceRow(Node& box, const Row& row, float x, float y, float width, float height, float fontSize) {
  const Vars& v = V();
  const float gap = 0.015f * f(v.W);
  const size_t n = row.options.size();
  // The n buttons share what n - 1 gaps leave. With a width of 0.5 W, three choices get (0.5 -
  // 0.03) / 3, about 0.157 W each, and two get 0.2425 W.
  const float w = (width - gap * static_cast<float>(n - 1)) / static_cast<float>(n);
  const json saved = G().has(row.field) ? G().at(row.field) : json();
  for (size_t i = 0; i < n; ++i) {
    const Option& o = row.options[i];
    const bool selected = sameValue(saved, o.value);
    const float bx = x + static_cast<float>(i) * (w + gap);
    auto pane = engine::newRoundedRect(&box, bx, y, w, height, 0.2f * height);
    pane->fill = engine::Paint::solid(selected ? kSelectedFill : v.color2a);
    pane->strokeColor = {1, 1, 1, 1};
    pane->strokeWidth = std::floor(0.003f * f(v.H)) + 1;
    auto text = fittedText(&box, o.label, 0.9f * w, v.font(4), fontSize);
    text->fill = engine::Paint::solid(selected ? kBackground : engine::Color{1, 1, 1, 1});
    text->x = bx + (w - text->contentWidth()) / 2;
    text->y = y + (height - text->contentHeight()) / 2;
    const std::string field = row.field;
    const json value = o.value;
    fw_buttonTouch(
        *pane,
        [field, value](TouchEvent& e) {
          if (e.phase != Phase::Ended) return;
          playSound(V().s_newselection, 0.5);
          // The order counts: the value is stored before it is saved and applied, and rebuild
          // comes last because it draws the new state and removes the very pane that was pressed.
          G().set(field, value);
          saveGame();
          applyPreferences();
          zprint('a', "setting " + field + " = " + value.dump());
          afterChange(field);
          rebuild();
        },
        std::string(row.title) + ": " + o.label);
  }
  return height;
}

// A slider: a touch anywhere on its band sets the value; the volume follows the finger and is saved on release.
float sliderRow(Node& box, const Row& row, float x, float y, float width, float height, float fontSize) {
  const Vars& v = V();
  const std::string field = row.field;
  const float valueWidth = 0.24f * width, knobR = 0.3f * height;
  // The track stops a knob's radius and 0.02 W short of the percentage, so the knob does not cover
  // it at 100 %.
  const float trackW = width - valueWidth - knobR - 0.02f * f(v.W), trackH = 0.2f * height;
  const float trackY = y + (height - trackH) / 2;
  // Any field but musicVolume reads the effects volume, so another slider row needs its own case
  // here.
  const double value = field == "musicVolume" ? musicVolume() : effectsVolume();
  auto track = engine::newRoundedRect(&box, x, trackY, trackW, trackH, trackH / 2);
  track->fill = engine::Paint::solid({0.55f, 0.6f, 0.75f, 1});
  auto filled = engine::newRoundedRect(&box, x, trackY, std::max(trackH, f(value) * trackW), trackH, trackH / 2);
  filled->fill = engine::Paint::solid(kSelectedFill);
  auto knob = engine::newCircle(&box, x + f(value) * trackW, y + height / 2, knobR);
  knob->fill = engine::Paint::solid({1, 1, 1, 1});
  knob->strokeColor = kBackground;
  knob->strokeWidth = 2;
  auto label = engine::newText(&box, std::to_string(static_cast<int>(std::lround(value * 100))) + "%", 0, 0, 0,
                               v.font(4), fontSize);
  label->fill = engine::Paint::solid({1, 1, 1, 1});
  label->x = x + width - label->contentWidth();
  label->y = y + (height - label->contentHeight()) / 2;
  // This unpainted rectangle takes the touches for the thin track. It reaches a knob's radius past
  // both ends, so the knob can be gripped at 0 and at 1.
  auto band = engine::newRect(&box, x - knobR, y, trackW + 2 * knobR, height);
  band->fill = engine::Paint::nothing();
  band->hitTestable = true;
  band->label = std::string(row.title) + " slider";
  engine::Ref trackRef = track, filledRef = filled, knobRef = knob, labelRef = label, bandRef = band;
  const float right = x + width;
  // Captures by copy, since the locals are gone when a touch arrives; the nodes are kept as Refs
  // and locked at each use. Returning true keeps the touch from what lies below.
  band->onTouch = [=](TouchEvent& e) {
    const Vars& vars = V();
    if (vars.transitionInStatus || vars.transitionOutStatus) return true;
    auto t = engine::lockAlive(trackRef);
    if (!t) return true;
    const engine::Rect b = t->stageBounds();
    auto setFrom = [&](float sx) {
      // The position becomes a share of the track, held between 0 and 1, and is rounded to
      // twentieths: 0.33 gives 6.6, rounds to 7 and stores 0.35. The divisor is at least 1, so a
      // track without width cannot cause a division by zero.
      const double raw = std::clamp((sx - b.x1) / std::max(1.0f, b.width()), 0.0f, 1.0f);
      const double stepped = std::round(raw * 20) / 20;  // steps of 5 %
      G().set(field, stepped);
      applyPreferences();
      if (auto k = engine::lockAlive(knobRef)) k->x = t->x + f(stepped) * t->width;
      if (auto fl = engine::lockAlive(filledRef)) fl->width = std::max(t->height, f(stepped) * t->width);
      if (auto l = engine::lockAlive(labelRef)) {
        l->setText(std::to_string(static_cast<int>(std::lround(stepped * 100))) + "%");
        l->x = right - l->contentWidth();
      }
    };
    auto self = engine::lockAlive(bandRef);
    if (e.phase == Phase::Began) {
      if (self) game().stage.setFocus(self.get(), e.id);
      setFrom(e.x);
    } else if (e.phase == Phase::Moved) {
      setFrom(e.x);
    } else {
      // Reached on a release and on a cancelled touch. Only a release moves the knob once more; a
      // cancelled touch keeps and saves the last value of the drag.
      game().stage.setFocus(nullptr, e.id);
      if (e.phase == Phase::Ended) setFrom(e.x);
      saveGame();
      zprint('a', "setting " + field + " = " + G().text(field));
      if (field == "effectsVolume") playSound(V().s_newselection, 0.5);  // let the player hear the new level
    }
    return true;
  };
  return height;
}

// The sample that shows the panes as the questions will have them: fill, text size and the tick.
void preview(Node& box, float y, float fontSize) {
  const Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  // Created without a parent so that its height can size the pane first; inserting it after the
  // pane draws it on top.
  auto text = engine::newText(nullptr, "Sample: Bethlehem", 0.07f * W, y + 0.01f * H, 0.76f * W, v.font(2),
                              fontSize, engine::Align::Center);
  text->fill = engine::Paint::solid({1, 1, 1, 1});
  auto pane = engine::newRoundedRect(&box, 0.05f * W, y, 0.9f * W, text->contentHeight() + 0.02f * H, 0.02f * H);
  pane->fill = engine::Paint::solid(v.color0a);
  pane->strokeColor = {1, 1, 1, 1};
  pane->strokeWidth = std::floor(0.005f * H) + 1;
  pane->label = "preview pane";
  box.insert(text);
  if (colourBlindHelp()) {
    // At its largest the tick is 0.08 W wide and starts at 0.95 - 0.03 - 0.08 = 0.84 W, just right
    // of the text box, which ends at 0.83 W.
    const float s = std::min(0.6f * pane->height, 0.08f * W);
    const float x = pane->x + pane->width - 0.03f * W - s, my = pane->y + (pane->height - s) / 2;
    engine::newLine(&box, {{x, my + 0.55f * s}, {x + 0.38f * s, my + 0.9f * s}, {x + s, my + 0.1f * s}},
                    std::max(2.0f, 0.012f * W), {1, 1, 1, 1});
  }
}

// The whole screen at one font size; false when it does not fit above the bottom edge.
bool layOut(Node& box, double size) {
  const Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  const float top = f((G().text("phoneHasNotch") == "YES" ? 0.05 : 0.01) * v.H);
  auto title = engine::newText(&box, "Settings", 0, top, W, v.font(5), f(0.9 * v.gameTitleFontSize),
                               engine::Align::Center);
  title->fill = engine::Paint::solid(kHubYellow);
  float y = title->y + title->contentHeight() + 0.015f * H;

  const float labelX = 0.04f * W, labelW = 0.4f * W, controlX = 0.46f * W, controlW = 0.5f * W;
  const float controlH = 0.056f * H, gap = 0.011f * H;
  for (const Row& row : rows()) {
    auto label = engine::newText(&box, row.title, labelX, y, labelW, v.font(4), f(size));
    label->fill = engine::Paint::solid({1, 1, 1, 1});
    // A label that wraps may be taller than its control; the row takes the greater height and both
    // are centred in it. Nine rows of 0.056 H with gaps of 0.011 H need at least 0.603 H.
    const float rowH = std::max(controlH, label->contentHeight());
    label->y = y + (rowH - label->contentHeight()) / 2;
    const float cy = y + (rowH - controlH) / 2;
    if (row.options.empty())
      sliderRow(box, row, controlX, cy, controlW, controlH, f(size));
    else
      choiceRow(box, row, controlX, cy, controlW, controlH, f(size));
    y += rowH + gap;
  }

  preview(box, y + 0.005f * H, f(1.8 * size));
  // Measured before the Done button joins the box. Afterwards the box would reach down to the
  // button, and the check at the end would fail at any size.
  const float previewBottom = box.contentHeight() + box.localBounds().y1;

  auto doneText = engine::newText(nullptr, "Done", 0.2f * W, 0, 0.6f * W, v.font(4), f(2 * size),
                                  engine::Align::Center);
  const float doneH = doneText->contentHeight() + 0.02f * H;
  const float doneY = H - doneH - 0.015f * H;
  auto done = engine::newRoundedRect(&box, 0.2f * W, doneY, 0.6f * W, doneH, 0.3f * doneH);
  done->fill = engine::Paint::solid(v.color2a);
  done->strokeColor = {1, 1, 1, 1};
  done->strokeWidth = std::floor(0.005f * H) + 1;
  doneText->y = doneY + 0.01f * H;
  doneText->fill = engine::Paint::solid({1, 1, 1, 1});
  box.insert(doneText);
  fw_buttonTouch(
      *done,
      [](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        playSound(V().s_newselection, 0.5);
        closeSettingsScreen();
      },
      "Done");
  // Below a third of the main size the layout is kept as it is: smaller text would help no one.
  return previewBottom + 0.01f * H <= doneY || size < 0.34 * v.mainFontSize;
}

void build(Node& group) {
  const Vars& v = V();
  auto bg = engine::newRect(&group, 0, 0, f(v.W), f(v.FH));
  bg->fill = engine::Paint::solid(kBackground);
  bg->onTouch = [](TouchEvent&) { return true; };  // nothing below takes a touch while the settings are up
  // Starts at half the main size and shrinks by 5 % a try. The floor in layOut ends this at the
  // ninth try at the latest, where 0.5 x 0.95^8 = 0.332 is below 0.34.
  fitBySize(group, 0.5 * v.mainFontSize, 0.95, layOut);
}

// A change redraws the screen in place, so that it is its own preview.
void rebuild() {
  // Without a living settings group there is nothing to redraw. Otherwise the new group takes over
  // the old one's position and parent, and so appears in place without sliding in.
  auto old = engine::lockAlive(V().G_settings);
  if (!old) return;
  auto group = engine::newGroup(nullptr);
  group->y = old->y;
  build(*group);
  Node* parent = old->parent();
  old->removeSelf();
  if (parent) parent->insert(group);
  V().G_settings = group;
}

}  // namespace

void settingsScreen() {
  zprint('a', "settingsScreen");
  Vars& v = V();
  engine::removeAndForget(v.G_settings);
  auto group = engine::newGroup(&game().stage.root());
  group->y = f(v.FH);
  v.G_settings = group;
  build(*group);
  groupsIn(1, {{1, "G_settings", group}});
  groupsOut(1, {{1, "G_title", v.G_title}});
}

void closeSettingsScreen() {
  Vars& v = V();
  // The title screen is built anew rather than brought back: titleScreen is called by name, with
  // this screen as its origin.
  groupsOut(1, {{1, "G_settings", v.G_settings}});
  go2(GoTo{1, namedOp("titleScreen"), json::array({"settingsScreen"})});
}

// The settings icon of the title screen reaches settingsScreen by this name, so the registration
// must come before the first press.
void registerSettingsOps() {
  registerOp(op("settingsScreen", settingsScreen));
  registerOp(op("closeSettingsScreen", closeSettingsScreen));
}

}  // namespace lumora

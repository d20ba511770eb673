/*
 * Leads a new player from the choice of an age range through the terms to the intro. An older
 * player's range is saved at once; a child's is held back in Vars until a subtraction is solved in
 * the same group. Either way the terms follow, and accepting them saves the game and starts the
 * intro. The steps are scheduled by operation name, and the nodes they share are kept in Vars as
 * references that are checked before use. The first two screens slide in, while the intro runs on
 * timers and fades in.
 */
#include "screens/entry.h"

#include <cmath>

#include "app/preferences.h"
#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/followup.h"
#include "app/sound.h"
#include "screens/title.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double d) { return static_cast<float>(d); }

void toDisclaimerSoon(const std::string& range) {
  go2(GoTo{250, namedOp("disclaimerScreen"), json::array({range})});
}

// A new screen's group, one screen height below the top, ready to slide in.
NodePtr screenGroup(engine::Ref& field) {
  // Removing the group still held in the field first means that opening a screen twice leaves one
  // copy of it.
  engine::removeAndForget(field);
  auto group = engine::newGroup(&game().stage.root());
  group->y = f(V().FH);
  field = group;
  return group;
}

void slideIn(const char* label, const NodePtr& group) {
  Vars& v = V();
  groupsIn(1, {{1, label, group}});
  groupsOut(2, {{1, "G_splash", v.G_splash}, {1, "G_intro", v.G_intro}});
}

TextButtonSpec paneSpec(const std::string& text, float x, float y, float width, engine::Color fill) {
  const Vars& v = V();
  TextButtonSpec spec;
  spec.text = text;
  spec.x = x;
  spec.y = y;
  spec.width = width;
  spec.font = v.font(2);
  spec.fontSize = f(v.mainFontSize);
  spec.padding = f(0.01 * v.H);
  spec.fill = fill;
  spec.stroke = kHubWhite;
  // Rounding down and adding 1 gives a whole width that cannot be 0: with H 480, 2.4 becomes 3.
  spec.strokeWidth = std::floor(f(0.005 * v.H)) + 1;
  return spec;
}

// ---- The adult check

void showEntry() {
  if (auto e = engine::lockAlive(V().adultCheckEntry_D)) e->setText(V().adultCheckEntry + "_");
}

void L_adultCheckKey(const std::string& key) {
  Vars& v = V();
  if (key == "<") {
    v.adultCheckEntry.clear();
  } else {
    // A full-length entry that did not match is dropped by the next digit, so the player need not
    // press "<". With the answer 23, typing 2, 5 and then 2 leaves "2".
    if (v.adultCheckEntry.size() >= v.adultCheckAnswer.size()) v.adultCheckEntry.clear();
    v.adultCheckEntry += key;
  }
  showEntry();
  if (v.adultCheckEntry == v.adultCheckAnswer) {
    // Held back until now; it reaches the file with the next save, the acceptance of the terms.
    G().set("ageRangeGiven", v.heldBackAgeRange);
    zprint('a', "adult check passed: " + v.heldBackAgeRange);
    toDisclaimerSoon(v.heldBackAgeRange);
  }
}

void adultCheck(Node& group, float top) {
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  const int a = 20 + game().random(30), b = 6 + game().random(3);
  // Kept as text because the keys append characters and the two are compared as strings: 31 - 8 is
  // stored as "23". Its length also sets how many digits an entry may have.
  v.adultCheckAnswer = std::to_string(a - b);
  v.adultCheckEntry.clear();
  zprint('a', "adult check: " + std::to_string(a) + " - " + std::to_string(b));

  auto ask = engine::newText(&group, "To play, you must have proper adult permission. Are you an adult? Then...",
                             0.15f * W, top, 0.7f * W, v.font(4), f(0.7 * v.mainFontSize), engine::Align::Center);
  ask->fill = engine::Paint::solid(kHubWhite);
  const float sumY = ask->y + ask->contentHeight() + 0.02f * H;
  auto sum = engine::newText(&group, "What is " + std::to_string(a) + " - " + std::to_string(b) + " = ", 0, sumY, 0,
                             v.font(4), f(v.mainFontSize));
  sum->fill = engine::Paint::solid(kHubWhite);
  // Holds the full answer just long enough to be measured. showEntry replaces it with a bare
  // underscore further down, and since the place is already fixed, the sum does not shift as
  // digits arrive.
  auto entry = engine::newText(&group, v.adultCheckAnswer + "_", 0, sumY, 0, v.font(4), f(v.mainFontSize));
  entry->fill = engine::Paint::solid(kHubYellow);
  // The sum and its longest entry are centred as a pair.
  sum->x = (W - sum->contentWidth() - entry->contentWidth()) / 2;
  entry->x = sum->x + sum->contentWidth();
  v.adultCheckEntry_D = entry;
  showEntry();

  const float cell = 0.15f * W, key = 0.13f * W;
  const float keypadTop = sumY + sum->contentHeight() + 0.03f * H;
  // Twelve positions fill three rows of four: 1 to 4, 5 to 8, then 9, 0, a gap and "<". With W 320
  // a cell is 48 and a key 41.6, so position 6 falls in row 1, column 1, at x = 64 + 48 + 3.2 =
  // 115.2.
  for (int position = 1; position <= 12; ++position) {
    if (position == 11) continue;
    const std::string label = position == 12 ? "<" : position == 10 ? "0" : std::to_string(position);
    const int row = (position - 1) / 4, column = (position - 1) % 4;
    const float x = 0.2f * W + static_cast<float>(column) * cell + (cell - key) / 2;
    const float y = keypadTop + static_cast<float>(row) * cell;
    auto pane = engine::newRoundedRect(&group, x, y, key, key, 0.2f * key);
    pane->fill = engine::Paint::solid(v.color_darkBlue);
    pane->strokeColor = kHubWhite;
    pane->strokeWidth = std::floor(f(0.003 * v.H)) + 1;
    auto text = engine::newText(&group, label, x, 0, key, v.font(2), 0.5f * key, engine::Align::Center);
    // The label is centred after it is made, since its height is not known before.
    text->y = y + (key - text->contentHeight()) / 2;
    text->fill = engine::Paint::solid(kHubWhite);
    engine::Ref self = pane;
    fw_buttonTouch(
        *pane,
        [label, self](TouchEvent& e) {
          if (e.phase != Phase::Ended) return;
          // A key has to work again at once, as an answer such as 22 needs it twice.
          if (auto p = engine::lockAlive(self)) p->isEnabled = true;
          L_adultCheckKey(label);
        },
        "key " + label);
  }
}

// ---- The age selection

struct AgeRange {
  const char* label;
  const char* range;
  bool child;
};
// The range is the text stored as ageRangeGiven and passed to the disclaimer; child decides
// whether the adult check comes first. The touch handlers keep references to these entries, so the
// table has to outlive the screen.
const AgeRange kAgeRanges[] = {{"Age 3-6", "3to6", true},
                               {"Age 7-12", "7to12", true},
                               {"Age 13-16", "13to16", false},
                               {"Age 17-18", "17to18", false},
                               {"Age 19+", "19plus", false}};

void L_ageChosen(const AgeRange& r, const engine::Ref& choicesRef, float top) {
  if (!r.child) {
    G().set("ageRangeGiven", r.range);
    saveGame();
    toDisclaimerSoon(r.range);
    return;
  }
  // Neither set in the saved game nor saved here, so a child who leaves at the adult check has no
  // age range recorded.
  V().heldBackAgeRange = r.range;
  auto choices = engine::lockAlive(choicesRef);
  auto group = engine::lockAlive(V().G_ageSelection);
  // Just the question and its buttons go; the heading stays, and the adult check starts at the
  // same top.
  if (choices) choices->removeSelf();
  if (group) adultCheck(*group, top);
}

// ---- The disclaimer

bool layOutTerms(Node& box, double size, float top) {
  const Vars& v = V();
  const float W = f(v.W), H = f(v.H), s = f(size);
  auto heading = engine::newText(&box, "We\u2019ve updated our Terms", 0, top, W, v.font(3), 0.6f * s,
                                 engine::Align::Center);
  heading->fill = engine::Paint::solid(kHubYellow);
  const float ruleY = heading->y + heading->contentHeight() + 0.01f * H;
  auto rule = engine::newRect(&box, 0.25f * W, ruleY, 0.5f * W, 2);
  rule->fill = engine::Paint::solid(kHubYellow);
  auto text = engine::newText(&box,
                              "   To continue playing, you need to confirm that you agree to our Terms of Service and "
                              "Privacy Policy.",
                              0.05f * W, ruleY + 2 + 0.02f * H, 0.9f * W, v.font(4), s, engine::Align::Left);
  text->fill = engine::Paint::solid(kHubWhite);
  auto link = engine::newText(&box, "Terms of Service\nand Privacy Policy", 0,
                              text->y + text->contentHeight() + 0.02f * H, W, v.font(4), 0.8f * s,
                              engine::Align::Center);
  link->fill = engine::Paint::solid(kHubYellow);
  // The space below 0.885 H is left for the Accept button; with H 480 the link has to end above
  // 424.8. False reports that this size is too large, and it comes before the touch handler is
  // attached, so a rejected layout gets none.
  if (link->y + link->contentHeight() >= 0.885f * H) return false;
  fw_buttonTouch(
      *link,
      [](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        V().gotoURL = game().settings.aboutPage;
        go2(GoTo{1, namedOp("gotoURL")});
      },
      "Terms link");
  return true;
}

void L_accept() {
  Vars& v = V();
  playSound(v.s_newselection, 0.5);
  G().set("agreeToTerms", "yes");
  callOp("reportPage", {4});
  // Saving after agreeToTerms is set puts the consent into the file together with a child's age
  // range, which L_adultCheckKey has set but not saved.
  saveGame();
  engine::removeAndForget(v.G_disclaimer);
  go2(GoTo{1, namedOp("gameIntro")});
}

// ---- The intro

bool layOutVerse(Node& box, double size) {
  const Vars& v = V();
  const float W = f(v.W), H = f(v.H), s = f(size);
  auto verse = engine::newText(&box, v.gameVerse, 0.025f * W, 0.08f * H, 0.95f * W, v.font(4), s);
  verse->fill = engine::Paint::solid(kHubWhite);
  auto reference = engine::newText(&box, v.gameVerseReference, 0.2f * W,
                                   verse->y + verse->contentHeight() + 0.01f * H, 0, v.font(4), 0.95f * s);
  reference->fill = engine::Paint::solid(kHubYellow);
  // The verse wraps within 0.95 W, but the reference is made without a width, so its right edge
  // has to be checked as well as its lower one. With W 320 and H 480 it must end above 408 and no
  // further right than 320.
  const engine::Rect r = reference->boundsInParent();
  return r.y2 < 0.85f * H && r.x2 <= W;
}

// The lightning for a player who asked for no flashing: a pale glow that comes in over 400 ms and goes over
// 800 ms, too faint and too slow to count as a flash.
void softGlow(const engine::Ref& owner, float W, float H) {
  // The rectangle does not exist until the first timer fires, so the callbacks share this holder
  // to find it later. The glow starts at 800 ms, is strongest at 1200 and is gone at about 2000,
  // just before the intro text begins to fade in.
  auto glow = std::make_shared<engine::Ref>();
  game().loop.after(
      800,
      [glow, W, H] {
        auto g = engine::newRect(&game().stage.root(), 0, 0, W, H);
        g->fill = engine::Paint::solid({1, 1, 0.85f, 1});
        g->alpha = 0;
        *glow = g;
        engine::TweenSpec in;
        in.target = g;
        in.time = 400;
        in.to.alpha = 0.25f;
        in.onComplete = [glow] {
          auto n = engine::lockAlive(*glow);
          if (!n) return;
          engine::TweenSpec out;
          out.target = n;
          out.time = 800;
          out.to.alpha = 0.0f;
          out.onComplete = [glow] { engine::removeAndForget(*glow); };
          game().loop.tween(out);
        };
        game().loop.tween(in);
      },
      owner);
}

}  // namespace

void ageSelectionScreen() {
  zprint('a', "ageSelectionScreen");
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  auto group = screenGroup(v.G_ageSelection);
  const GameHeading heading = showGameHeading(*group, kHubWhite);
  const float top = heading.bottom + 0.03f * H;
  auto choices = engine::newGroup(group.get());
  auto question =
      engine::newText(choices.get(), "What is your age?", 0, top, W, v.font(4), f(v.mainFontSize), engine::Align::Center);
  question->fill = engine::Paint::solid(kHubWhite);
  float y = question->y + question->contentHeight() + 0.03f * H;
  engine::Ref choicesRef = choices;
  for (const AgeRange& r : kAgeRanges) {
    TextButton b = newTextButton(*choices, paneSpec(r.label, 0.2f * W, y, 0.6f * W, v.color_darkBlue));
    // Taken from the real height of the pane just made, so a label that needs more room pushes the
    // next button down instead of running into it.
    y = b.pane->y + b.pane->height + 0.025f * H;
    fw_buttonTouch(
        *b.pane,
        [&r, choicesRef, top](TouchEvent& e) {
          if (e.phase == Phase::Ended) L_ageChosen(r, choicesRef, top);
        },
        r.label);
  }
  slideIn("G_ageSelection", group);
}

void disclaimerScreen(const std::string& ageRange) {
  zprint('a', "disclaimerScreen " + ageRange);
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  engine::removeAndForget(v.G_ageSelection);
  auto group = screenGroup(v.G_disclaimer);
  const GameHeading heading = showGameHeading(*group, kHubWhite);
  const float top = heading.bottom + 0.03f * H;
  v.disclaimerFontSize = fitBySize(*group, 1.35 * v.mainFontSize, 0.95,
                                   [top](Node& box, double s) { return layOutTerms(box, s, top); });

  TextButton accept = newTextButton(*group, paneSpec("Accept", 0.02f * W, 0, 0.96f * W, v.color0a));
  const float h = accept.pane->height;
  // The button is made at y 0 because its height depends on its text, and then moved to the lower
  // edge: with H 480 and a height of 50, y is 425.2. Pane and text are separate nodes, so both
  // have to be moved.
  accept.pane->y = H - h - 0.01f * H;
  accept.text->y = accept.pane->y + (h - accept.text->contentHeight()) / 2;
  fw_buttonTouch(
      *accept.pane,
      [](TouchEvent& e) {
        if (e.phase == Phase::Ended) L_accept();
      },
      "Accept");
  slideIn("G_disclaimer", group);
}

// Builds the black sheet and the invisible verse at once and leaves the rest to timers: lightning
// at 1000 ms, thunder at 1100, the verse fading in from 2100, music and the continue button at
// 3000.
void gameIntro() {
  zprint('a', "gameIntro");
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  v.transitionInStatus = true;  // no button reacts while the intro builds up
  engine::removeAndForget(v.G_ageSelection);
  engine::Node& root = game().stage.root();
  // The sheet hangs on the root because inside the group it would be invisible too, as the group
  // starts with alpha 0.
  auto black = engine::newRect(&root, 0, 0, W, H);
  black->fill = engine::Paint::solid({0, 0, 0, 1});
  engine::removeAndForget(v.G_intro);
  auto group = engine::newGroup(&root);
  group->alpha = 0;
  v.G_intro = group;
  v.introVerseFontSize = fitBySize(*group, 1.25 * v.mainFontSize, 0.95, layOutVerse);

  engine::Ref groupRef = group;
  auto lightning = std::make_shared<engine::Ref>();
  if (reduceFlashing()) {
    softGlow(groupRef, W, H);
  } else {
    game().loop.after(
        1000,
        [lightning, W, H] {
          *lightning =
              engine::newImage(&game().stage.root(), game().resourcePath("images/lightning.png"), 0, 0, W, H);
        },
        groupRef);
  }
  // The thunder plays with either effect. The picture is removed here after about 100 ms; with the
  // soft glow the holder is still empty and there is no picture to take away.
  game().loop.after(
      1100,
      [lightning] {
        playSound(V().s_thunder);
        engine::removeAndForget(*lightning);
      },
      groupRef);
  game().loop.after(
      2100,
      [groupRef] {
        engine::TweenSpec t;
        t.target = groupRef;
        t.time = 1000;
        t.to.alpha = 1.0f;
        game().loop.tween(t);
      },
      groupRef);
  Vars* owner = &v;
  engine::Ref blackRef = black;
  // Unlike the timers above, this one is given no owner and checks the group itself. It has to run
  // even if the intro is gone, since it removes the black sheet and clears transitionInStatus,
  // without which the buttons would stay dead.
  game().loop.after(3000, [owner, groupRef, blackRef]() mutable {
    if (game().v.get() != owner) return;  // a restart has replaced the screens
    if (auto g = engine::lockAlive(groupRef)) {
      // Moved to the back of the group, the sheet lies behind the verse and goes away together
      // with the intro.
      if (auto b = engine::lockAlive(blackRef)) g->insertAt(0, b);
      playMusic(V().readBibleMusic, -1, 3000, 2000, true);
      displayAndManageContinueButton("V.G_intro", *g);
    } else {
      engine::removeAndForget(blackRef);
    }
    V().transitionInStatus = false;
  });
  callOp("reportPage", {2});
}

}  // namespace lumora

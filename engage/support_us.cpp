/*
 * Builds the support-us screen and handles its two answers. supportUsScreen lays out the texts,
 * shrinking them to fit above the place kept for the buttons, then queues the slide-in and, later,
 * showButtons. The answer is kept in G's supportUs and sent on only when it changes. "No" goes on
 * to V.goHereAfterSupportUsScreen, while "Maybe" opens the gold menu and can be pressed again.
 * Queued steps check that the screen still exists before touching it.
 */
#include "engage/support_us.h"

#include <array>
#include <cmath>

#include "app/game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/economy.h"
#include "play/progress.h"
#include "tools/self_play.h"
#include "engage/sharing_vars.h"

namespace lumora {

using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double v) { return static_cast<float>(v); }

const engine::Color kYellow{1, 1, 0, 1};

void sendPlayerUpdate() {
  go2(GoTo{1, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})});
}

// Both versions have four lines, so layout and timing are the same for buyers and others.
std::array<const char*, 4> texts(bool buyer) {
  if (buyer)
    return {"This game is Ad Free.", "We appreciate you have already made a purchase.",
            "Will you consider buying in-game gold to support us again?", "We are grateful for you."};
  return {"This game is Ad Free.", "Quillfen needs your support to make quality Bible games.",
          "Will you consider buying in-game gold to support us?", "We appreciate your consideration."};
}

void L_maybe() {
  // MAYBE replaces an earlier NO, but L_no writes only when there is no answer yet, so a NO never
  // replaces a MAYBE.
  if (G().text("supportUs") != "MAYBE") {
    G().set("supportUs", "MAYBE");
    sendPlayerUpdate();
  }
  getMoreLivesAndGold("Gold", true);
  // A player without gold may close the menu and answer again.
  if (auto b = engine::lockAlive(sharingVars().supportUsMaybe_C)) b->isEnabled = true;
}

void L_no() {
  if (G().text("supportUs").empty()) {
    G().set("supportUs", "NO");
    sendPlayerUpdate();
  }
  const std::function<void()> next = V().goHereAfterSupportUsScreen;
  if (next) go2(GoTo{1, op("goHereAfterSupportUsScreen", next)});
  // Queued after the move itself, 50 against 1, and also when no destination was set.
  go2(GoTo{50, op("clearGoHereAfterSupportUsScreen", [] { V().goHereAfterSupportUsScreen = nullptr; })});
}

// The buttons' labels, and the height of the pane around one.
NodePtr label(const std::string& text) {
  const Vars& v = V();
  // Made without a parent, so it can serve purely for measuring; button() inserts the one that is
  // shown.
  return engine::newText(nullptr, text, 0, 0, f(v.W), v.font(2), f(1.1 * v.mainFontSize), engine::Align::Center);
}
double paneHeight() { return label("No")->contentHeight() + 0.02 * V().H; }
// "No" ends near the bottom edge and "Maybe" stands above it: the top of "Maybe".
double buttonsTop() { return V().H - 0.02 * V().H - 2 * paneHeight() - 0.015 * V().H; }

// A button of the screen: the label centred on a rounded pane 0.9 W wide, its top at y.
NodePtr button(engine::Node& group, const std::string& name, double y, void (*action)(), const std::string& handle) {
  const Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  const float paneH = f(paneHeight());
  auto pane = engine::newRoundedRect(&group, 0.05f * W, f(y), 0.9f * W, paneH, 0.03f * H);
  pane->fill = engine::Paint::solid(v.color0a);
  pane->strokeColor = {1, 1, 1, 1};
  // Rounding down and adding 1 gives a whole width that is never 0: H = 960 gives 5.
  pane->strokeWidth = std::floor(0.005f * H) + 1;
  auto text = label(name);
  text->y = f(y) + (paneH - text->contentHeight()) / 2;
  // Inserted after the pane, so the text is drawn over it.
  group.insert(text);
  fw_buttonTouch(
      *pane,
      [action](TouchEvent& e) {
        if (e.phase == Phase::Ended) action();
      },
      handle);
  fadeIn(pane, 1000);
  fadeIn(text, 1000);
  return pane;
}

void showButtons() {
  Vars& v = V();
  auto group = engine::lockAlive(v.G_supportUs);
  // The screen may have been removed while this call was waiting.
  if (!group) return;
  const double paneH = paneHeight();
  sharingVars().supportUsNo_C = button(*group, "No", buttonsTop() + paneH + 0.015 * v.H, L_no, "L_supportUsNo");
  if (auto no = engine::lockAlive(sharingVars().supportUsNo_C)) selfPlayPress(*no);
  sharingVars().supportUsMaybe_C = button(*group, "Maybe", buttonsTop(), L_maybe, "L_supportUsMaybe");
}

}  // namespace

void supportUsScreen(const std::string& from) {
  Vars& v = V();
  zprint('a', "supportUsScreen from " + from);
  engine::removeAndForget(v.G_supportUs);
  auto group = engine::newGroup(&game().stage.root());
  group->y = f(v.FH);
  v.G_supportUs = group;

  // The texts end above the buttons; on a narrow, tall screen where the full size would run into them, all four
  // are made smaller alike.
  const double top = 0.12 * v.H, bottom = buttonsTop() - 0.01 * v.H;
  double size = 0.95 * v.mainFontSize;
  std::vector<NodePtr> made;
  // Each pass lays the texts out and measures them. With top 120, bottom 720 and end 920 the size
  // is multiplied by 600 / 800 = 0.75. Line wrapping changes with the size and the gaps do not
  // shrink, so the result is measured again; the third layout is kept whatever its height.
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (auto& t : made) t->removeSelf();
    made.clear();
    double y = top;
    for (const char* line : texts(G().integer("buyer") == 1)) {
      auto text = engine::newText(group.get(), line, f(0.05 * v.W), f(y), f(0.9 * v.W), v.font(2), f(size),
                                  engine::Align::Center);
      text->fill = engine::Paint::solid(kYellow);
      made.push_back(text);
      y += text->contentHeight() + 0.02 * v.H;
    }
    // Takes off the gap added after the last text.
    const double end = y - 0.02 * v.H;
    if (end <= bottom) break;
    size *= (bottom - top) / (end - top);
  }
  sharingVars().supportUsTexts_D.clear();
  // The fades start at 500, 2500, 4500 and 6500, so the last ends at 7500, ahead of the buttons at
  // 8500.
  double delay = 500;
  for (auto& text : made) {
    fadeIn(text, 1000, delay);
    sharingVars().supportUsTexts_D.push_back(text);
    delay += 2000;
  }

  // A weak reference, so the queued step does not keep a removed screen alive.
  Ref screen = group;
  go2(GoTo{500, op("slideInSupportUs", [screen] {
             Vars& vars = V();
             if (!engine::alive(screen)) return;
             groupsIn(1, {{1, "G_supportUs", screen}});
             groupsOut(7, {{1, "G_summary", vars.G_summary},
                           {1, "G_progress", vars.G_progress},
                           {1, "G_question", vars.G_question},
                           {1, "G_message", vars.G_message},
                           {1, "G_readBible", vars.G_readBible},
                           {1, "G_levelUp", vars.G_levelUp},
                           {1, "G_achievements", vars.G_achievements}});
           })});
  go2(GoTo{8500, op("showSupportUsButtons", showButtons)});
}

void registerSupportUsOps() {
  registerOp(opWithArgs("supportUsScreen", [](const Args& a) {
    supportUsScreen(!a.empty() && a[0].is_string() ? a[0].get<std::string>() : "");
  }));
}

}  // namespace lumora

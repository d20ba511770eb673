/*
 * Builds the overlays and buttons that the screens share, and runs the queue of system alerts.
 * Icon buttons, the close mark and message choices take their presses through fw_buttonTouch,
 * which holds them back during a transition or a restore and hands the handler a phase that tells
 * a release from a cancelled press. The overlays are referenced from V, and showing one first
 * removes its predecessor. Alerts queue in V instead: the front entry is the one on show, and its
 * answer brings up the next.
 */
#include "app/widgets.h"

#include <algorithm>
#include <cmath>

#include "app/game.h"
#include "app/effects.h"
#include "app/sound.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {
const engine::Color kYellow{1, 1, 0, 1};
const engine::Color kWhite{1, 1, 1, 1};

bool transitionRunning() { return V().transitionInStatus || V().transitionOutStatus; }
}  // namespace

// The handler runs at Began, then once more with Ended for a release inside or Cancelled for one
// outside. With noFocus it hears only Began. A release inside also disables the button, so whoever
// wants a second press must set isEnabled again.
void fw_buttonTouch(Node& object, ButtonHandler handler, const std::string& label, bool noFocus) {
  object.isEnabled = true;
  object.label = label;
  Node* self = &object;
  // Held by pointer because the touch lambda is not mutable, and so that copies of the function
  // object share one press state.
  auto focused = std::make_shared<bool>(false);
  object.onTouch = [self, handler, noFocus, focused](TouchEvent& e) {
    engine::Stage& stage = game().stage;
    // Checked at every phase, not just at Began, since a transition can start while the finger is
    // already down.
    if (transitionRunning() || game().flags.restoringGame || !self->isEnabled) {
      // A press that ends while the button may not act lets go of the finger, so that the next touch goes where
      // it lands; the button is told the press was cancelled.
      if (*focused && (e.phase == Phase::Ended || e.phase == Phase::Cancelled)) {
        stage.setFocus(nullptr, e.id);
        *focused = false;
        e.phase = Phase::Cancelled;
        if (handler) handler(e);
      }
      return true;
    }
    const engine::Rect b = self->stageBounds();
    // A node with empty bounds counts as hit everywhere.
    const bool inside = b.empty() || b.contains(e.x, e.y);
    if (e.phase == Phase::Began) {
      if (!inside) return true;
      if (!noFocus) {
        stage.setFocus(self, e.id);
        *focused = true;
      }
      if (handler) handler(e);
      return true;
    }
    // Under noFocus the flag is never set, so every phase after Began ends here.
    if (!*focused || e.phase == Phase::Moved) return true;
    stage.setFocus(nullptr, e.id);
    *focused = false;
    if (e.phase == Phase::Cancelled) return true;
    if (inside) {
      // Must come before the handler: a handler that wants repeated presses sets isEnabled back to
      // true, and a later assignment would undo that.
      self->isEnabled = false;
      if (handler) handler(e);
    } else {
      // Sliding off before release leaves the button enabled; the handler must check the phase so
      // as not to take this for a press.
      e.phase = Phase::Cancelled;
      if (handler) handler(e);
    }
    return true;
  };
}

// The disc takes the touches and the picture lies over it. Without multiPress the button serves
// once: on release it loses its circles, fades to 0.35 and stays disabled.
IconButton fw_newIconButton(const IconButtonParams& p) {
  auto group = engine::newGroup(nullptr);
  const float w = static_cast<float>(p.width);
  auto disc = engine::newCircle(group.get(), static_cast<float>(p.x) + w / 2, static_cast<float>(p.y) + w / 2, w / 2);
  disc->fill = engine::Paint::solid({0, 0, 0, 1});
  disc->alpha = 0.5f;
  // Shared by pictureName and the touch handler, so that flipping it changes the name returned
  // next. State 1 picks the second picture, any other value the first.
  auto state = std::make_shared<int>(p.state);
  auto pictureName = [names = p.filenames, state] {
    if (names.empty()) return std::string();
    return names.size() > 1 && *state == 1 ? names[1] : names[0];
  };
  auto picture = engine::newImage(group.get(), game().resourcePath("images/" + pictureName()),
                                  static_cast<float>(p.x), static_cast<float>(p.y), w, w);
  auto circles = std::make_shared<std::optional<RotatingCircles>>();
  if (p.circles) *circles = showRotatingCircles(group.get(), picture.get());
  auto removeCircles = [circles] {
    if (*circles) {
      game().loop.cancelTween((*circles)->rotation);
      engine::removeAndForget((*circles)->image);
      circles->reset();
    }
  };
  // Weak references, because the handler is stored in the disc, which sits in the group; strong
  // ones would form a cycle and keep the button alive.
  engine::Ref groupRef = group, pictureRef = picture, discRef = disc;
  const bool multi = p.multiPress;
  const bool twoPictures = p.filenames.size() > 1;
  const Phase onEvent = p.onEvent;
  ButtonHandler routine = p.onEventRoutine;
  const std::vector<std::string> names = p.filenames;
  fw_buttonTouch(
      *disc,
      [=](TouchEvent& e) {
        // Done at release whatever onEvent is, so a button that acts on Began is still re-armed or
        // faded here.
        if (e.phase == Phase::Ended) {
          if (multi) {
            if (auto d = engine::lockAlive(discRef)) d->isEnabled = true;
          } else {
            removeCircles();
            if (auto g = engine::lockAlive(groupRef)) g->alpha = 0.35f;
          }
        }
        if (e.phase != onEvent) return;
        // Needed for buttons that act on Began. When both calls run, the second finds the circles
        // already reset and does nothing.
        if (!multi) removeCircles();
        if (twoPictures) {
          *state = *state == 1 ? 0 : 1;
          if (auto pic = engine::lockAlive(pictureRef)) pic->imagePath = game().resourcePath("images/" + pictureName());
        }
        if (routine) routine(e);
      },
      "iconButton:" + (names.empty() ? std::string() : names[0]));
  if (p.group) p.group->insert(group);
  return IconButton{disc, group};
}

// Places a square mark in the top right corner: with W = 400 its side is 30 and its x is 370. The
// result is always true.
bool showCloseButton(const std::string& label, Node& group) {
  Vars& v = V();
  engine::removeAndForget(v.close_D);
  const float side = static_cast<float>(0.075 * v.W);
  auto mark = engine::newImage(&group, game().resourcePath("images/closebutton.png"), static_cast<float>(v.W) - side,
                               0, side, side);
  // A screen of 320 by 568 has the ratio 1.775, just under 16/9, and is shifted only if the notch
  // setting is YES; 390 by 844 gives 2.16 and is always shifted.
  const bool notchOrTall = G().text("phoneHasNotch") == "YES" || v.H / v.W > 16.0 / 9.0;
  // Compares identity, so a tutorial group must already be stored in V when the mark is made.
  const bool tutorial = &group == engine::lockAlive(v.G_tutorial).get() || &group == engine::lockAlive(v.G_tutorial2).get();
  if (notchOrTall) {
    if (tutorial) {
      mark->y += static_cast<float>(0.01 * v.H);
      mark->x -= static_cast<float>(0.012 * v.W);
    } else {
      mark->y += static_cast<float>(v.notchAddY);
    }
  }
  v.close_D = mark;
  engine::Ref groupRef = group.shared_from_this();
  fw_buttonTouch(
      *mark,
      [groupRef, label](TouchEvent& e) {
        if (e.phase != Phase::Began || transitionRunning()) return;
        Vars& vars = V();
        playSound(vars.s_newselection, 0.5);
        if (isRegistered("cancelMeterTransitions")) callOp("cancelMeterTransitions");
        if (displayed(vars.G_message)) {
          engine::removeAndForget(vars.G_message);
          vars.displayMessageIsUp = false;
        }
        auto closed = groupRef.lock();
        // The test for null matters: when the mark's group and G_emailReg are both gone, two null
        // pointers would compare equal and lead to the wrong screen.
        if (closed && closed == engine::lockAlive(vars.G_emailReg)) {
          engine::removeAndForget(vars.G_emailReg);
          game().platform->textFields->dropFocus();
          go2(GoTo{1, namedOp("connectScreen"), json::array({"L_close"})});
        } else if (closed && closed == engine::lockAlive(vars.G_connect)) {
          go2(GoTo{1, namedOp("titleScreen"),
                   json::array({vars.cameToConnectScreenFrom == "Progress" ? "3L_close" : "4L_close"})});
        } else {
          go2(GoTo{1, namedOp("titleScreen"), json::array({"5L_close"})});
        }
        zprint('a', "close mark pressed: " + label);
      },
      "close:" + label, true);
  return true;
}

// Choices alternate label and action; a last item without a partner is dropped, so five items make
// two choices. On the ranking screen the pane has neither backdrop nor title and hangs in the
// progress group if that is alive.
void displayMessage(const MessageParams& p) {
  Vars& v = V();
  v.displayMessageIsUp = true;
  std::vector<std::string> labels;
  std::vector<const ChoiceItem*> actions;
  for (size_t i = 0; i + 1 < p.choices.size(); i += 2) {
    const auto* label = std::get_if<std::string>(&p.choices[i]);
    labels.push_back(label ? *label : std::string());
    // Points into the caller's parameters, so it holds only during this call; the touch handlers
    // below get a copy.
    actions.push_back(&p.choices[i + 1]);
  }
  engine::removeAndForget(v.G_message);
  auto progress = engine::lockAlive(v.G_progress);
  const bool ranking = p.onRankingScreen;
  auto box = engine::newGroup(ranking && progress ? progress.get() : &game().stage.root());
  v.G_message = box;
  const float W = static_cast<float>(v.W), H = static_cast<float>(v.H);
  const float iconsBottom = static_cast<float>(v.bottomOfIcons);
  if (!ranking) {
    // Unless fullScreen is set, the backdrop starts below the icon row and leaves it uncovered.
    auto backdrop = engine::newRect(box.get(), 0, p.fullScreen ? 0 : iconsBottom, W, 2 * H);
    backdrop->fill = engine::Paint::solid(v.color2a);
    backdrop->onTouch = [](TouchEvent&) { return true; };
    if (!p.fullScreen && displayed(v.G_icons)) {
      auto line = engine::newRect(box.get(), 0, iconsBottom, W, 0.005f * H);
      line->fill = engine::Paint::solid(kWhite);
    }
  }
  float titleTop = ranking ? static_cast<float>(v.yAfterShowingTotals.value_or(iconsBottom + 0.02 * H))
                           : iconsBottom + 0.02f * H;
  NodePtr title;
  float titleHeight = 0;
  if (!ranking) {
    const double size = p.titleFontSize ? *p.titleFontSize : 1.2 * v.mainFontSize;
    title = engine::newText(box.get(), p.text, 0.01f * W, titleTop, 0.98f * W, v.font(p.titleFont),
                            static_cast<float>(size), p.align);
    title->fill = engine::Paint::solid(kYellow);
    titleHeight = title->contentHeight();
  }
  double choiceSize = p.fontSize ? *p.fontSize : v.mainFontSize;
  if (ranking) choiceSize = 0.75 * v.mainFontSize;
  // With the default list this is "250 Gold", and any label containing that text is drawn in
  // yellow. at() throws if the list has fewer than three entries.
  const std::string goldMark = std::to_string(v.goldForCost.at(2)) + " Gold";
  std::vector<NodePtr> texts;
  float sumHeights = 0;
  for (const auto& label : labels) {
    auto t = engine::newText(box.get(), label, 0.01f * W, 0, 0.98f * W, v.font(p.font), static_cast<float>(choiceSize),
                             engine::Align::Center);
    t->fill = engine::Paint::solid(label.find(goldMark) != std::string::npos ? kYellow : kWhite);
    // A label of one line that would wrap or touch the pane's edges is made a little smaller instead.
    if (label.find('\n') == std::string::npos) {
      const float room = 0.94f * W;
      float size = static_cast<float>(choiceSize);
      // Shrinks by 4% a step. The limit is tested before each step, so a label that never fits
      // stops after six steps at about 0.78 of the size, not at 0.8.
      while (size > 0.8f * choiceSize &&
             (t->layout().lines.size() > 1 || (!t->layout().lineWidths.empty() && t->layout().lineWidths[0] > room))) {
        size *= 0.96f;
        t->setFont(t->fontFile(), size);
      }
    }
    sumHeights += t->contentHeight();
    texts.push_back(t);
  }
  const float total = titleTop + titleHeight + sumHeights;
  // The lower bound keeps the gap positive when the text overfills the screen; the upper one keeps
  // a few choices from drifting far apart.
  const float freeSpace = std::clamp(H - iconsBottom - total, 1.0f, 0.3f * H);
  // One gap more than there are labels: 240 of free space and three labels give 60 each.
  const float gap = freeSpace / static_cast<float>(texts.size() + 1);
  float y = v.yAfterShowingTotals ? static_cast<float>(*v.yAfterShowingTotals - 0.05 * H) : titleTop + titleHeight + gap;
  for (auto& t : texts) {
    t->y = y;
    y += t->contentHeight() + gap;
  }
  if (!texts.empty()) {
    // Moves everything down by a quarter of the room below the last label's top. With H = 800 and
    // that label at 584, 200 remain and the shift is 50. It has to precede the panes, which take
    // their position from the labels.
    const float s = std::floor((H - (texts.back()->y + 0.02f * H)) * 0.25f);
    if (s > 1) {
      if (title) title->y += s;
      for (auto& t : texts) t->y += s;
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    const NodePtr& t = texts[i];
    // Each pane goes on top of what is there, and its label on top of the pane.
    auto pane = engine::newRoundedRect(box.get(), 0.01f * W, t->y - 0.01f * H, 0.98f * W,
                                       t->contentHeight() + 0.02f * H, 0.02f * H);
    pane->fill = engine::Paint::solid(v.color0a);
    pane->strokeColor = v.strokeColor1a;
    pane->strokeWidth = std::floor(0.005f * H) + 1;
    t->toFront();
    // An item that holds no GoTo list leaves this empty, and the choice then merely closes the
    // message.
    std::optional<std::vector<GoTo>> action;
    if (const auto* list = std::get_if<std::vector<GoTo>>(actions[i])) action = *list;
    fw_buttonTouch(
        *pane,
        [action](TouchEvent& e) {
          if (e.phase != Phase::Ended) return;
          Vars& vars = V();
          if (auto c = engine::lockAlive(vars.continue_C)) c->isEnabled = true;
          engine::removeAndForget(vars.tryAgain_D);
          engine::removeAndForget(vars.hilightTryAgain_D);
          engine::removeAndForget(vars.G_message);
          if (action) go2(*action);
          playSound(vars.s_newselection, 0.5);
          vars.displayMessageIsUp = false;
        },
        labels[i]);
  }
}

namespace {

// The entry stays at the front while its alert is up; showAlert relies on that to know that one is
// showing.
void showFirstAlert() {
  Vars& v = V();
  if (v.nativeAlerts.empty()) return;
  const NativeAlert& a = v.nativeAlerts.front();
  zprint('m', "showAlert: " + a.title);
  // Identifies the V that asked. A restart replaces V, and an answer arriving after that is
  // dropped.
  Vars* owner = &v;
  game().platform->alerts->show(platform::AlertInfo{a.title, a.message, a.buttons},
                                [owner](const platform::AlertResult& r) {
                                  if (game().v.get() != owner || owner->nativeAlerts.empty()) return;
                                  // Copied out because the erase below destroys the entry. The
                                  // callback runs later from the loop, when its own alert has left
                                  // the queue, so it may call showAlert itself.
                                  auto next = owner->nativeAlerts.front().next;
                                  const json event = {{"action", r.action}, {"index", r.index}};
                                  zprint('z', "alert answered: " + event.dump());
                                  if (next) game().loop.after(1, [next, event] { next(event); });
                                  owner->nativeAlerts.erase(owner->nativeAlerts.begin());
                                  if (!owner->nativeAlerts.empty()) game().loop.after(1, [] { showFirstAlert(); });
                                });
}

}  // namespace

void showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
               std::function<void(const json& event)> next) {
  Vars& v = V();
  v.nativeAlerts.push_back(NativeAlert{title, message, buttons, std::move(next)});
  zprint('m', "alert queued: " + title + " (" + std::to_string(v.nativeAlerts.size()) + " in queue)");
  // A size of 1 means the queue was empty and nothing is on show. A second alert raised meanwhile
  // makes it 2 and waits for the first answer.
  if (v.nativeAlerts.size() == 1) showFirstAlert();
}

// The pane stays until unpauseGame or the next pauseGame removes it.
void pauseGame(const std::string& text) {
  Vars& v = V();
  engine::removeAndForget(v.G_pause);
  auto g = engine::newGroup(&game().stage.root());
  auto bg = engine::newRect(g.get(), 0, 0, static_cast<float>(v.W), static_cast<float>(v.H));
  bg->fill = engine::Paint::solid(v.color4a);
  auto t = engine::newText(g.get(), text, 0, static_cast<float>(0.3 * v.H), static_cast<float>(v.W), v.font(2),
                           static_cast<float>(v.mainFontSize), engine::Align::Center);
  t->fill = engine::Paint::solid(kWhite);
  v.G_pause = g;
  v.pauseBG_D = bg;
  v.pause_D = t;
}

void unpauseGame() { engine::removeAndForget(V().G_pause); }

void showPleaseWait(const std::string& text) {
  Vars& v = V();
  engine::removeAndForget(v.G_pleaseWait);
  auto g = engine::newGroup(&game().stage.root());
  auto bg = engine::newRect(g.get(), 0, 0, static_cast<float>(v.W), static_cast<float>(v.H));
  bg->fill = engine::Paint::solid({0, 0, 0, 0.7f});
  // Answers touches on the veil itself, so that they do not go on to the screen beneath.
  bg->onTouch = [](TouchEvent&) { return true; };
  auto t = engine::newText(g.get(), text, 0, 0, static_cast<float>(v.W), v.font(4), static_cast<float>(v.mainFontSize),
                           engine::Align::Center);
  t->fill = engine::Paint::solid(kYellow);
  // Set after creation because the height depends on how the text wraps. The text is centred at
  // 40% of the screen: with H = 800 and a height of 40, y is 300.
  t->y = static_cast<float>(0.4 * v.H) - t->contentHeight() / 2;
  v.G_pleaseWait = g;
  v.D_pleaseWait = t;
  zprint('B', "showPleaseWait: " + text);
}

// Remembers the veil that is up now. If showPleaseWait replaces it before the delay ends, the
// timer leaves the new veil alone.
void destroyG_pleaseWait() {
  engine::Ref veil = V().G_pleaseWait;
  game().loop.after(1000, [veil]() mutable {
    engine::removeAndForget(veil);
    zprint('B', "please-wait removed");
  });
}

// Removes whichever veil is current, without the delay.
void L_nowRemoveG_pleaseWait() {
  engine::removeAndForget(V().G_pleaseWait);
  zprint('B', "please-wait removed now");
}

}  // namespace lumora

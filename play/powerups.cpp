/*
 * Draws the four power-up icons of a question and, when one is touched, takes its price in gold
 * and carries out its effect. displayPowerUps builds the row inside the question and leaves
 * references to it in V() and questionVars(), where the circles, the fade and the effects find it
 * again. The touch handlers share one path: the press must be a Began, usable must agree, pay must
 * succeed, and only then do the first-use explanation and the effect follow. Time and the Bomb
 * change the running question, while the Bible and the Bolt finish it through L_questionAnswered.
 */
#include "play/powerups.h"

#include <array>
#include <cmath>

#include "app/preferences.h"
#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/economy.h"
#include "play/question.h"
#include "app/effects.h"
#include "app/sound.h"
#include "play/economy_vars.h"
#include "play/question_vars.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

// The numbers count from 1, and number - 1 indexes kPowerUps, the prices, the icon and circle
// arrays and the saved tutorial flags. A new order here would give saved flags to the wrong
// power-up.
enum PowerUp { Bible = 1, Time = 2, Bomb = 3, Bolt = 4 };

struct PowerUpInfo {
  const char* picture;
  const char* label;
  const char* alertTitle;
  const char* alertMessage;
};

const std::array<PowerUpInfo, 4> kPowerUps{{
    {"bibleicon.png", "L_bibleIcon", "Bible Reference",
     "Consider reading the Bible reference before answering the question.\n(Use your gold wisely)"},
    {"time.png", "L_timeIcon", "Time", "This will get you more time when you need it."},
    {"bomb.png", "L_bombIcon", "Choices", "Consider reducing your choices.\n(Use your gold wisely)"},
    {"bolt.png", "L_boltIcon", "Bolt it!", "Use the bolt when you absolutely must have the answer.\n(Use your gold wisely)"},
}};

// There is no range check: number must be 1 to 4.
const PowerUpInfo& info(int number) { return kPowerUps[static_cast<size_t>(number - 1)]; }

// A number without an entry in the price list costs 0, so a short list never leads to a read past
// its end.
int cost(int number) {
  const auto& costs = V().goldCostForPowerUps;
  return number >= 1 && number <= static_cast<int>(costs.size()) ? costs[static_cast<size_t>(number - 1)] : 0;
}

// The common gate: the countdown still runs, and after the Bolt only the Bolt itself is left.
bool usable(int number) {
  if (questionVars().countDown <= 0) return false;
  if (number != Bolt && questionVars().boltPressed) return false;
  return true;
}

// An empty result from addToGold counts as a refusal, just like false. The handlers call this last
// in their condition, so a press that is refused for another reason takes no gold.
bool pay(int number) {
  const std::optional<bool> paid = addToGold(-cost(number));
  return paid && *paid;
}

// On the first use of a power-up in the player's life: mark it, take the arrow away and explain it.
// Returns true when this was the first use.
bool firstUse(int number) {
  // Works on a copy: a missing list becomes four zeros and a short one is padded, so index i below
  // exists for each of the four numbers. The copy must go back through set to take effect.
  json flags = G()["powerUpsTutorialClicked"];
  if (!flags.is_array()) flags = json::array({0, 0, 0, 0});
  while (flags.size() < 4) flags.push_back(0);
  const size_t i = static_cast<size_t>(number - 1);
  if (flags[i].is_number() && intOf(flags[i]) != 0) return false;
  flags[i] = 1;
  G().set("powerUpsTutorialClicked", flags);
  engine::removeAndForget(questionVars().powerUpArrow_D);
  saveGame();
  showAlert(info(number).alertTitle, info(number).alertMessage, {"OK"});
  return true;
}

// Covers the screen with a white rectangle for 30 ms. The lambda is mutable because
// removeAndForget changes its captured reference.
void flash() {
  if (reduceFlashing()) return;  // the player asked for no full-screen flash
  const Vars& v = V();
  auto white = engine::newRect(&game().stage.root(), 0, 0, static_cast<float>(v.W), static_cast<float>(v.FH));
  white->fill = engine::Paint::solid({1, 1, 1, 1});
  engine::Ref ref = white;
  game().loop.after(30, [ref]() mutable { engine::removeAndForget(ref); });
}

void vibrate() { vibrateIfAllowed(); }

// The rotation tween is cancelled before its picture goes. With no circles there is nothing to do,
// so calling this twice does no harm.
void removeCircles(int number) {
  auto& circles = questionVars().powerUpWhiteCircles_TD[static_cast<size_t>(number - 1)];
  if (!circles) return;
  game().loop.cancelTween(circles->rotation);
  engine::removeAndForget(circles->image);
  circles.reset();
}

// The arrow bounces between two heights for ever, 500 ms each way.
void bounce(const engine::Ref& arrow, float to, float back) {
  // A dead arrow ends the chain, since this returns before starting another tween. Otherwise each
  // leg starts the next with the heights swapped: bounce(arrow, 300, 200) moves to 300 and then
  // calls bounce(arrow, 200, 300).
  auto a = engine::lockAlive(arrow);
  if (!a) return;
  engine::TweenSpec t;
  t.target = a;
  t.time = 500;
  t.ease = engine::Ease::InOutCubic;
  t.to.y = to;
  t.onComplete = [arrow, to, back] { bounce(arrow, back, to); };
  game().loop.tween(t);
}

// Adds the time first, then redraws the meter on a scale where a countDown of 1000 is one screen
// width. The extra time is granted even if the meter is gone or flashing is reduced.
void useTime() {
  Vars& v = V();
  questionVars().countDown += 2000;
  auto meter = engine::lockAlive(v.countDownMeter_D);
  if (meter) {
    meter->fill = engine::Paint::solid(economyVars().currentCategoryFill);
    meter->width = static_cast<float>(v.W / 1000 * questionVars().countDown);
  }
  engine::Ref meterRef = v.countDownMeter_D, bordersRef = v.G_countDownMeterBorders;
  if (reduceFlashing()) return;  // the meter blinks five times a second: not for this player
  // Odd steps hide the meter and its borders, even steps show them. The count must stay even: step
  // 14, after 1.4 s, leaves both visible.
  for (int i = 1; i <= 14; ++i)
    game().loop.after(100.0 * i, [meterRef, bordersRef, i] {
      if (!questionVars().countDownActive) return;  // the answer has taken the meter over
      const float alpha = i % 2 == 1 ? 0.0f : 1.0f;
      for (const engine::Ref& r : {meterRef, bordersRef})
        if (auto n = engine::lockAlive(r)) n->alpha = alpha;
    });
}

// Leaves the right answer and one wrong one. With 2 as the right answer, others is {1, 3, 4, 5};
// if 3 is kept, panes 1, 4 and 5 fade. Each is disabled before its fade, so it cannot be chosen
// during those 400 ms.
void useBomb() {
  std::vector<int> others;
  for (int p = 1; p <= 5; ++p)
    if (p != questionVars().correctAnswer) others.push_back(p);
  const int kept = others[static_cast<size_t>(game().random(3) - 1)];
  for (int p : others) {
    if (p == kept) continue;
    auto pane = engine::lockAlive(questionVars().answerPane_D[static_cast<size_t>(p - 1)]);
    if (!pane) continue;
    pane->isEnabled = false;
    engine::TweenSpec t;
    t.target = pane;
    t.time = 400;
    t.to.alpha = 0.0f;
    game().loop.tween(t);
  }
}

}  // namespace

// Repeats the size and height that displayPowerUps gives the middle icons, so the two must change
// together. It does not need the row to exist. At W 540 and H 1170 without a notch, the icon is
// 86.4 high, its top is 1071.9 and the result about 1065.4.
double powerUpRowTop() {
  const Vars& v = V();
  const double s = 0.16 * v.W;
  double top = v.H - s - 0.01 * v.H;
  if (v.notchAddY > 0) top -= 0.01 * v.H;
  return top - 0.075 * s;  // the rings are 1.15 times the icon
}

void displayPowerUps(Node& question) {
  Vars& v = V();
  // Clearing this flag lets showPowerUpCircles work again for the new row. The old arrow and row
  // are removed before new references overwrite the ones that lead to them.
  questionVars().powerUpWhiteCircles = false;
  for (auto& c : questionVars().powerUpWhiteCircles_TD) c.reset();
  engine::removeAndForget(questionVars().powerUpArrow_D);
  engine::removeAndForget(v.G_powerUpIcons);
  auto row = engine::newGroup(&question);
  v.G_powerUpIcons = row;

  const float W = static_cast<float>(v.W), H = static_cast<float>(v.H);
  const float s = 0.16f * W;
  const float top = H - s - 0.01f * H;
  const float middleTop = v.notchAddY > 0 ? top - 0.01f * H : top;
  // The outer icons keep a margin of 0.02 W and the middle two are centred on 0.365 W and 0.635 W,
  // which is symmetrical. At W 540 the left edges are 10.8, 153.9, 299.7 and 442.8.
  const std::array<float, 4> xs{0.02f * W, 0.365f * W - s / 2, 0.635f * W - s / 2, W - 0.02f * W - s};
  const std::array<float, 4> ys{top, middleTop, middleTop, top};
  using Handler = void (*)(const TouchEvent&);
  // Must stand in the order of the PowerUp numbers, because the loop below picks by number - 1.
  const std::array<Handler, 4> handlers{L_bibleIcon, L_timeIcon, L_bombIcon, L_boltIcon};

  for (int number = 1; number <= 4; ++number) {
    const size_t i = static_cast<size_t>(number - 1);
    auto icon = engine::newImage(row.get(), game().resourcePath(std::string("images/") + info(number).picture), xs[i],
                                 ys[i], s, s);
    questionVars().iconObjs[i] = icon;
    const Handler handler = handlers[i];
    fw_buttonTouch(*icon, [handler](TouchEvent& e) { handler(e); }, info(number).label, true);
    // The Bible icon gets no badge, but its handler goes through pay like the others.
    if (number == Bible) continue;
    // The badge with the price: a yellow pill at the icon's lower right, its text 0.04 W high (22 px on a phone
    // 540 wide, where a badge of 0.1 of the icon left the price some 10 px high and hard to read).
    const float r = 0.17f * s;
    const std::string price = "-" + std::to_string(cost(number));
    // Created without a parent so that its width can be measured first; it joins the row after the
    // pill and so lies on top of it.
    auto text = engine::newText(nullptr, price, 0, 0, 0, v.font(4), 1.5f * r);
    // Never narrower than 2 r, which makes a circle; a longer price stretches it into a pill.
    const float bw = std::max(2 * r, text->contentWidth() + 0.5f * r);
    auto badge = engine::newRoundedRect(row.get(), xs[i] + s - bw, ys[i] + s - 2 * r, bw, 2 * r, r);
    badge->fill = engine::Paint::solid({1, 1, 0, 1});
    badge->label = "price badge";
    row->insert(text);
    text->fill = engine::Paint::solid(v.color4a);
    text->x = badge->x + (bw - text->contentWidth()) / 2;
    text->y = badge->y + (2 * r - text->contentHeight()) / 2;
  }

  // The arrow at the first power-up never used, only for a new question.
  if (questionVars().question == v.lastQuestionText) return;
  // Remembering the text means that building the row again for the same question brings no arrow
  // back.
  v.lastQuestionText = questionVars().question;
  const json& flags = G()["powerUpsTutorialClicked"];
  for (int number = 1; number <= 4; ++number) {
    const size_t i = static_cast<size_t>(number - 1);
    // A missing or non-numeric flag counts as unused, the same reading as in firstUse.
    const bool used = flags.is_array() && i < flags.size() && flags[i].is_number() && intOf(flags[i]) != 0;
    if (used) continue;
    auto arrow = engine::newImage(row.get(), game().resourcePath("images/arrow.png"), xs[i] + 0.01f * W, ys[i] - s, s,
                                  s);
    questionVars().powerUpArrow_D = arrow;
    // If the third answer is not there, both heights are equal and the arrow stands still.
    float low = ys[i] - s;
    if (auto third = engine::lockAlive(questionVars().answers_D[2])) low = third->y;
    bounce(arrow, low, ys[i] - s);
    break;
  }
}

// The flag is set before the row is looked up, so a call without a row also uses up this
// question's turn, until displayPowerUps clears it.
void showPowerUpCircles() {
  Vars& v = V();
  if (questionVars().powerUpWhiteCircles) return;
  questionVars().powerUpWhiteCircles = true;
  auto row = engine::lockAlive(v.G_powerUpIcons);
  if (!row) return;
  for (size_t i = 0; i < 4; ++i)
    if (auto icon = engine::lockAlive(questionVars().iconObjs[i]))
      questionVars().powerUpWhiteCircles_TD[i] = showRotatingCircles(row.get(), icon.get(), 0);
}

void fadeOutPowerUpRow() {
  Vars& v = V();
  // The icons are disabled first because the row stays on the stage during and after the fade;
  // displayPowerUps removes it later.
  for (const auto& ref : questionVars().iconObjs)
    if (auto icon = engine::lockAlive(ref)) icon->isEnabled = false;
  auto row = engine::lockAlive(v.G_powerUpIcons);
  if (!row) return;
  engine::TweenSpec t;
  t.target = row;
  t.time = 300;
  t.to.alpha = 0.0f;
  game().loop.tween(t);
}

void L_bibleIcon(const TouchEvent& event) {
  if (event.phase != Phase::Began || !usable(Bible) || !pay(Bible)) return;
  zprint('a', "power-up: Bible");
  firstUse(Bible);
  // Set on the first use too, unlike the Bomb and the Bolt, which leave the value alone that time.
  questionVars().questionCompletion = 2;
  TouchEvent ended;
  ended.phase = Phase::Ended;
  // Answer 0 matches none of the panes 1 to 5. The touch is made up as Ended because the handler
  // itself reacts to Began.
  L_questionAnswered(ended, 0);
}

// No flag marks Time as used, so it can be bought again, at full price, while the countdown runs
// and the Bolt has not been used.
void L_timeIcon(const TouchEvent& event) {
  if (event.phase != Phase::Began || !usable(Time) || !pay(Time)) return;
  zprint('a', "power-up: Time");
  firstUse(Time);
  flash();
  vibrate();
  playSound(V().s_gong1);
  playSound(V().s_gong2);
  useTime();
}

void L_bombIcon(const TouchEvent& event) {
  Vars& v = V();
  // bombPressed is tested before pay, so a second press on the same question costs nothing.
  if (event.phase != Phase::Began || questionVars().bombPressed || !usable(Bomb) || !pay(Bomb)) return;
  zprint('a', "power-up: Bomb");
  if (!firstUse(Bomb)) questionVars().questionCompletion = 2;
  questionVars().bombPressed = true;
  removeCircles(Bomb);
  flash();
  vibrate();
  playSound(v.s_bomb);
  useBomb();
}

void L_boltIcon(const TouchEvent& event) {
  Vars& v = V();
  if (event.phase != Phase::Began || questionVars().boltBusy) return;
  // Set before the gate and the payment, so further presses are ignored for a second even when
  // this one is refused.
  questionVars().boltBusy = true;
  Vars* owner = &v;
  // The captured pointer is only compared, never followed: if game().v has been replaced within
  // the second, the newer state's flag is left alone.
  game().loop.after(1000, [owner] {
    if (game().v.get() == owner) questionVars().boltBusy = false;
  });
  if (!usable(Bolt) || !pay(Bolt)) return;
  zprint('a', "power-up: Bolt");
  if (!firstUse(Bolt)) questionVars().questionCompletion = 2;
  // From here on usable refuses the other three power-ups.
  questionVars().boltPressed = true;
  flash();
  vibrate();
  playSound(v.s_bolt);
  TouchEvent ended;
  ended.phase = Phase::Ended;
  L_questionAnswered(ended, questionVars().correctAnswer);
}

void registerPowerUpOps() {
  const std::array<std::pair<const char*, void (*)(const TouchEvent&)>, 4> handlers{
      {{"L_bibleIcon", L_bibleIcon}, {"L_timeIcon", L_timeIcon}, {"L_bombIcon", L_bombIcon}, {"L_boltIcon", L_boltIcon}}};
  for (const auto& [name, fn] : handlers) {
    // A plain copy, because a structured binding cannot be captured by a lambda before C++20. The
    // operation then sends a Began touch, so a call by name passes the same gate and pays the same
    // price.
    auto handler = fn;
    registerOp(op(name, [handler] {
      TouchEvent began;
      began.phase = Phase::Began;
      handler(began);
    }));
  }
}

}  // namespace lumora

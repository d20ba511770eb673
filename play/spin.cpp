/*
 * Runs the wheel that decides the next category. Showing the screen builds the parts and keeps
 * Refs to them in economyVars; a press draws the slot at once and then only animates the wheel
 * towards an angle inside it. A short timer follows the angle, tilts the pointer and, close to the
 * end, reports the landing. A category leads on to the question screen, while the free gold slot
 * pays out and spins again by itself. The spinStatus flag and spinCategoryDrawn keep a second spin
 * from starting in between, and each new showing resets both.
 */
#include "play/spin.h"

#include <cmath>
#include <memory>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "screens/advert.h"
#include "app/system.h"
#include "app/widgets.h"
#include "play/economy.h"
#include "play/icons.h"
#include "app/sound.h"
#include "tools/self_play.h"
#include "play/economy_vars.h"
#include "play/question_vars.h"

namespace lumora {

namespace {

using engine::Ease;
using engine::Node;
using engine::NodePtr;
using engine::TouchEvent;

constexpr double kSpinMs = 2200;
// About one frame at 60 frames a second; the pointer is followed by polling, beside the wheel's
// own tween.
constexpr double kWatchMs = 17;

// The number of the slot's next question, counted from 1. A missing or unreadable counter gives 0,
// which the draw treats as a slot without questions.
int counterOf(int slot) {
  const json& c = G()["questionCounterPerCategory"];
  if (!c.is_array() || slot < 1 || slot > static_cast<int>(c.size()) || !c[static_cast<size_t>(slot - 1)].is_number())
    return 0;
  return intOf(c[static_cast<size_t>(slot - 1)]);
}

// A question set that is not there counts as 0 questions, so its slot cannot be drawn.
int questionsIn(int slot) {
  const auto& q = V().questions;
  if (slot < 1 || slot > static_cast<int>(q.size()) || !q[static_cast<size_t>(slot - 1)]) return 0;
  return static_cast<int>(q[static_cast<size_t>(slot - 1)]->size());
}

// The list holds three values from 0 to 255 per slot: slot 2 reads positions 3, 4 and 5. Slots
// outside the list are white; slot < 1 is tested before i is used, because a negative index would
// wrap to a huge one.
engine::Color slotColour(int slot) {
  const auto& c = V().colorsInWheel;
  const size_t i = static_cast<size_t>(3 * (slot - 1));
  if (slot < 1 || i + 2 >= c.size()) return {1, 1, 1, 1};
  return {c[i] / 255.0f, c[i + 1] / 255.0f, c[i + 2] / 255.0f, 1};
}

// If the target is gone there is no tween, the id is 0 and done is not called, so chains built on
// done end with their node.
engine::TweenId tweenTo(const Ref& target, double ms, Ease ease, engine::TweenTo to, std::function<void()> done = {}) {
  auto n = engine::lockAlive(target);
  if (!n) return 0;
  engine::TweenSpec t;
  t.target = n;
  t.time = ms;
  t.ease = ease;
  t.to = to;
  t.onComplete = std::move(done);
  return game().loop.tween(t);
}

// The hub circle's radius breathes between 0.07 W and 0.05 W, a second each way, for ever.
void pulseHubCircle(bool shrinking) {
  Vars& v = V();
  // These are diameters, twice the radius. Each finished tween starts the opposite one; a spin
  // stops the chain by cancelling spinTransition.
  const float d = static_cast<float>((shrinking ? 0.10 : 0.14) * v.W);
  engine::TweenTo to;
  to.width = d;
  to.height = d;
  economyVars().spinTransition =
      tweenTo(economyVars().spin_C, 1000, Ease::Linear, to, [shrinking] { pulseHubCircle(!shrinking); });
}

void idleLights() {
  auto lights = engine::lockAlive(economyVars().wheelLights_D);
  if (!lights) return;
  engine::TweenSpec t;
  t.target = lights;
  t.time = 300000;
  // From angle 0 this is 100 turns back in 300 seconds, or one turn every 3 seconds.
  t.to.rotation = -36000.0f;
  t.iterations = 0;
  economyVars().wheelLightsTransition = game().loop.tween(t);
}

NodePtr centred(Node& group, const std::string& path, double cx, double cy, double w, double h) {
  auto img = engine::newImage(&group, game().resourcePath(path), 0, 0, static_cast<float>(w), static_cast<float>(h));
  // With the anchor in the middle, x and y mean the centre and the image turns about it.
  img->anchorX = img->anchorY = 0.5f;
  img->x = static_cast<float>(cx);
  img->y = static_cast<float>(cy);
  return img;
}

// Screen y grows downwards, so a positive by moves up. The goal is taken from the place the node
// has at the call.
void rise(const Ref& target, double by) {
  auto n = engine::lockAlive(target);
  if (!n) return;
  engine::TweenTo to;
  to.y = static_cast<float>(n->y - by);
  tweenTo(target, kSpinMs, Ease::OutCubic, to);
}

// Makes at most one request per arrival, in order of weight: registration reward, lives menu,
// rating, share. Each branch that acts returns before the next.
void arrivalRequests() {
  Vars& v = V();
  if (economyVars().getRewardForRegistration) {
    // Cleared before the gifts are scheduled, so another arrival in the meantime does not give
    // them twice.
    economyVars().getRewardForRegistration = false;
    const double later = 1.5 * v.transitionTime;
    go2({GoTo{later, op("addToLives", [] { addToLives(V().livesForRegistration); })},
         GoTo{later, op("addToGold", [] { addToGold(V().goldForRegistration); })}});
    return;
  }
  if (G().integer("lives") < 1) {
    getMoreLivesAndGold("Lives");
    return;
  }
  if (selfPlaying()) return;  // the game that plays itself is asked for no rating and no share
  const int level = G().integer("level");
  const int answered = G().integer("numberOfQuestionsAnswered");
  // Asks from level 10 on, when the answered count is a multiple of 10, once per session and not
  // after "Not again".
  if (!economyVars().askForRatingNotMoreThanOncePerSession && G().text("rating") != "Not again" && level > 9 &&
      answered % 10 == 0) {
    economyVars().askForRatingNotMoreThanOncePerSession = true;
    callOp("askForRating");
    return;
  }
  const double waitMinutes = level > 30 ? 14 : 7;
  const double now = getDateTimeValue();
  const bool neverAsked = !G().has("lastLevelRequestedShare") || !G().has("lastTimeRequestedShare");
  // After a request at level 12 the next is due from level 16, and only once 7 minutes (420
  // seconds) have passed; above level 30 it is 14 minutes.
  const bool dueAgain = level > G().integer("lastLevelRequestedShare") + 3 &&
                        now > G().num("lastTimeRequestedShare") + 60 * waitMinutes;
  // Integer division: at level 16 the limit is 16 / 4 + 1 = 5, so a player with 5 invited friends
  // is not asked.
  if (G().integer("friendsInvited") < level / 4 + 1 && answered > 9 && (neverAsked || dueAgain)) {
    // Time and level are stored before the request opens, so the waiting period runs whatever the
    // player answers.
    G().set("lastTimeRequestedShare", now);
    G().set("lastLevelRequestedShare", level);
    saveGame();
    callOp("askForShare");
  }
}

void showResult() {
  Vars& v = V();
  auto group = engine::lockAlive(v.G_spin);
  auto wheel = engine::lockAlive(economyVars().wheel_D);
  if (!group || !wheel) return;
  const int slot = v.spinResult;
  const float W = static_cast<float>(v.W), H = static_cast<float>(v.H);
  const float size = static_cast<float>(v.mainFontSize);
  // The wheel's y is its centre and W / 2 its radius, so the pane starts 0.03 H below the rim.
  const float top = wheel->y + W / 2 + 0.03f * H;
  const float paneH = size + 0.08f * H;
  auto pane = engine::newRoundedRect(group.get(), 0.05f * W, top, 0.9f * W, paneH, 0.3f * size);
  pane->fill = engine::Paint::solid(economyVars().currentCategoryFill);
  pane->strokeColor = {1, 1, 1, 1};
  pane->strokeWidth = std::floor(0.005f * H) + 1;
  economyVars().spinResultPane_D = pane;

  const std::string label = slot >= 1 && slot <= static_cast<int>(v.spinner.size()) ? v.spinner[static_cast<size_t>(slot - 1)] : "";
  const int n = counterOf(slot);
  economyVars().spinResultText = label + " #" + std::to_string(n);
  auto texts = engine::newGroup(group.get());
  auto name = engine::newText(texts.get(), label, 0.05f * W, 0, 0.9f * W, v.font(2), size, engine::Align::Center);
  float blockH = name->contentHeight();
  // The free gold slot asks nothing and so shows no question number; the block is centred on the
  // height it really has.
  if (slot != v.freeGoldCategoryIndex) {
    auto number = engine::newText(texts.get(), "Question #" + std::to_string(n), 0.05f * W, blockH, 0.9f * W, v.font(2),
                                  0.7f * size, engine::Align::Center);
    blockH += number->contentHeight();
  }
  texts->y = top + (paneH - blockH) / 2;
  economyVars().spinResult_D = texts;
  // The pointer and its word stay in front of the result.
  if (auto hub = engine::lockAlive(economyVars().spin_D)) hub->toFront();
  if (auto word = engine::lockAlive(economyVars().spinText_D)) word->toFront();
}

// Ends a spin: frees the spin flag, publishes the drawn slot as v.spinResult for the other screens
// and shows it. The result and its colour must be set before showResult, which reads them.
void landed() {
  Vars& v = V();
  game().flags.spinStatus = false;
  engine::TweenTo upright;
  upright.rotation = 0.0f;
  tweenTo(economyVars().spin_D, 75, Ease::Linear, upright);
  v.spinResult = economyVars().rdm;
  economyVars().currentCategoryFill = slotColour(v.spinResult);
  showResult();
  // The tunes are taken in turn, counted from 1: with 5 tunes, 5 is followed by 6, which goes back
  // to 1.
  int tune = G().integer("gameMusicCounter") + 1;
  if (tune < 1 || tune > static_cast<int>(v.gameMusic.size())) tune = 1;  // a saved value out of range starts over
  G().set("gameMusicCounter", tune);
  saveGame();
  zprint('a', "wheel landed on slot " + std::to_string(v.spinResult) + ": " + economyVars().spinResultText);

  if (v.spinResult != v.freeGoldCategoryIndex) {
    // Blocks further presses until the next showing, so the category cannot be drawn again while
    // the question screen is on its way.
    economyVars().spinCategoryDrawn = true;
    if (auto wheel = engine::lockAlive(economyVars().wheel_D)) wheel->isEnabled = false;
    playMusic(v.gameMusic[static_cast<size_t>(tune - 1)], -1, 3000, 2000);
    questionVars().questionCompletion = 0;
    // A player with fewer than 4 answers gets 2.5 seconds to read the result instead of 1.
    const double wait = G().integer("numberOfQuestionsAnswered") < 4 ? 2500 : 1000;
    go2(GoTo{wait, namedOp("questionScreen")});
    return;
  }
  // The press stopped the breathing at some size in between; the circle goes back to full size
  // before it starts shrinking again.
  if (auto c = engine::lockAlive(economyVars().spin_C)) {
    c->fill = engine::Paint::solid(v.colorSpinButton);
    c->width = c->height = static_cast<float>(0.14 * v.W);
  }
  pulseHubCircle(true);
  playSound(v.s_horn);
  // Restarts the count that makes free gold possible, before L_addTheGold spins again; otherwise
  // the next draw could offer it once more.
  G().set("howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", G().integer("numberOfQuestionsAnswered"));
  saveGame();
  game().loop.after(500, L_addTheGold);
}

}  // namespace

// Gives the slots the next spin may land on; an empty list means that no category has a question
// left.
std::vector<int> getCategoryListAvailableForThisSpin() {
  const Vars& v = V();
  std::vector<int> slots;
  int smallest = 0;
  for (int s = 1; s <= 6; ++s) {
    if (s == v.freeGoldCategoryIndex) continue;
    const int c = counterOf(s);
    // A counter past the number of questions means the category is used up.
    if (c < 1 || c > questionsIn(s)) continue;
    if (slots.empty() || c < smallest) smallest = c;
    slots.push_back(s);
  }
  std::vector<int> kept;
  // Keeps the categories level: with counters 3, 7 and 8, the slots at 3 and 7 stay and the one at
  // 8 waits, being 5 ahead.
  for (int s : slots)
    if (counterOf(s) - smallest < 5) kept.push_back(s);
  const int sinceFreeGold = G().integer("numberOfQuestionsAnswered") -
                            G().integer("howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin");
  // From the eighth answer after the last free gold on, that slot takes the place of the last kept
  // one: with free gold at 1, {2, 4, 5} becomes {2, 4, 1}. An empty list stays empty, so the end
  // of the game is still noticed.
  if (!kept.empty() && sinceFreeGold > 7) kept.back() = v.freeGoldCategoryIndex;
  return kept;
}

void spinScreen() {
  Vars& v = V();
  removeAd();
  ProcessFlags& flags = game().flags;
  if (!flags.alreadyRecordedSession) {
    flags.alreadyRecordedSession = true;
    go2(GoTo{1, namedOp("accessDB"), json::array({json{{"command", "reportSession"}}})});
  }
  // With all questions answered the wheel is not built at all; the count is held at the total and
  // the progress screen takes over.
  if (G().integer("numberOfQuestionsAnswered") >= v.totalNumberOfQuestions) {
    G().set("numberOfQuestionsAnswered", v.totalNumberOfQuestions);
    saveGame();
    go2(GoTo{1, namedOp("progressAndRankingScreen")});
    return;
  }
  // A new showing has no spin under way, whatever became of the last one.
  flags.spinStatus = false;
  economyVars().spinCategoryDrawn = false;

  // Copied before v.G_spin gets the new group, so that it is the old wheel that leaves.
  const Ref earlierSpin = v.G_spin;
  groupsOut(13, {{1, "G_connect", v.G_connect},
                 {1, "G_progress", v.G_progress},
                 {1, "G_question", v.G_question},
                 {1, "G_emailReg", v.G_emailReg},
                 {1, "G_tutorial", v.G_tutorial},
                 {1, "G_tutorial2", v.G_tutorial2},
                 {1, "G_message", v.G_message},
                 {1, "G_readBible", v.G_readBible},
                 {1, "G_levelUp", v.G_levelUp},
                 {1, "G_supportUs", v.G_supportUs},
                 {1, "G_achievements", v.G_achievements},
                 {0, "G_title", v.G_title},
                 {0, "G_spin", earlierSpin}});

  const double W = v.W, H = v.H;
  auto group = engine::newGroup(&game().stage.root());
  group->y = static_cast<float>(v.FH);
  v.G_spin = group;
  displayIcons();

  const double cx = W / 2, cy = v.FH - 0.52 * W;
  economyVars().originalSpinY = cy;
  // Half the way from the resting place to 0.25 H. For W = 400 and H = FH = 800 the centre is at
  // 592 and a spin lifts it by (592 - 200) / 2 = 196.
  economyVars().spinYoffset = (economyVars().originalSpinY - 0.25 * H) / 2;
  const std::string standLeft = "images/wheelstandleft.png";
  const auto standSize = engine::imageSize(game().resourcePath(standLeft));
  const double standH = 0.25 * H;
  // Keeps the image's proportions; without a readable size the stand is 0.3 times as wide as high.
  const double standW = standSize && standSize->h > 0 ? standH * standSize->w / standSize->h : 0.3 * standH;
  auto standL = centred(*group, standLeft, -0.04 * W + standW / 2, cy, standW, standH);
  auto standR = centred(*group, "images/wheelstandright.png", W + 0.04 * W - standW / 2, cy, standW, standH);
  economyVars().standL_D = standL;
  economyVars().standR_D = standR;
  // Created from back to front: wheel, lights, labels, pointer, hub circle, word.
  auto wheel = centred(*group, "images/wheelnew.png", cx, cy, W, W);
  economyVars().wheel_D = wheel;
  economyVars().wheelLights_D = centred(*group, "images/wheelnewlights.png", cx, cy, W, W);
  idleLights();
  economyVars().wheelText_D = centred(*group, "images_title_specific/wheeltext.png", cx, cy, 0.9 * W, 0.9 * W);
  economyVars().spin_D = centred(*group, "images/spinnew.png", cx, cy, W, W);
  auto circle = engine::newCircle(group.get(), static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(0.07 * W));
  circle->fill = engine::Paint::solid(v.colorSpinButton);
  economyVars().spin_C = circle;
  pulseHubCircle(true);
  auto word = engine::newText(group.get(), "SPIN", 0, 0, 0, v.font(3), static_cast<float>(0.52 * v.mainFontSize));
  word->fill = engine::Paint::solid(v.colorSpinText);
  word->anchorX = word->anchorY = 0.5f;
  word->x = static_cast<float>(cx);
  word->y = static_cast<float>(cy);
  economyVars().spinText_D = word;
  fw_buttonTouch(
      *wheel, [](TouchEvent& e) { L_spin(e); }, "L_spin");
  selfPlayPress(*wheel);

  showCloseButton("V.G_spin", *group);
  groupsIn(2, {{0, "G_spin", v.G_spin}, {0, "G_icons", v.G_icons}});
  // Comes after the wheel is built, since a request may open over it.
  arrivalRequests();
  if (auto circles = engine::lockAlive(v.G_movingCircles)) circles->alpha = 1;
  callOp("reportPage", {9});
}

// Takes one press and starts at most one spin. The conditions that refuse a press come first, and
// those that show something else enable the wheel again so that a later press counts.
bool L_spin(TouchEvent& event) {
  Vars& v = V();
  if (auto mark = engine::lockAlive(v.close_D)) mark->alpha = 0;
  if (displayed(v.G_pleaseWait)) {
    if (auto wheel = engine::lockAlive(economyVars().wheel_D)) wheel->isEnabled = true;
    return true;
  }
  // Only the start of a touch spins; callers without a real touch therefore pass an event with the
  // phase Began.
  if (event.phase != engine::Phase::Began || economyVars().spinCategoryDrawn) return true;
  if (G().integer("lives") < 1) {
    // No question is asked at 0 lives: the menu that brings lives instead.
    if (auto wheel = engine::lockAlive(economyVars().wheel_D)) wheel->isEnabled = true;
    getMoreLivesAndGold("Lives");
    return true;
  }
  callOp("reportPage", {10});
  ProcessFlags& flags = game().flags;
  if (flags.spinStatus) return true;
  flags.spinStatus = true;

  // The breathing has to stop here, or its chain would go on changing the hub circle during the
  // spin.
  game().loop.cancelTween(economyVars().spinTransition);
  // 720 is two full turns and looks like 0, so each spin starts upright and turns down to its
  // ending angle.
  for (const Ref* r : {&economyVars().wheel_D, &economyVars().wheelText_D, &economyVars().wheelLights_D})
    if (auto n = engine::lockAlive(*r)) n->rotation = 720;

  const std::vector<int> allowed = getCategoryListAvailableForThisSpin();
  if (allowed.empty()) {
    zprint('a', "no category has a question left");
    flags.spinStatus = false;
    // Counts the game as finished, so the next showing of this screen also goes straight to the
    // progress screen.
    G().set("numberOfQuestionsAnswered", v.totalNumberOfQuestions);
    saveGame();
    groupsOut(1, {{1, "G_spin", v.G_spin}});
    go2(GoTo{1, namedOp("progressAndRankingScreen")});
    return true;
  }
  // random(n) gives 1 to n, hence the - 1 for the index.
  economyVars().rdm = allowed[static_cast<size_t>(game().random(static_cast<int>(allowed.size())) - 1)];
  // A slot spans 60 degrees and the wheel stops in its middle part: slot 2 ends between 136 and
  // 165, never on a border.
  economyVars().endingRotation = 60.0 * economyVars().rdm + 15 + game().random(30);

  auto wheel = engine::lockAlive(economyVars().wheel_D);
  // After free gold the wheel has already risen, so its y no longer matches the starting one and
  // the second spin must not lift it again.
  if (wheel && std::floor(wheel->y) != std::floor(economyVars().originalSpinY)) economyVars().spinYoffset = 0;
  const double by = economyVars().spinYoffset;
  const float ending = static_cast<float>(economyVars().endingRotation);
  for (const Ref* r : {&economyVars().wheel_D, &economyVars().wheelText_D}) {
    auto n = engine::lockAlive(*r);
    if (!n) continue;
    engine::TweenTo to;
    to.rotation = ending;
    to.y = static_cast<float>(n->y - by);
    tweenTo(*r, kSpinMs, Ease::OutCubic, to);
  }
  game().loop.cancelTween(economyVars().wheelLightsTransition);
  if (auto lights = engine::lockAlive(economyVars().wheelLights_D)) {
    engine::TweenTo turn;
    // The lights turn the other way for 1760 ms, from 720 to 600 for an ending of 150, and then go
    // back to idling.
    turn.rotation = static_cast<float>(lights->rotation - 0.8 * economyVars().endingRotation);
    economyVars().wheelLightsTransition2 =
        tweenTo(economyVars().wheelLights_D, 0.8 * kSpinMs, Ease::InOutCubic, turn, [] {
          game().loop.cancelTween(economyVars().wheelLightsTransition);
          game().loop.cancelTween(economyVars().wheelLightsTransition2);
          idleLights();
        });
    rise(economyVars().wheelLights_D, by);
  }
  // Same distance, time and ease as the wheel, so the parts stay together while they rise.
  for (const Ref* r : {&economyVars().spin_D, &economyVars().spinText_D, &economyVars().spin_C, &economyVars().standL_D,
                       &economyVars().standR_D})
    rise(*r, by);
  if (auto circles = engine::lockAlive(v.G_movingCircles)) {
    engine::TweenTo turn;
    turn.rotation = circles->rotation - 360.0f;
    tweenTo(v.G_movingCircles, kSpinMs, Ease::OutCubic, turn);
  }
  playSound(v.s_newselection, 0.5);
  game().loop.after(kWatchMs, L_updateSpinButton);
  return true;
}

void L_updateSpinButton() {
  Vars& v = V();
  // Without a wheel the polling simply ends; the spin flag stays set until the next showing clears
  // it.
  auto wheel = engine::lockAlive(economyVars().wheel_D);
  if (!wheel) return;
  const double left = wheel->rotation - economyVars().endingRotation;
  // The pointer swings once for every 32 degrees the wheel still has to go: 70 left gives a tilt
  // of -6. Adding 32 keeps the tilt between -32 and 0 even when left is negative.
  double d = std::fmod(left, 32.0);
  if (d < 0) d += 32;
  const double tilt = -d;
  for (const Ref* r : {&economyVars().spin_D, &economyVars().spinText_D})
    if (auto n = engine::lockAlive(*r)) n->rotation = static_cast<float>(tilt);
  // When left passes a multiple of 32 the tilt jumps from near 0 to near -32. A change above 16
  // marks that moment and plays the click.
  if (std::fabs(tilt - economyVars().lastSpinRotation) > 16) playSound(v.s_metal);
  economyVars().lastSpinRotation = tilt;
  // The easing makes the last degrees very slow, so the result is announced at 4 degrees while the
  // tween finishes.
  if (std::fabs(left) > 4) {
    game().loop.after(kWatchMs, L_updateSpinButton);
    return;
  }
  landed();
}

void L_addTheGold() {
  addToGold(3);
  // The old result goes after 1 second, well before the new spin of about 2.2 seconds shows its
  // own and takes over the same Refs.
  game().loop.after(1000, [] {
    engine::removeAndForget(economyVars().spinResult_D);
    engine::removeAndForget(economyVars().spinResultPane_D);
    if (auto wheel = engine::lockAlive(economyVars().wheel_D)) wheel->isEnabled = true;
  });
  TouchEvent again;
  again.phase = engine::Phase::Began;
  // Goes through the usual checks, so without lives the menu opens instead of a spin.
  L_spin(again);
}

void registerSpinOps() {
  registerOp(op("spinScreen", spinScreen));
  registerOp(op("L_addTheGold", L_addTheGold));
  registerOp(op("L_updateSpinButton", L_updateSpinButton));
  registerOp(op("L_spin", [] {
    TouchEvent e;
    e.phase = engine::Phase::Began;
    L_spin(e);
  }));
}

}  // namespace lumora

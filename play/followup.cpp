/*
 * Builds the round buttons that close a screen and decides where play goes when one is pressed.
 * displayAndManageContinueButton places the buttons for a screen, and a press hands that screen's
 * label to route, which picks the next operation by name. Two screens first pass through
 * confirmThenProgress, and the progress screen goes through progressRule, which may end the game,
 * raise the level, show achievements or fall through to go2AfterProgressRankingScreen. The paid
 * try-again takes back the counted question before it asks for gold, and counts it again when the
 * gold is refused. The buttons are shared through fields of V, so a removed node must be expected
 * wherever one is looked up.
 */
#include "play/followup.h"

#include <algorithm>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/system.h"
#include "app/widgets.h"
#include "play/economy.h"
#include "app/effects.h"
#include "app/sound.h"
#include "tools/self_play.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

struct Layout {
  float b, top;
};

// The button's side is 15% of the width, and its lower edge stays 1% of the height above the
// bottom, or 2% when notchAddY is set. With W 400 and H 800, b is 60 and top is 732, or 724 with a
// notch.
Layout buttonLayout() {
  const Vars& v = V();
  const float b = static_cast<float>(0.15 * v.W);
  float top = static_cast<float>(v.H - b - 0.01 * v.H);
  if (v.notchAddY > 0) top -= static_cast<float>(0.01 * v.H);
  return {b, top};
}

// A black disc with a picture on it, the shape of both round buttons.
NodePtr roundButton(Node& parent, float x, float y, float b, const std::string& picture, Ref& disc, Ref& image,
                    float opacity = 0.65f) {
  // x and y name the top left corner of the square, while a circle is placed by its centre, hence
  // the half sides. The picture is made after the disc and so lies over it, but callers attach
  // their touch handler to the returned disc.
  auto c = engine::newCircle(&parent, x + b / 2, y + b / 2, b / 2);
  c->fill = engine::Paint::solid({0, 0, 0, 1});
  c->alpha = opacity;
  auto img = engine::newImage(&parent, game().resourcePath("images/" + picture), x, y, b, b);
  disc = c;
  image = img;
  return c;
}

// A field whose node is gone locks to null, which never equals the address of a live group, so
// stale fields compare as false.
bool isGroup(const Ref& field, const Node& group) { return engine::lockAlive(field).get() == &group; }

void goTo(const std::string& name, json args = json::array()) { go2(GoTo{1, namedOp(name), std::move(args)}); }

void reenableContinue() {
  if (auto c = engine::lockAlive(V().continue_C)) c->isEnabled = true;
}

// After a wrong answer with the try-again button showing, continuing costs the second chance: ask first.
void confirmThenProgress(bool onQuestionScreen) {
  // The disc is drawn at 0.65, so its world alpha reaches 0.999 * 0.65 only while its parents are
  // practically opaque. Under a parent faded to 0.5 it comes to 0.325 and no question is asked. On
  // the question screen the answer must also be "no", so a question left without an answer moves
  // on directly.
  auto tryAgain = engine::lockAlive(V().continue2_C);
  const bool visible = tryAgain && tryAgain->worldAlpha() >= 0.999f * 0.65f;
  if (visible && (!onQuestionScreen || V().thisAnswerRight.value_or("") == "no")) {
    showAlert("Continue?", "Continuing is the same as a wrong answer. Are you sure?", {"Yes, I'm sure", "No"},
              [](const json& e) {
                reenableContinue();
                if (e.value("action", "") == "clicked" && e.value("index", 0) == 1) goTo("progressAndRankingScreen");
              });
    return;
  }
  goTo("progressAndRankingScreen");
}

void endOfGameDisplay();

// The order of the tests sets their priority: a finished game beats a level-up, which beats an
// achievement, and only when none applies does ordinary play go on.
void progressRule() {
  const Vars& v = V();
  if (G().integer("numberOfQuestionsAnswered") == v.totalNumberOfQuestions) {
    endOfGameDisplay();
    return;
  }
  // Every three right answers earn a level, counted from 1: 2 right give 2 / 3 + 1 = 1, 3 give 2
  // and 7 give 3. The comparison includes badges still flying, so a level already being awarded
  // does not open the level-up screen a second time.
  const int earned = G().integer("numberOfQuestionsAnsweredRight") / 3 + 1;
  if (earned > levelWithStepsUnderWay() && displayed(v.level_D) && G().integer("lives") > 0) {
    goTo("levelUpScreen", json::array({earned}));
    return;
  }
  if (v.achievementsEarned == 1 && v.go2AfterAchievements) {
    goTo("achievementsScreen", json::array({v.go2AfterAchievementsName}));
    return;
  }
  go2AfterProgressRankingScreen();
}

// Picks the next step by the label's exact text. A label without a branch here does nothing and
// leaves the player on the screen, so a new screen with a continue button needs its own branch.
void route(const std::string& label, Node& group) {
  Vars& v = V();
  if (label == "V.G_intro") {
    callOp("reportPage", {3});
    goTo("connectScreen", json::array({"L_continue"}));
  } else if (label == "V.G_achievements") {
    // Both the field and the function it holds are tested, since either may be empty; with no
    // destination the press leads nowhere.
    if (v.go2AfterAchievements && *v.go2AfterAchievements) {
      auto next = *v.go2AfterAchievements;
      go2(GoTo{1, op(v.go2AfterAchievementsName, next)});
    }
  } else if (label == "V.G_readBible") {
    confirmThenProgress(false);
  } else if (label == "V.G_tutorial") {
    goTo("tutorialPane2");
  } else if (label == "V.G_tutorial2") {
    // Having come from the play button is not enough: with no lives left this test fails and the
    // player ends up on the title screen. The same happens to the login path when there is no
    // internet.
    if (v.cameToTutorialPaneFrom == "playButtonOnTitleScreen" && G().integer("lives") > 0) {
      goTo("spinScreen");
    } else if (v.cameToTutorialPaneFrom == "FBonTitleScreen" && !v.noInternet) {
      playSound(v.s_newselection, 0.5);
      game().loop.cancelTween(v.fbIconTransition);
      goTo("loginToFacebook", json::array({"L_afterConnectToFacebook"}));
    } else {
      goTo("titleScreen", json::array({"L_continue-return from tutorial screen"}));
    }
  } else if (label == "V.G_progress") {
    progressRule();
  } else if (label == "V.G_question") {
    confirmThenProgress(true);
  }
  (void)group;
}

// The question is taken off the counters first and the gold asked for second. With 12 answered,
// the count drops to 11; if the gold is paid it stays there and the question screen opens, and if
// not it returns to 12.
void L_continue2() {
  Vars& v = V();
  playSound(v.s_newselection, 0.5);
  bringQuestionCounterBackOne();
  // The test asks whether the result holds a value at all; an empty one is the refusal. The cost
  // is kept as a positive number and negated here to make it a debit.
  if (addToGold(-v.costToTryAgain)) {
    engine::removeAndForget(v.continue2_B);
    engine::removeAndForget(v.coin_C);
    engine::removeAndForget(v.cost_D);
    goTo("questionScreen");
  } else {
    // Not paid: the get-more menu for gold opens, and the question stays answered.
    auto c = G()["questionCounterPerCategory"];
    // This mirrors bringQuestionCounterBackOne: the same slot, the same range test and the same
    // total, with the sign turned. A change to one must be made in the other, or a refused payment
    // would leave the counters off by one.
    if (c.is_array() && v.spinResult >= 1 && v.spinResult <= static_cast<int>(c.size()))
      c[static_cast<size_t>(v.spinResult - 1)] = intOf(c[static_cast<size_t>(v.spinResult - 1)]) + 1;
    G().set("questionCounterPerCategory", c);
    G().set("numberOfQuestionsAnswered", G().integer("numberOfQuestionsAnswered") + 1);
    saveGame();
  }
  if (auto b = engine::lockAlive(v.continue2_C)) b->isEnabled = true;
}

// clickedField names a saved field that becomes "YES" at the first press; until then the icon
// carries rotating circles. The link pointer is kept by the handler and read at the press, so it
// must point to something that outlives the icon, and a link changed meanwhile is the one opened.
void linkIcon(Node& group, bool left, const std::string& picture, const std::string& clickedField,
              const std::string* link) {
  const Vars& v = V();
  const Layout l = buttonLayout();
  const float x = left ? static_cast<float>(0.01 * v.H) : static_cast<float>(v.W - l.b - 0.01 * v.H);
  const float y = static_cast<float>(v.H - l.b - 0.01 * v.H);
  Ref disc, image;
  auto c = roundButton(group, x, y, l.b, picture, disc, image, 0.45f);
  // Held through a shared pointer so that the handler can still reach the circles after this
  // function has returned. It stays empty when the icon was pressed in an earlier showing, or when
  // no circles were made.
  auto circles = std::make_shared<std::optional<RotatingCircles>>();
  if (G().text(clickedField) != "YES") *circles = showRotatingCircles(&group, c.get());
  Ref self = c;
  fw_buttonTouch(
      *c,
      [clickedField, link, circles, self](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        V().gotoURL = *link;
        if (G().text(clickedField) != "YES") {
          G().set(clickedField, "YES");
          saveGame();
          go2(GoTo{10, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})});
          if (*circles) {
            // The rotation is stopped before its image is removed, so no tween is left turning a
            // node that is gone.
            game().loop.cancelTween((*circles)->rotation);
            engine::removeAndForget((*circles)->image);
          }
          go2(GoTo{1000, namedOp("gotoURL")});
        } else {
          callOp("gotoURL");
        }
        if (auto b = engine::lockAlive(self)) b->isEnabled = true;
      },
      left ? "L_roviVerIcon" : "L_VURIcon");
}

// Turns the progress screen into the closing show without leaving it. Continue goes at once, so
// that play again and Achievements remain as the ways on, and the timed steps below look their
// nodes up afresh because the player may have left by the time they run.
void endOfGameDisplay() {
  Vars& v = V();
  auto progress = engine::lockAlive(v.G_progress);
  if (!progress) return;
  zprint('Q', "end of the game");
  float titlePlace = static_cast<float>(0.02 * v.H + v.notchAddY);  // where the title comes back to rest
  if (auto title = engine::lockAlive(v.progressTitle_D)) {
    titlePlace = title->y;  // its own place, under the corner icons
    title->setText("Game Over!");
    title->x = static_cast<float>((v.W - title->contentWidth()) / 2);
    title->y = static_cast<float>(v.H);
  }
  engine::removeAndForget(v.continueCircles_D);
  engine::removeAndForget(v.continue_B);
  engine::removeAndForget(v.continue_C);

  const float W = static_cast<float>(v.W), H = static_cast<float>(v.H);
  auto again = engine::newGroup(progress.get());
  const std::string text = "Play from the Start Again and Try to Beat Your Best Accuracy of " +
                           trimPCT(G().num("bestFinishedAccuracy")) + "%!";
  // Made without a parent so that its height can be measured before the pane is sized. It is
  // inserted after the pane and is therefore drawn over it.
  auto label = engine::newText(nullptr, text, 0.05f * W, 0, 0.9f * W, v.font(2), static_cast<float>(0.8 * v.mainFontSize),
                               engine::Align::Center);
  const float paneH = label->contentHeight() + 0.02f * H;
  auto pane = engine::newRoundedRect(again.get(), 0.04f * W, -0.01f * H, 0.92f * W, paneH, 0.02f * H);
  pane->fill = engine::Paint::solid(v.color0a);
  pane->strokeColor = {1, 1, 1, 1};
  pane->strokeWidth = std::floor(0.005f * H) + 1;
  again->insert(label);
  again->y = -H;  // starts one screen height above
  fw_buttonTouch(
      *pane,
      [](TouchEvent& e) {
        // Acts on the first contact, not on the release as the other buttons here do. The progress
        // group, the icons and the background are gone before startGameOver is called.
        if (e.phase != Phase::Began) return;
        Vars& vars = V();
        engine::removeAndForget(vars.G_progress);
        engine::removeAndForget(vars.G_icons);
        engine::removeAndForget(vars.background_D);
        callOp("startGameOver");
      },
      "L_playAgain", true);

  auto achievements = engine::newGroup(progress.get());
  auto aText = engine::newText(achievements.get(), "Achievements", 0, 0, 0, v.font(2),
                               static_cast<float>(0.7 * v.mainFontSize));
  aText->fill = engine::Paint::solid({1, 1, 0, 1});
  const float aw = aText->contentWidth() + 0.04f * W, ah = aText->contentHeight() + 0.02f * H;
  auto box = engine::newRoundedRect(nullptr, -0.02f * W, -0.01f * H, aw, ah, 0.015f * H);
  // The text had to exist first to give the box its size, so the box is slipped in at index 0 to
  // lie behind it.
  achievements->insertAt(0, box);
  box->fill = engine::Paint::solid({0, 0, 0, 0.01f});
  box->strokeColor = {1, 1, 0, 1};
  box->strokeWidth = 2;
  achievements->x = (W - aw) / 2 + 0.02f * W;
  achievements->y = H + ah;
  engine::TweenSpec rise;
  rise.target = achievements;
  rise.time = 2000;
  rise.ease = engine::Ease::OutCubic;
  // The box begins 1% of the height above the group's origin, which the last term makes up for;
  // its lower edge comes to rest 4% above the bottom. With H 800 and ah 60 the group stops at 716
  // and the box covers 708 to 768.
  rise.to.y = H - 0.04f * H - ah + 0.01f * H;
  game().loop.tween(rise);
  Ref boxRef = box;
  fw_buttonTouch(
      *box,
      [boxRef](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        playSound(V().s_newselection, 0.5);
        goTo("achievementsScreen", json::array({"progressAndRankingScreen"}));
        if (auto b = engine::lockAlive(boxRef)) b->isEnabled = true;
      },
      "L_pressedAchievements");

  const engine::SoundId sounds[3] = {v.s_crowd1, v.s_crowd2, v.s_crowdscream};
  const double at[3] = {0, 1700, 3650};
  for (int i = 0; i < 3; ++i) {
    const engine::SoundId s = sounds[i];
    const bool second = i == 1;
    // Each step plays its sound with a round of fireworks; only the one at 1700 ms also starts the
    // title on its ten-second way back up.
    game().loop.after(at[i], [s, second, titlePlace] {
      playSound(s);
      callOp("do10Fireworks");
      if (!second) return;
      if (auto title = engine::lockAlive(V().progressTitle_D)) {
        title->toFront();
        engine::TweenSpec back;
        back.target = title;
        back.time = 10000;
        back.ease = engine::Ease::OutCubic;
        back.to.y = titlePlace;
        game().loop.tween(back);
      }
    });
  }
  // The play-again offer comes down to the lower part of the screen.
  engine::Ref againRef = again;
  game().loop.after(5000, [againRef, paneH, ah] {
    if (auto g = engine::lockAlive(againRef)) {
      engine::TweenSpec down;
      down.target = g;
      down.time = 2000;
      down.ease = engine::Ease::OutCubic;
      // Its pane ends above the Achievements button, also when the offer takes three lines.
      down.to.y = static_cast<float>(V().H - paneH - std::max(0.08 * V().H, 0.05 * V().H + ah));
      game().loop.tween(down);
    }
  });
}

}  // namespace

// May be called late, for a screen already left. Such a call only blanks the countdown text; the
// meter and the continue layer are touched after the guards have passed, since by then they may
// serve another screen.
void displayAndManageContinueButton(const std::string& label, Node& group) {
  Vars& v = V();
  if (auto n = engine::lockAlive(v.countDown_D)) n->setText("");
  if (!group.parent() || group.removed()) return;
  // A screen on its way out makes no buttons: the continue layer belongs to the screen that came after it.
  if (!onScreen(group.shared_from_this())) return;
  if (auto meter = engine::lockAlive(v.countDownMeter_D)) meter->width = 0;
  if (auto borders = engine::lockAlive(v.G_countDownMeterBorders)) borders->alpha = 0;

  const Layout l = buttonLayout();
  const bool onQuestion = isGroup(v.G_question, group);
  const bool onBible = isGroup(v.G_readBible, group);
  // Named for a timeout, but it holds on the question screen whenever isAnswerRightThisTime is not
  // set, whatever the cause.
  const bool timedOut = onQuestion && !v.isAnswerRightThisTime;
  const bool wrongOnBible = onBible && v.thisAnswerRight.value_or("") == "no";
  // Continue sits in the middle unless try-again needs room beside it. With W 400 and b 60 it
  // starts at 170, at 220 after a wrong answer on the reading screen, and at 215 on the question
  // screen. Try-again then covers 110 to 170, clear of both.
  float x = (static_cast<float>(v.W) - l.b) / 2;
  if (wrongOnBible) x = static_cast<float>(v.W / 2 + 0.05 * v.W);
  if (timedOut) x += 0.75f * l.b;
  if (label == "V.G_achievements" && !G().text("auth_type").empty() && G().text("certsEarned") != "NNNNNN")
    x = static_cast<float>(v.W - l.b - 0.03 * v.W);

  // The previous layer is removed wherever it hangs, so there is one continue button at a time.
  // The new layer is filled before it joins the group.
  engine::removeAndForget(v.G_continue);
  auto layer = engine::newGroup(nullptr);
  v.G_continue = layer;
  auto disc = roundButton(*layer, x, l.top, l.b, "continue.png", v.continue_C, v.continue_B);
  std::optional<double> delay;
  if (label == "V.G_tutorial" && !G().has("tutorialCircle")) {
    G().set("tutorialCircle", 1);
    saveGame();
    delay = 10000;  // the very first time, the player reads before moving on
  }
  if (auto circles = showRotatingCircles(layer.get(), disc.get(), delay)) {
    v.continueTransition = circles->rotation;
    v.continueCircles_D = circles->image;
  }
  group.insert(layer);
  if (onQuestion) callOp("showReportLink");

  if (wrongOnBible || timedOut) {
    const float tx = static_cast<float>(v.W / 2 - 1.5 * l.b);
    // This button and its coin go straight into the group and not into the continue layer, so
    // removing G_continue leaves them standing. L_continue2 removes the picture, coin and price
    // through their own fields.
    auto c2 = roundButton(group, tx, l.top, l.b, v.chosenPowerUp == 1 ? "nowanswer.png" : "continuetryagain.png",
                          v.continue2_C, v.continue2_B);
    const float r = 0.1f * l.b;
    auto coin = engine::newCircle(&group, tx + l.b - r, l.top + l.b - r, r);
    coin->fill = engine::Paint::solid({1, 0.85f, 0, 1});
    v.coin_C = coin;
    // The price is shown as a debit: a cost of 5 reads "-5". Its text box is as wide as the coin,
    // 2r, and the y set below centres it once its height is known.
    auto cost = engine::newText(&group, std::to_string(-v.costToTryAgain), tx + l.b - 2 * r, 0, 2 * r, v.font(4),
                                1.2f * r, engine::Align::Center);
    cost->y = l.top + l.b - r - cost->contentHeight() / 2;
    cost->fill = engine::Paint::solid(v.color4a);
    v.cost_D = cost;
    if (auto circles = showRotatingCircles(&group, c2.get())) {
      v.continueTransition2 = circles->rotation;
      v.continueCircles_D2 = circles->image;
    }
    fw_buttonTouch(
        *c2,
        [](TouchEvent& e) {
          if (e.phase == Phase::Ended) L_continue2();
        },
        "L_continue2");
  }

  // The handler keeps a reference that has to be locked at the press; if the group has gone, the
  // sound still plays but no route is taken.
  engine::Ref groupRef = group.shared_from_this();
  fw_buttonTouch(
      *disc,
      [label, groupRef](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        playSound(V().s_newselection, 0.5);
        if (auto g = engine::lockAlive(groupRef)) route(label, *g);
      },
      "L_continue");
  selfPlayContinue(label, *disc);

  if (!onBible && label != "V.G_tutorial" && label != "V.G_intro") showCloseButton(label, group);
  if (isGroup(v.G_progress, group)) {
    linkIcon(group, true, "roviver.png", "clickedRoviVer", &v.evangelismLink);
    linkIcon(group, false, "hvtc.png", "clickedVUR", &v.jesusFilmLink);
  }
}

// The text is measured first and the pane built around it, with 1% of the height to spare above
// and below. The text joins the group last so that the pane does not cover it.
void displayTryAgainButton(Node& group, const std::string& label, double y, engine::Align align, double fontSize) {
  Vars& v = V();
  const float W = static_cast<float>(v.W), H = static_cast<float>(v.H);
  auto text = engine::newText(nullptr, label, 0.075f * W, static_cast<float>(y + 0.02 * v.H), 0.85f * W, v.font(2),
                              static_cast<float>(fontSize), align);
  auto pane = engine::newRoundedRect(&group, 0.05f * W, text->y - 0.01f * H, 0.9f * W, text->contentHeight() + 0.02f * H,
                                     0.02f * H);
  pane->fill = engine::Paint::solid(v.color0a);
  pane->strokeColor = {1, 1, 1, 1};
  pane->strokeWidth = std::floor(0.005f * H) + 1;
  group.insert(text);
  v.tryAgain_D = text;
  v.hilightTryAgain_D = pane;
  Ref paneRef = pane;
  fw_buttonTouch(
      *pane,
      [paneRef](TouchEvent& e) {
        auto p = engine::lockAlive(paneRef);
        if (!p) return;
        Vars& vars = V();
        if (e.phase == Phase::Began) {
          p->strokeColor = vars.strokeColor1a;
          p->fill = engine::Paint::solid(vars.color3a);
        } else if (e.phase == Phase::Cancelled) {
          p->strokeColor = {1, 1, 1, 1};
          p->fill = engine::Paint::solid(vars.color2a);
        } else if (e.phase == Phase::Ended) {
          playSound(vars.s_newselection, 0.5);
          p->strokeColor = {1, 1, 1, 1};
          p->fill = engine::Paint::solid(vars.color2a);
          // Any recorded answer will do, right or wrong. Before there is one, a press only plays
          // the sound and restores the colours.
          if (vars.thisAnswerRight) {
            goTo("cancelMeterTransitions");
            goTo("readBibleScreen");
          }
        }
      },
      "L_pressedTryAgain");
}

// Lives come first: without one, the get-more menu opens and nothing else here is changed.
void go2AfterProgressRankingScreen() {
  if (G().integer("lives") < 1) {
    callOp("getMoreLivesAndGold", {"Lives"});
    return;
  }
  V().displayMessageIsUp = false;
  const int answered = G().integer("numberOfQuestionsAnswered");
  const double now = getDateTimeValue();
  const bool longAgo = !G().has("lastTimeRequestedSupport") || now - G().num("lastTimeRequestedSupport") > 360;
  // The first request comes as soon as 15 questions are answered and the flag is unset, so also at
  // 20. Later ones need a multiple of 15 and more than 360 units of getDateTimeValue since the
  // last: 30 can ask again, 31 cannot.
  if (answered > 14 && (!game().flags.requestedSupport || (answered % 15 == 0 && longAgo))) {
    game().flags.requestedSupport = true;
    G().set("lastTimeRequestedSupport", now);
    G().set("lastLevelRequestedSupport", G().integer("level"));
    saveGame();
    // Set before the support screen opens, so that it already knows to lead on to the spin screen.
    V().goHereAfterSupportUsScreen = [] { callOp("spinScreen"); };
    callOp("supportUsScreen", {"go2AfterProgressRankingScreen"});
    return;
  }
  goTo("spinScreen");
}

// spinResult counts slots from 1. For slot 3, counters 2, 0, 4 become 2, 0, 3 and a total of 6
// becomes 5. A slot out of range changes the total alone. Nothing stops at zero, so call it only
// for a question that has already been counted.
void bringQuestionCounterBackOne() {
  const int slot = V().spinResult;
  auto counters = G()["questionCounterPerCategory"];
  if (counters.is_array() && slot >= 1 && slot <= static_cast<int>(counters.size()))
    counters[static_cast<size_t>(slot - 1)] = intOf(counters[static_cast<size_t>(slot - 1)]) - 1;
  G().set("questionCounterPerCategory", counters);
  G().set("numberOfQuestionsAnswered", G().integer("numberOfQuestionsAnswered") - 1);
  saveGame();
}

void registerFollowupOps() {
  // Other screens pass this name on as text, the level-up screen among them, so the spelling must
  // stay in step with theirs.
  registerOp(op("go2AfterProgressRankingScreen", go2AfterProgressRankingScreen));
  registerOp(op("bringQuestionCounterBackOne", bringQuestionCounterBackOne));
}

}  // namespace lumora

/*
 * Builds the title screen, the hub of the game, and offers building blocks for other screens: the
 * game heading, a text button and fitBySize. titleScreen resets what an earlier trip left in V(),
 * builds G_title from scratch, then moves it in and other screens' groups out. buildTitle stacks
 * the centre from the top down, placing items by the measured edge of what is above them, and the
 * two icon columns from the bottom up. Presses often lead on by operation name, through go2 or
 * callOp, so the names must have been registered first, those of this screen by registerHubOps.
 */
#include "screens/title.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "screens/advert.h"
#include "app/system.h"
#include "app/widgets.h"
#include "engine/renderer.h"
#include "app/effects.h"
#include "screens/entry.h"
#include "app/sound.h"
#include "screens/tutorial.h"
#include "tools/self_play.h"

namespace lumora {

using engine::Color;
using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double d) { return static_cast<float>(d); }

GoTo later(double ms, const std::string& name, json args = json::array()) {
  return GoTo{ms, namedOp(name), std::move(args)};
}

GoTo updatePlayerLater(double ms) {
  return GoTo{ms, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})};
}

void click() { playSound(V().s_newselection, 0.5); }

// An icon on a half-transparent black disc, the look of the game's icon buttons. act runs on the phase `on` and
// returns false when it ignored the press; an ignored press, or a control that works again, re-enables the icon.
struct TitleIcon {
  NodePtr group, disc;
};
TitleIcon titleIcon(Node& parent, const std::string& picture, float x, float y, Phase on, bool again,
                    std::function<bool()> act, const std::string& label) {
  const float s = f(0.15 * V().W);
  auto group = engine::newGroup(&parent);
  auto disc = engine::newCircle(group.get(), x + s / 2, y + s / 2, s / 2);
  disc->fill = engine::Paint::solid({0, 0, 0, 1});
  disc->alpha = 0.5f;
  engine::newImage(group.get(), game().resourcePath("images/" + picture), x, y, s, s);
  // The answer of act is kept in a shared flag because it may come on Began, while the icon is
  // re-enabled on Ended. With again false an accepted press leaves the disc disabled, which suits
  // icons that open another screen or are replaced.
  auto ignored = std::make_shared<bool>(false);
  engine::Ref discRef = disc;
  fw_buttonTouch(
      *disc,
      [on, again, act, ignored, discRef](TouchEvent& e) {
        if (e.phase == on) *ignored = !act();
        if (e.phase == Phase::Ended && (again || *ignored))
          if (auto d = engine::lockAlive(discRef)) d->isEnabled = true;
      },
      label);
  return {group, disc};
}

// Rotating circles around an icon, in the icon's own group so that they go with it; the tween and the image go to
// the given fields.
void markIcon(const TitleIcon& icon, engine::TweenId& tween, engine::Ref* image = nullptr) {
  if (auto c = showRotatingCircles(icon.group.get(), icon.disc.get())) {
    tween = c->rotation;
    if (image) *image = c->image;
  }
}

// ---- The hidden test gestures: the twelfth tap on a text fires.

void countTap(std::optional<int>& counter, const std::function<void()>& fire) {
  // An unset counter starts at 1 and the same tap adds one, so the first tap leaves 2 and the
  // twelfth 13, the first value above 12. It is cleared before fire runs, so the next round needs
  // twelve taps again.
  if (!counter) counter = 1;
  *counter += 1;
  if (*counter > 12) {
    counter.reset();
    fire();
  }
}

void L_resetLivesAndGoldForTesting() {
  G().set("lives", 1);
  G().set("goldCoins", 0);
  saveGame();
  showAlert("Alert",
            "Reset Lives=" + G().text("lives") + " and Gold=" + G().text("goldCoins") +
                " for Testing Only - change these values as needed in lines 607-608 of displayscreens",
            {"OK"});
}

void prepareToTestEndOfGame(int questionsLeft, const std::string& text) {
  callOp("setUpGameToTestFinish", {questionsLeft});
  showAlert("Alert", text, {"OK"});
}
void L_prepareToTestEndOfGame() {
  prepareToTestEndOfGame(1, "Now setup to Test End of Game with only 1 question left per category");
}
void L_prepareToTestEndOfGame2() {
  prepareToTestEndOfGame(15, "Now setup to Test End of Game with only 15 questions left per category");
}

// The pointer to member lets one handler serve different counters of V(). The count is kept there,
// not in the text, so it survives a rebuilt title. The text is enabled again after each tap, as a
// gesture needs twelve.
void tapCounter(Node& text, std::optional<int> Vars::*counter, void (*fire)(), const std::string& label) {
  engine::Ref self = text.shared_from_this();
  fw_buttonTouch(
      text,
      [self, counter, fire](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        if (auto t = engine::lockAlive(self)) t->isEnabled = true;
        countTap(V().*counter, fire);
      },
      label);
}

// ---- Entry steps

void todayIsLastDayPlayed() {
  // Stores day and month in local time as four digits. tm_mon counts from 0, so 1 is added: day 5
  // of the third month gives 0503.
  const std::time_t t = static_cast<std::time_t>(getDateTimeValue());
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d", local.tm_mday, local.tm_mon + 1);
  G().set("lastDayPlayed", std::string(buf));
  saveGame();
}

// The comparisons with currentMusic keep a piece that is already playing from starting over. A
// player who has answered questions hears moneyMusic when out of lives, or no change if buyer is
// set, and startGameMusic while lives remain. For a player without answers only readBibleMusic is
// replaced.
void titleMusic() {
  const Vars& v = V();
  const bool answered = G().integer("numberOfQuestionsAnswered") > 0;
  if (answered && G().integer("lives") < 1) {
    if (G().integer("buyer") == 0 && v.currentMusic != v.moneyMusic) playMusic(v.moneyMusic, -1, 0, 0);
  } else if (answered) {
    if (v.currentMusic != v.startGameMusic) playMusic(v.startGameMusic, -1);
  } else if (v.currentMusic == v.readBibleMusic) {
    playMusic(v.startGameMusic, -1);
  }
}

// Looks for the server id every second until it is known, then asks about reminders; one wait at a time.
void lookForServerId() {
  ProcessFlags& flags = game().flags;
  if (flags.askForNotificationsOnlyOncePerSession) {
    flags.waitingForServerIdForNotifications = false;
    return;
  }
  // A missing id and the id 0 both count as not known yet. The function then queues itself again
  // and leaves the waiting flag set.
  if (!G().has("DB_id") || G().text("DB_id") == "0") {
    game().loop.after(1000, lookForServerId);
    return;
  }
  flags.waitingForServerIdForNotifications = false;
  callOp("notifications_init");
}

void askForNotificationsOnceTheServerIdIsKnown() {
  ProcessFlags& flags = game().flags;
  // Nothing is asked on the simulator. The waiting flag is set before the first look and cleared
  // when the wait ends, so coming back to the title meanwhile does not start a second chain of
  // timers.
  if (G().text("environment") == "simulator") return;
  if (flags.askForNotificationsOnlyOncePerSession || flags.waitingForServerIdForNotifications) return;
  flags.waitingForServerIdForNotifications = true;
  lookForServerId();
}

// ---- Controls

void L_pressedPlay() {
  callOp("reportPage", {6});
  // An unregistered player goes to the connect screen first, a registered one to the spin once the
  // tutorial has been shown often enough. If 2 showings are required, a count of 0 or 1 leads to
  // the tutorial and 2 to the spin. The strings passed along name the place the player comes from.
  if (G().integer("registration") == 0) {
    clearTitleGroup();
    go2(later(1, "connectScreen", json::array({"L_pressedPlay"})));
  } else if (G().integer("shownTutorial") >= V().requiredTutorialShowings) {
    go2(later(10, "spinScreen"));
  } else {
    go2(later(1, "tutorialPane", json::array({"playButtonOnTitleScreen"})));
  }
}

void playButton(Node& group, float y) {
  Vars& v = V();
  TextButtonSpec spec;
  spec.text = "Play!";
  spec.x = f(0.2 * v.W);
  spec.y = y;
  spec.width = f(0.6 * v.W);
  spec.font = v.font(3);
  spec.fontSize = f(1.6 * v.mainFontSize);
  spec.padding = f(0.01 * v.H);
  spec.fill = v.color2a;
  spec.stroke = kHubWhite;
  spec.strokeWidth = std::floor(f(0.005 * v.H)) + 1;
  TextButton b = newTextButton(group, spec);
  v.playButton_D = b.pane;
  engine::Ref pane = b.pane;
  auto normal = [pane] {
    if (auto p = engine::lockAlive(pane)) {
      p->fill = engine::Paint::solid(V().color2a);
      p->strokeColor = kHubWhite;
    }
  };
  fw_buttonTouch(
      *b.pane,
      [pane, normal](TouchEvent& e) {
        auto p = engine::lockAlive(pane);
        if (!p) return;
        if (e.phase == Phase::Began) {
          p->strokeColor = V().strokeColor1a;
          p->fill = engine::Paint::solid(V().color3a);
        } else if (e.phase == Phase::Cancelled) {
          normal();
        } else if (e.phase == Phase::Ended) {
          // The tutorial opened by the help icon is on its way, so this press is dropped. The
          // button gets its resting look back and is enabled again, because it stays in use.
          if (helpPressedRecently()) {
            normal();
            p->isEnabled = true;
            return;
          }
          p->fill = engine::Paint::solid(V().color1a);
          click();
          L_pressedPlay();
        }
      },
      "Play");
  selfPlayPress(*b.pane);
}

bool L_progressIcon() {
  if (helpPressedRecently()) return false;
  click();
  Vars& v = V();
  // Leaves the way back in V() before the progress screen opens; titleScreen clears these three
  // fields on arrival.
  v.achievementsEarned = 1;
  v.go2AfterAchievements = [] { titleScreen("go2AfterAchievements"); };
  v.go2AfterAchievementsName = "titleScreen";
  go2(std::vector<GoTo>{later(1, "progressAndRankingScreen"), GoTo{1, op("clearTitleGroup", clearTitleGroup)}});
  return true;
}

bool L_supportIcon() {
  click();
  V().gotoURL = game().settings.supportPortal;
  // The first press is recorded: clickedQLF is saved, the update is queued after 10 ms and the
  // address opens only after a second, which gives the update a head start. Later presses open it
  // at once. gotoURL is set beforehand, since the operation is given no argument.
  if (G().text("clickedQLF") != "YES") {
    G().set("clickedQLF", "YES");
    saveGame();
    go2(updatePlayerLater(10));
    go2(later(1000, "gotoURL"));
  } else {
    callOp("gotoURL");
  }
  return true;
}

// The sound and the music switch: a press flips the field of G between 1 and 0, and a fresh switch showing the
// other picture takes the place of the old one.
struct OnOffSwitch {
  const char* field;
  const char* on;
  const char* off;
  const char* label;
  bool (*allowed)();   // may the switch be pressed now
  void (*switched)();  // after the flip: save and apply
};

const OnOffSwitch kSoundSwitch{"soundOn", "soundon.png", "soundoff.png", "Sound switch", [] { return true; },
                               [] {
                                 saveGame();
                                 setSoundVolume(G().num("soundOn"));
                               }};
// While a screen is moving out the press is refused; titleIcon then treats it as ignored and
// enables the icon again on release.
const OnOffSwitch kMusicSwitch{"musicOn", "musicon.png", "musicoff.png", "Music switch",
                               [] { return !V().transitionOutStatus; },
                               [] {
                                 if (G().integer("musicOn") == 1) playMusic(V().startGameMusic, -1);
                                 saveGame();
                                 setMusicVolume(G().num("musicOn") * V().defaultMusicLevel);
                               }};

// The press handler holds spec by reference, so it must outlive the icon, as the two constants
// above do.
void onOffSwitch(Node& group, float x, float y, const OnOffSwitch& spec) {
  // The handler has to remove its own icon, but that exists only once titleIcon has returned. So
  // the shared Ref is captured empty and filled in on the last line.
  auto self = std::make_shared<engine::Ref>();
  engine::Ref groupRef = group.shared_from_this();
  const bool on = G().integer(spec.field) == 1;
  TitleIcon icon = titleIcon(
      group, on ? spec.on : spec.off, x, y, Phase::Began, false,
      [self, groupRef, x, y, &spec] {
        if (!spec.allowed()) return false;
        G().set(spec.field, G().integer(spec.field) == 1 ? 0 : 1);
        spec.switched();
        // The flip is already in G, so the fresh switch made by the nested call reads the new
        // state and picks the other picture. It also starts out enabled, which is why the old one
        // need not be enabled again.
        engine::removeAndForget(*self);
        if (auto g = engine::lockAlive(groupRef)) onOffSwitch(*g, x, y, spec);
        return true;
      },
      spec.label);
  *self = icon.group;
}

void translationSwitch(Node& group, float x, float y) {
  IconButtonParams p;
  p.group = &group;
  // An index into filenames, 0 for web.png and 1 for kjv.png, so the two lines must stay in step.
  // A translation other than KJV shows as WEB here, and the first press turns it into KJV.
  p.state = G().text("translation") == "KJV" ? 1 : 0;
  p.filenames = {"web.png", "kjv.png"};
  p.onEvent = Phase::Began;
  p.multiPress = true;
  p.x = x;
  p.y = y;
  p.width = 0.15 * V().W;
  p.onEventRoutine = [](TouchEvent&) {
    click();
    G().set("translation", G().text("translation") == "KJV" ? "WEB" : "KJV");
    saveGame();
    zprint('a', "translation: " + G().text("translation"));
  };
  IconButton b = fw_newIconButton(p);
  if (auto d = engine::lockAlive(b.disc)) d->label = "Translation switch";
}

void L_fbLoginSucceededOnTitle() {
  Vars& v = V();
  // The tween is cancelled before the nodes it belongs to are removed. The circles have a field of
  // their own, but for the e-mail icon they simply go with the group.
  game().loop.cancelTween(v.fbIconTransition);
  engine::removeAndForget(v.fbIconRotatingCircleObj);
  engine::removeAndForget(v.fbIcon_D);
}

void L_fbLoginFailedOnTitle() {
  // An accepted press left the disc disabled, so a failed login has to enable it again. The disc
  // is found as the child with a touch handler; nothing happens if the icon is gone by now.
  if (auto icon = engine::lockAlive(V().fbIcon_D))
    for (const auto& c : icon->children())
      if (c->onTouch) c->isEnabled = true;
}

bool L_facebookIcon() {
  if (helpPressedRecently()) return false;
  // Before the first answered question the tutorial is shown instead, and the login is left to it.
  if (G().integer("numberOfQuestionsAnswered") == 0) {
    go2(later(1, "tutorialPane", json::array({"FBonTitleScreen"})));
    return true;
  }
  click();
  // The login reports back through these two operations, by name.
  callOp("loginToFacebook", {"L_fbLoginSucceededOnTitle", "L_fbLoginFailedOnTitle"});
  return true;
}

bool L_emailIcon() {
  if (helpPressedRecently()) return false;
  click();
  Vars& v = V();
  game().loop.cancelTween(v.emailIconTransition);
  engine::removeAndForget(v.emailIcon_D);
  go2(later(1, "emailRegistrationScreen"));
  return true;
}

// ---- The items of the screen

// The credit and, to its right, the author's portrait: centred as a pair. Returns the credit's lower edge.
float credit(Node& group, float y) {
  const Vars& v = V();
  const float W = f(v.W);
  auto text = engine::newText(&group, v.questionsCredit, 0, y, 0, v.font(4), f(v.gameCreditFontSize),
                              engine::Align::Center);
  text->fill = engine::Paint::solid(kHubWhite);
  const std::string portrait = game().resourcePath("images/defaultprofile.png");
  const bool hasPortrait = engine::imageSize(portrait).has_value();
  const float gap = hasPortrait ? 0.02f * W : 0;
  // The pair stays inside the screen: a narrow screen gets a smaller credit.
  const float scalable = text->contentWidth() + (hasPortrait ? 0.9f * text->contentHeight() : 0);
  // Text and portrait shrink with the font but the gap does not, so the gap is taken off the
  // allowed width first. With W = 400, a gap of 8 and a pair of 470, the factor is (384 - 8) / 470
  // = 0.8, and the pair with its gap fills 376 + 8 = 384.
  if (scalable + gap > 0.96f * W) text->setFont(v.font(4), f(v.gameCreditFontSize) * (0.96f * W - gap) / scalable);
  const float h = text->contentHeight(), w = text->contentWidth();
  const float side = hasPortrait ? 0.9f * h : 0;
  const float left = (W - (w + gap + side)) / 2;
  text->x = left;
  if (hasPortrait) {
    const float px = left + w + gap, py = y + (h - side) / 2;
    engine::newImage(&group, portrait, px, py, side, side);
    auto frame = engine::newRect(&group, px, py, side, side);
    frame->fill = engine::Paint::nothing();
    frame->strokeColor = kHubWhite;
    frame->strokeWidth = 2;
  }
  return y + h;
}

// The subtitle sways: 0.1 W right, 0.12 W left, ... fourteen moves, and the fifteenth takes it home.
void sway(const NodePtr& subtitle) {
  const float W = f(V().W);
  // Its whole travel stays on the screen: from its place, 0.12 W to the left, with a margin of 0.01 W.
  const float widest = 0.74f * W;
  if (subtitle->contentWidth() > widest) {
    subtitle->setFont(subtitle->fontFile(), subtitle->fontSize() * widest / subtitle->contentWidth());
    subtitle->x = (W - subtitle->contentWidth()) / 2;
  }
  const float home = subtitle->x;
  // The step function is shared because onComplete has to start it again for the next move.
  // Holding itself keeps it alive between the tweens, after sway has returned.
  auto move = std::make_shared<std::function<void(int)>>();
  engine::Ref ref = subtitle;
  *move = [ref, home, W, move](int n) {
    auto s = engine::lockAlive(ref);
    if (!s) return;
    engine::TweenSpec t;
    t.target = s;
    t.ease = engine::Ease::InOutCubic;
    // The first move covers 0.1 W and gets one second; the swings from side to side cover 0.22 W
    // in two.
    t.time = n == 1 ? 1000 : 2000;
    t.to.x = n == 15 ? home : n % 2 == 1 ? home + 0.1f * W : home - 0.12f * W;
    if (n < 15) t.onComplete = [move, n] { (*move)(n + 1); };
    else t.onComplete = [move] { *move = nullptr; };  // the chain lets go of itself
    game().loop.tween(t);
  };
  (*move)(1);
}

void buildTitle(Node& group) {
  Vars& v = V();
  const float W = f(v.W), H = f(v.H), s = f(0.15 * v.W);
  const bool registered = G().integer("registration") == 1;

  GameHeading heading = showGameHeading(group, kHubYellow);
  v.gameTitle_D = heading.title;
  v.gameSubtitle_D = heading.subtitle;
  tapCounter(*heading.title, &Vars::resetCounter, L_resetLivesAndGoldForTesting, "Title gesture");
  tapCounter(*heading.subtitle, &Vars::resetCounter3, L_prepareToTestEndOfGame2, "Subtitle gesture");
  sway(heading.subtitle);

  const float creditBottom = credit(group, heading.bottom + f(0.01 * v.H));
  playButton(group, creditBottom + f(0.02 * v.H));
  // playButton must have run first, as it stores the pane that is read back here. From here on
  // lowest tracks the edge where the picture begins.
  float lowest = engine::lockAlive(v.playButton_D)->boundsInParent().y2;
  const float playBottom = lowest;

  // The picture fills what is left below; everything else is drawn over it.
  auto picture = engine::newImage(nullptr, game().resourcePath("images_title_specific/jesus.png"), 0, 0, 0, 0);

  const bool showEmail = !registered;
  // Offered to unregistered players, and to those registered by other means whose facebook_ID is
  // still 0.
  const bool showFacebook =
      !registered || (G().text("auth_type") != "FB" && G().text("facebook_ID") == "0");
  float iconsY = playBottom + f(0.03 * v.H);
  if (showEmail) {
    auto connect = engine::newText(&group, "Connect for Gold Coins\n& Much More!", 0, playBottom + f(0.01 * v.H), W,
                                   v.font(4), f(0.8 * v.mainFontSize), engine::Align::Center);
    connect->fill = engine::Paint::solid(kHubYellow);
    lowest = connect->boundsInParent().y2;
    iconsY = lowest + f(0.01 * v.H);
    TitleIcon email = titleIcon(group, "emailicon.png", f(v.MW) + f(0.02 * v.W), iconsY, Phase::Ended, false,
                                L_emailIcon, "E-mail");
    v.emailIcon_D = email.group;
    markIcon(email, v.emailIconTransition);
  }
  if (showFacebook) {
    // Next to the e-mail icon it goes on the other side of MW, with 0.04 W between the two; alone
    // it takes the place the e-mail icon would have had.
    const float x = showEmail ? f(v.MW) - f(0.02 * v.W) - s : f(v.MW) + f(0.02 * v.W);
    TitleIcon fb = titleIcon(group, "fbicon.png", x, iconsY, Phase::Ended, false, L_facebookIcon, "Facebook");
    v.fbIcon_D = fb.group;
    markIcon(fb, v.fbIconTransition, &v.fbIconRotatingCircleObj);
  }

  const auto size = engine::imageSize(picture->imagePath);
  const float ph = H - lowest;
  // The picture gets the height that is left and a width in its own proportions: 600 by 900 in a
  // height of 450 becomes 300 wide. If its size cannot be read it is made square.
  const float pw = size && size->h > 0 ? ph * static_cast<float>(size->w) / static_cast<float>(size->h) : ph;
  picture->x = (W - pw) / 2;
  picture->y = lowest;
  picture->width = pw;
  picture->height = ph;
  group.insertAt(0, picture);

  auto version = engine::newText(&group,
                                 "Version " + v.version + "." + v.buildVersion + ":" + G().text("businessModel"), 0, 0,
                                 W, v.font(4), f(0.35 * v.mainFontSize), engine::Align::Center);
  // The height is known only once the text exists, so the line is created at 0 and then moved to
  // the bottom edge.
  version->y = H - version->contentHeight() - f(0.005 * v.H);
  version->alpha = 0.4f;
  v.versionLine_D = version;
  tapCounter(*version, &Vars::resetCounter2, L_prepareToTestEndOfGame, "Version gesture");

  // The left column, from the bottom up.
  onOffSwitch(group, 0, H - s, kMusicSwitch);
  // A slot is s = 0.15 W high, so slot k starts at H - k * s. With W = 400 and H = 800 the music
  // switch is at 740 and the translation switch, the sixth, at 440.
  onOffSwitch(group, 0, H - 2 * s, kSoundSwitch);
  titleIcon(group, "qlf.png", 0, H - 3 * s, Phase::Ended, true, L_supportIcon, "Support");
  titleIcon(
      group, "moregames.png", 0, H - 4 * s, Phase::Ended, true,
      [] {
        click();
        callOp("adScreen", {true});
        return true;
      },
      "More games");
  titleIcon(
      group, "cart.png", 0, H - 5 * s, Phase::Ended, true,
      [] {
        click();
        callOp("getMoreLivesAndGold", {"Gold", 1});
        return true;
      },
      "Cart");
  translationSwitch(group, 0, H - 6 * s);

  // The right column, from the bottom up.
  titleIcon(
      group, "help.png", W - s, H - s, Phase::Ended, false,
      [] {
        // helpPressedRecently reads this time: for a short while Play, progress, Facebook and
        // e-mail ignore their presses.
        V().lastTimeHelpIconPressed = game().loop.now();
        go2(later(1, "tutorialPane", json::array({"Title"})));
        return true;
      },
      "Help");
  titleIcon(group, "progress.png", W - s, H - 2 * s, Phase::Began, false, L_progressIcon, "Progress");
  // The first free slot above the progress icon. With the share icon shown, device share and
  // settings take H - 4 * s and H - 5 * s; without it they move down to H - 3 * s and H - 4 * s.
  float next = H - 3 * s;
  // An id of at most two characters, such as the 0 of an unconnected player, gets no share icon.
  if (registered && G().text("facebook_ID").size() > 2) {
    TitleIcon share = titleIcon(
        group, "fbshareicon.png", W - s, next, Phase::Ended, true,
        [] {
          callOp("fbShare", {json{{"phase", "ended"}}});
          return true;
        },
        "Facebook share");
    v.fbShareIcon_D = share.group;
    markIcon(share, v.fbShareTransition);
    next -= s;
  }
  TitleIcon device = titleIcon(
      group, "deviceshare.png", W - s, next, Phase::Ended, true,
      [] {
        click();
        callOp("doDeviceShare");
        return true;
      },
      "Device share");
  v.deviceShareIcon_D = device.group;
  markIcon(device, v.deviceShareTransition);
  titleIcon(
      group, "settings.png", W - s, next - s, Phase::Ended, false,
      [] {
        click();
        go2(later(1, "settingsScreen"));
        return true;
      },
      "Settings");

  effect1(group);
}

}  // namespace

bool helpPressedRecently() {
  const Vars& v = V();
  // An unset time counts as not pressed. The limit is exclusive: 1999 after the press still
  // counts, 2000 does not.
  return v.lastTimeHelpIconPressed && game().loop.now() - *v.lastTimeHelpIconPressed < 2000;
}

GameHeading showGameHeading(Node& group, Color subtitleColor) {
  const Vars& v = V();
  const float W = f(v.W);
  const float top = f((G().text("phoneHasNotch") == "YES" ? 0.05 : 0.01) * v.H);
  GameHeading h;
  h.title = engine::newText(&group, v.gameTitle, 0, top, 0, v.font(5), f(v.gameTitleFontSize));
  h.title->fill = engine::Paint::solid(kHubYellow);
  // Placed 0.02 W left of centre, which makes room for the TM that follows and is not part of the
  // measured width.
  h.title->x = (W - h.title->contentWidth()) / 2 - f(0.02 * v.W);
  h.tm = engine::newText(&group, "TM", h.title->x + h.title->contentWidth(), top, 0, v.font(5),
                         f(0.25 * v.mainFontSize));
  h.tm->fill = engine::Paint::solid(kHubYellow);
  h.subtitle = engine::newText(&group, v.gameSubtitle, 0, top + h.title->contentHeight(), 0, v.font(3),
                               f(v.gameSubtitleFontSize));
  h.subtitle->fill = engine::Paint::solid(subtitleColor);
  h.subtitle->x = (W - h.subtitle->contentWidth()) / 2;
  h.bottom = h.subtitle->y + h.subtitle->contentHeight();
  return h;
}

TextButton newTextButton(Node& parent, const TextButtonSpec& spec) {
  // The text comes first, without a parent, because its height at the given width decides the
  // height of the pane. It is inserted after the pane so that it is drawn on top.
  auto text = engine::newText(nullptr, spec.text, spec.x, spec.y + spec.padding, spec.width, spec.font, spec.fontSize,
                              engine::Align::Center);
  text->fill = engine::Paint::solid(kHubWhite);
  const float h = text->contentHeight() + 2 * spec.padding;
  auto pane = engine::newRoundedRect(&parent, spec.x, spec.y, spec.width, h, 0.25f * std::min(h, spec.width));
  pane->fill = engine::Paint::solid(spec.fill);
  pane->strokeColor = spec.stroke;
  pane->strokeWidth = spec.strokeWidth;
  parent.insert(text);
  return {pane, text};
}

double fitBySize(Node& parent, double size, double factor,
                 const std::function<bool(Node& box, double size)>& layout) {
  // Each try gets a fresh group, and a failed one is removed with what layout put into it, so
  // layout must add its nodes to box alone. The last try stays even if it does not fit: with a
  // factor of 0.95, size 1.05 is the last, as 0.9975 would be below 1. The factor must itself be
  // below 1, or a layout that never fits would loop for ever.
  for (;;) {
    auto box = engine::newGroup(&parent);
    if (layout(*box, size) || size * factor < 1) return size;
    box->removeSelf();
    size *= factor;
  }
}

void clearTitleGroup() { engine::removeAndForget(V().G_title); }

void titleScreen(const std::string& from) {
  zprint('a', "titleScreen from " + from);
  playFireworkSound();
  Vars& v = V();
  game().flags.showAchievementScreenFirst = false;
  v.goToConnectScreenFrom.clear();
  // Where play was to go on from another screen no longer holds once the player is back at the hub.
  v.achievementsEarned = 0;
  v.go2AfterAchievements.reset();
  v.go2AfterAchievementsName.clear();
  v.goHereAfterSupportUsScreen = nullptr;
  if (game().flags.justRestoredGame) {
    todayIsLastDayPlayed();  // a game restored from the server earns no free lives today
    game().flags.justRestoredGame = false;
  }
  // Called after a restored game has been marked as played today; the other way round the mark
  // would come too late.
  callOp("addLivesEveryDayIfZero");
  v.reachedTitleScreen = 1;
  removeAd();
  // The old title goes before the new one is built, so icons and switches are drawn from the
  // present state of G.
  clearTitleGroup();
  titleMusic();

  auto group = engine::newGroup(&game().stage.root());
  group->y = f(v.FH);
  v.G_title = group;
  buildTitle(*group);

  groupsIn(1, {{1, "G_title", group}});
  // The origin in from serves the log alone and does not choose what moves out. A new screen that
  // leads back here has to be added to this list, or move its own group out first as
  // closeSettingsScreen does.
  const std::vector<GroupMove> out = {
      {1, "G_connect", v.G_connect},     {1, "G_progress", v.G_progress},   {1, "G_spin", v.G_spin},
      {1, "G_question", v.G_question},   {1, "G_tutorial", v.G_tutorial},   {1, "G_tutorial2", v.G_tutorial2},
      {1, "G_emailReg", v.G_emailReg},   {1, "G_intro", v.G_intro},         {1, "G_readBible", v.G_readBible},
      {1, "G_supportUs", v.G_supportUs}, {1, "G_achievements", v.G_achievements},
      {0, "G_splash", v.G_splash},       {0, "G_disclaimer", v.G_disclaimer}, {2, "G_icons", v.G_icons}};
  groupsOut(out.size(), out);
  // The new title group joined the root last and would cover the pause group, so that is brought
  // to the front again.
  if (auto pause = engine::lockAlive(v.G_pause)) pause->toFront();
  engine::removeAndForget(v.background_D);
  if (auto circles = engine::lockAlive(v.G_movingCircles)) circles->alpha = 1;
  callOp("reportPage", {5});
  askForNotificationsOnceTheServerIdIsKnown();
}

void registerHubOps() {
  // A missing first argument, or one that is not a string, becomes an empty string, so the
  // operation can also be called without arguments.
  registerOp(opWithArgs("titleScreen", [](const Args& a) {
    titleScreen(!a.empty() && a[0].is_string() ? a[0].get<std::string>() : std::string());
  }));
  registerOp(op("clearTitleGroup", clearTitleGroup));
  // L_facebookIcon hands these two names to the login as strings, so they must be spelled the same
  // in both places.
  registerOp(op("L_fbLoginSucceededOnTitle", L_fbLoginSucceededOnTitle));
  registerOp(op("L_fbLoginFailedOnTitle", L_fbLoginFailedOnTitle));
  // The tutorial reached from the Facebook icon logs in on the icon's behalf.
  registerOp(op("L_afterConnectToFacebook", L_fbLoginSucceededOnTitle));
  registerOp(op("ageSelectionScreen", ageSelectionScreen));
  registerOp(opWithArgs("disclaimerScreen", [](const Args& a) {
    disclaimerScreen(!a.empty() && a[0].is_string() ? a[0].get<std::string>() : std::string());
  }));
  registerOp(op("gameIntro", gameIntro));
  registerOp(opWithArgs("tutorialPane", [](const Args& a) {
    tutorialPane(!a.empty() && a[0].is_string() ? a[0].get<std::string>() : std::string());
  }));
  registerOp(op("tutorialPane2", tutorialPane2));
}

}  // namespace lumora

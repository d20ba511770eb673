/*
 * Changes gold, lives, score and level in G, saves them, and animates changes whose icon is on
 * display. Animated changes are split into timed steps of one: a gain is booked when its picture
 * lands, a loss when its picture leaves. Because the saved counters lag behind such requests,
 * goldLeaving and levelsUnderWay hold the part still to come, and checks must take them into
 * account. The same code builds the box that sells lives and gold, hands out the daily lives and
 * puts a game back to its start.
 */
#include "play/economy.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdlib>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/system.h"
#include "app/widgets.h"
#include "play/icons.h"
#include "play/spin.h"
#include "app/sound.h"
#include "play/economy_vars.h"
#include "play/progress_vars.h"

namespace lumora {

namespace {

using engine::Ease;

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
};

// A node that is gone gives an all-zero box, so callers test displayed first.
Box boxOf(const Ref& ref) {
  auto n = engine::lockAlive(ref);
  if (!n) return {};
  const engine::Rect r = n->stageBounds();
  return {r.x1, r.y1, r.width(), r.height()};
}

// A picture of the corner's shape, scale times its width, horizontally centred with its top at the bottom edge.
Box belowTheScreen(const Box& corner, float scale) {
  // For a corner 40 wide, scale 5 and a stage 320 wide, the picture is 200 wide and starts at x =
  // 60.
  const float w = corner.w * scale, h = corner.h * scale;
  return {(static_cast<float>(V().W) - w) / 2, static_cast<float>(V().H), w, h};
}

// A picture flies from one box to another over the whole stage; arrive runs when it lands and it disappears.
void fly(const std::string& picture, const Box& from, const Box& to, double ms, Ease ease,
         std::function<void()> arrive = nullptr) {
  auto img = engine::newImage(&game().stage.root(), game().resourcePath("images/" + picture), from.x, from.y, from.w,
                              from.h);
  engine::TweenSpec t;
  t.target = img;
  t.time = ms;
  t.ease = ease;
  t.to.x = to.x;
  t.to.y = to.y;
  t.to.width = to.w;
  t.to.height = to.h;
  game().loop.tween(t);
  Ref ref = img;
  // The landing is a timer of its own, so the counter changes even if the picture was taken away meanwhile.
  game().loop.after(ms, [ref, arrive]() mutable {
    engine::removeAndForget(ref);
    if (arrive) arrive();
  });
}

// Changes a counter of G by delta, never below 0, and saves.
void bump(const char* field, int delta) {
  G().set(field, std::max(0, G().integer(field) + delta));
  saveGame();
}

void sendUpdate(double delay) {
  go2(GoTo{delay, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})});
}

// The interval between coins or hearts: 250 ms, shortened so that the last starts within 5000 ms.
double stepInterval(int k) { return 250.0 * k > 5000 ? 5000.0 / k : 250.0; }

enum class Counter { Gold, Lives };

// Books one coin or heart. The corner is tested again at every step, because the screen can change
// between the timers of one request; without the corner the counter changes at once and no picture
// flies.
void stepOnce(Counter which, bool gain) {
  Vars& v = V();
  const bool gold = which == Counter::Gold;
  const char* field = gold ? "goldCoins" : "lives";
  const Ref& corner = gold ? economyVars().goldCoin_D : economyVars().heart_D;
  const std::string picture = gold ? "coin.png" : "heart.png";
  // Falls in the same call that takes the coin from goldCoins, so the spendable amount stays
  // level: 10 coins with 3 leaving is 7, and after one step 9 with 2 leaving is still 7.
  if (gold && !gain) economyVars().goldLeaving = std::max(0, economyVars().goldLeaving - 1);
  if (!displayed(corner)) {
    bump(field, gain ? 1 : -1);
    return;
  }
  const Box place = boxOf(corner);
  if (gain) {
    if (gold) playSound(v.s_woosh);
    // field points to a string literal, so the captured pointer is still valid when the picture
    // lands.
    fly(picture, belowTheScreen(place, 5), place, gold ? 400 : 1500, Ease::OutCubic, [gold, field] {
      bump(field, 1);
      Vars& vars = V();
      if (gold) {
        displayIconsIfNotOnTitleScreen();
        playSound(vars.s_coins);
      } else {
        displayIcons();
        const double now = game().loop.now();
        // Hearts can land 250 ms apart, so the harp is held back until more than 1500 ms have
        // passed since it last played; otherwise each heart would start it again.
        if (now - vars.lastTimeWePlayedHarpSound > 1500) {
          vars.lastTimeWePlayedHarpSound = now;
          playSound(vars.s_harp);
        }
      }
    });
    return;
  }
  if (gold)
    playSound(v.s_woosh);
  else
    playSound(v.s_slidedown, 0.6);
  // The loss is saved before the flight begins, so it stands even if the picture never lands.
  bump(field, -1);
  displayIcons();
  fly(picture, place, belowTheScreen(place, gold ? 5 : 3), gold ? 400 : 500, Ease::InCubic);
}

// Moves k coins or hearts one at a time, then tells the server.
void animateCounter(Counter which, int amount) {
  // An amount of 0 starts no steps but still sends the update, after two intervals.
  const int k = std::abs(amount);
  // 4 coins start 250 ms apart; 40 would need 10000 ms, so they start 5000 / 40 = 125 ms apart.
  const double t = stepInterval(k);
  const bool gain = amount > 0;
  // The whole sum is reserved before the first timer fires, so a second purchase made meanwhile
  // cannot count on the same coins.
  if (which == Counter::Gold && !gain) economyVars().goldLeaving += k;
  for (int i = 1; i <= k; ++i) game().loop.after(i * t, [which, gain] { stepOnce(which, gain); });
  sendUpdate((k + 2) * t);
}

// Completes one level step, either when its picture lands or directly when the level icon is not
// displayed. The pending count drops and the level rises in the same call, which keeps
// levelWithStepsUnderWay steady. first marks the first step of a request, so that gaining several
// levels starts the music once.
void levelArrives(bool first) {
  Vars& v = V();
  economyVars().levelsUnderWay = std::max(0, economyVars().levelsUnderWay - 1);
  if (first) playMusic(v.levelUpArrives, 0, 0, 2000);
  G().set("level", G().integer("level") + 1);
  // The achievements screen, when it is up, shows the level too.
  if (displayed(v.G_achievements))
    if (auto shown = engine::lockAlive(progressVars().levelText_D)) shown->setText(G().text("level"));
  // Steps add one level at a time, so a rise past 30 cannot skip this test; the flag makes it act
  // only once, even if a new game reaches 30 again.
  if (G().integer("level") == 30 && G().integer("level30") == 0) {
    G().set("level30", 1);
    saveGame();
  }
  playSound(v.s_woosh);
  saveGame();
  displayIconsIfNotOnTitleScreen();
  sendUpdate(1);
}

GoTo after1(Op o, json args = json::array()) { return GoTo{1, std::move(o), std::move(args)}; }

}  // namespace

// Every 25th point earns a coin: going from 24 to 25 raises coinsEarned and calls addToGold(1),
// while 26 gives nothing. coinsEarned rises at once, though the coin itself may still be flying
// when this returns.
void addOneToScore() {
  const int score = G().integer("score") + 1;
  G().set("score", score);
  playScore();
  if (score % 25 == 0) {
    G().set("coinsEarned", G().integer("coinsEarned") + 1);
    addToGold(1);
  }
  saveGame();
  displayIcons();
}

// Returns true once the change is accepted, which with animation is before the coins have moved.
// An empty result means the gold does not suffice: nothing was taken and the box for getting more
// was opened instead.
std::optional<bool> addToGold(int amount) {
  const int gold = G().integer("goldCoins");
  // Coins that are still leaving one at a time are spent already.
  if (amount < 0 && gold - economyVars().goldLeaving + amount < 0) {
    // With 10 coins, 4 of them leaving, a cost of 7 gives 10 - 4 - 7 = -1 and ends here; a cost of
    // 6 gives 0 and is accepted.
    callOp("getMoreLivesAndGold", {"Gold"});
    return std::nullopt;
  }
  if (!displayed(economyVars().goldCoin_D)) {
    // Without the corner icons on display the gold changes at once, unanimated.
    G().set("goldCoins", gold + amount);
    saveGame();
    return true;
  }
  animateCounter(Counter::Gold, amount);
  return true;
}

// Unlike gold, a loss of lives is not refused when too few are left; bump stops at 0, so taking 3
// from 2 leaves 0.
void addToLives(int amount) {
  if (!displayed(economyVars().heart_D)) {
    bump("lives", amount);
    return;
  }
  animateCounter(Counter::Lives, amount);
}

// The level once all flying steps have landed: level 4 with two under way gives 6, and after one
// landing 5 + 1 is still 6.
int levelWithStepsUnderWay() { return G().integer("level") + economyVars().levelsUnderWay; }

// The steps are counted as pending before any timer runs, so levelWithStepsUnderWay is right as
// soon as this returns. Zero or negative steps do nothing. Steps start 100 ms apart and fly for
// 1500 ms, so several pictures can be in the air together.
void addToLevel(int steps) {
  if (steps > 0) economyVars().levelsUnderWay += steps;
  for (int i = 1; i <= steps; ++i) {
    const bool first = i == 1;
    game().loop.after(i * 100.0, [first] {
      Vars& v = V();
      if (!displayed(v.level_D)) {
        levelArrives(first);
        return;
      }
      const Box place = boxOf(v.level_D);
      // The picture starts at eight times the icon's size with its centre on the bottom edge: an
      // icon 30 high gives 240, which on a stage 480 high starts at y = 360.
      Box start{0, 0, place.w * 8, place.h * 8};
      start.x = (static_cast<float>(v.W) - start.w) / 2;
      start.y = static_cast<float>(v.H) - start.h / 2;
      fly("level.png", start, place, 1500, Ease::OutCubic, [first] { levelArrives(first); });
    });
  }
}

// Rounds to one decimal by way of tenths: 45.46 becomes 454.6, then 455, then 45.5.
std::string trimPCT(double percent) { return formatNumber(std::round(percent * 10) / 10); }

// Only a text ending in ".0%" is shortened: "45.0%" becomes "45%", while "45.5%" comes back
// unchanged.
std::string trimPCT(const std::string& text) {
  const std::string zero = ".0%";
  if (text.size() >= zero.size() && text.compare(text.size() - zero.size(), zero.size(), zero) == 0)
    return text.substr(0, text.size() - zero.size()) + "%";
  return text;
}

// Two digits each for day and month, so 3 November is "0311"; tm_mon counts from 0, hence the + 1.
// It is compared for equality with lastDayPlayed, and changes at local midnight.
std::string todayDayAndMonth() {
  const std::time_t t = static_cast<std::time_t>(getDateTimeValue());
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d", local.tm_mday, local.tm_mon + 1);
  return buf;
}

// Builds the box from what the player can use now: affordable trades of gold for lives, the
// connect offer while unregistered, the products, and a last choice that leaves without buying.
// Any item other than "Lives" is treated as gold.
void getMoreLivesAndGold(const std::string& item, bool fromSupport) {
  Vars& v = V();
  const bool lives = item == "Lives";
  economyVars().goHereAfterPurchase = fromSupport ? v.goHereAfterSupportUsScreen : nullptr;
  const int gold = G().integer("goldCoins");
  MessageParams box;
  box.fullScreen = fromSupport && gold > 0;
  box.text = box.fullScreen ? "Thank you\nfor support!" : "Out of " + item + ".\nGet More!";
  // Music that is already playing is left alone, so opening the box again does not restart it.
  if (G().integer("buyer") == 0 && v.currentMusic != v.moneyMusic) playMusic(v.moneyMusic, -1, 0, 0);

  auto& choices = box.choices;
  // choices is a flat list in which a label is followed by its action; adding both through here
  // keeps the pairs together.
  auto add = [&choices](const std::string& label, ChoiceItem action) {
    choices.emplace_back(label);
    choices.push_back(std::move(action));
  };
  if (lives) {
    for (size_t i = 0; i < v.goldCostForLives.size(); ++i) {
      // Trades the player cannot pay for are left out. The two lists are parallel, and the action
      // gets the position counted from 1, as L_getLivesForGold expects.
      if (gold < v.goldCostForLives[i]) continue;
      const int index = static_cast<int>(i) + 1;
      add(std::to_string(v.livesForGold[i]) + " Lives for " + std::to_string(v.goldCostForLives[i]) + " Gold",
          std::vector<GoTo>{after1(op("L_getLivesForGold", [index] { L_getLivesForGold(index); }))});
    }
  }
  if (G().integer("registration") == 0 && !fromSupport)
    add("Connect for " + std::to_string(v.livesForRegistration) + " Lives & " + std::to_string(v.goldForRegistration) +
            " Gold!",
        std::vector<GoTo>{after1(namedOp("connectScreen"))});
  for (size_t i = 0; i < v.productDescriptions.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    add(v.productDescriptions[i],
        std::vector<GoTo>{after1(op("L_getLivesAndGoldForMoney", [index] { L_getLivesAndGoldForMoney(index); })),
                          after1(op("restartMainMusic", restartMainMusic))});
  }
  if (lives) {
    // Stamping today makes addLivesEveryDayIfZero wait for another date, as the label below
    // promises.
    G().set("lastDayPlayed", todayDayAndMonth());
    saveGame();
    add(std::to_string(v.freeLivesTomorrow) + " FREE Lives Tomorrow", std::vector<GoTo>{after1(namedOp("titleScreen"))});
  } else {
    ChoiceItem action;  // only closes the box
    // The stored destination is cleared 50 ms after the choice, well behind the 1 ms step that
    // goes there, so it does not linger for a later box.
    if (gold > 0 && v.goHereAfterSupportUsScreen)
      action = std::vector<GoTo>{after1(op("goHereAfterSupportUsScreen", v.goHereAfterSupportUsScreen)),
                                 GoTo{50, op("clearGoHereAfterSupportUsScreen", [] { V().goHereAfterSupportUsScreen = nullptr; })}};
    add("No Purchase Now", action);
  }
  box.fontSize = 0.75 * v.mainFontSize;
  displayMessage(box);
}

// index counts from 1. Values outside the list are ignored, including the 0 that the registered
// operation passes when its argument is missing or not a number.
void L_getLivesForGold(int index) {
  Vars& v = V();
  if (index < 1 || index > static_cast<int>(v.livesForGold.size())) return;
  const size_t i = static_cast<size_t>(index - 1);
  v.numberOfLivesReceivedForTradingGold = v.livesForGold[i];
  v.numberOfGoldTradedForLives = v.goldCostForLives[i];
  addToLives(v.livesForGold[i]);
  addToGold(-v.goldCostForLives[i]);
  go2(after1(namedOp("accessDB"), json::array({json{{"command", "reportGoldForLivesTrade"}}})));
  restartMainMusic();
}

void L_getLivesAndGoldForMoney(int index) { callOp("products_purchase", {index}); }

// Gives the free lives only to a player with none left and a stamp from another day, then stamps
// today, so a second call on the same day adds nothing. Pending local notifications are cancelled
// whether or not lives were given.
void addLivesEveryDayIfZero() {
  const std::string today = todayDayAndMonth();
  if (G().integer("lives") == 0 && G().text("lastDayPlayed") != today) {
    G().set("lives", V().freeLivesTomorrow);
    G().set("lastDayPlayed", today);
    saveGame();
    zprint('a', "Added " + std::to_string(V().freeLivesTomorrow) + " Lives!!!");
  }
  if (G().text("localNotifications", "none") != "none") {
    game().platform->notifications->cancelAll();
    G().set("localNotifications", "none");
    saveGame();
  }
}

namespace {

// What both ways back to a new game set alike.
void backToTheStart() {
  G().set("numberOfQuestionsAnswered", 0);
  G().set("numberOfQuestionsAnsweredRight", 0);
  // Entry 0 belongs to no category; categories 1 to 5 start at 1.
  G().set("questionCounterPerCategory", json::array({0, 1, 1, 1, 1, 1}));
  G().set("score", 0);
  G().set("level", 1);
  G().set("howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 1);
}

int floorOf(bool simulator, int normal, int inSimulator) { return simulator ? inSimulator : normal; }

}  // namespace

// The defaults act as floors, so a reset does not take away a larger stock: with a default of 3, 1
// life becomes 3 and 8 stay 8. On the simulator lives are set exactly, even downwards, while gold
// is still only raised.
void resetGame() {
  const Vars& v = V();
  const bool simulator = v.isSimulator == 1;
  backToTheStart();
  G().set("friendsInvited", 0);
  G().set("coinsEarned", 0);
  // Set only when absent, so clicks already recorded survive a reset.
  if (!G().has("powerUpsTutorialClicked")) G().set("powerUpsTutorialClicked", json::array({0, 0, 0, 0}));
  const int livesFloor = floorOf(simulator, v.defaultLives, v.defaultLivesSimulator);
  const int goldFloor = floorOf(simulator, v.defaultGold, v.defaultGoldSimulator);
  if (simulator)
    G().set("lives", livesFloor);
  else if (G().integer("lives") < livesFloor)
    G().set("lives", livesFloor);
  if (G().integer("goldCoins") < goldFloor) G().set("goldCoins", goldFloor);
  saveGame();
}

// Begins a new game for the same player: unlike resetGame it keeps lives, friendsInvited and
// coinsEarned, and it stamps the start time. Everything is saved before startGame is scheduled a
// second later.
void startGameOver() {
  const Vars& v = V();
  G().set("dtStarted", getDateTimeValue());
  G().set("questionsRightWithHelp", 0);
  G().set("dateStarted", getDateString());
  backToTheStart();
  const int goldFloor = floorOf(v.isSimulator == 1, v.defaultGold, v.defaultGoldSimulator);
  if (G().integer("goldCoins") < goldFloor) G().set("goldCoins", goldFloor);
  saveGame();
  logLine("startGameOver now going to startGame");
  go2(GoTo{1000, namedOp("startGame")});
}

void registerEconomyOps() {
  registerOp(op("addOneToScore", addOneToScore));
  // A missing or non-numeric first argument becomes 0, which adds no gold, lives or levels.
  auto firstInt = [](const Args& a) { return !a.empty() && a[0].is_number() ? a[0].get<int>() : 0; };
  registerOp(opWithArgs("addToGold", [firstInt](const Args& a) { addToGold(firstInt(a)); }));
  registerOp(opWithArgs("addToLives", [firstInt](const Args& a) { addToLives(firstInt(a)); }));
  registerOp(opWithArgs("addToLevel", [firstInt](const Args& a) { addToLevel(firstInt(a)); }));
  registerOp(opWithArgs("getMoreLivesAndGold", [](const Args& a) {
    const std::string item = !a.empty() && a[0].is_string() ? a[0].get<std::string>() : "Lives";
    // Any given second argument other than false or 0 is the support form.
    bool fromSupport = false;
    if (a.size() > 1 && !a[1].is_null()) fromSupport = a[1].is_boolean() ? a[1].get<bool>() : !(a[1].is_number() && a[1] == 0);
    getMoreLivesAndGold(item, fromSupport);
  }));
  registerOp(opWithArgs("L_getLivesForGold", [firstInt](const Args& a) { L_getLivesForGold(firstInt(a)); }));
  registerOp(opWithArgs("L_getLivesAndGoldForMoney",
                        [firstInt](const Args& a) { L_getLivesAndGoldForMoney(firstInt(a)); }));
  registerOp(op("addLivesEveryDayIfZero", addLivesEveryDayIfZero));
  registerOp(op("resetGame", resetGame));
  registerOp(op("startGameOver", startGameOver));
  // The icon and spin operations are registered from here too, so one call covers all three
  // groups.
  registerIconOps();
  registerSpinOps();
}

}  // namespace lumora

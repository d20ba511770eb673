/*
 * Checks the player's score, gold, lives and level, the corner icons that show them, the menu for
 * getting more, and the resets for a new game. With the icons on display a change is spread over
 * time: each unit gets a flying picture, a gain counts when its picture lands, and a loss counts
 * when its picture starts. Without the icons, gold and lives change at once. The tests therefore
 * move the clock to exact moments and compare the record, the pictures on the stage root and the
 * mixer's calls.
 */
#include "play/economy.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/icons.h"
#include "support/test_game.h"
#include "play/economy_vars.h"

using namespace lumora;
using lumora::testing::TestGame;
using lumora::testing::textsContaining;

namespace {

// A started game with the corner icons on display and nothing else scheduled to come in.
struct Play {
  TestGame t;
  explicit Play(int gold = 50, int lives = 10) {
    // The title screen is replaced by an empty operation before start(), so that the start-up
    // cannot bring in its pictures or sounds.
    registerOp(op("titleScreen", [] {}));
    t.start();
    G().set("goldCoins", gold);
    G().set("lives", lives);
    displayIcons();
    mark = t.mixer().calls.size();
  }
  // Index of the first mixer call after the set-up; sounds() counts from here, so what start() and
  // the first display of the icons played is left out.
  size_t mark = 0;
  int gold() const { return G().integer("goldCoins"); }
  int lives() const { return G().integer("lives"); }
  size_t sounds(const std::string& file) {
    size_t n = 0;
    for (size_t i = mark; i < t.mixer().calls.size(); ++i)
      n += t.mixer().calls[i].what == "play" && t.mixer().calls[i].sound == file;
    return n;
  }
};

// When the last server update of the player's counters is due, -1 when none is scheduled.
double updateDue() {
  double due = -1;
  for (const auto& p : pendingGoTos())
    if (p.name == "accessDB") due = p.due;
  // A pending accessDB does not tell what it will ask for, so the log must also hold the update
  // command; without it the answer is -1 even if a call is pending.
  return game().log.contains("\"command\":\"updateMainGameVariables\"") ? due : -1;
}

// The flying pictures: images on the stage root outside every group.
std::vector<engine::Node*> flying(const std::string& picture) {
  std::vector<engine::Node*> out;
  // Only the root's direct children are looked at. The corner's own coin, heart and level pictures
  // lie deeper, inside the icons' group, and so do not disturb the counts.
  for (const auto& n : game().stage.root().children())
    if (n->kind() == engine::Kind::Image && n->imagePath.find(picture) != std::string::npos) out.push_back(n.get());
  return out;
}

}  // namespace

TEST(Score, EveryTwentyFifthPointPaysACoin) {
  // The new score decides: 24 becomes 25, a multiple of 25, and pays a coin, while 25 becomes 26
  // and pays nothing.
  struct Case {
    int from, coinsEarned, gold;
  } cases[] = {{24, 1, 51}, {25, 0, 50}, {49, 1, 51}};
  for (const auto& c : cases) {
    TestGame t;
    t.start();
    G().set("score", c.from);
    G().set("goldCoins", 50);
    G().set("coinsEarned", 0);
    addOneToScore();
    EXPECT_EQ(G().integer("score"), c.from + 1);
    EXPECT_EQ(G().integer("coinsEarned"), c.coinsEarned) << c.from;
    EXPECT_EQ(G().integer("goldCoins"), c.gold) << c.from;
    EXPECT_EQ(t.mixer().callsOf("play").back().sound, "scorebeep3.mp3");
  }
}

TEST(Gold, SpendingMoreThanHeldIsRefusedAndOpensTheMenu) {
  TestGame t;
  t.start();
  G().set("goldCoins", 4);
  // An empty optional means the spending was refused. Here 4 - 5 would go below zero, so the gold
  // stays at 4 and the menu opens; spending exactly 4 is allowed and leaves 0.
  EXPECT_FALSE(addToGold(-5).has_value());
  EXPECT_EQ(G().integer("goldCoins"), 4);
  EXPECT_EQ(textsContaining(game().stage.root(), "Out of Gold.\nGet More!").size(), 1u);
  EXPECT_EQ(addToGold(-4), std::optional<bool>(true));
  EXPECT_EQ(G().integer("goldCoins"), 0);
  EXPECT_EQ(updateDue(), -1) << "no server report without the corner icons";
}

TEST(Gold, ThirtyCoinsFlyInOneEvery5000Over30MsAndTheServerHearsAfter32Steps) {
  Play p(0);
  // About 166.7 ms lie between two coins. Coin n starts at n steps, so the first is in the air
  // after one step, and 32 steps come to about 5333 ms.
  const double step = 5000.0 / 30;
  addToGold(30);
  EXPECT_NEAR(updateDue(), game().loop.now() + 32 * step, 1e-6);
  const auto corner = engine::lockAlive(economyVars().goldCoin_D)->stageBounds();
  p.t.advance(step);
  auto coins = flying("coin.png");
  ASSERT_EQ(coins.size(), 1u);
  // A coin starts at five times the width of the corner's coin, centred, with its top on the
  // bottom edge of the stage.
  EXPECT_FLOAT_EQ(coins[0]->width, 5 * corner.width());
  EXPECT_FLOAT_EQ(coins[0]->y, static_cast<float>(V().H));
  EXPECT_FLOAT_EQ(coins[0]->x, (static_cast<float>(V().W) - coins[0]->width) / 2);
  EXPECT_EQ(p.sounds("swipe1.mp3"), 1u);
  p.t.advance(399);
  EXPECT_EQ(p.gold(), 0) << "a coin counts when it lands, 400 ms after it starts";
  p.t.advance(1);
  EXPECT_EQ(p.gold(), 1);
  EXPECT_EQ(p.sounds("coins.mp3"), 1u);
  // The last coin starts at 5000 ms and lands at 5400; the clock now stands at 31 steps plus 400
  // ms, about 5567, so all thirty have landed.
  p.t.advance(30 * step);
  EXPECT_EQ(p.gold(), 30);
  EXPECT_TRUE(flying("coin.png").empty());
}

TEST(Gold, ALossDropsAtOnceAndTheCoinsFlyAway) {
  Play p(10);
  addToGold(-3);
  // Spreading 5000 ms over three coins would put them 1667 ms apart, but small amounts go at 250
  // ms each. The report is due two steps after the last coin, as with thirty: 3 + 2 = 5 steps.
  EXPECT_DOUBLE_EQ(updateDue(), game().loop.now() + 5 * 250);
  p.t.advance(250);
  EXPECT_EQ(p.gold(), 9);
  EXPECT_EQ(engine::lockAlive(economyVars().goldTextObj_D)->text(), "9");
  ASSERT_EQ(flying("coin.png").size(), 1u);
  // The three coins start at 250, 500 and 750 ms, and each takes its unit from the gold at its
  // start: 10, 9, 8, 7.
  p.t.advance(500);
  EXPECT_EQ(p.gold(), 7);
  p.t.advance(400);
  EXPECT_TRUE(flying("coin.png").empty()) << "each coin is gone 400 ms after it started";
}

TEST(Gold, CoinsUnderWayStillCountWhenTheIconsGo) {
  Play p(0);
  addToGold(4);
  // At 260 ms the first coin is in the air and three have yet to start. Removing the icons now
  // takes away the place they fly to, yet all four must still be added.
  p.t.advance(260);
  engine::removeAndForget(V().G_icons);
  p.t.advance(5000);
  EXPECT_EQ(p.gold(), 4);
}

TEST(Lives, HeartsFlyInSlowlyWithTheHarpAtMostOnceIn1500Ms) {
  Play p(50, 1);
  addToLives(2);
  // Hearts start 250 ms apart and fly for 1500 ms, so the two land at 1750 and 2000 ms. The first
  // advance stops exactly at the first landing.
  p.t.advance(250 + 1500);
  EXPECT_EQ(p.lives(), 2);
  EXPECT_EQ(p.sounds("harp.mp3"), 1u);
  p.t.advance(250);
  EXPECT_EQ(p.lives(), 3);
  EXPECT_EQ(p.sounds("harp.mp3"), 1u) << "the second heart lands 250 ms after the first";
  EXPECT_EQ(p.sounds("swipe1.mp3"), 0u);
}

TEST(Lives, ALossDropsAtOnceAndNeverBelowZero) {
  Play p(50, 1);
  // Two lives are taken from a player who has one: the first step brings the count to 0, and the
  // second, at 500 ms, must leave it there.
  addToLives(-2);
  p.t.advance(250);
  EXPECT_EQ(p.lives(), 0);
  const auto plays = p.t.mixer().callsOf("play");
  ASSERT_FALSE(plays.empty());
  EXPECT_EQ(plays.back().sound, "slidedown.mp3");
  EXPECT_NEAR(p.t.mixer().volume(plays.back().channel), 0.85 * 0.6, 1e-6);
  ASSERT_EQ(flying("heart.png").size(), 1u);
  p.t.advance(250 + 500);
  EXPECT_EQ(p.lives(), 0);
  EXPECT_TRUE(flying("heart.png").empty());
  // Without the corner icons the change is at once.
  engine::removeAndForget(V().G_icons);
  // The clock is not moved from here on. The loss stops at 0 and leaves no debt, so the gain of 4
  // gives 4 and not 1.
  addToLives(-3);
  EXPECT_EQ(p.lives(), 0);
  addToLives(4);
  EXPECT_EQ(p.lives(), 4);
}

TEST(Level, BadgesFlyInOneHundredMsApartAndTheFirstPlaysTheArrivalTune) {
  Play p;
  G().set("level", 28);
  addToLevel(2);
  // The badges start at 100 and 200 ms and fly for 1500 ms, so level 29 is reached at 1600 ms and
  // level 30 at 1700.
  p.t.advance(100);
  auto badges = flying("level.png");
  ASSERT_EQ(badges.size(), 1u);
  const auto corner = engine::lockAlive(V().level_D)->stageBounds();
  EXPECT_FLOAT_EQ(badges[0]->width, 8 * corner.width());
  // The badge starts with its centre on the bottom edge, so its upper half is already in view.
  EXPECT_FLOAT_EQ(badges[0]->y + badges[0]->height / 2, static_cast<float>(V().H));
  p.t.advance(1499);
  EXPECT_EQ(G().integer("level"), 28);
  p.t.advance(1);
  EXPECT_EQ(G().integer("level"), 29);
  EXPECT_EQ(engine::lockAlive(economyVars().levelTextObj_D)->text(), "29");
  p.t.advance(100);
  EXPECT_EQ(G().integer("level"), 30);
  EXPECT_EQ(G().integer("level30"), 1);
  const auto music = p.t.mixer().callsOf("music");
  ASSERT_FALSE(music.empty());
  EXPECT_EQ(music.back().sound, "m1001_64.mp3");
  size_t arrivals = 0;
  for (const auto& m : music) arrivals += m.sound == "m1001_64.mp3";
  // Two badges land but the tune is started once; a second start would cut into the first.
  EXPECT_EQ(arrivals, 1u);
  EXPECT_EQ(p.sounds("swipe1.mp3"), 2u);
}

TEST(Level, WithoutTheCornerPictureAStepCountsAtOnceAndBringsTheIcons) {
  TestGame t;
  t.start();
  // With no icon to fly to, the first step takes level 1 to 2 at 100 ms and displays the icons.
  // The second badge can then start at 200 ms and land at 1700.
  addToLevel(2);
  t.advance(100);
  EXPECT_EQ(G().integer("level"), 2);
  EXPECT_TRUE(displayed(V().level_D));
  t.advance(100);
  EXPECT_EQ(flying("level.png").size(), 1u) << "the second badge has a place to fly to";
  t.advance(1500);
  EXPECT_EQ(G().integer("level"), 3);
}

TEST(Percent, AZeroDecimalIsDropped) {
  // Only a decimal part that is a single zero goes: "100.0%" keeps the zeros of its whole number,
  // and "10.05%" stays because another digit follows the zero.
  const std::pair<const char*, const char*> cases[] = {
      {"75.0%", "75%"}, {"66.6%", "66.6%"}, {"100.0%", "100%"}, {"0.0%", "0%"}, {"10.05%", "10.05%"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(trimPCT(std::string(in)), out) << in;
}

TEST(CornerIcons, TheRowIsSizedByItsNumbers) {
  TestGame t;
  t.start();
  G().set("score", 12345);
  G().set("level", 4);
  G().set("lives", 10);
  G().set("goldCoins", 250);
  displayIcons();
  const Vars& v = V();
  const double u = v.W / 23;
  // The size of the row is rounded down to a whole number; a stage 320 wide would give 1.5 * 320 /
  // 23 = 20.87, and so 20.
  const float f = static_cast<float>(std::floor(1.5 * u));
  EXPECT_DOUBLE_EQ(economyVars().topLineFontSize, f);
  auto level = engine::lockAlive(v.level_D), levelText = engine::lockAlive(economyVars().levelTextObj_D);
  auto heart = engine::lockAlive(economyVars().heart_D), lives = engine::lockAlive(economyVars().livesTextObj_D);
  auto coin = engine::lockAlive(economyVars().goldCoin_D), gold = engine::lockAlive(economyVars().goldTextObj_D);
  auto score = engine::lockAlive(economyVars().scoreTextObj_D);
  EXPECT_FLOAT_EQ(engine::lockAlive(economyVars().emoji_D)->x, static_cast<float>(0.005 * v.W));
  // The level picture is placed from the measured end of the score text, so a longer score pushes
  // the rest of the row to the right.
  EXPECT_NEAR(level->x, score->x + score->contentWidth() + u, 1e-3);
  EXPECT_NEAR(levelText->x, level->x + f - 0.003 * v.W, 1e-3);
  EXPECT_NEAR(lives->x, heart->x + f, 1e-3);
  EXPECT_NEAR(gold->x, coin->x + f, 1e-3);
  EXPECT_FLOAT_EQ(coin->height, f);
  EXPECT_FLOAT_EQ(level->height, 0.8f * f);
  EXPECT_NEAR(v.bottomOfIcons, f + 0.005 * v.H, 1e-6);
  EXPECT_EQ(gold->text(), "250");
  // An update replaces the numbers and keeps the size.
  G().set("goldCoins", 251);
  displayIcons();
  // Comparing the pointers shows that the same text node was changed in place; a rebuild would
  // have made a new one.
  EXPECT_EQ(engine::lockAlive(economyVars().goldTextObj_D).get(), gold.get());
  EXPECT_EQ(gold->text(), "251");
  EXPECT_FLOAT_EQ(gold->fontSize(), f);
}

TEST(CornerIcons, NumbersThatOutgrowTheRowRebuildItSmaller) {
  TestGame t;
  t.start();
  displayIcons();
  const float before = static_cast<float>(economyVars().topLineFontSize);
  G().set("score", 1234567890);
  G().set("goldCoins", 1234567890);
  displayIcons();
  EXPECT_LT(economyVars().topLineFontSize, before);
  auto gold = engine::lockAlive(economyVars().goldTextObj_D);
  EXPECT_FLOAT_EQ(gold->fontSize(), static_cast<float>(economyVars().topLineFontSize));
  EXPECT_EQ(economyVars().lastIconDisplayTime, std::optional<double>(game().loop.now()));
}

TEST(CornerIcons, ANotchPushesTheRowDown) {
  Options o;
  // The notch belongs to the options, which must be complete before the game is made from them.
  o.safeTop = 44;
  o.platform = "ios";
  TestGame t(o);
  t.start();
  displayIcons();
  EXPECT_GT(V().notchAddY, 0);
  EXPECT_FLOAT_EQ(engine::lockAlive(economyVars().scoreTextObj_D)->y, static_cast<float>(V().notchAddY));
  EXPECT_NEAR(V().bottomOfIcons, V().notchAddY + economyVars().topLineFontSize + 0.005 * V().H, 1e-6);
}

TEST(GetMore, OutOfLivesListsTheTradesThePlayerCanPay) {
  // With 120 gold the trades for 50 and 100 can be paid and the one for 150 cannot, so only the
  // first two are listed.
  Play p(120, 0);
  G().set("registration", 0);
  getMoreLivesAndGold("Lives");
  engine::Node& root = game().stage.root();
  EXPECT_EQ(textsContaining(root, "Out of Lives.\nGet More!").size(), 1u);
  EXPECT_EQ(textsContaining(root, "4 Lives for 50 Gold").size(), 1u);
  EXPECT_EQ(textsContaining(root, "10 Lives for 100 Gold").size(), 1u);
  EXPECT_TRUE(textsContaining(root, "18 Lives for 150 Gold").empty());
  EXPECT_EQ(textsContaining(root, "Connect for 5 Lives & 10 Gold!").size(), 1u);
  EXPECT_EQ(textsContaining(root, ">250 Lives & 600 Gold  $18.99").size(), 1u);
  EXPECT_EQ(textsContaining(root, "5 FREE Lives Tomorrow").size(), 1u);
  // Opening the menu stamps today as the last day played, which keeps the daily lives from being
  // given on the same day.
  EXPECT_EQ(G().text("lastDayPlayed"), todayDayAndMonth());
  EXPECT_EQ(p.t.mixer().callsOf("music").back().sound, "m2080_03.mp3");
  EXPECT_FLOAT_EQ(textsContaining(root, "5 FREE")[0]->fontSize(), static_cast<float>(0.75 * V().mainFontSize));

  // The 100-gold trade: ten hearts in, a hundred coins out, and the trade reported.
  auto label = textsContaining(root, "10 Lives for 100 Gold")[0];
  const auto b = label->stageBounds();
  p.t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  p.t.advance(1);
  EXPECT_EQ(V().numberOfLivesReceivedForTradingGold, 10);
  EXPECT_EQ(V().numberOfGoldTradedForLives, 100);
  EXPECT_TRUE(p.t.logged("reportGoldForLivesTrade"));
  // Hearts and coins fly at the same time, and 6000 ms lets both end: 0 + 10 lives and 120 - 100 =
  // 20 gold.
  p.t.advance(6000);
  EXPECT_EQ(p.lives(), 10);
  EXPECT_EQ(p.gold(), 20);
  EXPECT_EQ(p.t.mixer().callsOf("music").back().sound, "m1251_01.mp3");
}

TEST(GetMore, TheSupportFormThanksAndOffersNoConnection) {
  Play p(30);
  G().set("registration", 0);
  bool wentOn = false;
  // The support form hands this callback to goHereAfterPurchase, and declining runs it too, so the
  // player moves on either way.
  V().goHereAfterSupportUsScreen = [&wentOn] { wentOn = true; };
  getMoreLivesAndGold("Gold", true);
  engine::Node& root = game().stage.root();
  EXPECT_EQ(textsContaining(root, "Thank you\nfor support!").size(), 1u);
  EXPECT_TRUE(textsContaining(root, "Connect for").empty());
  EXPECT_TRUE(textsContaining(root, "Lives for").empty());
  EXPECT_TRUE(static_cast<bool>(economyVars().goHereAfterPurchase));
  auto label = textsContaining(root, "No Purchase Now")[0];
  const auto b = label->stageBounds();
  p.t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  p.t.advance(1);
  EXPECT_TRUE(wentOn);
  // The plain form clears where a purchase goes on.
  getMoreLivesAndGold("Gold");
  EXPECT_FALSE(static_cast<bool>(economyVars().goHereAfterPurchase));
}

TEST(DailyLives, FiveOnANewDayWhenNoneAreLeft) {
  struct Case {
    int lives;
    bool sameDay;
    int expected;
  } cases[] = {{0, false, 5}, {0, true, 0}, {3, false, 3}};
  for (const auto& c : cases) {
    TestGame t;
    t.start();
    G().set("lives", c.lives);
    // "0" matches no day and month, so it serves as any earlier day. The lives come only when the
    // day is new and none are left.
    G().set("lastDayPlayed", c.sameDay ? todayDayAndMonth() : "0");
    addLivesEveryDayIfZero();
    EXPECT_EQ(G().integer("lives"), c.expected) << c.lives << c.sameDay;
    EXPECT_EQ(t.logged("Added 5 Lives!!!"), c.expected == 5);
  }
}

TEST(DailyLives, TheMenuPromisesThemForTheNextCalendarDay) {
  std::string saved;
  {
    Play p(0, 0);
    // A reminder is set up both on the device and in the record, to show that the daily check
    // clears both even when it gives no lives.
    game().platform->notifications->schedule({3600, "m", 1, ""});
    G().set("localNotifications", "scheduled");
    getMoreLivesAndGold("Lives");
    addLivesEveryDayIfZero();
    EXPECT_EQ(p.lives(), 0) << "not on the day the menu promised them";
    EXPECT_EQ(G().text("localNotifications"), "none");
    EXPECT_TRUE(game().platform->notifications->scheduled().empty());
    saved = p.t.savedGame();
  }
  // The next calendar day, and the same day and month a year on.
  const std::pair<double, int> days[] = {{1798761600 + 86400, 5}, {1798761600 + 365 * 86400.0, 0}};
  for (const auto& [clock, lives] : days) {
    Options o;
    o.clock = clock;
    TestGame t(o);
    t.writeGameJson(saved);
    t.start();
    addLivesEveryDayIfZero();
    EXPECT_EQ(G().integer("lives"), lives) << clock;
  }
}

TEST(NewGame, AResetRaisesLivesAndGoldToTheirFloors) {
  TestGame t;
  t.start();
  G().set("lives", 3);
  G().set("goldCoins", 80);
  G().set("score", 700);
  G().set("level", 9);
  G().set("friendsInvited", 2);
  G().set("numberOfQuestionsAnswered", 40);
  G().set("questionCounterPerCategory", json::array({0, 9, 9, 9, 9, 9}));
  // With the field missing, the reset has to create it rather than only clear it.
  G().erase("powerUpsTutorialClicked");
  resetGame();
  EXPECT_EQ(G().integer("lives"), 10);
  // The floors are 10 lives and 50 gold, so 3 lives are raised to 10 while 80 gold is left alone.
  EXPECT_EQ(G().integer("goldCoins"), 80);
  EXPECT_EQ(G().integer("score"), 0);
  EXPECT_EQ(G().integer("level"), 1);
  EXPECT_EQ(G().integer("friendsInvited"), 0);
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 0);
  EXPECT_EQ(G()["questionCounterPerCategory"], json::array({0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(G()["powerUpsTutorialClicked"], json::array({0, 0, 0, 0}));
  EXPECT_EQ(G().integer("howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin"), 1);
  EXPECT_EQ(json::parse(t.savedGame())["score"], 0);
}

TEST(NewGame, PlayAgainKeepsLivesAndRestartsAfterASecond) {
  TestGame t;
  t.start();
  G().set("lives", 2);
  G().set("goldCoins", 10);
  G().set("coinsEarned", 7);
  G().set("numberOfQuestionsAnswered", 4);
  t.advance(5000);
  startGameOver();
  EXPECT_EQ(G().integer("lives"), 2);
  EXPECT_EQ(G().integer("goldCoins"), 50);
  EXPECT_EQ(G().integer("coinsEarned"), 7);
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 0);
  // The 5000 ms advanced above are 5 seconds on the game's clock: 1798761600 + 5.
  EXPECT_EQ(G().num("dtStarted"), 1798761605);
  EXPECT_TRUE(t.logged("startGameOver now going to startGame"));
  // Starting the test game may log this line as well, so the test looks for one more than before,
  // not for a total of one.
  const size_t starts = t.countLogged("******************** startGame");
  t.advance(999);
  EXPECT_EQ(t.countLogged("******************** startGame"), starts);
  t.advance(1);
  EXPECT_EQ(t.countLogged("******************** startGame"), starts + 1);
  EXPECT_EQ(G().integer("lives"), 2) << "the restart reads the saved record";
}

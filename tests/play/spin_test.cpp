/*
 * Drives the spin screen in simulated time, from the choice of allowed slots through the touch and
 * the landing to the screen that follows. The real next screens and requests are replaced by
 * recorders that note name and time, so a test sees where the wheel led without playing on. A
 * small bank of five categories stands in for the shipped one, and the counters decide which slots
 * are open. Slots count from one: slot 1 is free gold, and slot s has its counter at index s - 1.
 * The Spin fixture starts the game first and then lays bank and counters over it.
 */
#include "play/spin.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/economy.h"
#include "support/test_game.h"
#include "play/economy_vars.h"

using namespace lumora;
using lumora::testing::TestGame;
using lumora::testing::textsContaining;

namespace {

// Records the screens and requests of other parts of the game that the spin screen reaches.
struct Reached {
  // Both lists grow together: names[i] was reached at times[i].
  std::vector<std::string> names;
  std::vector<double> times;
  Reached() {
    // The first screen of the start-up is not of interest here.
    registerOp(op("ageSelectionScreen", [] {}));
    for (const char* n : {"questionScreen", "progressAndRankingScreen", "askForRating", "askForShare"}) {
      const std::string name = n;
      // Registering a name again replaces the operation the game would call. The function keeps a
      // pointer to this object, so the object must stay where it is while the game can still call
      // it.
      registerOp(op(name, [this, name] {
        names.push_back(name);
        times.push_back(game().loop.now());
      }));
    }
  }
  bool has(const std::string& n) const { return std::find(names.begin(), names.end(), n) != names.end(); }
  // The screens that followed, without the requests.
  std::vector<std::string> screens() const {
    std::vector<std::string> out;
    for (const auto& n : names)
      if (n.find("Screen") != std::string::npos) out.push_back(n);
    return out;
  }
  std::vector<double> screenTimes() const {
    std::vector<double> out;
    // Uses the same filter as screens(), so equal indexes in both results mean the same screen.
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].find("Screen") != std::string::npos) out.push_back(times[i]);
    return out;
  }
};

// Five categories of the given sizes in slots 2 to 6.
void bankOf(std::initializer_list<int> sizes) {
  Vars& v = V();
  // Starts over with an empty entry for the free gold slot, which has no questions. Labels and
  // question sets are then added side by side, so they keep the same index.
  v.questions.assign(1, std::nullopt);
  v.spinner = {"3 Gold"};
  v.totalNumberOfQuestions = 0;
  int k = 1;
  for (int n : sizes) {
    QuestionSet set;
    for (int i = 0; i < n; ++i) {
      set.questions.push_back("Q" + std::to_string(i + 1));
      set.levels.push_back(1);
    }
    v.questions.emplace_back(set);
    v.spinner.push_back("Category " + std::to_string(k++));
    v.totalNumberOfQuestions += n;
  }
}

// The first number belongs to free gold and stays 0. The others give the next question of each
// category, so 21 means that a category of 20 is used up.
void counters(std::initializer_list<int> c) { G().set("questionCounterPerCategory", json(std::vector<int>(c))); }

struct Spin {
  TestGame t;
  Reached reached;  // after the game, whose set-up registers the real screens
  Spin() {
    t.start();
    bankOf({20, 20, 20, 20, 20});
    counters({0, 1, 1, 1, 1, 1});
    // Five answered and the last gold at 1 are only four apart, so free gold is not due unless a
    // test changes these numbers.
    G().set("numberOfQuestionsAnswered", 5);
    G().set("howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 1);
    G().set("registration", 1);
  }
  void open() {
    spinScreen();
    t.advance(700);  // faded in
  }
  void touchWheel() {
    auto wheel = engine::lockAlive(economyVars().wheel_D);
    // A failure here leaves only this method and not the calling test.
    ASSERT_TRUE(wheel);
    const auto b = wheel->stageBounds();
    t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  }
  // Advances in steps of 1 ms until the wheel lands; returns how long that took.
  double untilLanded(double limit = 5000) {
    const double start = game().loop.now();
    // A landing shows in the music counter, which moves for a category as well as for free gold
    // and still changes when it wraps from 7 to 1. Without a landing the loop ends at the limit,
    // and the limit is returned.
    const int before = G().integer("gameMusicCounter");
    while (G().integer("gameMusicCounter") == before && game().loop.now() - start < limit) {
      t.advance(1);
      for (int ch = 4; ch <= 32; ++ch) t.mixer().busy[ch] = false;  // the ticks are short and end at once
    }
    return game().loop.now() - start;
  }
  size_t sounds(const std::string& file) {
    size_t n = 0;
    for (const auto& c : t.mixer().callsOf("play")) n += c.sound == file;
    return n;
  }
};

}  // namespace

TEST(AllowedSlots, NoCategoryRunsFiveAheadAndFreeGoldTakesTheLastPlace) {
  // The lowest open counter sets the pace: with 3 as the lowest, 4 is allowed and 8 is not. Free
  // gold comes in when eight questions have passed since the last one, as in 20 - 12 or 9 - 1, but
  // not after seven. It replaces the last slot of the list, even the only one, and does not appear
  // when no category is left.
  struct Case {
    std::vector<int> counters;
    int answered, freeGoldAt;
    std::vector<int> expected;
  } cases[] = {
      {{0, 3, 8, 4, 12, 3}, 20, 15, {2, 4, 6}},
      {{0, 3, 8, 4, 12, 3}, 20, 12, {2, 4, 1}},
      {{0, 21, 21, 21, 5, 21}, 80, 1, {1}},
      {{0, 21, 21, 21, 5, 21}, 80, 80, {5}},
      {{0, 21, 21, 21, 21, 21}, 100, 1, {}},
      {{0, 1, 1, 1, 1, 1}, 0, -100, {2, 3, 4, 5, 1}},
      {{0, 1, 1, 1, 1, 1}, 8, 1, {2, 3, 4, 5, 6}},
      {{0, 2, 2, 2, 2, 2}, 9, 1, {2, 3, 4, 5, 1}},
  };
  for (const auto& c : cases) {
    TestGame t;
    t.start();
    bankOf({20, 20, 20, 20, 20});
    G().set("questionCounterPerCategory", json(c.counters));
    G().set("numberOfQuestionsAnswered", c.answered);
    G().set("howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", c.freeGoldAt);
    EXPECT_EQ(getCategoryListAvailableForThisSpin(), c.expected) << json(c.counters).dump() << " " << c.answered;
  }
}

TEST(SpinScreen, ATouchTurnsTheWheelOntoACategoryAndLeadsToItsQuestion) {
  Spin s;
  G().set("gameMusicCounter", 7);
  counters({0, 1, 9, 9, 9, 9});  // only the first category is allowed
  G().set("numberOfQuestionsAnswered", 32);
  // Two questions since the last gold keep free gold out, so slot 2 is the only possible result.
  G().set("howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 30);
  s.open();
  ASSERT_TRUE(displayed(V().G_spin));
  ASSERT_TRUE(displayed(V().G_icons));
  auto wheel = engine::lockAlive(economyVars().wheel_D);
  const float y0 = wheel->y;
  // The wheel climbs half the way from its starting height to a quarter of the screen.
  const double rise = (economyVars().originalSpinY - 0.25 * V().H) / 2;
  s.touchWheel();
  EXPECT_EQ(economyVars().rdm, 2);
  // The final angle varies within the part of the wheel that belongs to slot 2, so only its bounds
  // can be checked.
  EXPECT_GE(economyVars().endingRotation, 136);
  EXPECT_LE(economyVars().endingRotation, 165);
  // The wheel is set to two full turns at once and runs down to the final angle, between 555 and
  // 584 degrees of travel here.
  EXPECT_FLOAT_EQ(wheel->rotation, 720);
  EXPECT_FLOAT_EQ(engine::lockAlive(V().close_D)->alpha, 0);
  const double landing = s.untilLanded();
  EXPECT_LT(landing, 2200) << "the watch lands within 4 degrees of the end";
  EXPECT_GT(s.sounds("metal.mp3"), 5u) << "the pointer ticks past the pins";
  EXPECT_EQ(V().spinResult, 2);
  EXPECT_FLOAT_EQ(economyVars().currentCategoryFill.g, 231 / 255.0f);
  EXPECT_EQ(economyVars().spinResultText, "Category 1 #1");
  EXPECT_EQ(textsContaining(game().stage.root(), "Question #1").size(), 1u);
  EXPECT_EQ(G().integer("gameMusicCounter"), 1) << "the tune wraps from 7 to 1";
  const auto music = s.t.mixer().callsOf("music").back();
  EXPECT_EQ(music.sound, "m1365_01.mp3");
  EXPECT_EQ(music.loops, -1);
  EXPECT_EQ(music.fadeMs, 3000);
  const double landedAt = game().loop.now();
  s.t.advance(2200);
  EXPECT_NEAR(wheel->y, y0 - rise, 1e-3);
  EXPECT_NEAR(wheel->rotation, economyVars().endingRotation, 1e-3);
  ASSERT_EQ(s.reached.screens(), std::vector<std::string>{"questionScreen"});
  EXPECT_DOUBLE_EQ(s.reached.screenTimes()[0], landedAt + 1000);
  // One category per showing: the wheel takes no further touch.
  s.touchWheel();
  // The full limit coming back means that no landing happened in that time.
  EXPECT_EQ(s.untilLanded(3000), 3000);
}

TEST(SpinScreen, ANewPlayerGetsLongerToReadTheResult) {
  // 3 and 4 lie on either side of the limit: up to three answered questions the result stays for
  // 2500 ms, from four on for 1000 ms.
  for (int answered : {3, 4}) {
    Spin s;
    G().set("numberOfQuestionsAnswered", answered);
    s.open();
    s.touchWheel();
    s.untilLanded();
    const double landedAt = game().loop.now();
    s.t.advance(3000);
    ASSERT_EQ(s.reached.screenTimes().size(), 1u);
    EXPECT_DOUBLE_EQ(s.reached.screenTimes()[0] - landedAt, answered < 4 ? 2500 : 1000) << answered;
  }
}

TEST(SpinScreen, FreeGoldPaysThreeCoinsAndTurnsTheWheelAgain) {
  Spin s;
  G().set("goldCoins", 0);
  G().set("gameMusicCounter", 2);
  // Slot 5 is the only category left, and the last gold was 79 questions ago, so gold takes that
  // one place. Once 80 is recorded as the time of the last gold, the second turn can only reach
  // slot 5.
  counters({0, 21, 21, 21, 5, 21});
  G().set("numberOfQuestionsAnswered", 80);
  s.open();
  auto wheel = engine::lockAlive(economyVars().wheel_D);
  s.touchWheel();
  EXPECT_EQ(economyVars().rdm, 1);
  s.untilLanded();
  EXPECT_EQ(V().spinResult, 1);
  EXPECT_EQ(textsContaining(game().stage.root(), "3 Gold").size(), 1u);
  EXPECT_TRUE(textsContaining(game().stage.root(), "Question #").empty());
  EXPECT_EQ(G().integer("gameMusicCounter"), 3) << "free gold advances the tune too";
  EXPECT_EQ(s.t.mixer().callsOf("music").size(), 0u) << "but plays none";
  EXPECT_EQ(s.sounds("m1001_64.mp3"), 1u) << "the horn";
  EXPECT_EQ(G().integer("howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin"), 80);
  s.t.advance(1000);  // past the end of the first turn: the wheel has risen
  const float risen = wheel->y;
  s.t.advance(1300);  // 500 ms after the landing, the gold and the second turn
  EXPECT_EQ(economyVars().rdm, 5);
  s.untilLanded();
  EXPECT_EQ(V().spinResult, 5);
  EXPECT_FLOAT_EQ(wheel->y, risen) << "the assembly rises only once";
  s.t.advance(3000);
  // The three coins are paid one by one, each with its own sound.
  EXPECT_EQ(G().integer("goldCoins"), 3);
  EXPECT_EQ(s.sounds("coins.mp3"), 3u);
  EXPECT_EQ(s.reached.screens(), std::vector<std::string>{"questionScreen"});
}

TEST(SpinScreen, EveryCategoryExhaustedEndsTheGame) {
  Spin s;
  G().set("numberOfQuestionsAnswered", 90);
  counters({0, 21, 21, 21, 21, 21});
  s.open();
  s.touchWheel();
  s.t.advance(1);
  // The count jumps from 90 to 100, the size of the bank, which marks the game as finished
  // although ten questions were not answered here.
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 100);
  EXPECT_EQ(s.reached.screens(), std::vector<std::string>{"progressAndRankingScreen"});
  // Coming back with every question answered goes straight on.
  s.t.advance(700);
  spinScreen();
  s.t.advance(1);
  EXPECT_EQ(s.reached.screens().size(), 2u);
  EXPECT_FALSE(displayed(V().G_spin));
}

TEST(SpinScreen, ArrivalPaysTheRegistrationRewardOrOpensTheMenuOrAsks) {
  {
    Spin s;
    G().set("lives", 0);
    G().set("goldCoins", 0);
    economyVars().getRewardForRegistration = true;
    s.open();
    EXPECT_FALSE(economyVars().getRewardForRegistration);
    EXPECT_TRUE(textsContaining(game().stage.root(), "Out of Lives").empty()) << "the reward comes first";
    // Opening the screen has already used 700 of the first 975 ms. The remaining 275, ten steps of
    // 250 and 400 to spare make 3175 ms.
    s.t.advance(975 - 700 + 10 * 250 + 400);
    EXPECT_EQ(G().integer("lives"), 5);
    EXPECT_EQ(G().integer("goldCoins"), 10);
  }
  {
    Spin s;
    G().set("lives", 0);
    s.open();
    EXPECT_EQ(textsContaining(game().stage.root(), "Out of Lives.\nGet More!").size(), 1u);
  }
  {
    Spin s;
    G().set("level", 10);
    G().set("numberOfQuestionsAnswered", 20);
    s.open();
    // The second showing would repeat the request if it were not held back for the rest of the
    // run.
    spinScreen();
    EXPECT_EQ(std::count(s.reached.names.begin(), s.reached.names.end(), "askForRating"), 1) << "once per run";
  }
}

TEST(SpinScreen, TheShareRequestWaitsForLevelsAndMinutes) {
  Spin s;
  G().set("level", 8);
  G().set("friendsInvited", 0);
  G().set("numberOfQuestionsAnswered", 11);
  s.open();
  ASSERT_TRUE(s.reached.has("askForShare"));
  EXPECT_EQ(G().integer("lastLevelRequestedShare"), 8);
  // Only the names are emptied, which is enough for has(); the times keep their older entries.
  s.reached.names.clear();
  G().set("level", 12);
  // Six minutes after the first request the level is high enough but the wait is not over. The two
  // minutes added below bring it to eight, past the seven required.
  s.t.advance(6 * 60 * 1000.0);
  spinScreen();
  EXPECT_FALSE(s.reached.has("askForShare")) << "seven minutes have not passed";
  s.t.advance(2 * 60 * 1000.0);
  spinScreen();
  EXPECT_TRUE(s.reached.has("askForShare"));
  s.reached.names.clear();
  G().set("level", 16);
  G().set("friendsInvited", 5);
  s.t.advance(60 * 60 * 1000.0);
  spinScreen();
  EXPECT_FALSE(s.reached.has("askForShare")) << "enough friends invited";
}

TEST(SpinScreen, TheSessionIsReportedOncePerRun) {
  Spin s;
  s.open();
  spinScreen();
  s.t.advance(10);
  EXPECT_EQ(s.t.countLogged("go2 {1, accessDB, [{\"command\":\"reportSession\"}]}"), 1u);
}

TEST(SpinScreen, AtZeroLivesATouchOnTheWheelOpensTheMenuAndTurnsNothing) {
  Spin s;
  G().set("lives", 0);
  s.open();
  engine::removeAndForget(V().G_message);  // the arrival's menu, closed without lives
  // Removing the node does not lower this flag, so the test does it by hand to leave the state of
  // a closed menu.
  V().displayMessageIsUp = false;
  s.touchWheel();
  EXPECT_FALSE(game().flags.spinStatus);
  EXPECT_TRUE(displayed(V().G_message)) << "the menu that brings lives";
  s.t.advance(4000);
  EXPECT_TRUE(s.reached.screens().empty());
}

#include "engage/support_us.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/followup.h"
#include "support/test_game.h"
#include "engage/sharing_vars.h"

using namespace lumora;
using lumora::testing::TestGame;
using lumora::testing::textsContaining;

namespace {

// For a player who has bought nothing; the list below is for one whose buyer field is 1.
const std::vector<std::string> kTexts = {
    "This game is Ad Free.", "Quillfen needs your support to make quality Bible games.",
    "Will you consider buying in-game gold to support us?", "We appreciate your consideration."};
const std::vector<std::string> kBuyersTexts = {
    "This game is Ad Free.", "We appreciate you have already made a purchase.",
    "Will you consider buying in-game gold to support us again?", "We are grateful for you."};

// A started game whose first screen stays away, so that only the support-us screen is on the stage.
struct Support {
  TestGame t;
  // Counts how often the follow-up of the screen has run.
  int wentOn = 0;
  std::vector<std::string> reached;
  Support() {
    registerOp(op("ageSelectionScreen", [] {}));
    // Both names only record that they were reached. open() still shows the real screen, because
    // it calls the function and not the registered name.
    for (const char* n : {"supportUsScreen", "spinScreen"}) {
      // Copied into the lambda, as the loop variable is gone by the time the screen is asked for.
      const std::string name = n;
      registerOp(op(name, [this, name] { reached.push_back(name); }));
    }
    t.start();
    // With gold left, the player can decline in the gold menu and go on.
    G().set("goldCoins", 20);
  }
  void open(bool buyer = false) {
    G().set("buyer", buyer ? 1 : 0);
    V().goHereAfterSupportUsScreen = [this] { ++wentOn; };
    supportUsScreen("test");
  }
  // Taps the middle of the button as it lies on the stage, so a button that is covered or out of
  // place would fail too. The extra millisecond lets calls scheduled by the tap run.
  void press(const engine::Ref& button) {
    auto b = engine::lockAlive(button);
    ASSERT_TRUE(b);
    const auto r = b->stageBounds();
    t.tap((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    t.advance(1);
  }
  // The text has to be alive, so call it after open().
  float alphaOf(size_t i) const { return engine::lockAlive(sharingVars().supportUsTexts_D.at(i))->alpha; }
};

}  // namespace

TEST(SupportUs, TheFourTextsComeOneAfterAnotherAndTheButtonsLast) {
  for (bool buyer : {false, true}) {
    Support s;
    s.open(buyer);
    const auto& expected = buyer ? kBuyersTexts : kTexts;
    // All four texts exist from the start and are only transparent, so their places can be checked
    // before the clock moves.
    ASSERT_EQ(sharingVars().supportUsTexts_D.size(), 4u);
    double previousBottom = 0;
    for (size_t i = 0; i < 4; ++i) {
      auto text = engine::lockAlive(sharingVars().supportUsTexts_D[i]);
      EXPECT_EQ(text->text(), expected[i]);
      EXPECT_GT(text->y, previousBottom) << "one under the other";
      // y is the top edge of a text, so adding the height gives the line that the next one must
      // stay below.
      previousBottom = text->y + text->contentHeight();
    }
    EXPECT_FLOAT_EQ(engine::lockAlive(sharingVars().supportUsTexts_D[0])->y, static_cast<float>(0.12 * V().H));
    // Each text has faded in 1000 ms after its start at 500, 2500, 4500 and 6500 ms.
    for (size_t i = 0; i < 4; ++i) {
      const double start = 500 + 2000.0 * i;
      // advance() takes a span, so the current time is subtracted to land on a fixed moment. For
      // the second text that is 2501 ms, just after its start, and 3501 ms once it has faded in.
      s.t.advance(start + 1 - game().loop.now());
      EXPECT_LT(s.alphaOf(i), 0.05f) << i;
      if (i + 1 < 4) {
        EXPECT_EQ(s.alphaOf(i + 1), 0.0f);
      }
      s.t.advance(1000);
      EXPECT_NEAR(s.alphaOf(i), 1.0f, 0.01f) << i;
    }
    EXPECT_FLOAT_EQ(engine::lockAlive(V().G_supportUs)->y, 0.0f) << "slid in";
    // It is 7501 ms now, and the buttons are made later.
    EXPECT_FALSE(engine::alive(sharingVars().supportUsMaybe_C));
    // The buttons start at 8500 ms and take 1000 ms to fade in.
    s.t.advance(8500 + 1000 - game().loop.now());
    auto maybe = engine::lockAlive(sharingVars().supportUsMaybe_C);
    auto no = engine::lockAlive(sharingVars().supportUsNo_C);
    ASSERT_TRUE(maybe && no);
    EXPECT_NEAR(maybe->alpha, 1.0f, 0.01f);
    EXPECT_LT(maybe->y + maybe->contentHeight(), no->y) << "\"Maybe\" above \"No\"";
    EXPECT_LT(previousBottom, maybe->y) << "the texts end above the buttons";
    EXPECT_LE(no->y + no->contentHeight(), static_cast<float>(V().H));
    EXPECT_FLOAT_EQ(maybe->contentWidth(), static_cast<float>(0.9 * V().W));
    EXPECT_EQ(textsContaining(game().stage.root(), "Maybe").size(), 1u);
  }
}

TEST(SupportUs, ItSlidesTheAnswerScreensOut) {
  Support s;
  // Stands for an answer screen that is still on the stage; it has to last through the start of
  // the slide and be gone by 1999 ms.
  auto progress = engine::newGroup(&game().stage.root());
  V().G_progress = progress;
  s.open();
  s.t.advance(499);
  EXPECT_TRUE(engine::alive(V().G_progress));
  s.t.advance(1500);
  EXPECT_FALSE(engine::alive(V().G_progress));
}

// "No" is stored only if there is no answer yet, while "Maybe" also replaces an earlier "NO". The
// server is told only when the field changes.
TEST(SupportUs, TheAnswersAndWhatTheyLeaveInTheRecord) {
  struct Case {
    const char* before;
    const char* button;
    const char* after;
    bool update;
  } cases[] = {
      {"", "No", "NO", true},
      {"MAYBE", "No", "MAYBE", false},
      {"NO", "No", "NO", false},
      {"", "Maybe", "MAYBE", true},
      {"NO", "Maybe", "MAYBE", true},
      {"MAYBE", "Maybe", "MAYBE", false},
  };
  for (const auto& c : cases) {
    Support s;
    G().set("supportUs", c.before);
    // Taken after the field is set but before the screen opens, so any save made by the screen or
    // its buttons would show as a difference.
    const std::string saved = s.t.savedGame();
    s.open();
    s.t.advance(9500);
    // Counted before the press, so that only requests caused by the button are compared.
    const size_t updates = s.t.countLogged("accessDB, [{\"command\":\"updateMainGameVariables\"}]");
    const bool no = std::string(c.button) == "No";
    s.press(no ? sharingVars().supportUsNo_C : sharingVars().supportUsMaybe_C);
    EXPECT_EQ(G().text("supportUs"), c.after) << c.before << " " << c.button;
    s.t.advance(5);
    EXPECT_EQ(s.t.countLogged("accessDB, [{\"command\":\"updateMainGameVariables\"}]") - updates, c.update ? 1u : 0u)
        << c.before << " " << c.button;
    EXPECT_EQ(s.t.savedGame(), saved) << "neither button saves";
    if (no) {
      EXPECT_EQ(s.wentOn, 1);
      EXPECT_TRUE(static_cast<bool>(V().goHereAfterSupportUsScreen));
      s.t.advance(50);
      EXPECT_FALSE(static_cast<bool>(V().goHereAfterSupportUsScreen)) << "cleared 50 ms later";
    } else {
      EXPECT_EQ(s.wentOn, 0);
      EXPECT_EQ(textsContaining(game().stage.root(), "Thank you\nfor support!").size(), 1u) << "the gold menu";
      // "Maybe" leads to the gold menu first; the follow-up waits until the player leaves that
      // menu.
      auto label = textsContaining(game().stage.root(), "No Purchase Now");
      ASSERT_EQ(label.size(), 1u);
      const auto b = label[0]->stageBounds();
      s.t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
      s.t.advance(2);
      EXPECT_EQ(s.wentOn, 1) << "a player with gold goes on";
    }
  }
}

TEST(SupportUs, FirstProgressOfARunThenOnlyMultiplesOfFifteenAfterSixMinutes) {
  Support s;
  G().set("lives", 5);
  // The minutes add up from row to row. The screen shown at 30 answers is the last one before 45,
  // only 5 minutes later, and before 60, which comes 5 + 2 = 7 minutes after it and is past the
  // limit of six.
  struct Step {
    int answered;
    double minutesLater;
    bool shown;
  } steps[] = {
      {14, 0, false},  // not more than 14 answered
      {16, 0, true},   // the first progress screen of the run
      {17, 10, false}, // later in the run only on multiples of 15
      {30, 0, true},   // a multiple of 15, ten minutes after the last
      {45, 5, false},  // a multiple of 15, but six minutes have not passed
      {60, 2, true},
    };
  for (const auto& step : steps) {
    s.t.advance(step.minutesLater * 60 * 1000);
    G().set("numberOfQuestionsAnswered", step.answered);
    // Emptied for each step, so that reached[0] is the screen this step led to.
    s.reached.clear();
    go2AfterProgressRankingScreen();
    s.t.advance(1);
    ASSERT_FALSE(s.reached.empty());
    EXPECT_EQ(s.reached[0], step.shown ? "supportUsScreen" : "spinScreen") << step.answered;
    if (step.shown) {
      // Time and level are noted when the screen is shown; the time, in whole seconds, is what the
      // six minutes are measured from.
      EXPECT_DOUBLE_EQ(G().num("lastTimeRequestedSupport"), std::floor(game().epochSeconds()));
      EXPECT_EQ(G().integer("lastLevelRequestedSupport"), G().integer("level"));
    }
  }
}

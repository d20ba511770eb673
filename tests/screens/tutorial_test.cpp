/*
 * Follows the tutorial's two panes from the title screen to the screen they lead to, and checks
 * their layout. The flow tests start a registered player on the title, press Play or Help and step
 * the clock through slides, fades and the first continue's wait. The layout tests start a game and
 * open a pane directly, then measure its texts on the stage. Where a pane leads depends on
 * cameToTutorialPaneFrom and the lives left, and shownTutorial decides whether Play opens it at
 * all.
 */
#include "screens/tutorial.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/game.h"
#include "screens/hub_support.h"
#include "screens/title.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

// Registration is fixed at 1, as Play would otherwise lead to connectScreen and never to the
// tutorial. The extra text must be empty or begin with a comma.
void titleUp(TestGame& t, const std::string& extra) {
  startWith(t, std::string(R"({"agreeToTerms":"yes","auth_type":"email","registration":1)") + extra + "}");
  t.advance(3000);
  ASSERT_TRUE(displayed(V().G_title));
}

void pressContinue(TestGame& t) {
  ASSERT_TRUE(pressButton(t, "L_continue"));
  // The press takes effect a millisecond later, so the next pane or screen is there only after
  // this step.
  t.advance(1);
}

}  // namespace

TEST(Tutorial, TheEndOfTheTutorialLeadsByHowItWasOpened) {
  // Only Play with lives left goes on to the wheel. Play with no lives returns to the title, as
  // Help does even with 10 lives.
  struct Case {
    const char* button;  // pressed on the title screen
    const char* record;
    const char* expected;
  } cases[] = {
      {"Play", R"(,"shownTutorial":0,"lives":10)", "spinScreen"},
      {"Play", R"(,"shownTutorial":0,"lives":0,"numberOfQuestionsAnswered":5)",
       "titleScreen L_continue-return from tutorial screen"},
      {"Help", R"(,"shownTutorial":3,"lives":10)", "titleScreen L_continue-return from tutorial screen"},
  };
  for (const auto& c : cases) {
    TestGame t;
    titleUp(t, c.record);
    const int shown = G().integer("shownTutorial");
    ASSERT_TRUE(pressButton(t, c.button));
    t.advance(1);
    ASSERT_TRUE(displayed(V().G_tutorial)) << c.button;
    EXPECT_EQ(G().integer("shownTutorial"), shown + 1) << "every first pane counts";
    EXPECT_EQ(V().cameToTutorialPaneFrom, std::string(c.button) == "Play" ? "playButtonOnTitleScreen" : "Title");
    t.advance(12000);  // the first pane's continue may wait 10 s the very first time
    EXPECT_FLOAT_EQ(engine::lockAlive(V().G_title)->alpha, 0) << "the title fades out under the pane";
    EXPECT_FLOAT_EQ(engine::lockAlive(V().G_movingCircles)->alpha, 0.7f);
    // Created only now, so that the list holds nothing but what the two continues reach, and
    // exactly one entry is expected.
    Reached r{"spinScreen", "titleScreen"};
    pressContinue(t);
    ASSERT_TRUE(displayed(V().G_tutorial2));
    t.advance(700);
    EXPECT_FALSE(displayed(V().G_tutorial)) << "the first pane slides out";
    EXPECT_FLOAT_EQ(engine::lockAlive(V().G_tutorial2)->y, 0);
    EXPECT_TRUE(displayed(V().close_D)) << "the second pane has the close mark";
    pressContinue(t);
    ASSERT_EQ(r.calls->size(), 1u) << c.button;
    EXPECT_EQ(r.calls->front(), c.expected);
  }
}

TEST(Tutorial, TheSecondPlayGoesStraightToTheWheel) {
  TestGame t;
  titleUp(t, R"(,"shownTutorial":0)");
  Reached r{"spinScreen", "tutorialPane"};
  ASSERT_TRUE(pressButton(t, "Play"));
  t.advance(10);
  EXPECT_TRUE(r.has("tutorialPane playButtonOnTitleScreen"));
  // A direct call runs the pane without being recorded in r, which is why the count below stays at
  // 1. It raises shownTutorial from 0, and that sends the second Play to the wheel.
  tutorialPane("playButtonOnTitleScreen");
  titleScreen("again");
  t.advance(700);
  ASSERT_TRUE(pressButton(t, "Play"));
  t.advance(10);
  EXPECT_TRUE(r.has("spinScreen"));
  EXPECT_EQ(r.count("tutorialPane playButtonOnTitleScreen"), 1u);
}

TEST(Tutorial, TheVeryFirstContinueWaitsTenSeconds) {
  struct Case {
    const char* record;
    bool waits;
  } cases[] = {{"", true}, {R"(,"tutorialCircle":1)", false}};
  for (const auto& c : cases) {
    TestGame t;
    titleUp(t, c.record);
    tutorialPane("Title");
    t.advance(1);
    // Held for the whole test, so its alpha can be followed over time. In the waiting case it is 0
    // at 1 ms and still 0 at 10001 ms, and the fade is complete by 11001 ms.
    auto layer = engine::lockAlive(V().G_continue);
    ASSERT_TRUE(layer);
    EXPECT_FLOAT_EQ(layer->alpha, c.waits ? 0.0f : 1.0f);
    t.advance(10000);
    EXPECT_FLOAT_EQ(layer->alpha, c.waits ? 0.0f : 1.0f);
    t.advance(1000);
    EXPECT_FLOAT_EQ(layer->alpha, 1);
    EXPECT_FALSE(displayed(V().close_D)) << "the first pane has no close mark";
  }
}

TEST(Tutorial, TheFirstPaneShrinksInStepsOfOnePercent) {
  // The four blocks never fit at the starting size, whatever the screen.
  const SizeCase cases[] = {{2000, 1000, true}, {540, 960, true}, {1536, 2048, true}};
  for (const auto& c : cases) {
    TestGame t(ofSize(c.w, c.h));
    t.start();
    tutorialPane("Title");
    const double start = 1.25 * V().mainFontSize;
    // Solves size = start * 0.99^k for k. From 40, three steps give about 38.81 and k = 3; a k
    // that is not whole would mean a step of another size.
    const double k = std::log(V().tutorialFontSize / start) / std::log(0.99);
    EXPECT_NEAR(k, std::round(k), 1e-6);
    EXPECT_EQ(std::round(k) > 0, c.shrinks) << c.w << "x" << c.h;
    const auto last = textsContaining(game().stage.root(), "Level up ONLY when right!");
    // Each smaller size means another layout; one hit shows that no earlier attempt was left on
    // the stage.
    ASSERT_EQ(last.size(), 1u) << "laid out once";
    EXPECT_LT(last[0]->stageBounds().y2, 0.88f * static_cast<float>(V().H));
  }
}

TEST(Tutorial, TheRewardsTextEndsAboveTheContinueButton) {
  TestGame t;
  t.start();
  tutorialPane2();
  // Lets the pane finish sliding in, since the bounds below are positions on the stage.
  t.advance(700);
  auto button = engine::lockAlive(V().continue_C);
  ASSERT_TRUE(button);
  const auto texts = textsContaining(game().stage.root(), "Completion Certificates, so you are rewarded");
  ASSERT_EQ(texts.size(), 1u);
  const float H = static_cast<float>(V().H);
  // The text is placed from the button upwards: with H = 1000 and the button's top at 900 it must
  // end at 850, give or take half a unit.
  EXPECT_NEAR(texts[0]->stageBounds().y2, button->stageBounds().y1 - 0.05f * H, 0.5f);
  // The certificate sits between the heading and the text.
  const auto heading = textsContaining(game().stage.root(), "Completion Certificates");
  // The heading's words also occur in the rewards text, so the search finds both and the first hit
  // has to be the heading.
  const float top = heading[0]->stageBounds().y2, bottom = texts[0]->stageBounds().y1;
  bool found = false;
  engine::visit(game().stage.root(), [&](engine::Node& n) {
    if (n.imagePath.find("certificate_yourname.jpg") == std::string::npos) return;
    found = true;
    const engine::Rect b = n.stageBounds();
    EXPECT_GE(b.y1, top);
    EXPECT_LE(b.y2, bottom);
    EXPECT_LE(b.width(), 0.9f * static_cast<float>(V().W) + 0.01f);
  });
  // Without this the test would pass with no certificate at all, as the checks inside the visit
  // would not run.
  EXPECT_TRUE(found);
}

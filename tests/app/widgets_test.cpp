/*
 * Sends touches to the shared controls and checks what they call and what stays on the stage. A
 * touch goes through the stage to the button under it, which may take hold of the finger, refuse
 * it during a transition, or disable itself once it has fired. Message boxes and close marks pass
 * their result on as an operation that runs 1 ms later, so the tests advance the clock before they
 * look. Alerts also move to the next in the queue that way. The game must be started before any
 * control is built.
 */
#include "app/widgets.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "support/test_game.h"

using namespace lumora;
using engine::Phase;
using lumora::testing::TestGame;

namespace {
// The button covers x 100 to 200 and y 100 to 150. It keeps a reference to the caller's list,
// which therefore has to outlive it.
engine::NodePtr makeButton(std::vector<std::string>& phases) {
  auto b = engine::newRect(&game().stage.root(), 100, 100, 100, 50);
  fw_buttonTouch(*b, [&phases](engine::TouchEvent& e) {
    // Any phase other than began and ended is noted as cancelled.
    phases.push_back(e.phase == Phase::Began ? "began" : e.phase == Phase::Ended ? "ended" : "cancelled");
  }, "test");
  return b;
}
}  // namespace

TEST(Button, FiresOncePerPressAndStaysDisabled) {
  TestGame t;
  t.start();
  std::vector<std::string> phases;
  auto b = makeButton(phases);
  t.tap(150, 120);
  t.tap(150, 120);  // the second press finds it disabled
  EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"}));
  // A button that has fired stays disabled until its owner enables it again, so a quick double tap
  // cannot start the same thing twice.
  b->isEnabled = true;
  t.tap(200, 150);  // the edge counts as inside
  // Two phases from the first tap, none from the second and two from this one.
  EXPECT_EQ(phases.size(), 4u);
}

TEST(Button, IgnoresTouchesDuringTransitions) {
  TestGame t;
  t.start();
  std::vector<std::string> phases;
  auto b = makeButton(phases);
  auto leaving = engine::newGroup(&game().stage.root());
  groupsOut(1, {{1, "leaving", leaving}});
  t.tap(150, 120);
  EXPECT_TRUE(phases.empty());
  // The transition takes 650 ms. After that the same button works without being enabled again,
  // since a refused touch does not use it up.
  t.advance(650);
  t.tap(150, 120);
  EXPECT_EQ(phases.size(), 2u);
}

TEST(Button, APressThatEndsDuringATransitionLetsGoOfTheFinger) {
  TestGame t;
  t.start();
  std::vector<std::string> first, second;
  auto a = makeButton(first);
  auto other = engine::newRect(&game().stage.root(), 300, 300, 100, 50);
  fw_buttonTouch(*other, [&second](engine::TouchEvent& e) { second.push_back(e.phase == Phase::Ended ? "ended" : "other"); },
                 "other");
  game().stage.touch(Phase::Began, 150, 120);
  groupsOut(1, {{1, "leaving", engine::newGroup(&game().stage.root())}});  // a screen change starts mid-press
  // The finger lifts on the button, but a transition is running, so the press has to end as
  // cancelled and not as ended.
  game().stage.touch(Phase::Ended, 150, 120);
  EXPECT_EQ(first, (std::vector<std::string>{"began", "cancelled"}));
  // If the first button kept its hold on the finger, the next tap would go to it instead of the
  // button underneath.
  EXPECT_EQ(game().stage.focus(0), nullptr);
  t.advance(650);
  t.tap(350, 320);  // the next tap reaches the button it lands on
  EXPECT_EQ(second, (std::vector<std::string>{"other", "ended"}));
}

TEST(Button, AFingerThatLeavesCancelsThePress) {
  TestGame t;
  t.start();
  std::vector<std::string> phases;
  auto b = makeButton(phases);
  game().stage.touch(Phase::Began, 150, 120);
  // Leaving the button is what cancels the press. The lift outside then adds nothing, and the
  // button stays enabled because it never fired.
  game().stage.touch(Phase::Moved, 400, 400);
  game().stage.touch(Phase::Ended, 400, 400);
  EXPECT_EQ(phases, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_TRUE(b->isEnabled);
}

TEST(Alerts, QueuedAlertsShowOneAfterAnother) {
  TestGame t;
  t.start();
  std::vector<std::string> answered;
  for (const char* title : {"One", "Two", "Three"})
    showAlert(title, "text", {"Okay", "No"}, [&answered, title](const json& e) {
      // The title can be captured as a bare pointer because it points to a literal, which lives as
      // long as the program.
      answered.push_back(std::string(title) + ":" + e["action"].get<std::string>() + ":" + e["index"].dump());
    });
  auto& alerts = *game().platform->alerts;
  ASSERT_EQ(alerts.onDisplay().size(), 1u);
  EXPECT_EQ(alerts.onDisplay()[0].title, "One");
  // Buttons count from 1, so this is "No". The answer is handed over on the next tick, not within
  // press.
  alerts.press(2);
  t.advance(1);
  EXPECT_EQ(answered, (std::vector<std::string>{"One:clicked:2"}));
  ASSERT_EQ(alerts.onDisplay().size(), 1u);
  EXPECT_EQ(alerts.onDisplay()[0].title, "Two");  // about 1 ms after the first was answered
  // Closing an alert without choosing reports "cancelled" with index 0, a number that no button
  // has.
  alerts.dismiss();
  t.advance(1);
  alerts.press(1);
  t.advance(1);
  EXPECT_EQ(answered.back(), "Three:clicked:1");
  EXPECT_EQ(answered[1], "Two:cancelled:0");
  EXPECT_TRUE(V().nativeAlerts.empty());
}

TEST(MessageBox, ChoicesLeadOnAndAnOddLastElementIsIgnored) {
  TestGame t;
  t.start();
  int chosen = 0;
  MessageParams p;
  p.text = "Title";
  // The list runs in pairs of a label and what it does. The fifth element has no partner, so it
  // must not be shown at all.
  p.choices = {std::string("First"), std::vector<GoTo>{GoTo{1, op("first", [&] { chosen = 1; })}},
               std::string("Only closes"), std::monostate{}, std::string("Dangling")};
  displayMessage(p);
  EXPECT_TRUE(V().displayMessageIsUp);
  auto& root = game().stage.root();
  EXPECT_EQ(lumora::testing::textsContaining(root, "Dangling").size(), 0u);
  auto first = lumora::testing::textsContaining(root, "First");
  ASSERT_EQ(first.size(), 1u);
  const auto b = first[0]->stageBounds();
  // Taps the middle of the label as it lies on the stage, so the test does not depend on where the
  // box places it.
  t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  EXPECT_FALSE(displayed(V().G_message));
  EXPECT_FALSE(V().displayMessageIsUp);
  // The box closes within the tap, but the chosen action waits for the next tick and so runs with
  // the box already gone.
  t.advance(1);
  EXPECT_EQ(chosen, 1);
}

TEST(MessageBox, SpacingShrinksWhenTheChoicesDoNotFitAndFollowsTheProgressScreen) {
  TestGame t;
  t.start();
  MessageParams p;
  p.text = "Get more";
  // Twelve pairs of long labels overfill the screen, which forces the spacing down to its
  // smallest.
  for (int i = 0; i < 12; ++i) {
    p.choices.emplace_back(std::string("A long choice that wraps over two lines on a phone ") + std::to_string(i));
    p.choices.resize(p.choices.size() + 1);  // an action that only closes the box
  }
  displayMessage(p);
  auto a = lumora::testing::textsContaining(game().stage.root(), "phone 0")[0];
  // "phone 1" also matches the choices 10 and 11, so the first hit is taken.
  auto b = lumora::testing::textsContaining(game().stage.root(), "phone 1")[0];
  // From the bottom of one label to the top of the next. With at least 1 shared by 13 gaps it can
  // be as small as about 0.077, but it must stay above 0 or the labels would overlap.
  const float gap = b->y - (a->y + a->contentHeight());
  EXPECT_GT(gap, 0);
  EXPECT_LT(gap, 1.0f);  // free space is at least 1, shared by 13 gaps
  engine::removeAndForget(V().G_message);

  // A position left by the progress screen makes the next box start from there instead of its
  // usual place.
  V().yAfterShowingTotals = 500;
  MessageParams q;
  q.text = "Next";
  q.choices = {std::string("Go"), std::monostate{}};
  displayMessage(q);
  auto go = lumora::testing::textsContaining(game().stage.root(), "Go")[0];
  const float expected = static_cast<float>(500 - 0.05 * V().H);
  // With an H of 960, expected is 452. The space below is 960 - (452 + 19.2) = 488.8, a quarter of
  // it rounds down to 122, and the label lands at 574. A shift of 1 or less is dropped.
  const float shift = std::floor((static_cast<float>(V().H) - (expected + 0.02f * static_cast<float>(V().H))) * 0.25f);
  EXPECT_FLOAT_EQ(go->y, expected + (shift > 1 ? shift : 0));
}

TEST(Veils, PleaseWaitGoesAfterASecond) {
  TestGame t;
  t.start();
  showPleaseWait("Please wait...");
  EXPECT_TRUE(displayed(V().G_pleaseWait));
  // Only starts the wait: the veil stays for 999 ms more and goes at 1000. The pause veil below
  // has no such delay.
  destroyG_pleaseWait();
  t.advance(999);
  EXPECT_TRUE(displayed(V().G_pleaseWait));
  t.advance(1);
  EXPECT_FALSE(displayed(V().G_pleaseWait));
  pauseGame("Restoring Game...");
  EXPECT_TRUE(displayed(V().G_pause));
  unpauseGame();
  EXPECT_FALSE(displayed(V().G_pause));
}

TEST(IconButton, TogglesOnItsPhaseAndIsUsedUpUnlessMultiPress) {
  TestGame t;
  t.start();
  int fired = 0;
  IconButtonParams p;
  p.group = &game().stage.root();
  p.filenames = {"web.png", "kjv.png"};
  p.onEvent = Phase::Began;
  p.onEventRoutine = [&](engine::TouchEvent&) { ++fired; };
  p.x = 10;
  p.y = 10;
  p.width = 80;
  p.multiPress = true;
  IconButton b = fw_newIconButton(p);
  // The picture is the group's second child. It is looked up afresh each time because a press
  // changes it.
  auto picture = [&] { return engine::lockAlive(b.group)->children()[1]->imagePath; };
  EXPECT_NE(picture().find("web.png"), std::string::npos);
  t.tap(50, 50);
  EXPECT_EQ(fired, 1);
  EXPECT_NE(picture().find("kjv.png"), std::string::npos);
  t.tap(50, 50);
  EXPECT_EQ(fired, 2);  // multi-press: enabled again after every press
  EXPECT_NE(picture().find("web.png"), std::string::npos);

  // The copy shares the same routine, so both buttons add to one counter and the count goes on
  // from 2.
  IconButtonParams once = p;
  once.multiPress = false;
  once.onEvent = Phase::Ended;
  once.x = 200;
  once.circles = true;
  IconButton c = fw_newIconButton(once);
  t.tap(240, 50);
  t.tap(240, 50);
  // Two taps but only one more call, as a single-use button is disabled after the first.
  EXPECT_EQ(fired, 3);
  EXPECT_FLOAT_EQ(engine::lockAlive(c.group)->alpha, 0.35f);  // used up
}

// The mark finds out what it closes from the shared variable that holds the group, and this
// decides the screen to go to and the label passed along. Both target operations are replaced by
// ones that only note their argument.
TEST(CloseMark, LeadsBackByTheGroupItCloses) {
  TestGame t;
  t.start();
  std::vector<std::string> went;
  registerOp(opWithArgs("titleScreen", [&](const Args& a) { went.push_back("title " + a[0].get<std::string>()); }));
  registerOp(opWithArgs("connectScreen", [&](const Args& a) { went.push_back("connect " + a[0].get<std::string>()); }));
  struct Case {
    // A pointer to a member of Vars, so one loop can put the new group into a different variable
    // in each case.
    engine::Ref Vars::*group;
    const char* expected;
  } cases[] = {{&Vars::G_emailReg, "connect L_close"}, {&Vars::G_connect, "title 4L_close"},
               {&Vars::G_progress, "title 5L_close"}};
  for (const auto& c : cases) {
    auto g = engine::newGroup(&game().stage.root());
    V().*c.group = g;
    showCloseButton("test", *g);
    auto mark = engine::lockAlive(V().close_D);
    ASSERT_TRUE(mark);
    const auto b = mark->stageBounds();
    EXPECT_FLOAT_EQ(b.x2, static_cast<float>(V().W));  // on the right edge, at the top
    EXPECT_FLOAT_EQ(b.y1, 0);
    game().stage.touch(Phase::Began, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);  // reacts on the touch's start
    // The operation is queued, so back() has nothing to show for this case until a tick has
    // passed.
    t.advance(1);
    EXPECT_EQ(went.back(), c.expected);
    // Takes the group off the stage, so that the next case is not decided by one left over from
    // this case.
    g->removeSelf();
  }
  EXPECT_FALSE(displayed(V().G_emailReg)) << "the e-mail form is closed at once";
}

/*
 * Checks delayed calls and the sliding of screen groups against a clock that moves only when a
 * test advances it. Operations are queued first, and nothing may run before the advance. The
 * recorder notes what ran and in which order, while the group tests watch the stage and the two
 * busy flags. Clearing all groups joins both parts, since it waits for a running transition by
 * trying again later and then queues its follow-up operation.
 */
#include "app/scheduler.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;

namespace {
// The operations it hands out keep a pointer to it, so it must stay in place and outlive every
// call still queued.
struct Recorder {
  std::vector<std::string> calls;
  Op named(const std::string& name) {
    return opWithArgs(name, [this, name](const Args& a) {
      std::string s = name;
      // Arguments are written as JSON, which is why a text shows up in quotes: g with the argument
      // x is recorded as g "x".
      for (const auto& x : a) s += " " + x.dump();
      calls.push_back(s);
    });
  }
};
}  // namespace

TEST(Go2, EntryFormsAndArguments) {
  TestGame t;
  t.start();
  Recorder r;
  go2(GoTo{1, r.named("f")});                                         // a single entry
  go2(std::vector<GoTo>{GoTo{1, r.named("f")}});                      // a list of one
  go2(GoTo{1, r.named("g"), json::array({"x"}), "label"});            // labelled
  go2(GoTo{1, r.named("h"), json::array({1, 2, 3, 4, 5, 6, 7, 8, 9})});  // the first seven pass
  go2(GoTo{1, r.named("k"), "not a list"});                           // no arguments
  go2(GoTo{1, Op{}});                                                 // no function: nothing
  // Even a delay of 1 ms must not run within the call to go2 itself.
  EXPECT_TRUE(r.calls.empty());
  t.advance(1);
  // Entries due at the same moment run in the order in which they were queued.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"f", "f", "g \"x\"", "h 1 2 3 4 5 6 7", "k"}));
  EXPECT_TRUE(t.logged("go2 {1, \"label\", g, [\"x\"]}"));
}

TEST(Go2, DelaysOfAListCountFromTheCall) {
  TestGame t;
  t.start();
  Recorder r;
  // If each delay were counted from the entry before, b would come only after a, at 1001 ms.
  // Counted from the call, b and c run at 1 ms and a at 1000.
  go2(std::vector<GoTo>{GoTo{1000, r.named("a")}, GoTo{1, r.named("b")}, GoTo{1, r.named("c")}});
  t.advance(1);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"b", "c"}));
  t.advance(999);
  EXPECT_EQ(r.calls.back(), "a");
}

TEST(Groups, OutInAndTheBusyFlags) {
  TestGame t;
  t.start();
  auto& root = game().stage.root();
  auto a = engine::newGroup(&root), b = engine::newGroup(&root), c = engine::newGroup(&root),
       icons = engine::newGroup(&root);
  engine::Ref ra = a, rb = b, rc = c, ri = icons;
  // From here the test holds only the Refs, so it does not keep a group alive that the transition
  // removes.
  a.reset(), b.reset(), c.reset(), icons.reset();
  // The count of 2 takes in the first two entries, so c is listed but must stay as it is.
  groupsOut(2, {{1, "a", ra}, {2, "icons", ri}, {1, "c", rc}});
  EXPECT_TRUE(V().transitionOutStatus);
  // This is three quarters of the 650 ms. The icons have already faded out, but the flag stays up
  // because group a is still leaving.
  t.advance(487.5);
  EXPECT_TRUE(displayed(ri));
  EXPECT_FLOAT_EQ(engine::lockAlive(ri)->alpha, 0);  // faded, kept for a later screen to fade in
  EXPECT_TRUE(V().transitionOutStatus);
  t.advance(162.5);
  EXPECT_FALSE(displayed(ra));
  EXPECT_TRUE(displayed(rc));  // beyond the count: untouched
  EXPECT_FALSE(V().transitionOutStatus);
  EXPECT_TRUE(t.logged("Transition Out Complete:a"));

  auto in1 = engine::newGroup(&root), in2 = engine::newGroup(&root);
  // Both groups start one screen height down, so ending at y 0 shows that they really moved in.
  in1->y = in2->y = static_cast<float>(V().FH);
  int arrived = 0;
  groupsIn(2, {{1, "one", in1}, {1, "two", in2, [&] { ++arrived; }}});
  EXPECT_TRUE(V().transitionInStatus);
  t.advance(650);
  EXPECT_EQ(arrived, 1);
  EXPECT_FLOAT_EQ(in2->y, 0);
  EXPECT_FALSE(V().transitionInStatus);
}

TEST(Groups, ClearAllGroupsWaitsForTransitions) {
  TestGame t;
  t.start();
  auto& root = game().stage.root();
  auto title = engine::newGroup(&root);
  V().G_title = title;
  auto sliding = engine::newGroup(&root);
  groupsOut(1, {{1, "sliding", sliding}});
  int shown = 0;
  clearAllGroups(op("titleScreen", [&] { ++shown; }));
  // The slide takes 650 ms, so at 600 the title must still be there. The retry comes at 700, not
  // at the very end of the slide.
  t.advance(600);
  EXPECT_TRUE(displayed(V().G_title));  // still waiting for the transition
  t.advance(100);                       // the transition ended at 650, the retry at 700 clears
  EXPECT_FALSE(displayed(V().G_title));
  EXPECT_EQ(shown, 0);
  // The follow-up operation is queued and not called directly, so it runs 1 ms after the clearing.
  t.advance(1);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(t.logged("CLEARED GROUPS"));
}

TEST(Ops, AnOperationNotBuiltYetLogsItsName) {
  TestGame t;
  t.start();
  go2(GoTo{1, namedOp("someFutureScreen")});
  t.advance(1);
  EXPECT_TRUE(t.logged("someFutureScreen: not built yet"));
}

/*
 * Tests the display tree without drawing: the bounds a node reports through its parents, the
 * lifetime of removed subtrees, and which node receives a touch. The touch handlers append a
 * letter to a shared string, so its content gives both who was called and in what order.
 */
#include "engine/node.h"

#include <gtest/gtest.h>

#include "engine/stage.h"

TEST(Node, BoundsFollowAnchorScaleRotationAndGroups) {
  auto root = engine::newGroup(nullptr);
  root->x = 100;
  auto r = engine::newRect(root.get(), 10, 20, 40, 30);
  EXPECT_FLOAT_EQ(r->stageBounds().x1, 110);
  EXPECT_FLOAT_EQ(r->stageBounds().y2, 50);
  r->anchorX = r->anchorY = 0.5f;
  r->xScale = 2;
  // The anchor now sits at x 100 + 10 = 110 and the doubled width is 80, so the rect spans 70 to
  // 150.
  auto b = r->stageBounds();
  EXPECT_FLOAT_EQ(b.x1, 70);
  EXPECT_FLOAT_EQ(b.x2, 150);
  r->xScale = 1;
  r->rotation = 90;
  b = r->stageBounds();
  EXPECT_NEAR(b.width(), 30, 1e-3);
  EXPECT_NEAR(b.height(), 40, 1e-3);
  engine::newCircle(root.get(), 0, 0, 5);
  // The turned rect spans x -5..25 and the circle -5..5: the group's content is 30 wide.
  EXPECT_NEAR(root->contentWidth(), 30, 1e-3);
}

TEST(Node, RemovingAGroupRemovesEverythingBelowIt) {
  auto root = engine::newGroup(nullptr);
  auto g = engine::newGroup(root.get());
  auto child = engine::newRect(g.get(), 0, 0, 1, 1);
  engine::Ref ref = child, gref = g;
  // With the local pointers gone, only the tree still holds the two nodes; the weak refs must stay
  // alive until the group is removed.
  g.reset();
  child.reset();
  ASSERT_TRUE(engine::alive(ref));
  engine::lockAlive(gref)->removeSelf();
  EXPECT_FALSE(engine::alive(ref));
  EXPECT_FALSE(engine::alive(gref));
  EXPECT_TRUE(root->children().empty());
}

TEST(Stage, TouchesGoToTheTopmostTakerAndFollowTheFocus) {
  engine::Stage stage;
  std::string seen;
  auto below = engine::newRect(&stage.root(), 0, 0, 100, 100);
  below->onTouch = [&](engine::TouchEvent&) {
    seen += "B";
    return true;
  };
  auto above = engine::newRect(&stage.root(), 0, 0, 50, 50);
  above->onTouch = [&](engine::TouchEvent& e) {
    seen += "A";
    // Taking the focus on Began also keeps that same touch from the rect below, although this
    // handler returns false: hence "AAA" with no "B".
    if (e.phase == engine::Phase::Began) stage.setFocus(e.target, e.id);
    return false;  // lets the touch through, but holds the focus
  };
  auto hidden = engine::newRect(&stage.root(), 0, 0, 100, 100);
  hidden->alpha = 0;
  hidden->onTouch = [&](engine::TouchEvent&) {
    seen += "H";
    return true;
  };
  stage.touch(engine::Phase::Began, 10, 10);
  stage.touch(engine::Phase::Moved, 80, 80);  // outside, but the focus holds
  stage.touch(engine::Phase::Ended, 80, 80);
  EXPECT_EQ(seen, "AAA");
  stage.setFocus(nullptr);
  seen.clear();
  stage.touch(engine::Phase::Began, 80, 80);
  EXPECT_EQ(seen, "B");
}

/*
 * Checks the easing curves against a table of known values at a quarter, half and three quarters
 * of the way, plus both ends and progress outside them.
 */
#include "engine/easing.h"

#include <gtest/gtest.h>

using engine::Ease;

TEST(Easing, CurvesMeetTheirEndsAndShape) {
  struct Case {
    Ease curve;
    // Worked by hand: OutCubic at 0.25 is 1 - 0.75³ = 0.578125, InOutCubic there is 4 · 0.25³ =
    // 0.0625.
    double at25, at50, at75;
  } cases[] = {
      {Ease::Linear, 0.25, 0.5, 0.75},
      {Ease::InCubic, 0.015625, 0.125, 0.421875},
      {Ease::OutCubic, 0.578125, 0.875, 0.984375},
      {Ease::InOutCubic, 0.0625, 0.5, 0.9375},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(engine::ease(c.curve, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(engine::ease(c.curve, 1.0), 1.0);
    EXPECT_NEAR(engine::ease(c.curve, 0.25), c.at25, 1e-12);
    EXPECT_NEAR(engine::ease(c.curve, 0.5), c.at50, 1e-12);
    EXPECT_NEAR(engine::ease(c.curve, 0.75), c.at75, 1e-12);
    // Outside [0, 1] the progress is clamped.
    EXPECT_DOUBLE_EQ(engine::ease(c.curve, -3), 0.0);
    EXPECT_DOUBLE_EQ(engine::ease(c.curve, 7), 1.0);
  }
}

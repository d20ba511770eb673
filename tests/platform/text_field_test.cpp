/*
 * Feeds a text field through the stage, where typed text and keys reach it only while it holds the
 * focus that a tap gives.
 */
#include <gtest/gtest.h>

#include "app/game.h"
#include "support/test_game.h"

using lumora::testing::TestGame;

TEST(TextField, TypesUtf8DeletesWholeCharactersAndSubmits) {
  TestGame t;
  t.start();
  auto& fields = *lumora::game().platform->textFields;
  auto field = fields.create({10, 10, 300, 40, "", 20, "Nickname"});
  std::vector<platform::TextFieldPhase> phases;
  field->setListener([&](platform::TextFieldPhase p) { phases.push_back(p); });
  auto& stage = lumora::game().stage;
  stage.textInput("lost");  // no field has the focus yet
  EXPECT_EQ(field->text(), "");
  t.tap(100, 30);  // a touch on the field gives it the keyboard focus
  EXPECT_TRUE(field->focused());
  stage.textInput("Zoë");
  // The ë takes two bytes in UTF-8, so one BackSpace has to remove both to turn "Zoë" into "Zo".
  stage.key({"BackSpace", true});
  EXPECT_EQ(field->text(), "Zo");
  stage.key({"Enter", true});
  EXPECT_EQ(phases.front(), platform::TextFieldPhase::Began);
  EXPECT_EQ(phases.back(), platform::TextFieldPhase::Submitted);
  fields.dropFocus();
  EXPECT_FALSE(field->focused());
}

#pragma once
// The answer follow-up: the continue button that every screen moves on with, the paid try-again, the
// read-answer text button, and where play goes after the progress screen.

#include <string>

#include "engine/node.h"

namespace lumora {

// Shows the continue button on group (and the try-again button where due). label is the group's field name
// as text: "V.G_question", "V.G_readBible", "V.G_progress", "V.G_achievements", "V.G_tutorial", "V.G_tutorial2",
// "V.G_intro".
void displayAndManageContinueButton(const std::string& label, engine::Node& group);
// The read-answer text button under the answer.
void displayTryAgainButton(engine::Node& group, const std::string& label, double y, engine::Align align,
                           double fontSize);
void go2AfterProgressRankingScreen();
void bringQuestionCounterBackOne();
// Registers the operations of this module by name.
void registerFollowupOps();

}  // namespace lumora

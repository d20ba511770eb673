#pragma once
// The question screen: one question of the spun category with its four answers in a drawn order, the
// fifth choice "Show me, I don't know", the countdown meter, the scoring of a right answer and the
// bookkeeping of every answer (counters, accuracy, certificates, the end of the game).

#include <optional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora {

// Sets up and shows the current question of the spun category.
void questionScreen();
// Accepts an answer at its shown position 1..4, or 0 for reading the answer in the Bible first.
void L_questionAnswered(const engine::TouchEvent& event, int answer);
// Turns the right pane green and hides every other pane and the fifth choice's text.
void showRightAnswerOnQuestionScreen(int answer);
// Turns the pane of answer red and hides every other pane and the fifth choice's text (0: every pane).
void showWrongAnswerOnQuestionScreen(int answer);
// Cancels the progress screen's bar tweens where they exist.
void cancelMeterTransitions();
// Splits a reference field at its ";" separators (cut at the first carriage return, untrimmed).
std::vector<std::string> createRefsList(const std::string& text);
// The order of the answers in row (1..24) of the order table: shown position i carries answer row[i].
std::vector<int> answerVariation(int row);
// Registers the operations of this module by name.
void registerQuestionOps();

}  // namespace lumora

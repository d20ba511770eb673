#pragma once
// The read-Bible screen: the question, its passage in the player's translation, scrolling, and the button that
// steps through the passages of a question with more than one.

#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora {

// Shows the passage at V.currentAnswerVerseNumber of the current question.
void readBibleScreen();
// Scrolls the passage with the finger: pulled up until its lower edge reaches 0.7 H, down until its top is home.
bool T_scroll(engine::TouchEvent& event);
// The passage as a share would offer it: "<title> - " and the lines, cut after 422 characters when longer than 425.
std::string bibleShareText(const std::string& title, const std::vector<std::string>& lines);
// Registers the operations of this module by name.
void registerBibleScreenOps();

}  // namespace lumora

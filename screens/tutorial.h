#pragma once
// The tutorial: "How to Play" (score, lives, gold, level), then "Rewards!" (the completion certificates). The
// continue button of each pane decides where it leads; the mode of the first pane decides where the second leads.

#include <string>

namespace lumora {

// The first pane. mode: "playButtonOnTitleScreen", "Title" (the help icon) or "FBonTitleScreen".
void tutorialPane(const std::string& mode);
// The second pane, reached from the first pane's continue button.
void tutorialPane2();

}  // namespace lumora

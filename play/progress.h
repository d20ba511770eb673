#pragma once
// The progress and ranking screen: how much of the question bank is done and how much was right, the ranking
// of nearby players for a registered player, or the offer to connect for one who is not.

#include <string>

namespace lumora {

// Builds and shows the progress screen; a finished game shows its achievements first, once per run.
void progressAndRankingScreen();
// The bar's two shares of the whole bank in percent, rounded down to one decimal: answered, and answered wrong.
double answeredShare(int answered, int total);
double wrongShare(int answered, int right, int total);
// The accuracy in percent, rounded down to one decimal; 0 with nothing answered.
double accuracyOf(int answered, int right);
// Registers by name the operations of the screens after an answer: progress, level-up, achievements, Bible.
void registerProgressOps();

}  // namespace lumora

// ---- Small drawing helpers shared by the screens that follow an answer

#include "engine/loop.h"
#include "engine/node.h"

namespace lumora {

// A text of one line (or lines split at line feeds) centred horizontally on cx, its top at y, in a font slot;
// made smaller when it would be wider than maxWidth (0: no limit).
engine::NodePtr centredText(engine::Node* parent, const std::string& text, double cx, double y, int fontSlot,
                            double size, engine::Color color = {1, 1, 1, 1}, double maxWidth = 0);
// Makes a text's letters smaller until the text is at most maxWidth wide; its left side stays.
void shrinkToWidth(engine::Node& text, double maxWidth);
// Shortens a one-line text from its end, with "..." in place of what was cut, until it is at most maxWidth wide.
void ellipsizeToWidth(engine::Node& text, double maxWidth);
// Fades an object from transparent to opaque over time ms after delay ms.
engine::TweenId fadeIn(const engine::NodePtr& node, double time, double delay = 0);
// Turns an object by degrees every time ms, without end.
engine::TweenId turnForever(const engine::NodePtr& node, double degrees, double time);

}  // namespace lumora

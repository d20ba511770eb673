#pragma once
// The title screen, the hub of the game, and the pieces that the hub's screens share: the game's heading, text
// buttons on rounded panes, and layouts that shrink until they fit.

#include <functional>
#include <string>

#include "engine/node.h"

namespace lumora {

// Shows the title screen, built anew; from names the caller, for the log only.
void titleScreen(const std::string& from);
// Removes the title screen's group.
void clearTitleGroup();

// The text colours of the hub's screens.
inline constexpr engine::Color kHubYellow{1, 1, 0, 1};
inline constexpr engine::Color kHubWhite{1, 1, 1, 1};

// The game's title with its small "TM" and the subtitle under it, as the title and the entry screens show them.
struct GameHeading {
  engine::NodePtr title, tm, subtitle;
  float bottom = 0;  // the subtitle's lower edge
};
GameHeading showGameHeading(engine::Node& group, engine::Color subtitleColor);

// A text centred on a rounded pane; the pane takes the touches.
struct TextButton {
  engine::NodePtr pane, text;
};
struct TextButtonSpec {
  std::string text;
  float x = 0, y = 0, width = 0;
  std::string font;
  float fontSize = 0;
  float padding = 0;  // above and below the text
  engine::Color fill{0, 0, 0.44f, 1};
  engine::Color stroke{1, 1, 1, 1};
  float strokeWidth = 0;
};
TextButton newTextButton(engine::Node& parent, const TextButtonSpec& spec);

// Lays content out at size, then at size × factor, size × factor², ... until it fits: layout(box, s) builds the
// content into a fresh group and says whether it fits; a group that does not fit is removed before the next try.
// Returns the size that fitted (below 1 unit the last try is kept, fitting or not).
double fitBySize(engine::Node& parent, double size, double factor,
                 const std::function<bool(engine::Node& box, double size)>& layout);

// True for 2000 ms after a press on the help icon: Play, progress, Facebook and e-mail ignore touches meanwhile.
bool helpPressedRecently();

// Registers the hub's screens by name: the title screen, the entry screens and the tutorial panes.
void registerHubOps();

}  // namespace lumora

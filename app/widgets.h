#pragma once
// The game's own widgets: buttons that fire once per press, icon buttons, the close mark, the message box
// whose choices lead on through the scheduler, the queue of native alerts, and the pause and please-wait veils.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/record.h"
#include "app/scheduler.h"
#include "engine/node.h"

namespace lumora {

using ButtonHandler = std::function<void(engine::TouchEvent&)>;

// Makes object a button: it sees "began" (taking the touch focus unless noFocus), then "ended" when lifted
// inside, after which it stays disabled until its screen enables it again, or "cancelled" when lifted outside.
// Touches are ignored during screen transitions, a restore, or while disabled.
void fw_buttonTouch(engine::Node& object, ButtonHandler handler, const std::string& label, bool noFocus = false);

struct IconButtonParams {
  engine::Node* group = nullptr;
  int state = 0;
  std::vector<std::string> filenames;  // one or two pictures under images/
  engine::Phase onEvent = engine::Phase::Ended;
  ButtonHandler onEventRoutine;
  double x = 0, y = 0, width = 0;
  bool multiPress = false;
  bool circles = false;
};
struct IconButton {
  engine::Ref disc, group;
};
IconButton fw_newIconButton(const IconButtonParams& params);

// Puts the close mark on group; returns true.
bool showCloseButton(const std::string& label, engine::Node& group);

// An element of the flat choice list: a label, or an action (a go-to list; anything else only closes the box).
using ChoiceItem = std::variant<std::monostate, std::string, std::vector<GoTo>>;
struct MessageParams {
  std::string text;
  int titleFont = 5;
  std::optional<double> titleFontSize;
  int font = 4;
  std::optional<double> fontSize;
  engine::Align align = engine::Align::Center;
  bool fullScreen = false;
  bool onRankingScreen = false;
  std::vector<ChoiceItem> choices;  // label 1, action 1, label 2, action 2 ...; an odd last element is ignored
};
void displayMessage(const MessageParams& params);

// Queues a native alert; next(event) is scheduled 1 ms after a button was pressed or the box dismissed.
// The event carries "action" ("clicked" or "cancelled") and "index" (1-based button).
void showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
               std::function<void(const json& event)> next = nullptr);

void pauseGame(const std::string& text);
void unpauseGame();
void showPleaseWait(const std::string& text);
void destroyG_pleaseWait();      // removes the veil after 1000 ms
void L_nowRemoveG_pleaseWait();  // removes it now

}  // namespace lumora

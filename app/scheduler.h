#pragma once
// The screen scheduler: every change of screen and every deferred action is a go-to entry that runs its
// operation on a one-shot timer. Screens are groups brought in and sent out with transitions.

#include <functional>
#include <string>
#include <vector>

#include "app/record.h"
#include "engine/node.h"

namespace lumora {

using Args = std::vector<json>;

// A named operation: the name is what the log prints and what scripted runs wait for.
struct Op {
  std::string name;
  std::function<void(const Args&)> fn;
  explicit operator bool() const { return static_cast<bool>(fn); }
};
Op op(std::string name, std::function<void()> fn);
Op opWithArgs(std::string name, std::function<void(const Args&)> fn);

// Operations by name, for screens that other modules reach without including them. An operation that is
// not registered logs that it is not built yet and does nothing else.
void registerOp(const Op& op);
// Forgets every registered operation (a test starts from none).
void clearOps();
Op namedOp(const std::string& name);
bool isRegistered(const std::string& name);
// Runs a named operation now.
void callOp(const std::string& name, const Args& args = {});

// A go-to entry: after delay ms, call op with up to seven arguments. A label shows in the log only.
// args that is not a list passes no arguments.
struct GoTo {
  double delay = 1;
  Op op;
  json args = json::array();
  std::string label;
};
// Schedules the entry and returns at once.
void go2(const GoTo& entry);
// Schedules every entry of the list, all timed from this call.
void go2(const std::vector<GoTo>& list);

// Transition entries: mode, a label for the log, the group; for groupsIn, what to call once it is in.
struct GroupMove {
  int mode = 1;
  std::string label;
  engine::Ref group;
  std::function<void()> whenIn;
};
// Sends out the displayed groups of the first count entries (modes 0 to 3).
void groupsOut(size_t count, const std::vector<GroupMove>& entries);
// Brings in the groups of the first count entries (mode 0 fades, any other slides up to y = 0).
void groupsIn(size_t count, const std::vector<GroupMove>& entries);

// The go-to entries scheduled and not yet run: operation name and due time, soonest first.
struct PendingGoTo {
  std::string name;
  double due = 0;
};
std::vector<PendingGoTo> pendingGoTos();

// True when the group's handle is set and the group still exists.
bool displayed(const engine::Ref& group);
// True when the group is displayed and not on its way out: the screen the player is on, or one coming in.
bool onScreen(const engine::Ref& group);

// Removes the start-up screens.
void clearMostGroups();
// Removes nearly every screen once no transition runs (waiting in steps of 100 ms), then runs next.
void clearAllGroups(const Op& next = Op{});

}  // namespace lumora

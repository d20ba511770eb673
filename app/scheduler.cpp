/*
 * Runs operations after a delay and moves screen groups in and out. go2() puts each entry on the
 * game loop and lists it in the game's pendingGoTos until it fires, while a registry lets code
 * call an operation by name. groupsOut() and groupsIn() start tweens and raise counters in V, and
 * plain timers lower them again. clearAllGroups() waits until both directions are finished, then
 * removes the groups and schedules the next operation. The registry and the list of leaving groups
 * are static, so they are not tied to one V.
 */
#include "app/scheduler.h"

#include <algorithm>
#include <map>
#include <memory>

#include "app/game.h"

namespace lumora {

// Wraps a function that takes no arguments. The wrapper itself is set even when fn is empty, so a
// test of Op::fn passes and the call does nothing; opWithArgs() passes an empty function through
// as empty.
Op op(std::string name, std::function<void()> fn) {
  return Op{std::move(name), [fn = std::move(fn)](const Args&) {
              if (fn) fn();
            }};
}

Op opWithArgs(std::string name, std::function<void(const Args&)> fn) { return Op{std::move(name), std::move(fn)}; }

namespace {
std::map<engine::TimerId, PendingGoTo>& pending() { return game().pendingGoTos; }

// Built on first use, so it is ready even if an operation is registered during static
// initialisation.
std::map<std::string, Op>& registry() {
  static std::map<std::string, Op> ops;
  return ops;
}

// An entry with delay 500, label "intro" and operation showTitle reads {500, "intro", showTitle,
// {}}; without a label that part is left out.
std::string describe(const GoTo& e) {
  std::string s = "{";
  s += formatNumber(e.delay);
  s += ", ";
  if (!e.label.empty()) s += "\"" + e.label + "\", ";
  s += e.op.name.empty() ? std::string("nil") : e.op.name;
  s += ", " + (e.args.is_array() ? e.args.dump() : std::string("{}")) + "}";
  return s;
}
}  // namespace

// A second registration under the same name replaces the first.
void registerOp(const Op& op) { registry()[op.name] = op; }

void clearOps() { registry().clear(); }

bool isRegistered(const std::string& name) { return registry().count(name) > 0; }

Op namedOp(const std::string& name) {
  auto it = registry().find(name);
  if (it != registry().end()) return it->second;
  // An unknown name gives an operation that writes a log line when run, so callers need no check
  // of their own.
  return op(name, [name] { zprint('a', name + ": not built yet"); });
}

void callOp(const std::string& name, const Args& args) {
  // Works on a copy, so the operation may register itself anew or clear the registry while it
  // runs.
  Op o = namedOp(name);
  if (o.fn) o.fn(args);
}

void go2(const GoTo& entry) { go2(std::vector<GoTo>{entry}); }

void go2(const std::vector<GoTo>& list) {
  zprint('a', "#gotoArrays:" + std::to_string(list.size()));
  for (const auto& e : list) zprint('a', "go2 " + describe(e));
  for (const auto& e : list) {
    Args args;
    // At most seven arguments are handed over: an array of nine loses its last two. Anything that
    // is not an array gives none.
    if (e.args.is_array())
      for (size_t i = 0; i < e.args.size() && i < 7; ++i) args.push_back(e.args[i]);
    Op o = e.op;
    // The timer's id is known only once after() has returned, so the callback reads it through
    // this shared box. The callback must therefore not run inside after() itself.
    auto id = std::make_shared<engine::TimerId>(0);
    *id = game().loop.after(e.delay, [o, args, id] {
      // Taken off the list before the operation runs, so a list made by the operation shows just
      // what is still to come.
      pending().erase(*id);
      if (o.fn) o.fn(args);
    });
    pending()[*id] = PendingGoTo{o.name.empty() ? std::string("nil") : o.name, game().loop.now() + e.delay};
  }
}

std::vector<PendingGoTo> pendingGoTos() {
  std::vector<PendingGoTo> out;
  for (auto it = pending().begin(); it != pending().end();) {
    if (!game().loop.timerPending(it->first)) {
      it = pending().erase(it);  // dropped with a clock that no longer runs it
      continue;
    }
    out.push_back(it->second);
    ++it;
  }
  // Entries due at the same moment keep the order of their timer ids.
  std::stable_sort(out.begin(), out.end(), [](const PendingGoTo& a, const PendingGoTo& b) { return a.due < b.due; });
  return out;
}

bool displayed(const engine::Ref& group) { return engine::alive(group); }

namespace {

// The groups that groupsOut has sent on their way and no groupsIn has brought back.
std::vector<engine::Ref>& leavingGroups() {
  static std::vector<engine::Ref> groups;
  return groups;
}

void markLeaving(const engine::NodePtr& g, bool leaving) {
  auto& all = leavingGroups();
  // Drops groups that no longer exist along with g itself, so the list does not grow with dead
  // entries and holds g once at most.
  std::erase_if(all, [&g](const engine::Ref& r) {
    auto n = r.lock();
    return !n || n == g;
  });
  if (leaving) all.push_back(g);
}

}  // namespace

// Stricter than displayed(): a group that is fading or sliding out is still alive, and so
// displayed, but no longer on screen.
bool onScreen(const engine::Ref& group) {
  auto g = engine::lockAlive(group);
  if (!g) return false;
  for (const engine::Ref& r : leavingGroups())
    if (r.lock() == g) return false;
  return true;
}

namespace {

// Transitions finish on plain timers so that their bookkeeping ends even when a group is removed midway.
void whenDone(double ms, std::function<void(Vars&)> fn) {
  // The pointer is compared first and used only if it is still the current one, so the old V is
  // not touched after it is gone.
  Vars* owner = game().v.get();
  game().loop.after(ms, [owner, fn] {
    if (game().v.get() == owner) fn(*owner);  // a restart has replaced V: the old bookkeeping is void
  });
}

}  // namespace

void groupsOut(size_t count, const std::vector<GroupMove>& entries) {
  Vars& v = V();
  for (size_t i = 0; i < count && i < entries.size(); ++i) {
    const GroupMove& e = entries[i];
    auto g = engine::lockAlive(e.group);
    // A group that is already gone is skipped before anything is counted, so the counters rise
    // only for entries that get a timer to lower them.
    if (!g) continue;
    markLeaving(g, true);
    ++v.transitionOutPending;
    v.transitionOutStatus = true;
    // With a transitionTime of 400, modes 0 and 2 fade for 300 ms, while modes 1 and 3 take the
    // full 400.
    const double fadeTime = 0.75 * v.transitionTime;
    double time = v.transitionTime;
    engine::TweenSpec t;
    t.target = g;
    switch (e.mode) {
      case 0:
      case 2:
        time = fadeTime;
        t.time = time;
        t.to.alpha = 0.0f;
        game().loop.tween(t);
        break;
      case 1:
        t.time = time;
        t.ease = engine::Ease::OutCubic;
        t.to.y = static_cast<float>(-1.5 * v.H);
        game().loop.tween(t);
        break;
      default:  // 3: gone at once, destroyed after the same wait
        g->alpha = 0;
        break;
    }
    const int mode = e.mode;
    const std::string label = e.label;
    engine::Ref ref = e.group;
    whenDone(time, [mode, label, ref](Vars& vars) {
      // Mode 2 leaves the group alive but transparent, so that groupsIn() can bring it back.
      if (mode != 2)
        if (auto gone = engine::lockAlive(ref)) gone->removeSelf();
      // Counts down even if the group was removed midway. With two groups leaving, the first to
      // finish takes the count to 1 and the status stays on; the second takes it to 0 and clears
      // it.
      if (--vars.transitionOutPending <= 0) {
        vars.transitionOutPending = 0;
        vars.transitionOutStatus = false;
      }
      zprint('o', "Transition Out Complete:" + label);
    });
  }
}

void groupsIn(size_t count, const std::vector<GroupMove>& entries) {
  Vars& v = V();
  for (size_t i = 0; i < count && i < entries.size(); ++i) {
    const GroupMove& e = entries[i];
    auto g = engine::lockAlive(e.group);
    if (!g) continue;
    markLeaving(g, false);
    ++v.transitionInPending;
    v.transitionInStatus = true;
    engine::TweenSpec t;
    t.target = g;
    t.time = v.transitionTime;
    t.ease = engine::Ease::OutCubic;
    // Mode 0 fades in at its place, so the position is set at once. Other modes slide from
    // wherever the group is now to y 0 and leave its alpha as it is.
    if (e.mode == 0) {
      g->alpha = 0;
      g->y = 0;
      t.to.alpha = 1.0f;
    } else {
      t.to.y = 0.0f;
    }
    game().loop.tween(t);
    auto whenIn = e.whenIn;
    whenDone(v.transitionTime, [whenIn](Vars& vars) {
      if (--vars.transitionInPending <= 0) {
        vars.transitionInPending = 0;
        vars.transitionInStatus = false;
      }
      // Called after the counters are settled, so it can start further transitions. It belongs to
      // its own entry and may run while other groups are still arriving.
      if (whenIn) whenIn();
    });
  }
}

// Does not wait for running transitions, unlike clearAllGroups().
void clearMostGroups() {
  Vars& v = V();
  for (engine::Ref* r : {&v.ad_D, &v.G_ad, &v.G_title, &v.G_intro, &v.G_disclaimer, &v.G_spin})
    engine::removeAndForget(*r);
}

void clearAllGroups(const Op& next) {
  Vars& v = V();
  if (v.transitionInStatus || v.transitionOutStatus) {
    zprint('a', std::string("clearAllGroups waits: transitionInStatus=") + (v.transitionInStatus ? "inProcess" : "nil") +
                    ", transitionOutStatus=" + (v.transitionOutStatus ? "inProcess" : "nil"));
    // Looks again every 100 ms until both directions are done. This retry is a plain timer and
    // does not show up in pendingGoTos().
    game().loop.after(100, [next] { clearAllGroups(next); });
    return;
  }
  engine::Ref* groups[] = {&v.G_message,        &v.G_splash,   &v.G_disclaimer,   &v.G_title,    &v.G_spin,
                           &v.G_tutorial,       &v.G_emailReg, &v.G_icons,        &v.G_pause,    &v.G_connect,
                           &v.G_progress,       &v.G_question, &v.G_powerUpIcons, &v.G_countDownMeterBorders,
                           &v.G_intro,          &v.G_readBible, &v.G_readBibleContent};
  // Goes from the last entry to the first; the index is signed so that the loop can end below 0.
  for (int i = static_cast<int>(std::size(groups)) - 1; i >= 0; --i) engine::removeAndForget(*groups[i]);
  zprint('a', "CLEARED GROUPS");
  // The next operation starts 1 ms later, after this call has returned. Without one the groups are
  // just cleared.
  if (next.fn) go2(GoTo{1, next});
}

}  // namespace lumora

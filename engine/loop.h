#pragma once
// The game clock with its timers and tweens. Time is in milliseconds of game time; nothing here reads a real
// clock. advance(dt) runs every timer and tween completion that falls due within dt, in order of due time and
// then of scheduling, each at its exact time, so the result does not depend on how time is cut into frames.

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <optional>
#include <queue>
#include <vector>

#include "engine/easing.h"
#include "engine/node.h"

namespace engine {

using TimeMs = double;
using TimerId = std::uint64_t;
using TweenId = std::uint64_t;

// What a tween changes; unset members stay as they are.
struct TweenTo {
  std::optional<float> x, y, width, height, xScale, yScale, alpha, rotation;
};

struct TweenSpec {
  Ref target;                 // the tween dies with this object; a tween without a target runs on its own
  TimeMs time = 500;
  TimeMs delay = 0;
  Ease ease = Ease::Linear;
  TweenTo to;
  int iterations = 1;         // 0 or less: endless
  std::function<void(double progress)> step;  // optional: called with the eased progress at every update
  std::function<void()> onComplete;           // not called when the target was removed
};

class Loop {
 public:
  TimeMs now() const { return now_; }

  // Runs fn once after delay ms. With 0 it runs after the current callback returns; one scheduled with 0 while the
  // clock is being advanced waits for the next advance, so that a chain of them cannot hold the clock.
  // With an owner, the timer is dropped when the owner has been removed.
  TimerId after(TimeMs delay, std::function<void()> fn, Ref owner = {});
  // Runs fn every period ms (at least 1), count times (0 or less: without end).
  TimerId every(TimeMs period, std::function<void()> fn, int count = 0, Ref owner = {});
  void cancelTimer(TimerId id);
  bool timerPending(TimerId id) const { return timers_.count(id) > 0; }

  TweenId tween(TweenSpec spec);
  void cancelTween(TweenId id);
  // Cancels every tween bound to this object.
  void cancelTweensOf(const Node* target);
  bool tweenRunning(TweenId id) const { return tweens_.count(id) > 0; }

  // Moves the clock forward by dt, running what falls due on the way, each at its own time with every tween
  // brought up to that time first, then brings every tween up to date.
  void advance(TimeMs dt);

  size_t timerCount() const { return timers_.size(); }
  size_t tweenCount() const { return tweens_.size(); }

  struct TimerInfo {
    TimerId id;
    TimeMs due;
  };
  std::vector<TimerInfo> pendingTimers() const;

 private:
  struct Timer {
    TimeMs due = 0;
    TimeMs period = 0;
    int remaining = 1;  // 0 or less: endless
    std::function<void()> fn;
    Ref owner;
    bool owned = false;
    std::uint64_t heldInPass = 0;  // scheduled with no delay during this pass of advance: waits for the next
  };
  struct Tween {
    TweenSpec spec;
    bool targeted = false;
    TimeMs start = 0;  // after the delay
    bool captured = false;
    float from[8] = {};
  };
  struct Event {
    TimeMs due;
    std::uint64_t seq;
    bool isTween;
    std::uint64_t id;
    bool operator>(const Event& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };

  TimerId addTimer(TimeMs due, TimeMs period, int count, std::function<void()> fn, Ref owner);
  void push(TimeMs due, bool isTween, std::uint64_t id);
  void fireTimer(std::uint64_t id);
  void finishTween(std::uint64_t id);
  void updateTweens();
  static void capture(Tween& t, const Node& n);
  static void apply(Tween& t, Node& n, double progress);

  TimeMs now_ = 0;
  std::uint64_t pass_ = 0;  // the number of the advance under way, 0 when none is
  std::uint64_t passes_ = 0;
  std::uint64_t nextId_ = 1;
  std::uint64_t seq_ = 0;
  std::unordered_map<TimerId, Timer> timers_;
  std::map<TweenId, Tween> tweens_;
  std::priority_queue<Event, std::vector<Event>, std::greater<Event>> events_;
};

}  // namespace engine

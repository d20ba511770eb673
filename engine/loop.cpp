/*
 * Runs timers and tweens on a clock that moves only in advance(). Each timer and each finite tween
 * has an event in a queue ordered by due time, while its state sits in a map under its id.
 * Cancelling erases just the map entry; the event left behind finds nothing and is ignored. Bound
 * timers and tweens are dropped once their object is gone.
 */
#include "engine/loop.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Loop::push(TimeMs due, bool isTween, std::uint64_t id) { events_.push(Event{due, seq_++, isTween, id}); }

TimerId Loop::addTimer(TimeMs due, TimeMs period, int count, std::function<void()> fn, Ref owner) {
  const TimerId id = nextId_++;
  Timer t;
  t.due = due;
  t.period = period;
  t.remaining = count;
  t.fn = std::move(fn);
  // Remembered now, because later an expired owner would look the same as no owner at all.
  t.owned = !owner.expired();
  t.owner = std::move(owner);
  push(t.due, false, id);
  timers_.emplace(id, std::move(t));
  return id;
}

TimerId Loop::after(TimeMs delay, std::function<void()> fn, Ref owner) {
  const TimerId id = addTimer(now_ + std::max(0.0, delay), 0, 1, std::move(fn), std::move(owner));
  // A timer without delay made inside a pass waits for the next one; otherwise a callback that
  // keeps queuing itself would never let advance() end.
  if (delay <= 0) timers_[id].heldInPass = pass_;
  return id;
}

TimerId Loop::every(TimeMs period, std::function<void()> fn, int count, Ref owner) {
  // A period of at least 1 makes each repeat move forward in time. A count of 0 or less repeats
  // until cancelled.
  period = std::max(1.0, period);
  return addTimer(now_ + period, period, count, std::move(fn), std::move(owner));
}

void Loop::cancelTimer(TimerId id) { timers_.erase(id); }

std::vector<Loop::TimerInfo> Loop::pendingTimers() const {
  std::vector<TimerInfo> out;
  for (const auto& [id, t] : timers_) out.push_back({id, t.due});
  std::sort(out.begin(), out.end(),
            [](const TimerInfo& a, const TimerInfo& b) { return a.due != b.due ? a.due < b.due : a.id < b.id; });
  return out;
}

TweenId Loop::tween(TweenSpec spec) {
  const TweenId id = nextId_++;
  Tween t;
  t.targeted = !spec.target.expired();
  t.spec = std::move(spec);
  t.spec.time = std::max(0.0, t.spec.time);
  t.start = now_ + std::max(0.0, t.spec.delay);
  // Without a delay the starting values are taken now; with one, apply() takes them when the tween
  // first runs.
  if (t.spec.delay <= 0) {
    if (auto n = lockAlive(t.spec.target)) capture(t, *n);
  }
  // An endless tween gets no end event, so its onComplete never runs.
  const bool endless = t.spec.iterations <= 0;
  if (!endless) push(t.start + t.spec.time * t.spec.iterations, true, id);
  tweens_.emplace(id, std::move(t));
  return id;
}

void Loop::cancelTween(TweenId id) { tweens_.erase(id); }

void Loop::cancelTweensOf(const Node* target) {
  for (auto it = tweens_.begin(); it != tweens_.end();) {
    auto n = it->second.spec.target.lock();
    if (n.get() == target)
      it = tweens_.erase(it);
    else
      ++it;
  }
}

void Loop::capture(Tween& t, const Node& n) {
  // The order must match the indexes that apply() reads.
  const float values[8] = {n.x, n.y, n.width, n.height, n.xScale, n.yScale, n.alpha, n.rotation};
  std::copy(values, values + 8, t.from);
  t.captured = true;
}

void Loop::apply(Tween& t, Node& n, double p) {
  if (!t.captured) capture(t, n);
  const TweenTo& to = t.spec.to;
  auto lerp = [p](float a, float b) { return static_cast<float>(a + (b - a) * p); };
  if (to.x) n.x = lerp(t.from[0], *to.x);
  if (to.y) n.y = lerp(t.from[1], *to.y);
  if (to.width) n.width = lerp(t.from[2], *to.width);
  if (to.height) n.height = lerp(t.from[3], *to.height);
  if (to.xScale) n.xScale = lerp(t.from[4], *to.xScale);
  if (to.yScale) n.yScale = lerp(t.from[5], *to.yScale);
  if (to.alpha) n.alpha = lerp(t.from[6], *to.alpha);
  if (to.rotation) n.rotation = lerp(t.from[7], *to.rotation);
}

void Loop::fireTimer(std::uint64_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer& t = it->second;
  if (t.owned && !alive(t.owner)) {
    timers_.erase(it);
    return;
  }
  std::function<void()> fn = t.fn;  // the callback may cancel its own timer
  bool last = true;
  if (t.period > 0 && t.remaining != 1) {
    if (t.remaining > 1) --t.remaining;
    // Counts from the due time, not the clock, so repeats do not drift: a period of 100 fires at
    // 100, 200 and 300 within one advance of 350.
    t.due += t.period;
    push(t.due, false, id);
    last = false;
  }
  if (last) timers_.erase(it);
  if (fn) fn();
}

void Loop::finishTween(std::uint64_t id) {
  auto it = tweens_.find(id);
  if (it == tweens_.end()) return;
  // Taken out of the map first, so the callbacks can start or cancel tweens freely.
  Tween t = std::move(it->second);
  tweens_.erase(it);
  NodePtr n = lockAlive(t.spec.target);
  if (t.targeted && !n) return;  // bound to an object that is gone: dropped, never run
  if (n) apply(t, *n, ease(t.spec.ease, 1.0));
  if (t.spec.step) t.spec.step(ease(t.spec.ease, 1.0));
  if (t.spec.onComplete) t.spec.onComplete();
}

void Loop::updateTweens() {
  for (auto it = tweens_.begin(); it != tweens_.end();) {
    Tween& t = it->second;
    NodePtr n = lockAlive(t.spec.target);
    if (t.targeted && !n) {
      it = tweens_.erase(it);
      continue;
    }
    if (now_ >= t.start) {
      double frac = 1.0;
      if (t.spec.time > 0) {
        frac = (now_ - t.start) / t.spec.time;
        // Keeps the fraction within the current round: time 200 with 2 iterations gives 1.5, so
        // 0.5, after 300, and stays at 1 from 400 on.
        if (t.spec.iterations <= 0 || frac < t.spec.iterations) frac -= std::floor(frac);
        else frac = 1.0;
      }
      const double p = ease(t.spec.ease, frac);
      if (n) apply(t, *n, p);
      if (t.spec.step) t.spec.step(p);
    }
    ++it;
  }
}

void Loop::advance(TimeMs dt) {
  const TimeMs target = now_ + std::max(0.0, dt);
  pass_ = ++passes_;
  std::vector<Event> held;
  std::optional<TimeMs> tweensAt;
  while (!events_.empty() && events_.top().due <= target) {
    const Event e = events_.top();
    events_.pop();
    if (!e.isTween) {
      auto it = timers_.find(e.id);
      if (it != timers_.end() && it->second.heldInPass == pass_) {
        held.push_back(e);
        continue;
      }
    }
    // The clock steps to each event's own time, so callbacks see now_ as the moment they were due;
    // max keeps it from running backwards.
    now_ = std::max(now_, e.due);
    // What runs now sees every animated value as it is at this moment, not as the last frame left it.
    if (tweensAt != now_) {
      updateTweens();
      tweensAt = now_;
    }
    if (e.isTween)
      finishTween(e.id);
    else
      fireTimer(e.id);
  }
  // Put back only after the loop, which would otherwise pick them up again at once.
  for (const Event& e : held) events_.push(e);
  // Pass numbers start above 0, so a timer made between passes is not held back.
  pass_ = 0;
  now_ = target;
  updateTweens();
}

}  // namespace engine

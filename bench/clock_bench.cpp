// One frame step of the game clock under steady load: 10,000 timers and 10,000 tweens.
// Timers: half repeat on their own, half schedule themselves again from their callback (the usual pattern of
// game code); all have a period of one frame, with their phases spread over the frame, so that every step
// fires each of them about once. Tweens: half are endless, half run once and start the next leg from their
// completion, so that every step also sees completions and new tweens. The timers and the tweens are also
// measured each on their own.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "engine/loop.h"
#include "engine/node.h"

namespace {

constexpr double kFrameMs = 16.67;

struct Counts {
  std::uint64_t fired = 0, completed = 0;
};

struct Rearm {
  engine::Loop* loop;
  Counts* counts;
  void operator()() const {
    ++counts->fired;
    loop->after(kFrameMs, *this);
  }
};

void nextLeg(engine::Loop& loop, const engine::NodePtr& n, std::mt19937& rng, Counts& counts) {
  std::uniform_real_distribution<float> where(0, 1000), time(200, 800);
  engine::TweenSpec t;
  t.target = n;
  t.time = time(rng);
  t.ease = engine::Ease::OutCubic;
  t.to.x = where(rng);
  t.to.y = where(rng);
  engine::Ref ref = n;
  t.onComplete = [&loop, ref, &rng, &counts] {
    ++counts.completed;
    if (auto node = engine::lockAlive(ref)) nextLeg(loop, node, rng, counts);
  };
  loop.tween(std::move(t));
}

// Arguments: the number of timers and of tweens.
void clockStep(benchmark::State& state) {
  const int timers = static_cast<int>(state.range(0)), tweens = static_cast<int>(state.range(1));
  engine::Loop loop;
  Counts counts;
  std::mt19937 rng(11);
  auto root = engine::newGroup(nullptr);
  for (int i = 0; i < timers; ++i) {
    loop.advance(kFrameMs / timers);  // spreads the phases over one frame
    if (i % 2 == 0)
      loop.every(kFrameMs, [&counts] { ++counts.fired; });
    else
      loop.after(kFrameMs, Rearm{&loop, &counts});
  }
  std::uniform_real_distribution<float> where(0, 1000), time(300, 3000);
  for (int i = 0; i < tweens; ++i) {
    auto n = engine::newRect(root.get(), where(rng), where(rng), 20, 20);
    if (i % 2 == 0) {
      engine::TweenSpec t;
      t.target = n;
      t.time = time(rng);
      t.iterations = 0;
      t.to.x = where(rng);
      t.to.y = where(rng);
      t.to.alpha = 0.3f;
      t.to.rotation = 360;
      loop.tween(std::move(t));
    } else {
      nextLeg(loop, n, rng, counts);
    }
  }
  for (int i = 0; i < 120; ++i) loop.advance(kFrameMs);  // into the steady state

  const Counts before = counts;
  for (auto _ : state) loop.advance(kFrameMs);
  const double steps = static_cast<double>(state.iterations());
  state.counters["timer_fires_per_step"] = static_cast<double>(counts.fired - before.fired) / steps;
  state.counters["tween_completions_per_step"] = static_cast<double>(counts.completed - before.completed) / steps;
  state.counters["timers_pending"] = static_cast<double>(loop.timerCount());
  state.counters["tweens_running"] = static_cast<double>(loop.tweenCount());
  // Seconds per timer or tween and step (shown with an SI prefix: n is nanoseconds).
  state.counters["time_per_item"] =
      benchmark::Counter(timers + tweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The figure: both together. Then each on its own, to see which part costs what.
BENCHMARK(clockStep)->Name("clock/step")->ArgNames({"timers", "tweens"})->Args({10000, 10000})
    ->Args({10000, 0})->Args({0, 10000})->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

/*
 * Dresses the stage with nodes that game().loop moves by tweens: circles drifting left at the
 * back, a ring around a chosen node, and rising beams. Circles and beams are removed by their own
 * tween's onComplete, while the ring goes back to the caller together with its tween id. The
 * circle layer is found again through V and its timer through game().flags, so a repeated
 * startMovingCircles tops up a living layer instead of building another.
 */
#include "app/effects.h"

#include <algorithm>
#include <cmath>

#include "app/game.h"
#include "app/sound.h"

namespace lumora {

namespace {

// The duration does not depend on x, so a circle that starts further right moves faster. With W =
// 540 the radius is 0.5 to 4; steps = 4 gives 7407 ms, raised to 7500, and steps = 50 gives about
// 92593 ms.
void addMovingCircle(engine::Node& layer, double x, double y) {
  Vars& v = V();
  const double radius = game().random(static_cast<int>(0.015 * v.W)) * 0.5;
  auto c = engine::newCircle(&layer, static_cast<float>(x), static_cast<float>(y), static_cast<float>(radius));
  c->fill = engine::Paint::solid({1, 1, 1, 1});
  c->alpha = 0.64f;
  const double steps = game().random(static_cast<int>(0.1 * v.W - radius));
  const double time = std::max(7500.0, steps * (1000000.0 / v.W));
  engine::TweenSpec t;
  t.target = c;
  t.time = time;
  t.to.x = static_cast<float>(-v.W);
  engine::Ref ref = c;
  t.onComplete = [ref]() mutable { engine::removeAndForget(ref); };
  game().loop.tween(t);
}

}  // namespace

void startMovingCircles() {
  Vars& v = V();
  auto layer = engine::lockAlive(v.G_movingCircles);
  if (!layer) {
    layer = engine::newGroup(&game().stage.root());
    layer->toBack();
    layer->x = static_cast<float>(v.MW);
    layer->y = static_cast<float>(v.MH);
    v.G_movingCircles = layer;
    for (int i = 0; i < 750; ++i) {
      // Starting points run from -W to 2 * W, so the layer is populated at once instead of waiting
      // for circles to drift in.
      const double x = -v.W + std::uniform_real_distribution<double>(0, 3 * v.W)(game().rng);
      const double y = -v.FH + std::uniform_real_distribution<double>(0, 2 * v.FH)(game().rng);
      addMovingCircle(*layer, x, y);
    }
  }
  for (int i = 0; i < 5; ++i)
    addMovingCircle(*layer, 2 * v.W + game().random(static_cast<int>(0.1 * v.W)),
                    -v.FH + std::uniform_real_distribution<double>(0, 2 * v.FH)(game().rng));
  // One chain of refreshes per process: a restart makes a new layer but must not start a second chain.
  auto& chain = game().flags.movingCirclesTimer;
  game().loop.cancelTimer(chain);
  chain = game().loop.after(1000, [] { startMovingCircles(); });
}

std::optional<RotatingCircles> showRotatingCircles(engine::Node* group, engine::Node* target,
                                                   std::optional<double> delay) {
  if (!group || !target || target->removed()) return std::nullopt;
  // Stage bounds minus the group's origin give the centre in group coordinates: a target from x =
  // 200 to 300 with the origin at 50 puts the ring at 200. Only position is converted, so this
  // relies on a group without scale or rotation.
  const engine::Rect b = target->stageBounds();
  const engine::Point origin = group->localToStage({0, 0});
  const float side = 1.15f * b.height();
  auto img = engine::newImage(group, game().resourcePath("images/whitecircles.png"), (b.x1 + b.x2) / 2 - origin.x,
                              (b.y1 + b.y2) / 2 - origin.y, side, side);
  img->anchorX = img->anchorY = 0.5f;
  img->alpha = 0;
  const double wait = delay ? *delay : 0;
  if (wait > 0) {
    group->alpha = 0;
    engine::TweenSpec g;
    // shared_from_this needs a group that is already owned by a shared pointer.
    g.target = group->shared_from_this();
    g.delay = wait;
    g.time = 1000;
    g.to.alpha = 1.0f;
    game().loop.tween(g);
  }
  engine::TweenSpec fade;
  fade.target = img;
  fade.delay = wait;
  fade.time = 1000;
  fade.to.alpha = 1.0f;
  game().loop.tween(fade);
  engine::TweenSpec spin;
  spin.target = img;
  spin.time = 100000;
  spin.to.rotation = 3600.0f;
  spin.iterations = 0;
  RotatingCircles out;
  out.rotation = game().loop.tween(spin);
  out.image = img;
  return out;
}

void effect1(engine::Node& group) {
  Vars& v = V();
  playSound(v.s_woosh);
  const float W = static_cast<float>(v.W), H = static_cast<float>(v.H), w = 0.03f * W;
  const engine::Color white{1, 1, 1, 1}, yellow{1, 1, 0, 1};
  struct Bar {
    float offset, width;  // the bar's centre from the cluster's centre, and its width
    engine::Color color;
  };
  // Drawn in this order: the yellow bars under the white ones.
  const Bar bars[] = {{0, 4 * w, yellow},
                      {-1.75f * w, 1.5f * w, {1, 1, 0, 0.7f}},
                      {0, w, white},
                      {-1.2f * w, 0.8f * w, white},
                      {1.2f * w, 0.8f * w, white}};
  // With W = 540, w is 16.2 and the centres run from 0 to 529.2 in steps of 75.6, making 40 bars
  // in all.
  for (int k = 0; k < 8; ++k) {
    const float centre = 0.14f * W * static_cast<float>(k);
    for (const Bar& b : bars) {
      auto bar = engine::newRect(&group, centre + b.offset - b.width / 2, 3 * H, b.width, 1);
      // Keeping the colour and dropping only the opacity makes the bar fade out without changing
      // its hue.
      engine::Color clear = b.color;
      clear.a = 0;
      bar->fill = engine::Paint::vertical(b.color, clear);
      engine::TweenSpec t;
      t.target = bar;
      t.time = v.transitionTime;
      t.ease = engine::Ease::OutCubic;
      // The bar grows from height 1 to 2 * H on its way up, so at y = -2 * H its far edge is at 0.
      t.to.y = -2 * H;
      t.to.height = 2 * H;
      engine::Ref ref = bar;
      t.onComplete = [ref]() mutable { engine::removeAndForget(ref); };
      game().loop.tween(t);
    }
  }
}

}  // namespace lumora

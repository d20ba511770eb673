/*
 * Draws the celebration effects as groups on the stage and animates them with tweens and delayed
 * calls on the game's loop. Small bursts reuse hidden stars: the parameters fix their number and
 * reach, prepareVectorFireworks builds the sets, and showFirework plays them in turn. The big
 * firework, the light rays and the reward stars create their nodes as they go and remove them when
 * their tweens end. Their delayed steps hold a reference to the group and stop once it is gone, so
 * removing the group ends the effect. The five- and ten-burst shows schedule showFirework by the
 * name that registerFireworkOps gives it.
 */
#include "screens/fireworks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>

#include "app/preferences.h"
#include "app/game.h"
#include "app/scheduler.h"
#include "app/sound.h"
#include "play/economy_vars.h"
#include "play/progress_vars.h"
#include "play/question_vars.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Point;

namespace {

// Fixed once per run: a restart of the game in the same process keeps them. They are made again only for
// another device (platform or screen), which happens in tests.
struct FireworkParameters {
  // False until the first call of setFireworkParameters, so that sameDevice fails and the values
  // get drawn.
  bool made = false;
  std::string platform;
  double W = 0, H = 0;
  int starsPerBurst = 150;
  int sets = 15;
  double radius = 0;
  int lastSet = 0;  // 1-based; 0 before the first burst
};
FireworkParameters params;

// The flight of every star of every prepared set: a set that bursts again while its stars still fly stops
// their flights by handle, without a search through every tween of the game for each star.
std::vector<std::vector<engine::TweenId>> starFlights;

std::string platformName() {
  std::string platform = G().text("platform");
  // The lambda takes an unsigned char because tolower is undefined for negative char values.
  std::transform(platform.begin(), platform.end(), platform.begin(), [](unsigned char c) { return std::tolower(c); });
  return platform;
}

// The sizes are compared exactly, which works because they are plain copies of V().W and V().H.
bool sameDevice() { return params.made && params.platform == platformName() && params.W == V().W && params.H == V().H; }

// Reading through this function instead of params draws the values on first use, so callers need
// not run setFireworkParameters beforehand.
FireworkParameters& parameters() {
  if (!sameDevice()) setFireworkParameters();
  return params;
}

double rad(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A whole number drawn uniformly from the whole parts of the bounds.
int between(double low, double high) {
  int a = static_cast<int>(std::floor(low)), b = static_cast<int>(std::floor(high));
  // The distribution requires a <= b, and callers may pass the bounds in either order: on a 1000
  // by 700 screen the burst radius gets 260 and 210, swapped to 210..260 with both ends possible.
  if (a > b) std::swap(a, b);
  return std::uniform_int_distribution<int>(a, b)(game().rng);
}

// Fractions of 1 drawn uniformly, for offsets that need no whole units.
double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(game().rng); }

// Returns the handle of the started tween. showFirework keeps it to cut a flight short; the other
// effects let their tweens run out.
engine::TweenId tween(const NodePtr& target, double time, double delay, engine::Ease ease, engine::TweenTo to,
                      std::function<void()> done = nullptr) {
  engine::TweenSpec t;
  t.target = target;
  t.time = time;
  t.delay = delay;
  t.ease = ease;
  t.to = to;
  t.onComplete = std::move(done);
  return game().loop.tween(t);
}

// A captured reference is const inside a completion callback, so removeAndForget gets a local copy
// to work on.
void removeLater(const engine::Ref& ref) {
  engine::Ref r = ref;
  engine::removeAndForget(r);
}

// Ten corners around the origin, outer and inner in turn. The half width of 105 is the number
// prepareVectorFireworks divides by when it scales the star.
const std::vector<Point>& starOutline() {
  static const std::vector<Point> outline{{0, -110}, {27, -35},  {105, -35},  {43, 16},   {65, 90},
                                          {0, 45},   {-65, 90}, {-43, 15}, {-105, -35}, {-27, -35}};
  return outline;
}

}  // namespace

void setFireworkParameters() {
  if (sameDevice()) return;
  params.made = true;
  params.platform = platformName();
  params.W = V().W;
  params.H = V().H;
  const bool android = params.platform == "android";
  // All stars are built up front: 10 sets of 100 make 1000 nodes on Android, 15 sets of 150 make
  // 2250 elsewhere.
  params.starsPerBurst = android ? 100 : 150;
  params.sets = android ? 10 : 15;
  params.radius = between(0.26 * V().W, 0.3 * V().H);
  // Only the turn restarts here. Sets already on the stage stay as they are, so their number can
  // differ from params.sets until they are rebuilt.
  params.lastSet = 0;
  zprint('a', "fireworks: " + std::to_string(params.sets) + " sets of " + std::to_string(params.starsPerBurst) +
                  " stars, radius " + formatNumber(params.radius));
}

int fireworkStarsPerBurst() { return parameters().starsPerBurst; }
int fireworkSetCount() { return parameters().sets; }
double fireworkBurstRadius() { return parameters().radius; }

void prepareVectorFireworks() {
  Vars& v = V();
  if (displayed(v.G_stars)) return;
  FireworkParameters& p = parameters();
  p.lastSet = 0;  // new sets: the turn starts with the first
  auto stars = engine::newGroup(&game().stage.root());
  v.G_stars = stars;
  questionVars().fireworkSets.clear();
  // The factor turns the half width of 105 into 0.02 * H, so a star is 40 units wide when H is
  // 1000.
  const float scale = static_cast<float>(0.4 * 0.05 * v.H / 105.0);
  std::vector<Point> outline;
  for (const Point& q : starOutline()) outline.push_back({q.x * scale, q.y * scale});
  const double spread = 0.05 * v.H / 3;
  for (int s = 0; s < p.sets; ++s) {
    FireworkSet set;
    auto group = engine::newGroup(stars.get());
    group->visible = false;
    set.group = group;
    for (int i = 0; i < p.starsPerBurst; ++i) {
      // Start and target are relative to the group, which showFirework moves to the centre of the
      // burst; that lets one set serve any position. With H = 1200 the stars start within 20 units
      // of the centre on both axes.
      const Point start{static_cast<float>(uniform(-spread, spread)), static_cast<float>(uniform(-spread, spread))};
      const double direction = rad(game().random(1000));
      const Point target{static_cast<float>(p.radius * std::cos(direction)),
                         static_cast<float>(p.radius * std::sin(direction))};
      auto star = engine::newPolygon(group.get(), start.x, start.y, outline);
      star->fill = engine::Paint::solid({1, 1, 1, 1});
      star->visible = false;
      set.stars.push_back({star, start, target});
    }
    questionVars().fireworkSets.push_back(std::move(set));
  }
  // The handles belong to stars of the former sets and must go with them, or showFirework would
  // cancel by handles that have nothing to do with the new stars.
  starFlights.assign(questionVars().fireworkSets.size(), {});
}

void showFirework(double x, double y) {
  Vars& v = V();
  if (!displayed(v.G_stars)) prepareVectorFireworks();
  auto stars = engine::lockAlive(v.G_stars);
  if (!stars || questionVars().fireworkSets.empty()) return;
  stars->toFront();
  FireworkParameters& p = parameters();
  // Takes the sets in a circle, counted from 1: with 15 sets, 0 leads to 1, 14 to 15 and 15 back
  // to 1. The divisor is the size of the list, not p.sets, because the index below has to fit the
  // sets that exist.
  p.lastSet = p.lastSet % static_cast<int>(questionVars().fireworkSets.size()) + 1;
  const FireworkSet& set = questionVars().fireworkSets[static_cast<size_t>(p.lastSet - 1)];
  auto group = engine::lockAlive(set.group);
  if (!group) return;
  group->visible = false;
  starFlights.resize(questionVars().fireworkSets.size());
  std::vector<engine::TweenId>& flights = starFlights[static_cast<size_t>(p.lastSet - 1)];
  // A handle of 0 means that the star has not flown yet. Handles are not reset when a flight ends,
  // so a nonzero one may belong to a finished tween.
  flights.resize(set.stars.size(), 0);
  std::vector<size_t> order(set.stars.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), game().rng);
  for (size_t i : order) {
    const FireworkStar& fs = set.stars[i];
    auto star = engine::lockAlive(fs.star);
    if (!star) continue;
    // Without this, the earlier flight would go on pulling the star to its target, and its
    // completion would hide the star in the middle of the new burst.
    if (flights[i]) game().loop.cancelTween(flights[i]);
    star->x = fs.start.x;
    star->y = fs.start.y;
    star->rotation = 0;
    star->visible = true;
    star->alpha = reduceFlashing() ? 0.45f : 1;  // calmer: the burst never starts at full white
    engine::TweenTo to;
    to.x = fs.target.x;
    to.y = fs.target.y;
    to.alpha = 0.1f;
    to.rotation = static_cast<float>(between(-300, 300));
    // Delay and duration are drawn per star, so the burst thins out gradually; the last star is
    // done about 1040 ms after the call at the latest.
    const double delay = game().random(40);
    const double time = between(400, 1000);
    engine::Ref ref = star;
    const Point start = fs.start;
    // Puts the star back and hides it, ready for the next turn of its set. The group itself stays
    // visible, with nothing left in it to see.
    flights[i] = tween(star, time, delay, engine::Ease::Linear, to, [ref, start] {
      if (auto s = engine::lockAlive(ref)) {
        s->x = start.x;
        s->y = start.y;
        s->rotation = 0;
        s->visible = false;
      }
    });
  }
  group->x = static_cast<float>(x);
  group->y = static_cast<float>(y);
  group->visible = true;
}

void show5Fireworks(double x, double y) {
  const double H = V().H;
  std::vector<GoTo> list;
  for (int i = 1; i <= 5; ++i) {
    // The sound is scheduled slightly ahead of its burst, and the lead grows with i: 149 ms
    // against 150 for the first, 745 against 750 for the fifth.
    list.push_back(GoTo{i * 149.0, op("playFireworkSound", playFireworkSound)});
    list.push_back(GoTo{i * 150.0, namedOp("showFirework"), json::array({x, y + i * 0.02 * H})});
  }
  go2(list);
}

void do10Fireworks() {
  const Vars& v = V();
  std::vector<GoTo> list;
  if (reduceFlashing()) {
    // Calmer: three bursts, half a second apart, and no big firework rushing at the answer.
    for (int i = 0; i < 3; ++i) {
      const double x = game().random(static_cast<int>(v.W)), y = game().random(static_cast<int>(v.FH));
      list.push_back(GoTo{1 + 500.0 * i, namedOp("showFirework"), json::array({x, y})});
      list.push_back(GoTo{1 + 500.0 * i, op("playFireworkSound", playFireworkSound)});
    }
    go2(list);
    return;
  }
  // Ten bursts do not exceed the smaller set count of 10, so a show running on its own finds a
  // fresh set for each burst.
  for (int i = 0; i < 10; ++i) {
    const double t = game().random(1000);
    const double x = game().random(static_cast<int>(v.W)), y = game().random(static_cast<int>(v.FH));
    list.push_back(GoTo{t, namedOp("showFirework"), json::array({x, y})});
    list.push_back(GoTo{t, op("playFireworkSound", playFireworkSound)});
  }
  go2(list);
  doBigFirework();
}

namespace {

// The burst of the big firework at the meeting point: rings of circles fly out, each with a yellow streak.
void burstBigFirework(const engine::Ref& groupRef, Point meet) {
  Vars& v = V();
  auto group = engine::lockAlive(groupRef);
  if (!group) return;
  const float W = static_cast<float>(v.W);
  // Counts ring by ring, 50 circles each, and has to match the position (r - 1) * 50 + (c - 1) at
  // which doBigFirework stores a circle.
  size_t index = 0;
  for (int r = 1; r <= 7; ++r) {
    for (int c = 1; c <= 50; ++c, ++index) {
      if (index >= questionVars().circles_D.size()) return;
      engine::Ref circleRef = questionVars().circles_D[index];
      // Fifty steps of 7.2 degrees close the full turn of 360.
      const double angle = rad(c * 7.2);
      // Ring 1 flies 0.3 * W from the meeting point, ring 7 flies 0.9 * W.
      const float distance = 0.2f * W + 0.1f * W * static_cast<float>(r);
      const Point dir{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
      const Point target{meet.x + dir.x * distance, meet.y + dir.y * distance};
      // The rings leave 50 ms apart, the seventh after 300 ms. Group and circle are looked up
      // again at that time, because a new big firework may have removed them meanwhile.
      game().loop.after((r - 1) * 50.0, [groupRef, circleRef, meet, dir, target, W] {
        auto g = engine::lockAlive(groupRef);
        auto circle = engine::lockAlive(circleRef);
        if (!g || !circle) return;
        playFireworkSound();
        circle->alpha = 1;
        circle->x = meet.x;
        circle->y = meet.y;
        engine::TweenTo fly;
        fly.x = target.x;
        fly.y = target.y;
        tween(circle, 700, 0, engine::Ease::OutCubic, fly);
        engine::TweenTo fade;
        fade.alpha = 0.0f;
        // The fade lasts twice as long as the flight, so the circle rests at its target for 700 ms
        // before it is removed.
        tween(circle, 1400, 0, engine::Ease::OutCubic, fade, [circleRef] { removeLater(circleRef); });

        const Point tip{meet.x + dir.x * 0.05f * W, meet.y + dir.y * 0.05f * W};
        auto streak = engine::newLine(g.get(), {meet, tip}, 0.003f * W + 1, {1, 1, 0, 1});
        engine::Ref streakRef = streak;
        engine::TweenSpec move;
        move.target = streak;
        move.time = 700;
        move.ease = engine::Ease::OutCubic;
        // Both ends of the streak head for the same target, so it shrinks from 0.05 * W to nothing
        // on the way.
        move.step = [streakRef, meet, tip, target](double p) {
          if (auto s = engine::lockAlive(streakRef)) {
            const float f = static_cast<float>(p);
            s->points = {{meet.x + (target.x - meet.x) * f, meet.y + (target.y - meet.y) * f},
                         {tip.x + (target.x - tip.x) * f, tip.y + (target.y - tip.y) * f}};
          }
        };
        move.onComplete = [streakRef] { removeLater(streakRef); };
        game().loop.tween(move);
        engine::TweenTo dim;
        // The streak is removed after 700 ms, halfway through this fade; the cubic ease has then
        // covered 1 - 0.5 * 0.5 * 0.5 = 87.5 percent of it.
        dim.alpha = 0.0f;
        tween(streak, 1399, 0, engine::Ease::OutCubic, dim);
      });
    }
  }
}

}  // namespace

void doBigFirework() {
  Vars& v = V();
  // Removing the former group also silences its pending callbacks, which would otherwise write old
  // circles into the new circles_D.
  engine::removeAndForget(v.G_bigFirework);
  questionVars().circles_D.clear();
  auto group = engine::newGroup(&game().stage.root());
  v.G_bigFirework = group;
  auto first = engine::lockAlive(questionVars().answerPane_D[0]);
  if (!first) return;
  // The first pane is the aim unless the current question is being answered again; then it is the
  // pane of the correct answer, where correctAnswer 3 means index 2. Only the height of the pane
  // counts, since the meeting point lies at MW horizontally.
  const bool reanswering = v.lastQuestionTriedToReanswer == questionVars().question;
  auto aim = first;
  if (reanswering && questionVars().correctAnswer >= 1 && questionVars().correctAnswer <= 4)
    if (auto right =
            engine::lockAlive(questionVars().answerPane_D[static_cast<size_t>(questionVars().correctAnswer - 1)]))
      aim = right;
  const engine::Rect b = aim->stageBounds();
  const Point meet{static_cast<float>(v.MW), (b.y1 + b.y2) / 2};
  const float W = static_cast<float>(v.W), H = static_cast<float>(v.FH);
  engine::Ref groupRef = group;
  // All 350 places exist beforehand because the circles arrive column by column while the list is
  // ordered by ring.
  questionVars().circles_D.assign(7 * 50, engine::Ref{});
  game().loop.after(10, [groupRef, meet, W, H] {
    if (!engine::alive(groupRef)) return;
    playFireworkSound();
    const engine::Color colours[4] = {{1, 1, 1, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}, {1, 0.9f, 1, 1}};
    for (int c = 1; c <= 50; ++c) {
      game().loop.after(10.0 * c, [groupRef, meet, W, H, c, colours] {
        auto g = engine::lockAlive(groupRef);
        if (!g) return;
        Vars& vars = V();
        for (int r = 1; r <= 7; ++r) {
          const float radius = 0.02f * W * 0.25f * static_cast<float>(r);
          const float x = static_cast<float>(vars.MW - 0.005 * W + game().random(static_cast<int>(0.01 * W)));
          // The centre lies one radius below H, so the circle starts just beneath that edge. Radii
          // grow by 0.005 * W per ring, from 5 to 35 when W is 1000.
          auto circle = engine::newCircle(g.get(), x, H + radius, radius);
          circle->fill = engine::Paint::solid(colours[game().random(4) - 1]);
          circle->alpha = 0.5f;
          questionVars().circles_D[static_cast<size_t>((r - 1) * 50 + (c - 1))] = circle;
          engine::TweenTo rise;
          rise.x = meet.x;
          rise.y = meet.y;
          std::function<void()> done;
          // Only the circle created last triggers the burst, so it happens once and finds the
          // whole list filled.
          if (r == 7 && c == 50) done = [groupRef, meet] { burstBigFirework(groupRef, meet); };
          // Start and duration add up to the same moment: column 1 starts at 10 ms and takes 990,
          // column 50 starts at 500 and takes 500. All circles therefore meet at 1000 ms.
          tween(circle, 1000 - 10.0 * c, 0, engine::Ease::OutCubic, rise, done);
        }
      });
    }
  });
}

void showLightRays(std::function<void()> after) {
  Vars& v = V();
  const double T = v.transitionTime;
  // Scheduled apart from the rays, so it runs even if the group is removed before the halfway
  // point.
  if (after) game().loop.after(T / 2, after);
  engine::removeAndForget(v.G_rays);
  auto rays = engine::newGroup(&game().stage.root());
  v.G_rays = rays;
  engine::Ref raysRef = rays;
  const float W = static_cast<float>(v.W), H = static_cast<float>(v.H);
  // Counts the 200 stars of all emitters together; the one that finishes last takes the whole
  // group away.
  auto starsLeft = std::make_shared<int>(20 * 5 * 2);
  for (int i = 1; i <= 20; ++i) {
    // The emitters start T / 20 apart, the last at T, and each lasts 0.95 * T, so the effect ends
    // at about 1.95 * T.
    game().loop.after(i * T / 20, [raysRef, i, T, W, H, starsLeft] {
      auto group = engine::lockAlive(raysRef);
      if (!group) return;
      // The middle of the i-th of 20 equal columns: W / 40 for the first, 39 * W / 40 for the
      // last.
      const float ex = (2.0f * static_cast<float>(i) - 1) * W / 40;
      const float ey = 0.1f * H + static_cast<float>(game().random(static_cast<int>(0.8 * H)));
      auto emitter = engine::newGroup(group.get());
      auto dot = engine::newCircle(emitter.get(), ex, ey, 0.01f * W);
      dot->alpha = 0.175f;
      engine::Ref emitterRef = emitter;
      auto raysLeft = std::make_shared<int>(5);
      const float half0 = 0.01f * W, half1 = 0.1f * W, length = 2 * W;
      for (int k = 1; k <= 5; ++k) {
        auto ray = engine::newPolygon(emitter.get(), ex, ey,
                                      {{0, -half0}, {length, -half1}, {length, half1}, {0, half0}});
        ray->fill = engine::Paint::vertical({0.75f, 0.75f, 0.75f, 1}, {1, 1, 1, 1});
        ray->alpha = 0;
        ray->rotation = static_cast<float>((k - 1) * 90 + game().random(72));
        const float turn = game().random(2) == 1 ? 22.0f : -22.0f;
        engine::TweenTo in, spin, out;
        in.alpha = 0.7f;
        spin.rotation = ray->rotation + turn;
        out.alpha = 0.0f;
        tween(ray, 0.15 * T, 0, engine::Ease::Linear, in);
        tween(ray, 0.7 * T, 0.15 * T, engine::Ease::Linear, spin);
        // Fade in, turn and fade out follow each other without a gap: 0 to 0.15, 0.15 to 0.85 and
        // 0.85 to 0.95 of T. The last of the five rays removes the emitter with its dot.
        tween(ray, 0.1 * T, 0.85 * T, engine::Ease::Linear, out, [emitterRef, raysLeft] {
          if (--*raysLeft == 0) removeLater(emitterRef);
        });
        for (int s = 0; s < 2; ++s) {
          auto star = engine::newImage(group.get(), game().resourcePath("images/whitestar.png"), ex + 0.1f * W,
                                       0.1f * H + static_cast<float>(game().random(static_cast<int>(0.8 * H))),
                                       0.3f * W, 0.3f * W);
          star->anchorX = star->anchorY = 0.5f;
          star->alpha = 0;
          star->rotation = static_cast<float>(game().random(360));
          engine::TweenTo sIn, sSpin, sOut;
          sIn.alpha = 0.7f;
          sSpin.rotation = star->rotation + 22.0f;
          sOut.alpha = 0.0f;
          engine::Ref starRef = star;
          tween(star, 0.15 * T, 0, engine::Ease::Linear, sIn);
          tween(star, 0.7 * T, 0.15 * T, engine::Ease::Linear, sSpin);
          tween(star, 0.1 * T, 0.85 * T, engine::Ease::Linear, sOut, [starRef, raysRef, starsLeft] {
            removeLater(starRef);
            if (--*starsLeft == 0) {
              engine::Ref r = raysRef;
              // V().G_rays may already hold the group of a later call, which has to stay; it is
              // reset only if it refers to this one.
              if (engine::lockAlive(r) == engine::lockAlive(V().G_rays)) V().G_rays.reset();
              engine::removeAndForget(r);
            }
          });
        }
      }
    });
  }
}

namespace {

// Makes one round of up to 20 stars and schedules the next after 50 ms, until the group is gone or
// the button is pressed. A star lives 550 ms, so about 11 rounds overlap, some 220 stars at most.
void rewardRound(const engine::Ref& groupRef, const std::vector<engine::Rect>& rects) {
  Vars& v = V();
  auto group = engine::lockAlive(groupRef);
  if (!group || progressVars().levelUpGreatButtonPressed) return;
  std::optional<float> iconBottom;
  if (auto emoji = engine::lockAlive(economyVars().emoji_D)) iconBottom = emoji->stageBounds().y2;
  const float side = static_cast<float>(0.1 * v.W);
  for (int i = 0; i < 20; ++i) {
    const float x = static_cast<float>(game().random(static_cast<int>(v.W)));
    const float y = static_cast<float>(game().random(static_cast<int>(v.FH)));
    // Only the centre of the star is tested, so its image can reach up to half a side into a
    // blocked area. The icon is measured afresh in each round, while the rectangles stay those of
    // the first call.
    bool skip = iconBottom && y < *iconBottom;
    for (const engine::Rect& r : rects)
      if (x > r.x1 && x < r.x2 && y > r.y1 && y < r.y2) skip = true;
    if (skip) continue;
    auto star = engine::newImage(group.get(), game().resourcePath("images/whitestar.png"), x, y, side, side);
    star->anchorX = star->anchorY = 0.5f;
    engine::Ref starRef = star;
    engine::TweenTo fade;
    fade.alpha = 0.0f;
    tween(star, 500, 50, engine::Ease::Linear, fade, [starRef] { removeLater(starRef); });
  }
  game().loop.after(50, [groupRef, rects] { rewardRound(groupRef, rects); }, groupRef);
}

}  // namespace

void showRewardFireworks(const std::vector<engine::Rect>& rects) {
  Vars& v = V();
  // Removing the former group ends its chain of rounds, so two chains never run side by side.
  engine::removeAndForget(v.G_rewardFireworks);
  auto group = engine::newGroup(&game().stage.root());
  v.G_rewardFireworks = group;
  rewardRound(group, rects);
}

void registerFireworkOps() {
  registerOp(op("setFireworkParameters", setFireworkParameters));
  registerOp(op("prepareVectorFireworks", prepareVectorFireworks));
  registerOp(opWithArgs("showFirework", [](const Args& a) {
    // Calls with missing or non-numeric coordinates are ignored without a message.
    if (a.size() >= 2 && a[0].is_number() && a[1].is_number()) showFirework(a[0].get<double>(), a[1].get<double>());
  }));
  registerOp(opWithArgs("show5Fireworks", [](const Args& a) {
    if (a.size() >= 2 && a[0].is_number() && a[1].is_number()) show5Fireworks(a[0].get<double>(), a[1].get<double>());
  }));
  registerOp(op("do10Fireworks", do10Fireworks));
  registerOp(op("doBigFirework", doBigFirework));
  registerOp(opWithArgs("showLightRays", [](const Args& a) {
    // The operation to run halfway is named by its registered name.
    if (!a.empty() && a[0].is_string()) {
      const std::string name = a[0].get<std::string>();
      showLightRays([name] { callOp(name); });
    } else {
      showLightRays();
    }
  }));
  registerOp(opWithArgs("showRewardFireworks", [](const Args& a) {
    std::vector<engine::Rect> rects;
    if (!a.empty() && a[0].is_array())
      for (const auto& r : a[0]) {
        // Missing keys count as 0. A rectangle of zeros blocks nothing, because rewardRound
        // compares strictly.
        if (r.is_object())
          rects.push_back({r.value("x1", 0.0f), r.value("y1", 0.0f), r.value("x2", 0.0f), r.value("y2", 0.0f)});
        else if (r.is_array() && r.size() == 4)
          rects.push_back({r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()});
      }
    showRewardFireworks(rects);
  }));
}

}  // namespace lumora

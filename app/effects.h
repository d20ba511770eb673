#pragma once
// Background motion and the ring that marks a button to press.

#include <optional>
#include <utility>

#include "engine/loop.h"
#include "engine/node.h"

namespace lumora {

// The moving background circles: the first call makes the layer with 750 circles, every call adds 5 at the
// right and schedules the next call after 1000 ms.
void startMovingCircles();

struct RotatingCircles {
  engine::TweenId rotation = 0;  // cancel it when the marked object goes
  engine::Ref image;
};
// A slowly turning ring of circles centred on target, drawn into group; faded in over 1000 ms after delay
// (with a delay above 0 the whole group fades in too). Nothing without a target.
std::optional<RotatingCircles> showRotatingCircles(engine::Node* group, engine::Node* target,
                                                   std::optional<double> delay = std::nullopt);

// The light beams of the title screen: eight clusters of bars that shoot up through group and out of the screen,
// with a woosh. The bars remove themselves when they are out.
void effect1(engine::Node& group);

}  // namespace lumora

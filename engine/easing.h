#pragma once
// Easing curves: pure functions of t in [0, 1] that return the eased progress.

namespace engine {

enum class Ease { Linear, InCubic, OutCubic, InOutCubic };

// The eased progress for t in [0, 1]; t outside that range is clamped.
double ease(Ease curve, double t);

}  // namespace engine

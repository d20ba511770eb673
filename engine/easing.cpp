/*
 * Turns linear progress into eased progress; each curve starts at 0 and ends at 1.
 */
#include "engine/easing.h"

#include <algorithm>

namespace engine {

double ease(Ease curve, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (curve) {
    case Ease::Linear:
      return t;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const double u = t - 1.0;
      return u * u * u + 1.0;
    }
    case Ease::InOutCubic:
      if (t < 0.5) return 4.0 * t * t * t;
      {
        // For t = 0.75, u is -0.5 and the result 0.9375.
        const double u = 2.0 * t - 2.0;
        return 0.5 * u * u * u + 1.0;
      }
  }
  return t;
}

}  // namespace engine

#pragma once
// The fields of V that belong to Facebook and Sign in with Apple.

#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora {

struct SocialVars {};

}  // namespace lumora

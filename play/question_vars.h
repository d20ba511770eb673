#pragma once
// Fields of V that belong to the question screen, the power-ups and the fireworks.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/node.h"

namespace lumora {

struct QuestionVars {
};

}  // namespace lumora

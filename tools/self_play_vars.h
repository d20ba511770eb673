#pragma once
// The fields of V that belong to the game that plays itself.

#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora {

struct SelfPlayVars {};

// This run's fields of this kind: a part of V, rebuilt with it.
SelfPlayVars& selfPlayVars();

}  // namespace lumora

#pragma once
// Fields of V that belong to the corner icons, the economy, the get-more menu and the spin screen.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/node.h"

namespace lumora {

struct EconomyVars {
};

}  // namespace lumora

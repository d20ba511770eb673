#pragma once
// Fields of V that belong to the database commands, their replies, the ranking lists and the location.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/node.h"

namespace lumora {

struct OnlineVars {
};

}  // namespace lumora

#pragma once
// The fields of V that belong to the store.

#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora {

struct StoreVars {};

}  // namespace lumora

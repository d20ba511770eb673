#pragma once
// The fields of V that belong to sharing, rating and the support-us screen.

#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora {

struct SharingVars {};

}  // namespace lumora

#pragma once
// Fields of V that belong to the progress and ranking screen, the level-up screen, achievements and certificates, and the Bible reader.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/node.h"

namespace lumora {

struct ProgressVars {
};

}  // namespace lumora

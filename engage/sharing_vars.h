#pragma once
// The fields of V that belong to sharing, rating and the support-us screen.

#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora {

struct SharingVars {
  std::vector<engine::Ref> supportUsTexts_D;  // the support-us screen's four texts, top first
  engine::Ref supportUsMaybe_C, supportUsNo_C;  // its two buttons
};

// This run's fields of this kind: a part of V, rebuilt with it.
SharingVars& sharingVars();

}  // namespace lumora

#pragma once
// The fields of V that belong to the connect screen and the e-mail form.

#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora {

struct RegistrationVars {};

}  // namespace lumora

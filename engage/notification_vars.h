#pragma once
// The fields of V that belong to the reminders.

#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora {

struct NotificationVars {};

}  // namespace lumora

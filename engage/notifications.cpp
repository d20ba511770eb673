#include "engage/notifications.h"

#include "app/scheduler.h"

namespace lumora {

void registerNotificationOps() {}

}  // namespace lumora

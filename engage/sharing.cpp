#include "engage/sharing.h"

#include "app/scheduler.h"

namespace lumora {

void registerSharingOps() {}

}  // namespace lumora

#include "engage/support_us.h"

#include "app/scheduler.h"

namespace lumora {

void registerSupportUsOps() {}

}  // namespace lumora

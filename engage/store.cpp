#include "engage/store.h"

#include "app/scheduler.h"

namespace lumora {

void registerStoreOps() {}

}  // namespace lumora

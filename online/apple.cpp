#include "online/apple.h"

#include "app/scheduler.h"

namespace lumora {

void registerAppleOps() {}

}  // namespace lumora

#include "tools/self_play.h"

#include "app/scheduler.h"

namespace lumora {

void registerSelfPlayOps() {}

}  // namespace lumora

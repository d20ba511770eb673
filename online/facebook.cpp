#include "online/facebook.h"

#include "app/scheduler.h"

namespace lumora {

void registerFacebookOps() {}

}  // namespace lumora

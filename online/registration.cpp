#include "online/registration.h"

#include "app/scheduler.h"

namespace lumora {

void registerRegistrationOps() {}

}  // namespace lumora

#include "online/registration.h"

#include "app/scheduler.h"

namespace lumora {

void doSuccessfulRegistrationAndDoWhatsNext(const std::string&) {}

std::optional<int> checkRegistrationFieldsAtStart() { return std::nullopt; }

void reportPage(int) {}

void registerRegistrationOps() {}

}  // namespace lumora

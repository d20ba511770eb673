/*
 * Makes V as a GameVars held through a Vars pointer, and hands out each area as a reference to its
 * part of that one object. The cast back is unchecked, and the references end when startGame
 * replaces V.
 */
#include "game/vars.h"

#include "app/game.h"

namespace lumora {

std::unique_ptr<Vars> newVars() { return std::make_unique<GameVars>(); }

GameVars& gameVars() { return static_cast<GameVars&>(V()); }

EconomyVars& economyVars() { return gameVars(); }
QuestionVars& questionVars() { return gameVars(); }
ProgressVars& progressVars() { return gameVars(); }
OnlineVars& onlineVars() { return gameVars(); }
RegistrationVars& registrationVars() { return gameVars(); }
SocialVars& socialVars() { return gameVars(); }
NotificationVars& notificationVars() { return gameVars(); }
SharingVars& sharingVars() { return gameVars(); }
StoreVars& storeVars() { return gameVars(); }
SelfPlayVars& selfPlayVars() { return gameVars(); }
ReportVars& reportVars() { return gameVars(); }

}  // namespace lumora

#pragma once
// V as the running game has it: the shared fields and the fields of every area of the game, in one record.

#include "app/vars.h"
#include "engage/notification_vars.h"
#include "engage/sharing_vars.h"
#include "engage/store_vars.h"
#include "online/online_vars.h"
#include "online/registration_vars.h"
#include "online/social_vars.h"
#include "play/economy_vars.h"
#include "play/progress_vars.h"
#include "play/question_vars.h"
#include "play/report_vars.h"
#include "tools/self_play_vars.h"

namespace lumora {

struct GameVars : Vars,
                  EconomyVars,
                  QuestionVars,
                  ProgressVars,
                  OnlineVars,
                  RegistrationVars,
                  SocialVars,
                  NotificationVars,
                  SharingVars,
                  StoreVars,
                  SelfPlayVars,
                  ReportVars {};

// V with every area's fields; V() must have been made by newVars.
GameVars& gameVars();

}  // namespace lumora

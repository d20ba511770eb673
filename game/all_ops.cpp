/*
 * Collects the operations of the separate modules in one registry by calling their register
 * functions one after another. main runs it once, before launch, because startGame and
 * continueGame already reach operations of other modules through callOp and namedOp. A module with
 * new operations needs its own register call in this list.
 */
#include "game/all_ops.h"

#include "game/startup.h"
#include "screens/advert.h"
#include "engage/notifications.h"
#include "engage/sharing.h"
#include "engage/store.h"
#include "engage/support_us.h"
#include "online/apple.h"
#include "online/database.h"
#include "online/facebook.h"
#include "online/registration.h"
#include "play/economy.h"
#include "play/followup.h"
#include "play/progress.h"
#include "play/question.h"
#include "play/question_report_sheet.h"
#include "online/question_reports.h"
#include "screens/settings.h"
#include "screens/title.h"
#include "tools/self_play.h"

namespace lumora {

void registerAllOps() {
  registerStartupOps();
  registerAdvertOps();
  registerHubOps();
  registerSettingsOps();
  registerFollowupOps();
  registerQuestionOps();
  registerProgressOps();
  registerDatabaseOps();
  registerEconomyOps();
  registerRegistrationOps();
  registerFacebookOps();
  registerAppleOps();
  registerNotificationOps();
  registerSharingOps();
  registerSupportUsOps();
  registerStoreOps();
  registerSelfPlayOps();
  registerReportSheetOps();
  registerQuestionReportOps();
}

}  // namespace lumora

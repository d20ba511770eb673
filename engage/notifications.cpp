/*
 * Keeps one series of local reminders scheduled, records the player's consent and push token in
 * the saved game, and answers notification events. The saved field localNotifications holds the id
 * of the first reminder or "none", and both cancelling and scheduling go by it. A renewal cancels
 * at once but schedules through a delayed operation, so for a moment no series exists. Events from
 * the service are turned into JSON and reach the same handler as calls made by operation name.
 */
#include "engage/notifications.h"

#include "app/preferences.h"
#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/economy.h"
#include "engage/notification_vars.h"

namespace lumora {

namespace {

constexpr double kDay = 86400;
constexpr double kFirstReminder = 3600;  // one hour after the visit

platform::Notifications& service() { return *game().platform->notifications; }

// The event as the listener takes it: the type and whatever the event carries.
json eventJson(const platform::NotificationEvent& e) {
  // Zero and empty fields are left out, so the listener has to test for a key before reading it.
  json j = {{"type", e.type}};
  if (e.badge > 0) j["badge"] = e.badge;
  if (!e.alert.empty()) j["alert"] = e.alert;
  if (!e.sound.empty()) j["sound"] = e.sound;
  if (!e.id.empty()) j["id"] = e.id;
  if (!e.token.empty()) j["token"] = e.token;
  return j;
}

// "unknown" counts as no token, just like the empty string.
bool known(const std::string& token) { return !token.empty() && token != "unknown"; }

bool seriesScheduled() { return G().text("localNotifications", "none") != "none"; }

void listen() {
  service().setListener([](const platform::NotificationEvent& e) { notificationListener(eventJson(e)); });
}

void clearIconBadgeOnIOS() {
  auto& device = *game().platform->device;
  if (V().isIOS == 1 && device.badge() > 0) device.setBadge(0);
}

Op renewOp() { return op("setLocalNotificationForLivesRegenerate", setLocalNotificationForLivesRegenerate); }
Op acceptOp() { return op("acceptNotifications", acceptNotifications); }

// The 17 reminders, from one hour after now: the invitation first, then the three texts in turn.
void L_scheduleReminders() {
  const Vars& v = V();
  auto& n = service();
  // Two renewals can meet at the same moment (the consent and its own renewal): one series, never two.
  if (seriesScheduled()) n.cancelAll();
  const std::string first = n.schedule({kFirstReminder, v.notificationTitleText, 1, v.notificationSound});
  G().set("localNotifications", first);
  double t = kFirstReminder;
  for (size_t i = 0; i < v.notifications_addDays.size() && i < v.notifications_messageNumber.size(); ++i) {
    // Entries are gaps in days after the previous reminder: gaps of 1 and 2 give 3600 + 86400 =
    // 90000 s, then 262800 s. The gap is added before the text is checked, so a skipped text still
    // pushes the later ones back.
    t += v.notifications_addDays[i] * kDay;
    // Message numbers count from 1; a number past the end of the list drops that reminder.
    const size_t text = static_cast<size_t>(v.notifications_messageNumber[i] - 1);
    if (text >= v.notificationsTextList.size()) continue;
    n.schedule({t, v.notificationsTextList[text], 1, v.notificationSound});
  }
  zprint('a', "reminders scheduled, the first is " + first);
  saveGame();
}

void L_askAboutNotifications() {
  showAlert("Notifications", "Keep up with Fun Happenings?", {"Yes", "Later"}, [](const json& e) {
    if (e.value("action", "") == "clicked" && e.value("index", 0) == 1) acceptNotifications();
    // "Later" leaves the consent unset, so the next run asks again.
  });
}

}  // namespace

void bindNotifications() {
  auto& n = service();
  Game* g = &game();
  // The clock keeps a raw pointer, so the game must outlive the service's use of it.
  n.setClock([g] { return g->epochSeconds(); });
  listen();
  if (auto opened = n.launchedFrom()) game().launchArguments["notification"] = eventJson(*opened);
}

void notifications_init() {
  listen();
  if (!notificationsOn()) {
    setLocalNotificationForLivesRegenerate();  // cancels the series and schedules none
    return;
  }
  ProcessFlags& flags = game().flags;
  // With consent saved, or the question already put, only the renewal is left to do. The flag is
  // set before asking so that a later call lands here.
  if (G().text("notificationsAccepted") == "yes" || flags.askForNotificationsOnlyOncePerSession) {
    setLocalNotificationForLivesRegenerate();
    return;
  }
  flags.askForNotificationsOnlyOncePerSession = true;
  const Vars& v = V();
  if (v.isAndroid == 1) {
    acceptNotifications();
    go2(GoTo{2000, renewOp()});
  } else if (v.isIOS == 1) {
    go2(GoTo{1000, op("L_askAboutNotifications", L_askAboutNotifications)});
  }
}

void acceptNotifications() {
  // The count decides the path when no token is known: attempt 1 registers, saves the consent and
  // tries again after 1 s; a later attempt just returns. A token that arrives afterwards can still
  // come in through the remoteRegistration event.
  const int attempt = ++notificationVars().notificationAcceptanceAttempts;
  const std::string token = service().deviceToken();
  zprint('a', "notifications attempt " + std::to_string(attempt) + ", token " + token);
  if (!known(token)) {
    if (attempt != 1) return;
    service().registerForPush(true);
    go2(GoTo{2000, renewOp()});
    G().set("notificationsAccepted", "yes");
    saveGame();
    go2(GoTo{1000, acceptOp()});
    return;
  }
  G().set("notificationsAccepted", "yes");
  G().set("notificationsToken", token);
  saveGame();
}

void setLocalNotificationForLivesRegenerate() {
  // The old series is dropped and the save updated before the checks below, so a renewal with
  // reminders off or the game finished leaves none scheduled.
  if (seriesScheduled()) {
    service().cancelAll();
    G().set("localNotifications", "none");
    saveGame();
  }
  clearIconBadgeOnIOS();
  const Vars& v = V();
  if (!notificationsOn()) return;  // the player switched reminders off on the settings screen
  if (G().integer("numberOfQuestionsAnswered") >= v.totalNumberOfQuestions) return;  // the game is finished
  if (v.isAndroid == 1)
    go2(GoTo{1, op("L_scheduleReminders", L_scheduleReminders)});
  else if (v.isIOS == 1)
    go2(GoTo{1000, op("L_scheduleReminders", L_scheduleReminders)});
}

void notificationListener(const json& event) {
  if (!game().v || !event.is_object()) return;
  const std::string type = event.value("type", "");
  zprint('a', "notification: " + event.dump());
  if (type == "remoteRegistration") {
    const bool carries = event.contains("token") && event["token"].is_string();
    const std::string carried = carries ? event["token"].get<std::string>() : "";
    // The event's own token wins; if it is missing, empty or "unknown", the service is asked, and
    // if that knows none either, the saved token stays as it is.
    const std::string token = known(carried) ? carried : service().deviceToken();
    if (!known(token)) return;
    G().set("notificationsToken", token);
    saveGame();
  } else if (type == "remote") {
    const int badge = event.contains("badge") && event["badge"].is_number() ? event["badge"].get<int>() : 0;
    if (badge > 0) game().platform->device->setBadge(0);
  } else if (type == "local") {
    clearIconBadgeOnIOS();
    addLivesEveryDayIfZero();
  }
}

void registerNotificationOps() {
  registerOp(op("bindNotifications", bindNotifications));
  registerOp(op("notifications_init", notifications_init));
  registerOp(acceptOp());
  registerOp(renewOp());
  registerOp(opWithArgs("notificationListener", [](const Args& a) {
    notificationListener(a.empty() ? json::object() : a[0]);
  }));
}

}  // namespace lumora

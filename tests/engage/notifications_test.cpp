/*
 * Checks the reminder series, the consent to notifications, the listener and the desktop store of
 * reminders within one process, on a clock that the tests advance by hand. A test starts a game
 * from a prepared record, triggers an operation, advances the clock past its timers and then
 * compares the recorded service calls, the pending reminders and the record. Everything is reached
 * through the global game(), so a game must exist before any helper is used. Consent and series
 * meet in notifications_init, which renews the reminders besides seeking a token, and the listener
 * handles what arrives later.
 */
#include "engage/notifications.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/desktop_services.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TempDir;
using lumora::testing::TestGame;

namespace {

constexpr double kDay = 86400;
const char* kSound = "sounds/m1001_64.mp3";

// The default clock is the moment from which the desktop tests below work out their due times, so
// changing it means changing those sums as well.
Options on(const std::string& platform, double clock = 1798761600) {
  Options o;
  o.platform = platform;
  o.clock = clock;
  return o;
}

// A started game on a platform; on iOS the player is known to Game Center, so start-up does not wait for it.
struct Reminders {
  // Built first, because the constructor body writes the record through it. The record has to be
  // in place before start(), so that the game starts from it.
  TestGame t;
  explicit Reminders(const std::string& platform = "android", const std::string& record = "{}",
                     double clock = 1798761600)
      : t(on(platform, clock)) {
    json r = json::parse(record);
    if (platform == "ios") r["iOSplayerID"] = "G:1000";
    t.writeGameJson(r.dump());
    t.start();
  }
  // Returns copies in the order the calls were made, so a test may index them as the series and
  // keep them while the game goes on.
  std::vector<platform::ServiceCall> calls(const std::string& what) const {
    std::vector<platform::ServiceCall> out;
    for (const auto& c : game().platform->calls.calls())
      if (c.service == "notifications" && c.what == what) out.push_back(c);
    return out;
  }
  // Counts what is pending now, whereas calls("schedule") also holds reminders that have since
  // been cancelled or delivered.
  size_t scheduled() const { return game().platform->notifications->scheduled().size(); }
  // Reads the record on disk, while G() is the one in memory; checking a field here proves that
  // the change was saved.
  json saved() const { return json::parse(t.savedGame()); }
};

// A notification service that hands out no token unless the test gives it one.
struct QuietService : platform::Notifications {
  // "unknown" stands for no token yet. A test changes this field to make a token available, or
  // passes one to the listener itself.
  std::string token = "unknown";
  int registrations = 0;
  std::function<void(const platform::NotificationEvent&)> listener;
  std::vector<platform::ScheduledNotification> list;
  // The clock is ignored, so a reminder in this service never falls due; it stays in the list
  // until cancelAll.
  void setClock(std::function<double()>) override {}
  void setListener(std::function<void(const platform::NotificationEvent&)> l) override { listener = std::move(l); }
  // Only counts the request and sends no remoteRegistration event back, which leaves the game
  // waiting for a token.
  void registerForPush(bool) override { ++registrations; }
  std::string deviceToken() const override { return token; }
  // The id comes from the length of the list, so numbering starts at "q1" again after cancelAll.
  // The delay is stored as given, without adding the current time.
  std::string schedule(const platform::LocalNotification& n) override {
    list.push_back({"q" + std::to_string(list.size() + 1), n.seconds, n.alert, n.badge, n.sound});
    return list.back().id;
  }
  void cancelAll() override { list.clear(); }
  std::vector<platform::ScheduledNotification> scheduled() const override { return list; }
  std::optional<platform::NotificationEvent> launchedFrom() override { return std::nullopt; }
};

// The platform takes ownership, and the reference is good only while the game keeps this service.
// The swap comes after start-up, so the listener is empty until the game sets one again; calling
// it before that would throw std::bad_function_call.
QuietService& quietService() {
  auto q = std::make_unique<QuietService>();
  QuietService& ref = *q;
  game().platform->notifications = std::move(q);
  return ref;
}

std::string attempt(int n) { return "notifications attempt " + std::to_string(n); }

}  // namespace

TEST(ReminderSeries, SeventeenRemindersFromOneHourToThreeHundredNineteenDays) {
  Reminders r;
  setLocalNotificationForLivesRegenerate();
  EXPECT_EQ(r.scheduled(), 0u) << "scheduled 1 ms later";
  r.t.advance(1);
  const std::string t = "Come Play Another Bible Trivia Question!";
  const std::string t1 = "Feed Your Soul! Answer Another Bible Trivia Question!";
  const std::string t2 = "Connect with God's Word! Answer Another Bible Trivia Question!";
  const std::string t3 = "Let God's Word Inspire You! Answer Another Bible Trivia Question!";
  // After the opening text the other three repeat in turn: reminder i, from 1 on, takes number (i
  // - 1) % 3 of them. For the last, 15 % 3 = 0 gives t1 again.
  const struct {
    int days;
    std::string text;
  } expected[] = {{0, t},    {0, t1},   {1, t2},   {3, t3},   {7, t1},   {14, t2},
                  {24, t3},  {38, t1},  {55, t2},  {76, t3},  {100, t1}, {128, t2},
                  {159, t3}, {194, t1}, {232, t2}, {274, t3}, {319, t1}};
  const auto calls = r.calls("schedule");
  ASSERT_EQ(calls.size(), 17u);
  for (size_t i = 0; i < calls.size(); ++i) {
    const auto& d = calls[i].details;
    // The service is given a delay and not a date: for reminder 2 it is 3600 + 1 * 86400 = 90000
    // seconds. Details are kept as text, hence the conversion.
    EXPECT_DOUBLE_EQ(std::stod(d.at("seconds")), 3600 + expected[i].days * kDay) << "reminder " << i;
    EXPECT_EQ(d.at("alert"), expected[i].text) << "reminder " << i;
    EXPECT_EQ(d.at("badge"), "1");
    EXPECT_EQ(d.at("sound"), kSound);
  }
  // The record keeps only the id of the first reminder, which stands for the whole series; "none"
  // means there is no series.
  EXPECT_EQ(G().text("localNotifications"), calls[0].details.at("id"));
  EXPECT_EQ(r.saved()["localNotifications"], calls[0].details.at("id"));
}

TEST(ReminderSeries, EachRenewalReplacesTheSeriesFromThatMoment) {
  Reminders r;
  setLocalNotificationForLivesRegenerate();
  // Makes the first series and lets a minute pass, so that due times counted from the old moment
  // would fail the last check.
  r.t.advance(60000);
  const std::string first = G().text("localNotifications");
  setLocalNotificationForLivesRegenerate();
  // The first renewal found "none" in the record and cancelled nothing, so the one cancelAll
  // belongs to the second.
  EXPECT_EQ(r.calls("cancelAll").size(), 1u);
  EXPECT_EQ(G().text("localNotifications"), "none");
  EXPECT_EQ(r.scheduled(), 0u);
  // The renewal above still has its timer pending when this one is made. If both kept their
  // series, 34 reminders would remain.
  setLocalNotificationForLivesRegenerate();  // two renewals in the same moment
  r.t.advance(1);
  EXPECT_EQ(r.scheduled(), 17u) << "one series, never two";
  EXPECT_NE(G().text("localNotifications"), first);
  EXPECT_DOUBLE_EQ(game().platform->notifications->scheduled().front().due, game().epochSeconds() + 3600);
}

TEST(ReminderSeries, ByPlatformAndNeverForAFinishedGame) {
  // The delay is in milliseconds. The badge starts at 2 in every case: iOS clears it on a renewal,
  // even for a finished game, while the other platforms leave it.
  struct Case {
    const char* platform;
    bool finished;
    double delay;  // when the series comes; 0 for never
    int badgeAfter;
  } cases[] = {{"android", false, 1, 2}, {"ios", false, 1000, 0}, {"simulator", false, 0, 2},
               {"android", true, 0, 2},  {"ios", true, 0, 0}};
  for (const auto& c : cases) {
    Reminders r(c.platform);
    // The finished cases rest on this total: answering 4 of 4 questions ends the game.
    ASSERT_EQ(V().totalNumberOfQuestions, 4);
    // An id other than "none" makes the renewal cancel the old series, which must happen even
    // where no new one follows.
    G().set("localNotifications", "earlier");
    if (c.finished) G().set("numberOfQuestionsAnswered", 4);
    game().platform->device->setBadge(2);
    setLocalNotificationForLivesRegenerate();
    EXPECT_EQ(r.calls("cancelAll").size(), 1u) << c.platform;
    EXPECT_EQ(game().platform->device->badge(), c.badgeAfter) << c.platform;
    // Stops one millisecond short of the timer: on iOS 999 ms pass here and 1 ms below. Cases that
    // never get a series are given 5000 ms instead, to show that none comes late.
    if (c.delay > 1) r.t.advance(c.delay - 1);
    EXPECT_EQ(r.scheduled(), 0u) << c.platform;
    r.t.advance(c.delay > 0 ? 1 : 5000);
    EXPECT_EQ(r.scheduled(), c.delay > 0 ? 17u : 0u) << c.platform << " finished " << c.finished;
    EXPECT_EQ(G().text("localNotifications") != "none", c.delay > 0) << c.platform;
  }
}

TEST(Consent, AnAndroidPlayerIsTakenWithoutBeingAsked) {
  Reminders r;
  notifications_init();
  EXPECT_TRUE(game().flags.askForNotificationsOnlyOncePerSession);
  EXPECT_EQ(r.saved()["notificationsAccepted"], "yes") << "on the first attempt, without a token yet";
  const auto registered = r.calls("registerForPush");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].details.at("fcm"), "yes");
  // Leaves time for the second attempt, which finds the token that the registration produced, and
  // for the series to be scheduled.
  r.t.advance(2001);
  EXPECT_TRUE(game().platform->alerts->onDisplay().empty());
  const std::string token = G().text("notificationsToken");
  EXPECT_EQ(token, game().platform->notifications->deviceToken());
  EXPECT_EQ(token.size(), 163u);
  EXPECT_EQ(token.substr(22, 7), ":APA91b");
  EXPECT_EQ(r.scheduled(), 17u) << "the consent's renewal and notifications_init's own meet: one series";
  EXPECT_TRUE(r.t.logged(attempt(2)));
}

TEST(Consent, TwoAttemptsAtTheTokenThenItMayStillCome) {
  Reminders r;
  QuietService& q = quietService();
  notifications_init();
  // Well past the second attempt, so a third would have been logged by now.
  r.t.advance(10000);
  EXPECT_EQ(q.registrations, 1) << "only the first attempt registers";
  EXPECT_TRUE(r.t.logged(attempt(2)));
  EXPECT_FALSE(r.t.logged(attempt(3)));
  EXPECT_EQ(G().text("notificationsAccepted"), "yes");
  EXPECT_EQ(G().text("notificationsToken"), "none");
  // The reminders are local and do not need a push token, so the full series is there without one.
  EXPECT_EQ(q.list.size(), 17u);

  // The last field of the event is the token. A late registration event can still fill the record
  // after both attempts have failed, but only with a real value.
  q.listener({"remoteRegistration", 0, "", "", "", "unknown"});
  EXPECT_EQ(G().text("notificationsToken"), "none") << "\"unknown\" is never stored";
  q.listener({"remoteRegistration", 0, "", "", "", "tok-1"});
  EXPECT_EQ(r.saved()["notificationsToken"], "tok-1");
}

TEST(Consent, AKnownTokenIsTakenAtOnce) {
  Reminders r;
  QuietService& q = quietService();
  // Set before notifications_init, so the first attempt already finds it and neither a
  // registration nor a second attempt is needed.
  q.token = "tok-2";
  notifications_init();
  EXPECT_EQ(q.registrations, 0);
  EXPECT_EQ(r.saved()["notificationsToken"], "tok-2");
  EXPECT_EQ(r.saved()["notificationsAccepted"], "yes");
  r.t.advance(3000);
  EXPECT_FALSE(r.t.logged(attempt(2)));
  EXPECT_EQ(q.list.size(), 17u);
}

TEST(Consent, AnIOSPlayerIsAskedOnceARun) {
  // Buttons count from 1, so 1 is "Yes" and 2 is "Later". Each pass starts a fresh game, which
  // clears the mark that the question was asked.
  for (int answer : {1, 2}) {
    Reminders r("ios");
    notifications_init();
    r.t.advance(999);
    EXPECT_TRUE(game().platform->alerts->onDisplay().empty());
    r.t.advance(1);
    const auto shown = game().platform->alerts->onDisplay();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Notifications");
    EXPECT_EQ(shown[0].message, "Keep up with Fun Happenings?");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "Later"}));
    ASSERT_TRUE(game().platform->alerts->press(answer));
    r.t.advance(10);
    EXPECT_EQ(r.calls("registerForPush").size(), answer == 1 ? 1u : 0u);
    EXPECT_EQ(G().text("notificationsAccepted"), answer == 1 ? "yes" : "no");
    // Only 10 ms have passed since the answer, and on iOS a renewed series takes 1000 ms to come.
    EXPECT_EQ(r.scheduled(), 0u);

    // Asked in this run already: a second call renews the series and asks nothing.
    notifications_init();
    r.t.advance(5000);
    EXPECT_TRUE(game().platform->alerts->onDisplay().empty()) << answer;
    // The series comes after "Later" too: the answer decides on push registration, not on local
    // reminders.
    EXPECT_EQ(r.scheduled(), 17u);
  }
}

TEST(Listener, BadgesAndTheDailyLives) {
  struct Case {
    const char* platform;
    json event;
    int badgeAfter;
  } cases[] = {{"android", {{"type", "remote"}, {"badge", 3}}, 0},
               {"ios", {{"type", "remote"}}, 2},
               {"ios", {{"type", "local"}, {"badge", 1}}, 0},
               {"android", {{"type", "local"}, {"badge", 1}}, 2}};
  for (const auto& c : cases) {
    // No lives and a last day of "0", which is not today, make the player due for daily lives.
    // Only a local event gives them; a remote one leaves the count at 0.
    Reminders r(c.platform, R"({"lives":0,"lastDayPlayed":"0"})");
    game().platform->device->setBadge(2);
    callOp("notificationListener", {c.event});
    EXPECT_EQ(game().platform->device->badge(), c.badgeAfter) << c.platform << c.event.dump();
    EXPECT_EQ(G().integer("lives"), c.event["type"] == "local" ? 5 : 0) << c.event.dump();
  }
}

TEST(DesktopReminders, TheSeriesOutlivesTheRunAndTheNextOpensFromTheNewestDue) {
  std::string file;
  {
    // The block ends the first game before the second is made. Only the file's text is carried
    // over, as the second game has a documents folder of its own.
    Reminders r;
    setLocalNotificationForLivesRegenerate();
    r.t.advance(1);
    r.t.advance(0);  // the file is written once the series is made, in the next step of the clock
    file = r.t.documents().read("notifications.json");
  }
  const json kept = json::parse(file);
  ASSERT_EQ(kept["reminders"].size(), 17u);
  const json& last = kept["reminders"][16];
  EXPECT_EQ(last["text"], "Feed Your Soul! Answer Another Bible Trivia Question!");
  EXPECT_EQ(last["badge"], 1);
  EXPECT_EQ(last["sound"], kSound);
  EXPECT_NEAR(last["due"].get<double>(), 1798761600 + 3600 + 319 * kDay, 0.01);

  // Two days later: the reminders of one hour and of a day and an hour have come; the player opens the newest.
  Options o = on("android", 1798761600 + 2 * kDay);
  TestGame t(o);
  t.documents().write("notifications.json", file);
  // The id of the old series is put in the record so that the daily-lives check has something to
  // cancel.
  const json record = {{"lives", 0}, {"lastDayPlayed", "0"}, {"localNotifications", kept["reminders"][0]["id"]}};
  t.writeGameJson(record.dump());
  platform::DesktopSetup setup;
  // The service's delayed work goes onto the game's loop, so it runs when the test advances the
  // clock.
  setup.post = [](double ms, std::function<void()> fn) { game().loop.after(ms, std::move(fn)); };
  // Made after the file is written, so that it can take up the kept reminders, and before start(),
  // which asks whether a reminder opened the game.
  game().platform->notifications = platform::newDesktopNotifications(setup, *game().platform);
  t.start();
  ASSERT_TRUE(game().launchArguments.contains("notification"));
  const json opened = game().launchArguments["notification"];
  EXPECT_EQ(opened["type"], "local");
  // Indexes 0 and 1 fell due after an hour and index 2 after 25 hours; index 3, at 73 hours, lies
  // beyond the 48 that have passed.
  EXPECT_EQ(opened["id"], kept["reminders"][2]["id"]);
  EXPECT_EQ(opened["alert"], "Connect with God's Word! Answer Another Bible Trivia Question!");
  EXPECT_EQ(G().integer("lives"), 5) << "given at start-up, before any screen";
  EXPECT_EQ(game().platform->device->badge(), 1) << "the reminder's badge is on the icon";
  EXPECT_EQ(G().text("localNotifications"), "none") << "the daily-lives check cancels the rest";
  EXPECT_TRUE(game().platform->notifications->scheduled().empty());
}

TEST(DesktopReminders, AReminderThatComesWhileTheGameRunsIsAnEvent) {
  Reminders r("android", R"({"lives":0,"lastDayPlayed":"0"})");
  G().set("lives", 0);
  G().set("lastDayPlayed", "0");
  setLocalNotificationForLivesRegenerate();
  r.t.advance(1);
  // The series was made at 1 ms, so its first reminders are due at 3600001 ms. This stops at
  // 3600000, and the next step of 1 ms delivers.
  r.t.advance(3600 * 1000 - 1);
  EXPECT_TRUE(r.calls("delivered").empty());
  EXPECT_EQ(G().integer("lives"), 0);
  r.t.advance(1);
  EXPECT_EQ(r.calls("delivered").size(), 1u) << "the second of the same moment was cancelled by the first";
  EXPECT_EQ(G().integer("lives"), 5);
  EXPECT_EQ(r.scheduled(), 0u);
  // The emptied list is written to the file in the next step of the clock, so the loop has to run
  // once more before reading it.
  r.t.advance(0);
  EXPECT_EQ(json::parse(r.t.documents().read("notifications.json"))["reminders"].size(), 0u);
}

// Scripted runs of the game binary around the reminders: the consent on each platform, the series kept in the
// documents folder, and a run opened from a reminder.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "play/economy.h"
#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;
using nlohmann::json;

namespace {

// The first run in each test passes no --clock, so due times are measured against this value;
// later runs pass it plus one or two days.
constexpr double kClock = 1798761600;  // the scripts' clock
constexpr double kDay = 86400;

// A connected player whose server id is known, with a few questions answered.
json connectedPlayer() {
  // The tests write this as docs/game.json before the binary starts, after adding or overriding
  // fields for their case.
  return {{"agreeToTerms", "yes"}, {"auth_type", "email"},        {"registration", 1}, {"shownTutorial", 1},
          {"DB_id", "4711"},       {"numberOfQuestionsAnswered", 3}, {"lives", 5}};
}

// A test that runs the binary twice in one directory gives each run its own log name, so counts
// and positions found in one log are not mixed with those of the other run.
ScriptResult run(const TempDir& dir, const std::string& script, const std::string& extra,
                 const std::string& log = "log.txt") {
  return runScript(dir, script, {.log = log, .extra = extra});
}

json readJson(const TempDir& dir, const std::string& name) { return json::parse(dir.read(name)); }

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The day and month of a moment, as the daily-lives check writes them.
std::string dayAndMonth(double epoch) {
  // todayDayAndMonth takes no time as an argument, so a short-lived game is made with its clock at
  // the wanted moment.
  lumora::Options o;
  o.clock = epoch;
  lumora::testing::TestGame at(o, false);
  return lumora::todayDayAndMonth();
}

}  // namespace

TEST(ReminderScripts, AnAndroidPlayerIsTakenOnAtTheFirstTitleScreenUnasked) {
  TempDir dir;
  dir.write("docs/game.json", connectedPlayer().dump());
  const ScriptResult r = run(dir, "notify_android_title.txt", "--platform android");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(count(dir.read("log.txt"), "alert queued"), 0u);

  const json g = readJson(dir, "docs/game.json");
  EXPECT_EQ(g["notificationsAccepted"], "yes");
  const std::string token = g["notificationsToken"];
  EXPECT_EQ(token.size(), 163u);
  // The token has 22 characters, then the marker from index 22 on, and runs to 163 in all.
  EXPECT_EQ(token.find(":APA91b"), 22u);

  const json reminders = readJson(dir, "docs/notifications.json")["reminders"];
  ASSERT_EQ(reminders.size(), 17u);
  EXPECT_EQ(g["localNotifications"], reminders[0]["id"]);
  const double first = reminders[0]["due"];
  EXPECT_GT(first - kClock, 3600) << "an hour after the title screen, which came a few seconds in";
  EXPECT_LT(first - kClock, 3610);
  // Days are counted from the first reminder, not from the clock. The second entry is 0, so the
  // first two reminders fall due together; the last comes 319 * 86400 = 27561600 seconds after
  // them.
  const int days[] = {0, 0, 1, 3, 7, 14, 24, 38, 55, 76, 100, 128, 159, 194, 232, 274, 319};
  for (size_t i = 0; i < 17; ++i) {
    EXPECT_NEAR(reminders[i]["due"].get<double>() - first, days[i] * kDay, 1e-3) << "reminder " << i;
    EXPECT_EQ(reminders[i]["badge"], 1);
    EXPECT_EQ(reminders[i]["sound"], "sounds/m1001_64.mp3");
  }
  EXPECT_EQ(reminders[0]["text"], "Come Play Another Bible Trivia Question!");
  EXPECT_EQ(reminders[16]["text"], "Feed Your Soul! Answer Another Bible Trivia Question!");
}

TEST(ReminderScripts, AnIPhonePlayerWhoSaysLaterIsAskedAgainInTheNextRunOnly) {
  TempDir dir;
  json player = connectedPlayer();
  player["iOSplayerID"] = "G:1000";
  dir.write("docs/game.json", player.dump());
  ScriptResult r = run(dir, "notify_ios_later.txt", "--platform ios", "later.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string later = dir.read("later.txt");
  // Two title screens were shown, so the single alert below proves the limit of one question a run
  // and not a lack of occasions to ask.
  EXPECT_EQ(count(later, "titleScreen from"), 2u);
  EXPECT_EQ(count(later, "alert queued: Notifications"), 1u) << "never twice in one run";
  EXPECT_EQ(readJson(dir, "docs/game.json")["notificationsAccepted"], "no");

  // The same folder is used a day later, so this run starts from the saved "no", which must not
  // keep the question from being asked again.
  r = run(dir, "notify_ios_yes.txt", "--platform ios --clock " + std::to_string(kClock + kDay), "yes.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  const json g = readJson(dir, "docs/game.json");
  EXPECT_EQ(g["notificationsAccepted"], "yes");
  EXPECT_NE(g["notificationsToken"], "none");
  EXPECT_EQ(readJson(dir, "docs/notifications.json")["reminders"].size(), 17u);
}

TEST(ReminderScripts, OpenedFromAReminderWithNoLivesOnANewDay) {
  TempDir dir;
  json player = connectedPlayer();
  player["lives"] = 0;
  // With today as the last day played, the first run gives no lives. It still has to schedule the
  // series, from which the second run is opened.
  player["lastDayPlayed"] = dayAndMonth(kClock);
  dir.write("docs/game.json", player.dump());
  ScriptResult r = run(dir, "notify_launch_first.txt", "--platform android", "first.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(readJson(dir, "docs/game.json")["lives"], 0) << "no free lives on the same day";

  // Two days on, the reminders of one hour (two of them) and of one day and an hour are due, while
  // that of three days and an hour is not. The third reminder is thus the newest, and its text is
  // looked for below.
  r = run(dir, "notify_launch_reminder.txt", "--platform android --clock " + std::to_string(kClock + 2 * kDay),
          "second.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string log = dir.read("second.txt");
  // Positions in the log stand for the order of events: the lives must be given before the splash
  // and title screens are reached.
  const size_t lives = log.find("Added 5 Lives!!!");
  ASSERT_NE(lives, std::string::npos);
  EXPECT_LT(lives, log.find("initIOSgameCenter")) << "before the splash screen";
  EXPECT_LT(lives, log.find("titleScreen from"));
  EXPECT_NE(log.find("Connect with God's Word!"), std::string::npos) << "the newest reminder that had come";
  EXPECT_EQ(readJson(dir, "docs/game.json")["lives"], 5);
}

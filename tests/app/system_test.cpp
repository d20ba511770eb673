/*
 * Checks what the game takes from the device and the system: log categories, the date, suspend and
 * resume events, screen shape, platform, shop tables and memory warnings. The clock, size,
 * platform and store go in through the options when the test game is built, and the start turns
 * them into fields of the record and the shared variables. Options changed after that point would
 * come too late. Results are read from those fields and from the log.
 */
#include "app/system.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;

TEST(Log, OnlyEnabledCategoriesAreWritten) {
  TestGame t;
  t.start();
  zprint('C', "converter detail");
  zprint('D', "a database line");
  zprint('t', "icon button");
  EXPECT_FALSE(t.logged("converter detail"));
  EXPECT_FALSE(t.logged("icon button"));
  EXPECT_TRUE(t.logged("||||D|a database line"));
}

TEST(Dates, DateStringIsZeroPadded) {
  // The date is formed in local time, so the zone is fixed first. tzset makes the C library take
  // up the changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  Options o;
  o.clock = 1799481600;  // 2027-01-09 08:00 UTC
  TestGame t(o);
  t.start();
  // Month and day both have one digit here, so each needs its leading zero.
  EXPECT_EQ(getDateString(), "2027-01-09");
  EXPECT_TRUE(t.logged("dateString='2027-01-09'"));
  EXPECT_EQ(getDateTimeValue(), 1799481600);  // whole seconds
}

TEST(SystemEvents, ARepeatedEventTypeIsHandledOnce) {
  TestGame t;
  int grants = 0;
  // Registered before the start to put a counter in place of the operation that a resume runs.
  registerOp(op("addLivesEveryDayIfZero", [&] { ++grants; }));
  t.start();
  t.advance(5000);
  onSystemEvent("applicationResume");
  // The same event twice in a row counts once. The suspend below makes the next resume a new one,
  // hence two grants and two log lines for three resumes.
  onSystemEvent("applicationResume");
  EXPECT_EQ(grants, 1);
  onSystemEvent("applicationSuspend");
  onSystemEvent("applicationResume");
  EXPECT_EQ(grants, 2);
  EXPECT_EQ(t.countLogged("application Resumed Successful"), 2u);
}

// The expected sizes are shares of the height: 0.05 * 960 = 48 for the plain screen, 0.042 * 960 =
// 40.32 with a safe area of 44 at the top, and 0.042 * 1170 = 49.14 for the tall one. The tall
// screen gets the smaller share without being marked as having a notch.
TEST(Device, ANotchOrATallScreenShrinksTheMainFont) {
  struct Case {
    int w, h;
    float safeTop;
    double expected;  // of H
    const char* notch;
  } cases[] = {{540, 960, 0, 0.05, "NO"}, {540, 960, 44, 0.042, "YES"}, {540, 1170, 0, 0.042, "NO"}};
  for (const auto& c : cases) {
    Options o;
    o.width = c.w;
    o.height = c.h;
    o.safeTop = c.safeTop;
    TestGame t(o);
    t.start();
    EXPECT_NEAR(V().mainFontSize, c.expected * c.h, 1e-9) << c.w << "x" << c.h;
    EXPECT_NEAR(V().fontSizeForAchievementLabels, 0.032 * c.h, 1e-9);
    EXPECT_EQ(G().text("phoneHasNotch"), c.notch);
    EXPECT_EQ(V().notchAddY, c.safeTop);
  }
}

// The flags do not simply follow the platform name: the desktop profile reports linux, yet counts
// as Android in isAndroid.
TEST(Device, ProfilesFillTheDeviceFields) {
  struct Case {
    const char* profile;
    const char* platform;
    const char* apiOrModel;
    int isAndroid, isIOS, isSimulator;
  } cases[] = {{"android", "android", "33", 1, 0, 0},
               {"ios", "ios", "iPhone14,2", 0, 1, 0},
               {"simulator", "macos", "simulator", 0, 0, 1},
               {"desktop", "linux", "linux", 1, 0, 0}};
  for (const auto& c : cases) {
    Options o;
    o.platform = c.profile;
    TestGame t(o);
    t.start();
    EXPECT_EQ(G().text("platform"), c.platform);
    EXPECT_EQ(G().text("androidApiLeveloriOSmodel"), c.apiOrModel);
    EXPECT_EQ(V().isAndroid, c.isAndroid) << c.profile;
    EXPECT_EQ(V().isIOS, c.isIOS) << c.profile;
    EXPECT_EQ(V().isSimulator, c.isSimulator) << c.profile;
    EXPECT_EQ(G().text("deviceID"), "test-device");
  }
}

TEST(Device, AmazonProductsGrantFromTheTables) {
  Options o;
  o.platform = "android";
  o.store = "amazon";
  TestGame t(o);
  t.start();
  // Product, lives and gold are matched by their index alone. Index 4 grants 500 lives and 5000
  // gold, which cannot be worked out from the digits in the product's name.
  EXPECT_EQ(V().productIDs[4], "amz-g1000l400");
  EXPECT_EQ(V().livesForCost[4], 500);
  EXPECT_EQ(V().goldForCost[4], 5000);
  EXPECT_EQ(V().gameVersion, "1.926");
}

TEST(Memory, AWarningLogsBeforeAndAfter) {
  TestGame t;
  t.start();
  onMemoryWarning();
  EXPECT_TRUE(t.logged("RECEIVED MEMORY WARNING FROM DEVICE OS"));
  EXPECT_TRUE(t.logged("Memory AFTER garbage collection : Memory Usage:MEMORY="));
}

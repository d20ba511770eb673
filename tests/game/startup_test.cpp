/*
 * Drives start-up on a simulated game: a test may write a saved record as JSON, calls start, moves
 * the game clock with advance and then reads the log, the visible groups, the alerts or the mixer
 * calls. After start the clock stands at 1 ms, so a hold of 2000 ms ends at 2001 and the screen
 * scheduled there runs at 2002. Calling startGame again within a test plays a restart in the same
 * process, which must not repeat once-only work.
 */
#include "game/startup.h"
#include "app/widgets.h"
#include "screens/advert.h"

#include <gtest/gtest.h>

#include <deque>

#include "app/game.h"
#include "app/system.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;

TEST(StartUp, TheFirstScreenFollowsTheSavedRecord) {
  // The record picks the screen. With the terms accepted, an empty auth_type leads to the connect
  // screen and a filled one to the title; without acceptance, answered questions lead to the
  // ranking, a given age range to the disclaimer with that range as argument, and an empty record
  // to age selection. The scheduled text is the logged jump: delay in ms, op name, arguments.
  struct Case {
    const char* record;
    const char* scheduled;
  } cases[] = {
      {R"({"agreeToTerms":"yes","auth_type":""})", "go2 {1, connectScreen, [\"continueAtStartUp\"]}"},
      {R"({"agreeToTerms":"yes","auth_type":"email"})", "go2 {1, titleScreen, [\"continueAtStartUp\"]}"},
      {R"({"agreeToTerms":"not yet","numberOfQuestionsAnswered":4})", "go2 {1, progressAndRankingScreen, []}"},
      {R"({"ageRangeGiven":"13to16"})", "go2 {1, disclaimerScreen, [\"13to16\"]}"},
      {R"({})", "go2 {1, ageSelectionScreen, []}"},
  };
  for (const auto& c : cases) {
    TestGame t;
    t.writeGameJson(c.record);
    t.start();
    t.advance(1999);
    EXPECT_FALSE(t.logged(c.scheduled)) << "the splash is held 2000 ms";
    t.advance(1);
    EXPECT_TRUE(t.logged(c.scheduled)) << c.record;
    // Summing over the five screens catches a second jump to another screen, which the check of
    // the expected line alone would miss.
    size_t firstScreens = 0;
    for (const char* screen :
         {"connectScreen", "titleScreen", "progressAndRankingScreen", "disclaimerScreen", "ageSelectionScreen"})
      firstScreens += t.countLogged(std::string("go2 {1, ") + screen);
    EXPECT_EQ(firstScreens, 1u) << "exactly one first screen";
  }
}

TEST(StartUp, TheSplashHoldIsTheLoadingTimeButAtLeast2000Ms) {
  for (double loading : {300.0, 2500.0}) {
    TestGame t;
    // The first reading starts the load and the second ends it; the last one is never popped, so
    // later calls get the same time. A load of 300 ms is stretched to 2000 and shows the screen at
    // 2002; one of 2500 shows it at 2502.
    std::deque<double> readings{10000.0, 10000.0 + loading};
    game().realMs = [&readings] {
      const double r = readings.front();
      if (readings.size() > 1) readings.pop_front();
      return r;
    };
    double shownAt = -1;
    registerOp(op("ageSelectionScreen", [&] { shownAt = game().loop.now(); }));
    t.start();  // startGame runs at 1 ms and goes straight on to continueGame
    t.advance(5000);
    EXPECT_DOUBLE_EQ(shownAt, 1 + std::max(2000.0, loading) + 1) << loading;
  }
}

TEST(StartUp, TheStartDateIsSetOnceAndKeptByLaterStarts) {
  TestGame t;
  t.start();
  const double started = G().num("dtStarted");
  const std::string date = G().text("dateStarted");
  EXPECT_EQ(started, 1798761600);
  t.advance(3600 * 1000.0);
  startGame();
  EXPECT_EQ(G().num("dtStarted"), started);
  EXPECT_EQ(G().text("dateStarted"), date);
}

TEST(StartUp, ARestartShowsTheSplashAgainAndHandlesEventsOnce) {
  TestGame t;
  int grants = 0;
  // Counts runs of the op that a resume triggers. The two resumes below come after two starts,
  // with no game time between them, and together may bring one run only.
  registerOp(op("addLivesEveryDayIfZero", [&] { ++grants; }));
  t.start();
  t.advance(3000);
  EXPECT_TRUE(displayed(V().G_movingCircles));
  startGame();
  EXPECT_TRUE(displayed(V().G_splash));
  EXPECT_TRUE(displayed(V().background_D));
  EXPECT_EQ(t.countLogged("VERY FIRST startGame"), 1u);
  onSystemEvent("applicationResume");
  onSystemEvent("applicationResume");
  EXPECT_EQ(grants, 1);
}

TEST(StartUp, ARestartClearsTheAlertsOfTheGameBefore) {
  TestGame t;
  t.start();
  t.advance(3000);
  bool answered = false;
  showAlert("Old Question", "Still there?", {"Yes", "No"}, [&](const json&) { answered = true; });
  // One alert is on display at a time, so this one waits behind the question and the restart has
  // both a shown and a queued alert to remove.
  showAlert("Queued", "Behind it", {"Okay"});
  ASSERT_EQ(game().platform->alerts->onDisplay().size(), 1u);
  startGame();
  t.advance(10);
  EXPECT_TRUE(game().platform->alerts->onDisplay().empty());
  EXPECT_FALSE(answered) << "the old game's follow-up does not run in the new one";
  EXPECT_TRUE(V().nativeAlerts.empty());
}

TEST(StartUp, AFinishedPlayerWhoNeverAcceptedTheTermsSeesNothingOfTheSplash) {
  TestGame t;
  t.writeGameJson(R"({"agreeToTerms":"not yet","numberOfQuestionsAnswered":4,"numberOfQuestionsAnsweredRight":3})");
  t.start();
  t.advance(6000);
  // The record counts as finished because its 4 answers equal the size of the test bank; with a
  // larger bank the checks below would be about a different player.
  ASSERT_EQ(V().totalNumberOfQuestions, 4) << "the test bank";
  EXPECT_TRUE(displayed(V().G_achievements));
  EXPECT_FALSE(displayed(V().G_splash));
}

TEST(StartUp, TheAdvertIsOfferedOncePerProcessAndCloses) {
  TestGame t;
  t.resources().write("settings.json", R"({"adAtStartOfGame":"on"})");
  // The file is written after the TestGame is built, so the settings are read again by hand,
  // before start.
  game().settings = loadSettings(*game().platform->files);
  t.start();
  t.advance(2001);
  EXPECT_TRUE(displayed(V().G_ad));
  // A tap in the close zone: the player said no, start-up goes on.
  t.tap(static_cast<float>(0.95 * V().W), static_cast<float>(0.02 * V().H));
  EXPECT_FALSE(displayed(V().G_ad));
  EXPECT_EQ(G().text("clickedAd"), "NO");
  t.advance(1);
  EXPECT_TRUE(t.logged("go2 {1, ageSelectionScreen, []}"));
  startGame();
  t.advance(3000);
  EXPECT_FALSE(displayed(V().G_ad));
  EXPECT_EQ(t.countLogged("adScreen, [false]"), 1u);
  // The more-games icon shows it regardless.
  adScreen(true);
  EXPECT_TRUE(displayed(V().G_ad));
}

TEST(StartUp, APlayerWhoTappedTheAdvertKeepsYes) {
  TestGame t;
  t.resources().write("settings.json", R"({"adAtStartOfGame":"on"})");
  game().settings = loadSettings(*game().platform->files);
  t.writeGameJson(R"({"clickedAd":"YES"})");
  t.start();
  t.advance(2001);
  EXPECT_FALSE(displayed(V().G_ad)) << "never offered again once tapped";
  adScreen(true);
  // A tap in the close zone stored NO in the test above; here the stored YES must survive it.
  t.tap(static_cast<float>(0.95 * V().W), static_cast<float>(0.02 * V().H));
  EXPECT_EQ(G().text("clickedAd"), "YES");
}

TEST(StartUp, TappingTheAdvertShowsTheNoticeThenOpensTheLink) {
  TestGame t;
  t.start();
  adScreen(true);
  t.tap(static_cast<float>(V().MW), static_cast<float>(V().MH));
  EXPECT_EQ(G().text("clickedAd"), "YES");
  t.advance(1000);
  auto shown = game().platform->alerts->onDisplay();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Please Note");
  game().platform->alerts->press(1);
  t.advance(1);
  EXPECT_EQ(game().platform->calls.calls().back().what, "openUrl");
  t.advance(1000);
  EXPECT_FALSE(displayed(V().G_ad));
}

TEST(GameCenter, TheStartGoesOnExactlyOnce) {
  struct Case {
    const char* mode;
    double goesOnAt;  // game time at which continueGame's hold is scheduled
  } cases[] = {{"signed in", 501}, {"not signed in", 501}, {"silent", 10001}};
  for (const auto& c : cases) {
    Options o;
    o.platform = "ios";
    o.gameCenter = c.mode;
    TestGame t(o);
    t.start();
    t.advance(c.goesOnAt - 2);
    EXPECT_EQ(t.countLogged("splash hold"), 0u) << c.mode;
    t.advance(1);
    EXPECT_EQ(t.countLogged("splash hold"), 1u) << c.mode;
    // Runs past 10001 ms, where a silent Game Center is given up: that limit must not continue a
    // start which an answer has already continued.
    t.advance(20000);
    EXPECT_EQ(t.countLogged("splash hold"), 1u) << c.mode;
    // The id is none only when Game Center answers that nobody is signed in; silence does not
    // leave none.
    EXPECT_EQ(G().text("iOSplayerID") == "none", std::string(c.mode) != "signed in" && std::string(c.mode) != "silent");
  }
}

// The start music after the splash, for each kind of player, whether the first screen takes the splash down
// before the logo has settled (a quick load: the splash goes at 2,489.5 ms, the logo settles at 2,501 ms) or
// after (a load of 2600 ms), and again after a restart in the same process. A screen's own music wins.
TEST(StartUp, TheStartMusicFollowsTheSplashWhateverComesFirst) {
  const std::string start = "m1961_03.mp3", money = "m2080_03.mp3";
  struct Case {
    const char* record;
    std::string music;  // what plays once the first screen is up; "" none
    int startPlays;     // how often the start music began
  } cases[] = {
      {R"({"agreeToTerms":"yes","auth_type":"email"})", start, 1},  // title screen, nothing answered
      {R"({"agreeToTerms":"yes","auth_type":""})", start, 1},       // connect screen
      {R"({"agreeToTerms":"yes","auth_type":"email","numberOfQuestionsAnswered":3,"lives":5})", start, 1},
      {R"({"agreeToTerms":"yes","auth_type":"email","numberOfQuestionsAnswered":3,"lives":0,"buyer":0,"lastDayPlayed":"0101"})",
       money, -1},  // the title's money music; the start music may come before it, never after
      {R"({"agreeToTerms":"yes","auth_type":"","numberOfQuestionsAnswered":3,"lives":0,"buyer":0,"lastDayPlayed":"0101"})",
       money, -1},
      {R"({"ageRangeGiven":"13to16"})", "", 0},  // terms not accepted yet: no music
  };
  for (const auto& c : cases)
    for (double loading : {0.0, 2600.0})
      for (bool restart : {false, true}) {
        TestGame t;
        double clock = 0;
        bool second = false;
        // Readings come in pairs `loading` apart: with 2600 they run 0, 2600, 2600, 5200, so the
        // load after a restart takes as long as the first. A start that read the clock an odd
        // number of times would upset the pairs.
        game().realMs = [&] {  // the bank loads in `loading` ms
          second = !second;
          if (!second) clock += loading;
          return clock;
        };
        t.writeGameJson(c.record);
        t.start();
        if (restart) {
          t.advance(8000);
          startGame();
        }
        // Drops what played before this point, so the counts below leave out the game before a
        // restart.
        t.mixer().calls.clear();
        const std::string where = std::string(c.record) + (loading ? ", slow load" : ", quick load") +
                                  (restart ? ", after a restart" : "");
        if (loading == 0 && !c.music.empty()) {
          // Lands between the two moments given above, after the splash goes and before the logo
          // settles. A slow load has no such gap.
          t.advance(2495);
          EXPECT_FALSE(displayed(V().G_splash)) << "the first screen took the splash down before the logo settled: "
                                                << where;
        }
        t.advance(8000);
        const auto music = t.mixer().callsOf("music");
        // The last piece started decides, so start music that came after the money music fails
        // here. currentMusic is the game's own note and must agree with the mixer.
        EXPECT_EQ(music.empty() ? "" : music.back().sound, c.music) << where;
        EXPECT_EQ(V().currentMusic, c.music) << where;
        int startPlays = 0;
        for (const auto& m : music) startPlays += m.sound == start;
        if (c.startPlays >= 0) {
          EXPECT_EQ(startPlays, c.startPlays) << where;
        }
        if (!music.empty()) {
          EXPECT_EQ(music.back().loops, -1) << where;
        }
      }
}

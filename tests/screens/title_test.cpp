/*
 * Checks the title screen by running a game from a saved record until the title is displayed, then
 * pressing its buttons or calling titleScreen again. Results are read from the saved values in
 * G(), the screen state in V(), the mixer's list of calls and the saved game text. Follow-up
 * screens are recorded by name in a Reached object, created after start-up so that start-up's own
 * calls are not in it. Time moves only through t.advance, which lets a test look at the
 * millisecond before and after a delay. Table tests build a new TestGame for each row, so no row
 * inherits another's state.
 */
#include "screens/title.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/system.h"
#include "screens/hub_support.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

// A player who accepted the terms: start-up shows the title screen at 2002 ms; it is in by 2652 ms.
void titleUp(TestGame& t, const std::string& extra = "") {
  // The extra text lands between the last member and the closing brace, so it must be empty or
  // begin with a comma. It may repeat a key given here, as the auth_type rows of
  // IconsFollowTheAccount do.
  startWith(t, std::string(R"({"agreeToTerms":"yes","auth_type":"email")") + extra + "}");
  t.advance(3000);
  // A failed ASSERT leaves only this helper, and the macro requires a void function: the calling
  // test goes on.
  ASSERT_TRUE(displayed(V().G_title));
}

// Sends Play to spinScreen: without registration it would lead to connectScreen, and without
// shownTutorial to the tutorial.
const char* kRegistered = R"(,"registration":1,"shownTutorial":1,"numberOfQuestionsAnswered":3)";

}  // namespace

TEST(TitleScreen, MusicFollowsTheRules) {
  struct Case {
    int answered, lives, buyer, musicOn;
    const char* playing;   // V.currentMusic before
    const char* expected;  // the music started, "" for none
  } cases[] = {
      {3, 0, 0, 1, "m1251_01.mp3", "m2080_03.mp3"},  // no lives, never bought: the money music
      {3, 0, 1, 1, "m1251_01.mp3", ""},              // a buyer keeps what plays
      {3, 0, 0, 1, "m2080_03.mp3", ""},              // the money music already plays
      {3, 5, 0, 1, "m2080_03.mp3", "m1961_03.mp3"},  // lives left: the start music
      {3, 5, 0, 1, "m1961_03.mp3", ""},
      {0, 10, 0, 1, "neverforget.mp3", "m1961_03.mp3"},  // from the Bible music to the start music
      {0, 10, 0, 1, "m1251_01.mp3", ""},                 // any other music is left alone
      {0, 10, 0, 0, "neverforget.mp3", ""},              // music switched off
  };
  for (const auto& c : cases) {
    TestGame t;
    titleUp(t);
    // The values are changed after start-up, so the titleScreen call below is the one that has to
    // act on them.
    G().set("numberOfQuestionsAnswered", c.answered);
    G().set("lives", c.lives);
    G().set("buyer", c.buyer);
    G().set("musicOn", c.musicOn);
    V().currentMusic = c.playing;
    // Drops what start-up played; otherwise its music would be counted with the music this visit
    // starts.
    t.mixer().calls.clear();
    titleScreen("test");
    const auto music = t.mixer().callsOf("music");
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(music.empty()) << c.answered << " " << c.lives << " " << c.playing;
    } else {
      ASSERT_EQ(music.size(), 1u) << c.answered << " " << c.lives << " " << c.playing;
      EXPECT_EQ(music[0].sound, c.expected);
      EXPECT_EQ(music[0].loops, -1);
    }
  }
}

// The first button press of a player passes up to two gates: registration first, then the
// tutorial. Only a player past both gets the wheel.
TEST(TitleScreen, PlayLeadsByRegistrationAndTutorial) {
  struct Case {
    const char* record;
    const char* expected;
    double delay;
  } cases[] = {
      {R"(,"registration":0)", "connectScreen L_pressedPlay", 1},
      {R"(,"registration":1,"shownTutorial":0)", "tutorialPane playButtonOnTitleScreen", 1},
      {R"(,"registration":1,"shownTutorial":1)", "spinScreen", 10},
  };
  for (const auto& c : cases) {
    TestGame t;
    titleUp(t, c.record);
    Reached r{"connectScreen", "tutorialPane", "spinScreen", "reportPage"};
    ASSERT_TRUE(pressButton(t, "Play"));
    // The report is due during the press itself, before the clock moves, while the next screen
    // waits for its delay.
    EXPECT_TRUE(r.has("reportPage 6"));
    // Stops one millisecond short. With a delay of 10 the screen must be absent at 9 ms and
    // reached at 10 ms; with a delay of 1 this advances by 0 and shows that the press does not
    // open the screen directly.
    t.advance(c.delay - 1);
    EXPECT_FALSE(r.has(c.expected)) << c.expected;
    t.advance(1);
    EXPECT_TRUE(r.has(c.expected)) << c.expected;
    // Picks out the first row by its record text, as only that row is checked for the title having
    // gone.
    if (std::string(c.record).find("\"registration\":0") != std::string::npos) {
      EXPECT_FALSE(displayed(V().G_title)) << "an unregistered player leaves the title at once";
    }
  }
}

// Help opens the tutorial over the title, whose buttons stay findable, so each control has to turn
// down touches by itself for a while. Each row presses Help, tries one control just inside the
// limit and again just past it.
TEST(TitleScreen, ControlsIgnoreTouchesFor2000MsAfterHelp) {
  struct Case {
    const char* button;
    const char* record;
    const char* expected;
  } cases[] = {
      {"Play", kRegistered, "spinScreen"},
      {"Progress", kRegistered, "progressAndRankingScreen"},
      {"Facebook", R"(,"registration":0,"numberOfQuestionsAnswered":3)", "loginToFacebook L_fbLoginSucceededOnTitle"},
      {"E-mail", R"(,"registration":0)", "emailRegistrationScreen"},
  };
  for (const auto& c : cases) {
    TestGame t;
    titleUp(t, c.record);
    Reached r{"tutorialPane", "spinScreen", "progressAndRankingScreen", "loginToFacebook", "emailRegistrationScreen"};
    ASSERT_TRUE(pressButton(t, "Help"));
    t.advance(1);
    EXPECT_TRUE(r.has("tutorialPane Title"));
    t.advance(1998);  // 1999 ms after the help press
    // A true result means only that the button was found and pressed; whether the press had an
    // effect shows in r.
    ASSERT_TRUE(pressButton(t, c.button)) << c.button;
    // Play needs 10 ms to reach the wheel, so 20 ms rules out that an accepted press is merely
    // late. It also moves the clock to 2019 ms after Help, past the limit for the next press.
    t.advance(20);
    EXPECT_FALSE(r.has(c.expected)) << c.button << " pressed within 2000 ms";
    ASSERT_TRUE(pressButton(t, c.button)) << c.button << " works again";
    t.advance(20);
    EXPECT_TRUE(r.has(c.expected)) << c.button;
  }
}

TEST(TitleScreen, ProgressComesBackToTheTitle) {
  TestGame t;
  titleUp(t, kRegistered);
  Reached r{"progressAndRankingScreen"};
  ASSERT_TRUE(pressButton(t, "Progress"));
  // The way back is stored during the press, before the progress screen opens 1 ms later, so that
  // screen can already rely on it.
  EXPECT_EQ(V().achievementsEarned, 1);
  EXPECT_EQ(V().go2AfterAchievementsName, "titleScreen");
  t.advance(1);
  EXPECT_TRUE(r.has("progressAndRankingScreen"));
  EXPECT_FALSE(displayed(V().G_title));
}

TEST(TitleScreen, TheTwelfthTapFiresAGesture) {
  struct Case {
    // A pointer to member lets one loop tap three different texts; it is applied to the V() of the
    // row's own game.
    engine::Ref Vars::*text;
    const char* message;
    const char* setUp;  // the test set-up reached, "" for none
  } cases[] = {
      {&Vars::gameTitle_D,
       "Reset Lives=1 and Gold=0 for Testing Only - change these values as needed in lines 607-608 of displayscreens",
       ""},
      {&Vars::versionLine_D, "Now setup to Test End of Game with only 1 question left per category",
       "setUpGameToTestFinish 1"},
      {&Vars::gameSubtitle_D, "Now setup to Test End of Game with only 15 questions left per category",
       "setUpGameToTestFinish 15"},
  };
  for (const auto& c : cases) {
    TestGame t;
    // Both values differ from the reset values, 7 against 1 and 40 against 0, so a reset cannot go
    // unnoticed.
    titleUp(t, R"(,"lives":7,"goldCoins":40)");
    Reached r{"setUpGameToTestFinish"};
    auto tapText = [&] {
      // The text is looked up again for every tap, so the tap goes to whatever node V() refers to
      // at that moment.
      auto n = engine::lockAlive(V().*c.text);
      ASSERT_TRUE(n);
      const engine::Point p = centreOf(*n);
      t.tap(p.x, p.y);
    };
    for (int i = 0; i < 11; ++i) tapText();
    EXPECT_TRUE(game().platform->alerts->onDisplay().empty()) << "the eleventh tap changes nothing";
    EXPECT_EQ(G().integer("lives"), 7);
    EXPECT_TRUE(r.calls->empty());
    tapText();
    const auto alerts = game().platform->alerts->onDisplay();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Alert");
    EXPECT_EQ(alerts[0].message, c.message);
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    // Only the first row resets lives and gold, and it must also save them; the other two must
    // leave the lives at 7.
    if (std::string(c.setUp).empty()) {
      EXPECT_EQ(G().integer("lives"), 1);
      EXPECT_EQ(G().integer("goldCoins"), 0);
      EXPECT_NE(t.savedGame().find("\"goldCoins\":0"), std::string::npos);
    } else {
      EXPECT_TRUE(r.has(c.setUp));
      EXPECT_EQ(G().integer("lives"), 7);
    }
  }
}

TEST(TitleScreen, SwitchesFlipAndAreSaved) {
  TestGame t;
  titleUp(t);
  ASSERT_TRUE(pressButton(t, "Sound switch"));
  EXPECT_EQ(G().integer("soundOn"), 0);
  // The sound switch is checked on channels 4 and 32, the music switch on channel 1, so each is
  // seen to act on its own channels.
  EXPECT_FLOAT_EQ(t.mixer().volume(4), 0);
  EXPECT_NE(t.savedGame().find("\"soundOn\":0"), std::string::npos);
  ASSERT_TRUE(pressButton(t, "Sound switch")) << "a fresh switch replaces the old one";
  EXPECT_EQ(G().integer("soundOn"), 1);
  EXPECT_FLOAT_EQ(t.mixer().volume(32), 1);

  ASSERT_TRUE(pressButton(t, "Music switch"));
  EXPECT_EQ(G().integer("musicOn"), 0);
  EXPECT_FLOAT_EQ(t.mixer().volume(1), 0);
  // Cleared so that the one music call expected below can only come from switching the music on.
  t.mixer().calls.clear();
  ASSERT_TRUE(pressButton(t, "Music switch"));
  EXPECT_EQ(G().integer("musicOn"), 1);
  ASSERT_EQ(t.mixer().callsOf("music").size(), 1u);
  EXPECT_EQ(t.mixer().callsOf("music")[0].sound, "m1961_03.mp3") << "switching on starts the start music";
  EXPECT_NEAR(t.mixer().volume(1), 0.6, 1e-6);

  // The record names no translation and the first press gives KJV. Three presses show the switch
  // going there, to WEB and back, with a save each time.
  for (const char* expected : {"KJV", "WEB", "KJV"}) {
    ASSERT_TRUE(pressButton(t, "Translation switch"));
    EXPECT_EQ(G().text("translation"), expected);
    EXPECT_NE(t.savedGame().find(std::string("\"translation\":\"") + expected + "\""),
              std::string::npos);
  }
}

TEST(TitleScreen, TheTranslationSwitchShowsTheSavedTranslation) {
  // NASB is neither of the two values the switch offers; it must be shown like WEB, without the
  // KJV picture.
  for (const char* translation : {"WEB", "KJV", "NASB"}) {
    TestGame t;
    titleUp(t, std::string(R"(,"translation":")") + translation + "\"");
    engine::Node* disc = findButton("Translation switch");
    ASSERT_NE(disc, nullptr);
    bool kjv = false;
    // The picture is a sibling of the button in the same group. Each image overwrites the result,
    // so the last one in the group decides.
    for (const auto& n : disc->parent()->children())
      if (n->kind() == engine::Kind::Image) kjv = n->imagePath.find("kjv.png") != std::string::npos;
    EXPECT_EQ(kjv, std::string(translation) == "KJV") << translation;
  }
}

TEST(TitleScreen, IconsFollowTheAccount) {
  // An e-mail account with facebook_ID "0" can still connect to Facebook, so it keeps that icon; a
  // Facebook account gets the share icon in its place.
  struct Case {
    const char* record;
    bool email, facebook, facebookShare;
  } cases[] = {
      {R"(,"registration":0)", true, true, false},
      {R"(,"registration":1,"auth_type":"email","facebook_ID":"0")", false, true, false},
      {R"(,"registration":1,"auth_type":"FB","facebook_ID":"10203040")", false, false, true},
  };
  for (const auto& c : cases) {
    TestGame t;
    titleUp(t, c.record);
    EXPECT_EQ(displayed(V().emailIcon_D), c.email) << c.record;
    EXPECT_EQ(!textsContaining(*engine::lockAlive(V().G_title), "Connect for Gold Coins").empty(), c.email);
    EXPECT_EQ(displayed(V().fbIcon_D), c.facebook) << c.record;
    EXPECT_EQ(displayed(V().fbShareIcon_D), c.facebookShare) << c.record;
    EXPECT_TRUE(displayed(V().deviceShareIcon_D));
  }
}

TEST(TitleScreen, AFailedFacebookLoginLeavesTheIconUsable) {
  TestGame t;
  titleUp(t, R"(,"registration":0,"numberOfQuestionsAnswered":3)");
  Reached r{"loginToFacebook"};
  ASSERT_TRUE(pressButton(t, "Facebook"));
  EXPECT_TRUE(r.has("loginToFacebook L_fbLoginSucceededOnTitle"));
  EXPECT_FALSE(findButton("Facebook")->isEnabled) << "disabled while the login runs";
  // Delivers the outcome of the login by name. After a failure the icon must take a second press,
  // which brings the count to 2; after a success it goes, along with its rotating circle.
  callOp("L_fbLoginFailedOnTitle");
  ASSERT_TRUE(pressButton(t, "Facebook"));
  EXPECT_EQ(r.count("loginToFacebook L_fbLoginSucceededOnTitle"), 2u);
  callOp("L_fbLoginSucceededOnTitle");
  EXPECT_FALSE(displayed(V().fbIcon_D));
  EXPECT_FALSE(displayed(V().fbIconRotatingCircleObj));
}

TEST(TitleScreen, RemindersWaitForTheServerId) {
  struct Case {
    const char* platform;
    int expectedCalls;
  } cases[] = {{"android", 1}, {"simulator", 0}};
  for (const auto& c : cases) {
    Options o;
    o.platform = c.platform;
    TestGame t(o);
    titleUp(t);
    Reached r{"notifications_init"};
    // "0" means that the server has not given an id yet, so the wait goes on for the 5000 ms
    // below.
    G().set("DB_id", "0");
    titleScreen("again");  // a second visit while the first wait runs
    t.advance(5000);
    EXPECT_EQ(r.count("notifications_init"), 0u);
    G().set("DB_id", "4711");
    // The wait must notice the new id within a second. Had the second visit started a wait of its
    // own, the count would become 2.
    t.advance(1000);
    EXPECT_EQ(r.count("notifications_init"), static_cast<size_t>(c.expectedCalls)) << c.platform;
    t.advance(5000);
    EXPECT_EQ(r.count("notifications_init"), static_cast<size_t>(c.expectedCalls)) << "one wait at a time";
  }
}

TEST(TitleScreen, ARestoredGameEarnsNoFreeLivesToday) {
  TestGame t;
  titleUp(t, R"(,"lives":0,"lastDayPlayed":"0")");
  // The flag works once: the next visit to the title marks today as played and clears it.
  game().flags.justRestoredGame = true;
  titleScreen("restore");
  const std::string date = getDateString();  // YYYY-MM-DD
  // Day then month, without the year: 2026-12-24 gives "2412".
  EXPECT_EQ(G().text("lastDayPlayed"), date.substr(8, 2) + date.substr(5, 2));
  EXPECT_FALSE(game().flags.justRestoredGame);
}

TEST(TitleScreen, EntryComesInAndSendsTheOthersOut) {
  TestGame t;
  titleUp(t);
  // Empty groups take the place of screens that were never opened, so there is something to send
  // out. The local pointer to the icons also serves to read their alpha afterwards.
  auto spin = engine::newGroup(&game().stage.root());
  V().G_spin = spin;
  auto icons = engine::newGroup(&game().stage.root());
  V().G_icons = icons;
  titleScreen("test");
  EXPECT_EQ(V().reachedTitleScreen, 1);
  EXPECT_FALSE(displayed(V().background_D));
  EXPECT_FLOAT_EQ(engine::lockAlive(V().G_title)->y, static_cast<float>(V().FH));
  // The slide takes 650 ms, from 2002 to 2652 ms at start-up, so it is over by now.
  t.advance(700);
  EXPECT_FLOAT_EQ(engine::lockAlive(V().G_title)->y, 0);
  EXPECT_FALSE(displayed(V().G_spin));
  // The spin group is removed but the icons are only faded out: displayed stays true for a node
  // with alpha 0.
  EXPECT_TRUE(displayed(V().G_icons));
  EXPECT_FLOAT_EQ(icons->alpha, 0);
  EXPECT_FLOAT_EQ(engine::lockAlive(V().G_movingCircles)->alpha, 1);
}

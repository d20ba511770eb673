/*
 * Checks two sign-ins on a simulated game: the Apple sheet, whose answer is merged with the saved
 * record, and Game Center, for which start-up waits. The Apple tests write a record, start the
 * game, open the sheet with appleSignIn, fill it through answerAppleSheet and then read the alerts
 * and the stored fields. The Game Center tests count platform calls and continuation runs, because
 * a second start or a second continuation must not happen.
 */
#include "online/apple.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "online/gamecenter.h"
#include "screens/hub_support.h"
#include "support/test_game.h"
#include "play/economy_vars.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

Options onPlatform(const std::string& platform, const std::string& gameCenter = "not signed in") {
  Options o;
  o.platform = platform;
  o.gameCenter = gameCenter;
  return o;
}

std::vector<platform::AlertInfo> alertsUp() { return game().platform->alerts->onDisplay(); }

// Answers the Apple sheet: the three fields in order, then Continue (1) or Cancel (2).
void answerAppleSheet(TestGame& t, const std::vector<std::string>& values, int button) {
  // A failed ASSERT leaves only this helper, not the calling test, so the caller's later checks
  // still run.
  ASSERT_FALSE(alertsUp().empty());
  ASSERT_EQ(alertsUp().back().title, "Sign in with Apple");
  for (const auto& v : values) {
    // Typing goes to the focused field and Tab moves the focus on, so the values must come in the
    // sheet's order; an empty value still uses up its field.
    if (auto f = game().platform->textFields->focused()) f->setText(v);
    game().stage.key({"Tab", true});
  }
  ASSERT_TRUE(game().platform->alerts->press(button));
  t.advance(1);
}

size_t gameCenterStarts() {
  size_t n = 0;
  for (const auto& c : game().platform->calls.calls()) n += c.service == "gameCenter" ? 1 : 0;
  return n;
}

}  // namespace

TEST(AppleSignIn, TheAnswerAndWhatIsStoredDecide) {
  // What the sheet leaves out may come from the record: a stored lastName or email completes the
  // set, and a stored nickName is kept. Otherwise the nickname is the given name plus the family
  // initial, so Ann Boaz gives Ann B. A missing e-mail and a missing family name are both refused,
  // but with different button texts and delays.
  struct Case {
    const char* record;
    std::vector<std::string> typed;  // given name, family name, e-mail; empty = not given
    const char* title;
    const char* button;
    double delay;
    const char* nick;
    int registration;
  } cases[] = {
      {R"({"auth_type":""})", {"Ann", "Boaz", "ann@example.org"}, "Apple Sign In Successful!", "Okay", 100, "Ann B", 1},
      {R"({"auth_type":""})", {"Ann", "Boaz", ""}, "Connect", "Okay", 100, "none", 0},
      {R"({"auth_type":""})", {"Ann", "", "ann@example.org"}, "Connect", "OK", 0, "none", 0},
      {R"({"auth_type":"","lastName":"Boaz"})", {"Ann", "", "ann@example.org"}, "Apple Sign In Successful!", "Okay",
       100, "Ann B", 1},
      {R"({"auth_type":"","email":"ann@example.org","nickName":"Annie"})", {"Ann", "Boaz", ""},
       "Apple Sign In Successful!", "Okay", 100, "Annie", 1},
  };
  for (const auto& c : cases) {
    TestGame t(onPlatform("ios"));
    t.writeGameJson(c.record);
    t.start();
    Reached screens{"titleScreen", "spinScreen"};
    appleSignIn();
    EXPECT_EQ(game().platform->calls.calls().back().details.at("scope"), "nameAndEmail");
    answerAppleSheet(t, c.typed, 1);
    if (c.delay > 0) {
      EXPECT_TRUE(alertsUp().empty()) << c.title;
      t.advance(c.delay);
    }
    ASSERT_EQ(alertsUp().size(), 1u) << c.record;
    EXPECT_EQ(alertsUp()[0].title, c.title);
    EXPECT_EQ(alertsUp()[0].buttons, std::vector<std::string>{c.button});
    EXPECT_EQ(G().text("nickName"), c.nick);
    EXPECT_EQ(G().integer("registration"), c.registration);
    if (c.registration == 1) {
      EXPECT_EQ(alertsUp()[0].message, "You will receive your New Lives & Gold at your next spin!");
      EXPECT_EQ(G().text("auth_type"), "ASI");
      EXPECT_TRUE(economyVars().getRewardForRegistration);
    } else {
      EXPECT_EQ(alertsUp()[0].message, "You must Share your Email to receive the many benefits.");
    }
  }
}

TEST(AppleSignIn, APlayerConnectedByFacebookBecomesAnAppleOneWithNoSecondReward) {
  TestGame t(onPlatform("ios"));
  t.writeGameJson(R"({"auth_type":"FB","registration":1,"firstName":"Ann","lastName":"Boaz",)"
                  R"("email":"ann@example.org","nickName":"Ann B"})");
  t.start();
  Reached screens{"titleScreen", "spinScreen"};
  appleSignIn();
  // The fields stay blank, so the sign-in rests on the stored name and e-mail. registration
  // already stands at 1, and auth_type moves from FB to ASI without a new reward.
  answerAppleSheet(t, {"", "", ""}, 1);
  EXPECT_EQ(G().text("auth_type"), "ASI");
  EXPECT_FALSE(economyVars().getRewardForRegistration);
}

TEST(AppleSignIn, ACancelledSignInChangesNothing) {
  TestGame t(onPlatform("ios"));
  t.writeGameJson(R"({"auth_type":""})");
  t.start();
  appleSignIn();
  answerAppleSheet(t, {"Ann", "Boaz", "ann@example.org"}, 2);
  // Outlasts the 100 ms after which an accepted sheet brings its alert.
  t.advance(1000);
  EXPECT_TRUE(alertsUp().empty());
  for (const char* field : {"firstName", "lastName", "email", "nickName"}) EXPECT_EQ(G().text(field), "none");
  EXPECT_EQ(G().integer("registration"), 0);
}

TEST(GameCenter, NotNeededOffIOSOrWithAKnownPlayer) {
  // Off iOS the service is not started. On iOS a stored id of four characters counts as known and
  // one of three does not; none also has four but stands for no player.
  struct Case {
    const char* platform;
    const char* storedId;
    bool starts;
  } cases[] = {
      {"android", "", false}, {"simulator", "", false}, {"ios", "G:1234", false}, {"ios", "abcd", false},
      {"ios", "abc", true},   {"ios", "none", true},    {"ios", "", true},
  };
  for (const auto& c : cases) {
    TestGame t(onPlatform(c.platform));
    t.writeGameJson(std::string(R"({"iOSplayerID":")") + c.storedId + "\"}");
    t.start();
    const size_t startsAtStartUp = gameCenterStarts();
    EXPECT_EQ(startsAtStartUp, c.starts ? 1u : 0u) << c.platform << " " << c.storedId;
    int runs = 0;
    // Where the start-up's own request is still unanswered, this second call neither waits for it
    // nor starts another; it runs the continuation before returning.
    initIOSgameCenter("test", [&runs] { ++runs; });
    EXPECT_EQ(runs, 1) << "at once";
    EXPECT_EQ(gameCenterStarts(), startsAtStartUp) << "started at most once per launch";
  }
}

TEST(GameCenter, TheContinuationRunsExactlyOnce) {
  struct Case {
    const char* mode;
    double answersAt;  // when the continuation runs
    const char* id;
    const char* name;
  } cases[] = {
      {"signed in", 500, "G:test-devic", "Desktop Player"},
      {"not signed in", 500, "none", "none"},
      {"silent", 10000, "", ""},
  };
  for (const auto& c : cases) {
    TestGame t(onPlatform("ios", c.mode));
    t.writeGameJson(R"({"agreeToTerms":"yes","auth_type":"email","registration":1,"nickName":"none"})");
    t.start();
    Reached continued{"getIPandCountry"};  // the first thing continueGame does
    EXPECT_EQ(gameCenterStarts(), 1u) << c.mode;
    t.advance(c.answersAt - 1);  // Game Center was started at 1 ms
    EXPECT_EQ(continued.calls->size(), 0u) << c.mode << ": the start-up waits for Game Center";
    t.advance(1);
    EXPECT_EQ(continued.calls->size(), 1u) << c.mode;
    t.advance(20000);
    EXPECT_EQ(continued.calls->size(), 1u) << c.mode;
    EXPECT_EQ(G().text("iOSplayerID"), c.id);
    EXPECT_EQ(G().text("iOSplayerName"), c.name);
    // A 1 means that Game Center answered, not that a player is signed in: the "not signed in"
    // answer sets it too, and only silence leaves 0.
    EXPECT_EQ(V().gameCenterSignedIn, std::string(c.mode) == "silent" ? 0 : 1);
    EXPECT_EQ(G().text("nickName"), std::string(c.mode) == "signed in" ? "Desktop Player" : "none");
  }
}

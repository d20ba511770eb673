/*
 * Runs the Facebook login, share and photo code inside a started game, with the platform layer's
 * alerts, text fields and call log in place of a user and a phone. A test starts a game and
 * advances its clock until the service is ready, calls the function under test, presses alert
 * buttons by number and advances the clock again so that delayed steps can run. Results are read
 * from the game's variables, the alerts on display, the recorded platform calls and the named
 * operations that Reached has noted. The photo tests also swap the platform's HTTP object for one
 * that fails each request when polled.
 */
#include "online/facebook.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "screens/hub_support.h"
#include "support/test_game.h"
#include "online/social_vars.h"
#include "play/economy_vars.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

// A started game whose Facebook service has finished initialising.
struct FacebookGame {
  TestGame t;
  // The record must be on disk before the start, because the game loads it then. The 200
  // afterwards give the service time to initialise; a login tried before that is turned down, as
  // NothingHappensBeforeTheServiceIsReady shows.
  explicit FacebookGame(const std::string& record = R"({"agreeToTerms":"yes","auth_type":""})") {
    t.writeGameJson(record);
    t.start();
    t.advance(200);
  }
  // The call log is cumulative over the whole game, so a count that is still 1 after a second
  // login means that the second one asked for nothing.
  size_t asked(const std::string& what) const {
    size_t n = 0;
    for (const auto& c : game().platform->calls.calls()) n += c.service == "facebook" && c.what == what ? 1 : 0;
    return n;
  }
  // Fills the sheet's fields in order and presses one of its buttons.
  void answerSheet(const std::vector<std::string>& values, int button) {
    // Each value goes into the field that has the focus, and Tab then moves the focus on. A value
    // with no focused field is dropped without an error, and an empty list presses the button
    // straight away.
    for (const auto& v : values) {
      if (auto f = game().platform->textFields->focused()) f->setText(v);
      game().stage.key({"Tab", true});
    }
    // On the login sheet button 1 logs in with all that was typed, 2 declines the address and 3
    // cancels. A failed assertion here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(game().platform->alerts->press(button));
    t.advance(1);
  }
  // Looks through every alert on display, not just the top one, and compares the whole title.
  bool alertUp(const std::string& title) const {
    for (const auto& a : game().platform->alerts->onDisplay())
      if (a.title == title) return true;
    return false;
  }
};

// Records every download asked for and answers each with a failure.
class RecordingHttp : public platform::Http {
 public:
  std::vector<std::string> downloads;
  // The address is not noted, but the callback waits for poll() and fails there like that of a
  // download.
  void get(const std::string&, std::function<void(const platform::HttpReply&)> done) override {
    done_.push_back(std::move(done));
  }
  // The callback is held until poll(), so the download stays in flight and a test can ask for the
  // same photo again in the meantime.
  void download(const std::string& url, const std::string&, std::function<void(const platform::HttpReply&)> done) override {
    downloads.push_back(url);
    done_.push_back(std::move(done));
  }
  bool networkAvailable() const override { return true; }
  void poll() override {
    // The callbacks are moved out before any of them runs: one that starts another request then
    // adds to the emptied member and not to the vector being looped over. Its own request waits
    // for the next poll().
    auto done = std::move(done_);
    done_.clear();
    platform::HttpReply failed;
    failed.error = "no route to host";
    for (auto& d : done) d(failed);
  }
  size_t inFlight() const override { return done_.size(); }

 private:
  std::vector<std::function<void(const platform::HttpReply&)>> done_;
};

}  // namespace

// First and last name are the first and last word, so a middle word is dropped. The nickname is
// the first name plus the initial of the last, but only where it was "none" before; a chosen one
// stays. A trailing space gives an empty last name and leaves the nickname ending in that space.
// The accented initial takes more than one byte in UTF-8 and must come through whole.
TEST(FacebookUserInfo, NamesOfOneTwoAndThreeWords) {
  struct Case {
    const char* name;
    const char* nickBefore;
    const char* first;
    const char* last;
    const char* nick;
  } cases[] = {
      {"Cher", "none", "Cher", "", "Cher"},
      {"John Smith", "none", "John", "Smith", "John S"},
      {"Mary Ann Smith", "none", "Mary", "Smith", "Mary S"},
      {"Mary Ann Smith", "Maisie", "Mary", "Smith", "Maisie"},
      {"Anna ", "none", "Anna", "", "Anna "},
      {"Zoë Élan", "none", "Zoë", "Élan", "Zoë É"},
  };
  // Each row gets a new game, since the names written by one row would otherwise still be set in
  // the next.
  for (const auto& c : cases) {
    FacebookGame fb;
    G().set("nickName", c.nickBefore);
    afterGetFacebookUserInfo({{"name", c.name}, {"email", "a@b.org"}, {"id", "1234567890"}});
    EXPECT_EQ(G().text("firstName"), c.first) << c.name;
    EXPECT_EQ(G().text("lastName"), c.last) << c.name;
    EXPECT_EQ(G().text("nickName"), c.nick) << c.name;
    EXPECT_EQ(G().text("facebook_ID"), "1234567890");
  }
}

// An empty auth_type becomes "FB", "ASI" is extended to "ASI+FB", and "email" is replaced by "FB".
// The reward is due only in the row whose registration was still 0.
TEST(FacebookUserInfo, RegistersOnceAndAddsFacebookToAnAppleConnection) {
  struct Case {
    const char* record;
    const char* authType;
    bool reward;
  } cases[] = {
      {R"({"agreeToTerms":"yes","auth_type":"","registration":0})", "FB", true},
      {R"({"agreeToTerms":"yes","auth_type":"ASI","registration":1})", "ASI+FB", false},
      {R"({"agreeToTerms":"yes","auth_type":"email","registration":1})", "FB", false},
  };
  for (const auto& c : cases) {
    FacebookGame fb(c.record);
    Reached screens{"titleScreen", "spinScreen"};
    afterGetFacebookUserInfo({{"name", "John Smith"}, {"email", "john@example.org"}});
    EXPECT_EQ(G().text("auth_type"), c.authType);
    EXPECT_EQ(G().integer("registration"), 1);
    EXPECT_EQ(economyVars().getRewardForRegistration, c.reward) << c.record;
    EXPECT_EQ(G().text("facebook_ID"), "0") << "no id given";
    // Pins the delay of the success alert: absent after 99, up after 100.
    fb.t.advance(99);
    EXPECT_FALSE(fb.alertUp("Facebook Connect Successful!"));
    fb.t.advance(1);
    EXPECT_TRUE(fb.alertUp("Facebook Connect Successful!"));
  }
}

TEST(FacebookLogin, TheSandboxSheetLogsInAndTheGraphAnswersWithWhatWasTyped) {
  FacebookGame fb;
  Reached r{"onLogin", "onFailed", "titleScreen"};
  loginToFacebook(namedOp("onLogin"), namedOp("onFailed"));
  EXPECT_EQ(G().integer("fbLoginAttempts"), 1);
  // The time is set while a login is under way and cleared once it has completed, which is checked
  // further down.
  EXPECT_TRUE(socialVars().timeOfFacebookLogin.has_value());
  ASSERT_TRUE(fb.alertUp("Log in with Facebook"));
  fb.answerSheet({"Ruth Moab", "ruth@example.org"}, 1);
  fb.t.advance(300);
  EXPECT_EQ(fb.asked("request"), 1u);
  EXPECT_EQ(G().text("email"), "ruth@example.org");
  EXPECT_EQ(G().text("nickName"), "Ruth M");
  // The sandbox supplies the id, so only its length is checked here; the end of the test checks
  // that later logins keep it.
  EXPECT_GE(G().text("facebook_ID").size(), 8u);
  EXPECT_TRUE(r.has("onLogin"));
  EXPECT_FALSE(socialVars().timeOfFacebookLogin.has_value());
  EXPECT_EQ(G().text("auth_type"), "FB");

  // Logged in with an address known: the next login is complete at once, with no request and no registration.
  const std::string firstId = G().text("facebook_ID");
  // The success alert has to be pressed away first, or it would still be up when the second login
  // is checked for showing none.
  fb.t.advance(1000);
  ASSERT_TRUE(game().platform->alerts->press(1));  // the success alert
  fb.t.advance(10);
  loginToFacebook(namedOp("onLogin"), namedOp("onFailed"));
  // Checked before the clock moves: for a connected player the callback runs within the call
  // itself.
  EXPECT_EQ(r.count("onLogin"), 2u);
  fb.t.advance(1000);
  EXPECT_EQ(fb.asked("request"), 1u);
  EXPECT_EQ(fb.asked("login"), 1u);
  EXPECT_FALSE(fb.alertUp("Facebook Connect Successful!"));
  EXPECT_EQ(G().integer("fbLoginAttempts"), 1) << "a connected player's attempts are not counted";

  // A login without callbacks reuses the last ones.
  loginToFacebook();
  EXPECT_EQ(r.count("onLogin"), 3u);
  EXPECT_EQ(G().text("facebook_ID"), firstId);
}

TEST(FacebookSandbox, KeepsItsSessionFromOneLaunchToTheNextAsTheServiceDoes) {
  std::string session;
  {
    // The first game lives only in this block, so it is gone before the next one starts; just the
    // text of its session file is carried over.
    FacebookGame fb;
    loginToFacebook(namedOp("onLogin"), namedOp("onFailed"));
    fb.answerSheet({"Ruth Moab", "ruth@example.org"}, 1);
    fb.t.advance(300);
    session = fb.t.documents().read("facebook-sandbox.json");
  }
  TestGame next;
  next.writeGameJson(R"({"agreeToTerms":"yes","auth_type":"FB","email":"ruth@example.org"})");
  // Written before the start, so that the session is already there when the service initialises.
  next.documents().write("facebook-sandbox.json", session);
  next.start();
  next.advance(200);
  ASSERT_TRUE(game().platform->facebook->accessToken());
  // Logged in already: a login is complete at once, without the sheet.
  Reached r{"onLogin"};
  loginToFacebook(namedOp("onLogin"), Op{});
  EXPECT_TRUE(r.has("onLogin"));
  logoutFromFacebook();
  EXPECT_FALSE(game().platform->facebook->accessToken());
  // Logging out leaves an empty JSON object in the file, so the next launch finds no session to
  // resume.
  EXPECT_EQ(json::parse(next.documents().read("facebook-sandbox.json")), json::object());
}

TEST(FacebookLogin, ACancelledLoginCallsTheFailureAndEndsOnTheTitleScreen) {
  FacebookGame fb;
  Reached r{"onLogin", "onFailed", "titleScreen"};
  loginToFacebook(namedOp("onLogin"), namedOp("onFailed"));
  fb.answerSheet({}, 3);
  EXPECT_TRUE(r.has("onFailed"));
  // The order matters: the failure callback has run by now, while the title screen comes one step
  // of the clock later.
  EXPECT_FALSE(r.has("titleScreen"));
  fb.t.advance(1);
  // The noted entry is the operation's name followed by its argument, which tells this route to
  // the title screen from the one after a declined address.
  EXPECT_TRUE(r.has("titleScreen facebookLoginFailed"));
  EXPECT_FALSE(r.has("onLogin"));
  EXPECT_EQ(G().integer("registration"), 0);
}

TEST(FacebookLogin, DecliningTheAddressAsksAgainAndLogsOut) {
  FacebookGame fb;
  Reached r{"onLogin", "onFailed", "titleScreen"};
  loginToFacebook(namedOp("onLogin"), namedOp("onFailed"));
  fb.answerSheet({"Ruth Moab", "ruth@example.org"}, 2);
  fb.t.advance(300);
  ASSERT_TRUE(fb.alertUp("Facebook Connect"));
  EXPECT_EQ(game().platform->alerts->onDisplay().back().message,
            "Because you have declined to provide your email address, you must login to Facebook again with email "
            "permission.");
  // Although a name was typed and the login itself went through, nothing is registered without an
  // address.
  EXPECT_EQ(G().text("email"), "none");
  EXPECT_EQ(G().integer("registration"), 0);
  EXPECT_FALSE(r.has("onLogin"));
  ASSERT_TRUE(game().platform->alerts->press(1));
  fb.t.advance(11);
  EXPECT_TRUE(r.has("titleScreen cantGetEmailFromFB"));
  // The logout drops the token. Otherwise the next login would count as complete at once and never
  // ask for the address again.
  EXPECT_EQ(fb.asked("logout"), 1u);
  EXPECT_FALSE(game().platform->facebook->accessToken());
  // The logout's own session event is no failed login: no failure call, no second title screen.
  fb.t.advance(500);
  EXPECT_TRUE(fb.t.logged("facebook event: session logout"));
  EXPECT_FALSE(r.has("onFailed"));
  EXPECT_FALSE(r.has("titleScreen facebookLoginFailed"));
}

TEST(FacebookLogin, NothingHappensBeforeTheServiceIsReady) {
  // Uses a bare TestGame, because FacebookGame would already have waited for the service.
  TestGame t;
  t.writeGameJson(R"({"agreeToTerms":"yes","auth_type":""})");
  t.start();
  Reached r{"onLogin", "onFailed"};
  loginToFacebook(namedOp("onLogin"), namedOp("onFailed"));
  EXPECT_TRUE(t.logged("Please wait for Facebook to finish initializing before checking the current access token"));
  // Long enough for the service to become ready: the early login is dropped, not kept and carried
  // out later.
  t.advance(1000);
  EXPECT_TRUE(game().platform->alerts->onDisplay().empty());
  EXPECT_TRUE(r.calls->empty());
}

TEST(FacebookShare, AShareWaitingForTheLoginOpensTheDialogAndReportsThePost) {
  // The player is registered by email and has no Facebook session, so the share has to pass
  // through the login sheet first.
  FacebookGame fb(R"({"agreeToTerms":"yes","auth_type":"email","registration":1,"friendsInvited":0})");
  Reached r{"showSharing", "addOneToFriendsInvited"};
  socialVars().verseTextToShare = "John 3:16";
  fbShare({{"phase", "began"}});
  EXPECT_TRUE(game().platform->alerts->onDisplay().empty()) << "only the end of a touch shares";
  fbShare({{"phase", "ended"}});
  EXPECT_EQ(G().text("share"), "Yes");
  EXPECT_TRUE(r.has("showSharing"));
  EXPECT_TRUE(r.has("addOneToFriendsInvited"));
  EXPECT_TRUE(socialVars().verseTextToShare.empty());
  ASSERT_TRUE(fb.alertUp("Log in with Facebook"));
  fb.answerSheet({"Ruth Moab", "ruth@example.org"}, 1);
  ASSERT_TRUE(fb.alertUp("Share on Facebook")) << "the dialog, not the user's details";
  EXPECT_EQ(fb.asked("request"), 0u);
  // The dialog is the newest entry in the call log, so its details are read before a button press
  // can add another.
  const auto& dialog = game().platform->calls.calls().back();
  EXPECT_EQ(dialog.details.at("name"), "Facebook Share");
  EXPECT_EQ(dialog.details.at("link"), V().deviceShareURLlink);
  EXPECT_EQ(dialog.details.at("description"), V().deviceShareText);
  ASSERT_TRUE(game().platform->alerts->press(1));
  fb.t.advance(2);
  ASSERT_TRUE(fb.alertUp("SHARE"));
  EXPECT_EQ(game().platform->alerts->onDisplay().back().message, "Link Posted Successfully!");

  // A cancelled share reports nothing; its callback waits for the next login.
  game().platform->alerts->press(1);
  fb.t.advance(2);
  shareOnFacebook([] { zprint('f', "posted again"); });
  ASSERT_TRUE(fb.alertUp("Share on Facebook"));
  game().platform->alerts->press(2);
  fb.t.advance(2);
  EXPECT_FALSE(fb.t.logged("posted again"));
  EXPECT_TRUE(game().platform->alerts->onDisplay().empty());
}

TEST(FacebookPhotos, OnlyRealIdsWithoutAStoredFileAreFetched) {
  FacebookGame fb;
  auto http = std::make_unique<RecordingHttp>();
  // The platform takes ownership of the object; this plain pointer is kept to read the recorded
  // addresses and is valid while the platform holds it.
  RecordingHttp* calls = http.get();
  game().platform->http = std::move(http);
  game().settings.graphHost = "https://graph.example";
  // A stored photo is a file named by its id alone. This id is well formed, so only the file keeps
  // it from being fetched in the loop below.
  fb.t.documents().write("1000000000000001", "stored");
  // Ids come from other players' records on the server: only digits may become a file name and a web address.
  for (const char* id : {"0", "", "abc", "-5", "000", "1e5", "12/../../game.json", "1 2", "1000000000000001"})
    getFBphoto(id, "x");
  EXPECT_TRUE(calls->downloads.empty());
  // Both calls come before poll(), so the first download is still in flight when the second asks
  // for the same id.
  getFBphoto("1000000000000002", "Ruth M");
  getFBphoto("1000000000000002", "Ruth M");
  ASSERT_EQ(calls->downloads.size(), 1u) << "one download per photo at a time";
  EXPECT_EQ(calls->downloads[0], "https://graph.example/v3.2/1000000000000002/picture");
  game().platform->http->poll();
  EXPECT_TRUE(fb.t.logged("Network error - download failed: no route to host"));
  EXPECT_FALSE(fb.t.documents().exists("1000000000000002"));
}

TEST(FacebookPhotos, AStoredPhotoOrElseTheDefaultPicture) {
  FacebookGame fb;
  std::ifstream png(std::string(LUMORA_SOURCE_DIR) + "/assets/images/defaultprofile.png", std::ios::binary);
  fb.t.documents().write("1000000000000001", std::string(std::istreambuf_iterator<char>(png), {}));
  // This file exists but cannot be decoded as an image, so its id must get the default picture
  // just like an id with no file.
  fb.t.documents().write("1000000000000003", "not a picture");
  auto group = engine::newGroup(&game().stage.root());
  struct Case {
    const char* id;
    bool stored;
  } cases[] = {{"0", false}, {"1000000000000001", true}, {"1000000000000003", false}, {"1000000000000004", false},
               {"1000000000000001/../1000000000000001", false}};
  for (const auto& c : cases) {
    showFBphoto(c.id, *group, 10, 20, 30);
    const auto& image = group->children().back();
    // The default picture is recognised by its file name in the image path. The last row's id
    // contains a stored id but is not made of digits alone, so it gets the default too.
    EXPECT_EQ(image->imagePath.find("defaultprofile.png") == std::string::npos, c.stored) << c.id;
    EXPECT_EQ(image->x, 10);
    EXPECT_EQ(image->y, 20);
    EXPECT_EQ(image->width, 30);
    EXPECT_EQ(image->height, 30);
  }

  // By name, as the ranking asks for it: the row of id "0" starts no download.
  auto http = std::make_unique<RecordingHttp>();
  RecordingHttp* calls = http.get();
  game().platform->http = std::move(http);
  // The operation below is given its group by name, as the text "V.G_progress", so the variable
  // must point at the group first.
  V().G_progress = group;
  callOp("showFBphoto", {"0", "V.G_progress", 1, 2, 3});
  // Every call adds one picture whatever the id: five from the table and one by name make six.
  EXPECT_EQ(group->children().size(), std::size(cases) + 1);
  EXPECT_TRUE(calls->downloads.empty());
}

TEST(FacebookSheet, AnAlertOverTheSheetHidesItsFieldsUntilItIsAnswered) {
  FacebookGame fb;
  loginToFacebook();
  ASSERT_TRUE(fb.alertUp("Log in with Facebook"));
  // Kept to check that the very same field, with its text, has the focus again once the covering
  // alert is gone.
  auto name = game().platform->textFields->focused();
  ASSERT_TRUE(name);
  game().stage.textInput("Ruth");
  showAlert("Message", "Over the sheet", {"Okay"});
  EXPECT_FALSE(game().platform->textFields->focused()) << "typing goes nowhere while the sheet is covered";
  game().stage.textInput("xyz");
  // Answers the message on top, not the sheet below it. The letters typed meanwhile must not turn
  // up in the name.
  ASSERT_TRUE(game().platform->alerts->press(1));
  EXPECT_EQ(game().platform->textFields->focused(), name);
  EXPECT_EQ(name->text(), "Ruth");
  game().stage.key({"Tab", true});
  game().stage.textInput("ruth@example.org");
  fb.answerSheet({}, 1);
  fb.t.advance(300);
  EXPECT_EQ(G().text("email"), "ruth@example.org");
  EXPECT_EQ(G().text("firstName"), "Ruth");
}

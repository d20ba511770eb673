/*
 * Checks how a player connects an account: the judging of typed fields, the replies to the
 * validation commands, the connect screen and the five-step e-mail form. Many tests start a
 * TestGame from a small saved record, put recorders in place of the accessDB or screen ops, run
 * the code and then move the game clock to see what was called and when. The recorders go in after
 * the start and before the call under test. Tests driven by a table build a new game for each
 * case, so nothing carries over from one to the next.
 */
#include "online/registration.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "screens/hub_support.h"
#include "support/test_game.h"
#include "online/registration_vars.h"
#include "play/economy_vars.h"
#include "play/question_vars.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

// A field that only holds its text.
class PlainField : public platform::TextField {
 public:
  explicit PlainField(std::string text) : text_(std::move(text)) {}
  std::string text() const override { return text_; }
  // checkAndSaveField writes the cleaned text back through this, so reading text() afterwards
  // shows what the player would see in the field.
  void setText(const std::string& text) override { text_ = text; }
  void focus(bool) override {}
  bool focused() const override { return false; }
  void setVisible(bool) override {}
  void setListener(std::function<void(platform::TextFieldPhase)>) override {}

 private:
  std::string text_;
};

// The database commands asked for, with the game time at which each was sent.
struct Commands {
  std::shared_ptr<std::vector<std::pair<std::string, double>>> sent =
      std::make_shared<std::vector<std::pair<std::string, double>>>();
  Commands() {
    // The op captures its own shared pointer and not this, so the list stays valid if the op is
    // called after the Commands object is gone.
    auto list = sent;
    registerOp(opWithArgs("accessDB", [list](const Args& a) {
      // The time is noted when the op is called, not when the command was asked for, which lets
      // tests measure the delay between the two.
      list->emplace_back(a.at(0).value("command", ""), game().loop.now());
    }));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [name, at] : *sent) out.push_back(name);
    return out;
  }
};

// A player who has agreed to the terms but has no account connected, the usual starting point for
// the tests here.
const char* kUnconnected = R"({"agreeToTerms":"yes","auth_type":"","registration":0})";

std::vector<std::string> alertTitles() {
  std::vector<std::string> out;
  for (const auto& a : game().platform->alerts->onDisplay()) out.push_back(a.title);
  return out;
}

}  // namespace

// The nickname rows also fix the order and manner of the checks. "god" is refused as a word
// although it is too short as well, so the word list comes first; "God" gets past the list and
// fails on length, so the list minds capitals; "gods" passes, so a listed word inside a longer one
// is no match. A confirmation is saved whatever it says, since it is compared with the address
// elsewhere.
TEST(CheckAndSaveField, JudgesEachFieldAndKeepsWhatPasses) {
  struct Case {
    const char* field;
    const char* typed;
    const char* message;  // "" when the field is good
    const char* shown;    // the field's text afterwards
    const char* saved;    // the G field and its value afterwards ("" for none)
    const char* value;
  } cases[] = {
      {"Nickname", "  god  ", "Sorry, we cannot accept an inappropriate word. Please try again.", "god", "", ""},
      {"Nickname", "God", "Your Nickname must have at least 4 characters", "God", "", ""},
      {"Nickname", "ass", "Sorry, we cannot accept an inappropriate word. Please try again.", "ass", "", ""},
      {"Nickname", "Jew", "Sorry, we cannot accept an inappropriate word. Please try again.", "Jew", "", ""},
      {"Nickname", "jew", "Your Nickname must have at least 4 characters", "jew", "", ""},
      {"Nickname", "gods", "", "gods", "nickName", "gods"},
      {"Nickname", "  ", "Your Nickname cannot be blank", "", "", ""},
      {"Nickname", "Zoë", "", "Zoë", "nickName", "Zoë"},  // four bytes
      {"Nickname", "\tab", "Your Nickname must have at least 4 characters", "\tab", "", ""},
      {"First Name", "   ", "Your First Name cannot be blank", "", "", ""},
      {"First Name", " Ann ", "", "Ann", "firstName", "Ann"},
      {"Last Name", "", "Your Last Name cannot be blank", "", "", ""},
      {"Last Name", "de la Cruz ", "", "de la Cruz", "lastName", "de la Cruz"},
      {"Email Address", " John@Example.COM ", "", "john@example.com", "email", "john@example.com"},
      {"Email Address", "john@example", "You must type a valid Email Address", "john@example", "", ""},
      {"Email Address", "john doe@example.com", "You must type a valid Email Address", "john doe@example.com", "", ""},
      {"Email Address", "john.example.com", "You must type a valid Email Address", "john.example.com", "", ""},
      {"Email Address", "", "You must type a valid Email Address", "", "", ""},
      {"Confirm Email", "JOHN@EXAMPLE.COM", "", "john@example.com", "emailConfirmation", "john@example.com"},
      {"Confirm Email", "nothing like it", "", "nothing like it", "emailConfirmation", "nothing like it"},
      {"Confirm Email", "  ", "", "", "emailConfirmation", ""},
  };
  for (const auto& c : cases) {
    TestGame t;
    startWith(t, kUnconnected);
    PlainField field(c.typed);
    // No value means the field passed; value_or turns that into the empty text used in the table.
    const auto message = checkAndSaveField(c.field, field);
    const std::string label = std::string(c.field) + " '" + c.typed + "'";
    EXPECT_EQ(message.value_or(""), c.message) << label;
    EXPECT_EQ(field.text(), c.shown) << label;
    if (*c.saved) {
      EXPECT_EQ(G().text(c.saved), c.value) << label;
      EXPECT_NE(t.savedGame().find(c.value), std::string::npos) << label << " is saved";
    }
    // "none" is what a detail holds until it is given. The loop shows that judging one field
    // leaves the others alone, and that a refused text is not saved.
    for (const char* name : {"firstName", "lastName", "nickName", "email"})
      EXPECT_TRUE(std::string(name) == c.saved || G().text(name) == "none") << label << ": " << name;
    // A refusal shows exactly one alert with the same text that the call returned.
    if (*c.message) {
      const auto shown = game().platform->alerts->onDisplay();
      ASSERT_EQ(shown.size(), 1u) << label;
      EXPECT_EQ(shown[0].title, "Message");
      EXPECT_EQ(shown[0].message, c.message);
      EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"Okay"});
    } else {
      EXPECT_TRUE(alertTitles().empty()) << label;
    }
  }
}

TEST(Registration, SavedDetailsFormARegistrationOnlyWhenComplete) {
  struct Case {
    const char* record;
    bool complete;
  } cases[] = {
      {R"("firstName":"Ann","lastName":"Lee","nickName":"Annie","email":"a@b.co","emailConfirmation":"a@b.co")", true},
      {R"("firstName":"none","lastName":"Lee","nickName":"Annie","email":"a@b.co","emailConfirmation":"a@b.co")", false},
      {R"("firstName":"Ann","lastName":"","nickName":"Annie","email":"a@b.co","emailConfirmation":"a@b.co")", false},
      {R"("firstName":"Ann","lastName":"Lee","nickName":"Ann","email":"a@b.co","emailConfirmation":"a@b.co")", false},
      {R"("firstName":"Ann","lastName":"Lee","nickName":"Annie","email":"a@b.c","emailConfirmation":"a@b.c")", true},
      {R"("firstName":"Ann","lastName":"Lee","nickName":"Annie","email":"a@bc","emailConfirmation":"a@bc")", false},
      {R"("firstName":"Ann","lastName":"Lee","nickName":"Annie","email":"ab.co","emailConfirmation":"ab.co")", false},
      {R"("firstName":"Ann","lastName":"Lee","nickName":"Annie","email":"a @b.co","emailConfirmation":"a @b.co")", false},
      {R"("firstName":"Ann","lastName":"Lee","nickName":"Annie","email":"a@b.co","emailConfirmation":"A@b.co")", false},
      {R"("firstName":"Ann","lastName":"Lee","nickName":"Annie","email":"a@b.co")", false},
  };
  for (const auto& c : cases) {
    TestGame t;
    startWith(t, std::string("{") + c.record + "}");
    // The result is 1 for complete details and no value otherwise, never 0.
    EXPECT_EQ(checkRegistrationFieldsAtStart().has_value(), c.complete) << c.record;
    if (c.complete) {
      EXPECT_EQ(*checkRegistrationFieldsAtStart(), 1);
    }
  }
}

// Two questions are settled separately. The reward depends on whether the player was registered
// before the call, and the next screen on whether the title has been reached in this run: the
// wheel if so, the title if not.
TEST(Registration, TheCommonEndRewardsOnceAndLeadsToTitleOrWheel) {
  struct Case {
    int registered, reachedTitle;
    const char* authType;
    bool reward;
    const char* next;
  } cases[] = {
      {0, 0, "FB", true, "titleScreen"},
      {0, 1, "ASI", true, "spinScreen"},
      {1, 1, "ASI+FB", false, "spinScreen"},  // already registered: no second reward
      {1, 0, "ASI", false, "titleScreen"},
  };
  for (const auto& c : cases) {
    TestGame t;
    startWith(t, kUnconnected);
    // Set after the start, so it replaces the 0 that comes with the record.
    G().set("registration", c.registered);
    V().reachedTitleScreen = c.reachedTitle;
    Commands commands;
    Reached screens{"titleScreen", "spinScreen"};
    doSuccessfulRegistrationAndDoWhatsNext(c.authType);
    EXPECT_EQ(G().integer("registration"), 1);
    EXPECT_EQ(G().text("auth_type"), c.authType);
    EXPECT_EQ(economyVars().getRewardForRegistration, c.reward) << c.authType;
    // Looked for before the clock moves, so the new auth_type has to be saved within the call
    // itself.
    EXPECT_NE(t.savedGame().find(std::string("\"auth_type\":\"") + c.authType),
              std::string::npos);
    const double at = game().loop.now();
    // The command goes out 1 ms after the call and the next screen opens at 10 ms: 1 + 8 = 9 ms
    // still shows no screen, and one more brings it.
    t.advance(1);
    ASSERT_EQ(commands.names(), std::vector<std::string>{"sendRegistrationInfoThenWaitForValidationEmail"});
    EXPECT_EQ(commands.sent->front().second, at + 1);
    t.advance(8);
    EXPECT_TRUE(screens.calls->empty());
    t.advance(1);
    EXPECT_EQ(*screens.calls, std::vector<std::string>{c.next});
  }
}

// The question is asked only if the record has an id other than "0", the registration is still 0
// and the details are complete; each of the other rows fails one of these.
TEST(Registration, StartUpAsksAboutValidationOnlyForAnUnfinishedRegistration) {
  const std::string details =
      R"("firstName":"Ann","lastName":"Lee","nickName":"Annie","email":"a@b.co","emailConfirmation":"a@b.co")";
  struct Case {
    std::string record;
    bool asks;
  } cases[] = {
      {R"("DB_id":"12","registration":0,)" + details, true},
      {R"("DB_id":"0","registration":0,)" + details, false},
      {R"("DB_id":"12","registration":1,)" + details, false},
      {R"("DB_id":"12","registration":0,"firstName":"Ann","lastName":"Lee","nickName":"Annie","email":"a@b.co")",
       false},
  };
  for (const auto& c : cases) {
    TestGame t;
    startWith(t, "{" + c.record + "}");
    Commands commands;
    checkIfConnectCompletedButNotValidated();
    // The wait is 1000 ms: nothing may be sent at 999, and the next millisecond decides.
    t.advance(999);
    EXPECT_TRUE(commands.sent->empty()) << c.record;
    t.advance(1);
    if (c.asks) {
      EXPECT_EQ(commands.names(), std::vector<std::string>{"waitingForValidationOnceThenResendEmail"});
    } else {
      EXPECT_TRUE(commands.sent->empty()) << c.record;
    }
  }
}

// An empty validation code means the player has followed the link, a header row alone means no
// record was found, and any other code means still waiting. The polling command then asks again
// after 1000 ms. The one that asks once resends the e-mail instead, unless the code is "0", when
// it does nothing.
TEST(Registration, RepliesOfTheValidationCommands) {
  const json codeEmpty = {{"success", true}, {"result", json::array({json::array({"emailValidationCode"}), json::array({""})})}};
  const json codeZero = {{"success", true}, {"result", json::array({json::array({"emailValidationCode"}), json::array({"0"})})}};
  const json codeSet = {{"success", true}, {"result", json::array({json::array({"emailValidationCode"}), json::array({7})})}};
  const json noRow = {{"success", true}, {"result", json::array({json::array({"emailValidationCode"})})}};
  const json rows = {{"success", true}, {"result", json::array({json::array({"x"}), json::array({1})})}};
  const json empty = {{"success", true}, {"result", json::array()}};
  struct Case {
    const char* command;
    json reply;
    int registered;
    bool restoring;
    std::vector<std::pair<std::string, double>> sends;  // command and delay
    const char* alert;                                  // "" for none
    int registeredAfter;
  } cases[] = {
      {"waitingForValidation", noRow, 0, false, {}, "", 0},
      {"waitingForValidationOnceThenResendEmail", noRow, 0, false, {}, "", 0},
      {"waitingForValidation", codeEmpty, 0, false, {}, "Email Connect Successful!", 1},
      {"waitingForValidationOnceThenResendEmail", codeEmpty, 0, false, {}, "Email Connect Successful!", 1},
      {"waitingForValidation", codeEmpty, 0, true, {}, "", 0},   // a restore decides
      {"waitingForValidation", codeEmpty, 1, false, {}, "", 1},  // already connected
      {"waitingForValidation", codeSet, 0, false, {{"waitingForValidation", 1000}}, "", 0},
      {"waitingForValidation", codeZero, 0, false, {{"waitingForValidation", 1000}}, "", 0},
      {"waitingForValidationOnceThenResendEmail", codeZero, 0, false, {}, "", 0},
      {"waitingForValidationOnceThenResendEmail",
       codeSet,
       0,
       false,
       {{"sendRegistrationInfoThenWaitForValidationEmail", 100},
        {"resendValidationEmailAfterInitialEmailsAlreadySent", 200}},
       "Connect - Action Required",
       0},
      {"resendValidationEmailAfterInitialEmailsAlreadySent", rows, 0, false, {{"waitingForValidation", 1}}, "", 0},
      {"resendValidationEmailAfterInitialEmailsAlreadySent", empty, 0, false, {}, "", 0},
      {"sendRegistrationInfoThenWaitForValidationEmail", codeEmpty, 0, false, {}, "", 0},
      {"sendEMAILregistrationInfoWithoutNeedForValidation", codeEmpty, 0, false, {}, "", 0},
  };
  for (const auto& c : cases) {
    TestGame t;
    startWith(t, R"({"agreeToTerms":"yes","auth_type":"","registration":0,"email":"ann@lee.org"})");
    G().set("registration", c.registered);
    game().flags.restoringGame = c.restoring;
    Commands commands;
    const double at = game().loop.now();
    // Called by its op name, which also proves that the name is registered and passes both
    // arguments on.
    callOp("registrationReply", {c.command, c.reply});
    // Long enough for the longest delay in the table, 1000 ms, and for the alert that comes at 300
    // ms.
    t.advance(1100);
    game().flags.restoringGame = false;
    const std::string label = std::string(c.command) + " " + c.reply.dump();
    // An ASSERT, because the loop below reads one recorded command for each expected one and would
    // run past the end of a shorter list.
    ASSERT_EQ(commands.sent->size(), c.sends.size()) << label;
    for (size_t i = 0; i < c.sends.size(); ++i) {
      EXPECT_EQ((*commands.sent)[i].first, c.sends[i].first) << label;
      EXPECT_EQ((*commands.sent)[i].second, at + c.sends[i].second) << label;
    }
    EXPECT_EQ(G().integer("registration"), c.registeredAfter) << label;
    // The reward is due only when this reply took the registration from 0 to 1; a player who was
    // connected already gets none.
    EXPECT_EQ(economyVars().getRewardForRegistration, c.registeredAfter == 1 && c.registered == 0) << label;
    if (c.registeredAfter == 1 && c.registered == 0) {
      EXPECT_EQ(G().text("auth_type"), "email");
    }
    const auto shown = game().platform->alerts->onDisplay();
    if (*c.alert) {
      ASSERT_EQ(shown.size(), 1u) << label;
      EXPECT_EQ(shown[0].title, c.alert);
    } else {
      EXPECT_TRUE(shown.empty()) << label;
    }
  }
}

// The alert appears at 300 ms, after the resend commands at 100 and 200 ms. Its second button
// takes the splash down and opens the e-mail form.
TEST(Registration, TheResendAlertNamesTheAddressAndCanReopenTheForm) {
  TestGame t;
  startWith(t, R"({"agreeToTerms":"yes","auth_type":"","registration":0,"email":"ann@lee.org"})");
  Commands commands;
  // The code is a text with a letter this time, so a code need not be a number to count as still
  // waiting.
  const json codeSet = {{"success", true}, {"result", json::array({json::array({"emailValidationCode"}), json::array({"x1"})})}};
  registrationReply("waitingForValidationOnceThenResendEmail", codeSet);
  t.advance(299);
  EXPECT_TRUE(alertTitles().empty());
  t.advance(1);
  const auto shown = game().platform->alerts->onDisplay();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].message.find("the email we sent to ann@lee.org and click the validation link?"), std::string::npos);
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Okay", "Change Name/Email"}));
  ASSERT_TRUE(displayed(V().G_splash));
  ASSERT_TRUE(game().platform->alerts->press(2));
  t.advance(3);
  EXPECT_FALSE(displayed(V().G_splash));
  EXPECT_TRUE(displayed(V().G_emailReg));
}

// In this game the title has not been reached yet, so pressing the alert's button has to lead to
// the title and not to the wheel.
TEST(Registration, TheValidatedAlertLeadsThroughClearedScreensToTheTitle) {
  TestGame t;
  startWith(t, kUnconnected);
  Reached screens{"titleScreen", "spinScreen"};
  const json codeEmpty = {{"success", true}, {"result", json::array({json::array({"emailValidationCode"}), json::array({""})})}};
  registrationReply("waitingForValidation", codeEmpty);
  ASSERT_TRUE(game().platform->alerts->press(1));
  t.advance(1000);
  EXPECT_TRUE(t.logged("CLEARED GROUPS"));
  EXPECT_EQ(*screens.calls, std::vector<std::string>{"titleScreen"});
  EXPECT_FALSE(displayed(V().G_splash));
}

// The highest page so far is kept. After 6, a 5 and a second 6 are ignored, so one command goes
// out; 9 is further on and makes the second.
TEST(Registration, OnlyAFurtherPageIsReported) {
  TestGame t;
  startWith(t, kUnconnected);
  Commands commands;
  reportPage(6);
  reportPage(5);
  reportPage(6);
  t.advance(1);
  EXPECT_EQ(commands.names(), std::vector<std::string>{"reportPage"});
  EXPECT_EQ(G().integer("page"), 6);
  EXPECT_NE(t.savedGame().find("\"page\":6"), std::string::npos);
  callOp("reportPage", {9});
  t.advance(1);
  EXPECT_EQ(commands.sent->size(), 2u);
  EXPECT_EQ(G().integer("page"), 9);
}

namespace {

// The connect screen, come in.
void connectUp(TestGame& t, const std::string& record = kUnconnected) {
  startWith(t, record);
  connectScreen("test");
  // 700 ms lets the screen finish coming in before a test looks at positions or presses a button.
  t.advance(700);
  // A failing ASSERT leaves only this helper, and the calling test runs on.
  ASSERT_TRUE(displayed(V().G_connect));
}

void key(const std::string& name, bool down) { game().stage.key({name, down}); }

// The e-mail form, come in, on a record with some details saved.
void formUp(TestGame& t) {
  // The last name and the confirmation are left out on purpose, so that a walk through the form
  // meets both steps filled in from the record and empty ones.
  startWith(t, R"({"agreeToTerms":"yes","auth_type":"","registration":0,"firstName":"Ann","nickName":"Annie",)"
               R"("email":"ann@lee.org"})");
  emailRegistrationScreen();
  t.advance(700);
  ASSERT_TRUE(displayed(V().G_emailReg));
}

// lockAlive turns the kept reference into the live node, so this is valid only while the form is
// up.
std::string label() { return engine::lockAlive(registrationVars().emailRegLabel_D)->text(); }
std::string typed() { return registrationVars().emailRegField->text(); }

}  // namespace

// The reward list is matched with its exact line breaks and indents, so a change to how the text
// is wrapped shows up here too.
TEST(ConnectScreen, OffersAppleOnlyOnIosAndListsTheReward) {
  for (const char* platform : {"ios", "android", "desktop"}) {
    Options o;
    o.platform = platform;
    TestGame t(o);
    connectUp(t);
    EXPECT_EQ(findButton("Sign in with Apple") != nullptr, std::string(platform) == "ios") << platform;
    EXPECT_NE(findButton("Connect via Facebook"), nullptr);
    EXPECT_NE(findButton("Connect via Email"), nullptr);
    EXPECT_EQ(textsContaining(game().stage.root(), "> Get 10 Gold Coins\n> 5 Extra Lives\n> Worldwide\n     Ranking\n"
                                                   "> Achievement\n     Certificates\n> And More!")
                  .size(),
              1u);
    EXPECT_EQ(textsContaining(game().stage.root(), "Connect!").size(), 1u);
  }
}

// Run as iOS because the Apple button is offered only there, which makes this the fullest version
// of the screen. The sizes include a 4:3 tablet, a tall phone with 44 units kept free at the top
// and a small 480x640 window.
TEST(ConnectScreen, FitsOnEveryScreen) {
  struct Size {
    int w, h;
    float safeTop;
  } sizes[] = {{540, 960, 0}, {1536, 2048, 0}, {540, 1170, 44}, {480, 640, 0}};
  for (const Size& s : sizes) {
    Options o = ofSize(s.w, s.h);
    o.safeTop = s.safeTop;
    o.platform = "ios";
    TestGame t(o);
    connectUp(t);
    // Groups and removed nodes are passed over; what has to stay inside the screen is each
    // remaining node, measured in stage coordinates.
    engine::visit(*engine::lockAlive(V().G_connect), [&](engine::Node& n) {
      if (n.removed() || n.kind() == engine::Kind::Group) return;
      const engine::Rect b = n.stageBounds();
      EXPECT_GE(b.x1, 0) << s.w << "x" << s.h << " " << n.text();
      EXPECT_LE(b.x2, s.w) << s.w << "x" << s.h << " " << n.text();
      EXPECT_GE(b.y1, 0) << s.w << "x" << s.h << " " << n.text();
      EXPECT_LE(b.y2, s.h) << s.w << "x" << s.h << " " << n.text();
    });
  }
}

// The Apple button is enabled again straight away, whereas the Facebook button stays disabled
// until the login reports a failure, so one login cannot be started twice.
TEST(ConnectScreen, EachButtonLeadsItsWay) {
  Options o;
  o.platform = "ios";
  TestGame t(o);
  connectUp(t);
  Reached r{"appleSignIn", "loginToFacebook"};
  // Clears the sounds made while the screen came in, so the count below covers just the two
  // presses that follow.
  t.mixer().calls.clear();
  ASSERT_TRUE(pressButton(t, "Sign in with Apple"));
  EXPECT_TRUE(r.has("appleSignIn"));
  EXPECT_TRUE(findButton("Sign in with Apple")->isEnabled) << "enabled again at once";
  ASSERT_TRUE(pressButton(t, "Connect via Facebook"));
  EXPECT_TRUE(r.has("loginToFacebook L_fbLoginSucceededOnConnect"));
  EXPECT_FALSE(findButton("Connect via Facebook")->isEnabled);
  callOp("L_fbLoginFailedOnConnect");
  EXPECT_TRUE(findButton("Connect via Facebook")->isEnabled) << "a failed login lets the player try again";
  EXPECT_EQ(t.mixer().callsOf("play").size(), 2u) << "the selection sound at each release";
  ASSERT_TRUE(pressButton(t, "Connect via Email"));
  EXPECT_FALSE(displayed(V().G_emailReg));
  // The form opens one millisecond after the press, while the connect screen takes longer to fade
  // out; hence the separate wait before it is checked.
  t.advance(1);
  EXPECT_TRUE(displayed(V().G_emailReg));
  t.advance(700);
  EXPECT_FALSE(displayed(V().G_connect)) << "faded out by the form";
}

// The touch begins on the button, slides up to y = 1 and ends there. The colour must change back
// and the button stay usable, and no form may open, though an accepted press would open it within
// 1 ms.
TEST(ConnectScreen, APressedButtonIsDarkUntilReleased) {
  TestGame t;
  connectUp(t);
  engine::Node* b = findButton("Connect via Email");
  const engine::Point p = centreOf(*b);
  game().stage.touch(engine::Phase::Began, p.x, p.y);
  // Comparing the blue channel alone is enough to tell the pressed colour from the normal one.
  EXPECT_EQ(b->fill.top.b, V().color3a.b);
  game().stage.touch(engine::Phase::Moved, p.x, 1);
  game().stage.touch(engine::Phase::Ended, p.x, 1);  // lifted outside: cancelled
  EXPECT_EQ(b->fill.top.b, V().color_darkBlue.b);
  EXPECT_TRUE(b->isEnabled);
  t.advance(5);
  EXPECT_FALSE(displayed(V().G_emailReg));
}

TEST(ConnectScreen, AFacebookLoginTakesTheOtherWaysAway) {
  TestGame t;
  connectUp(t);
  Vars& v = V();
  // Empty groups serve as the three icons, because the code under test only has to take them away.
  auto icon = engine::newGroup(&game().stage.root());
  v.fbIcon_D = icon;
  v.emailIcon_D = engine::newGroup(&game().stage.root());
  v.fbShareIcon_D = engine::newGroup(&game().stage.root());
  engine::TweenSpec turn;
  turn.target = icon;
  // A turn of 6000 ms would still be going when the check comes, so tweenRunning can be false only
  // if the login cancelled it.
  turn.time = 6000;
  turn.to.rotation = 360.0f;
  v.fbIconTransition = game().loop.tween(turn);
  callOp("L_fbLoginSucceededOnConnect");
  for (const engine::Ref* r : {&registrationVars().connectFacebook_B, &registrationVars().connectFacebook_T,
                               &registrationVars().connectEmail_B, &registrationVars().connectEmail_T})
    EXPECT_FALSE(engine::lockAlive(*r)->visible);
  EXPECT_FALSE(displayed(v.fbIcon_D));
  EXPECT_FALSE(displayed(v.emailIcon_D));
  EXPECT_FALSE(displayed(v.fbShareIcon_D));
  EXPECT_FALSE(game().loop.tweenRunning(v.fbIconTransition));
  // Hiding a button does not by itself prove that it cannot be pressed, so isEnabled is checked as
  // well.
  EXPECT_FALSE(findButton("Connect via Email")->isEnabled) << "nothing to press where the buttons were";
}

// With no question answered the music is left alone. After that, having lives picks m1961_03.mp3,
// and having none picks m2080_03.mp3 unless the player has bought something. A piece that is
// already playing is not started again.
TEST(ConnectScreen, MusicFollowsLivesAndPurchases) {
  struct Case {
    int answered, lives, buyer;
    const char* playing;
    const char* expected;  // "" for none
  } cases[] = {
      {0, 0, 0, "m1251_01.mp3", ""},               // nothing answered yet: the music goes on
      {3, 0, 0, "m1251_01.mp3", "m2080_03.mp3"},   // no lives, never bought: the money music
      {3, 0, 0, "m2080_03.mp3", ""},
      {3, 0, 1, "m1251_01.mp3", ""},
      {3, 4, 0, "m1251_01.mp3", "m1961_03.mp3"},   // the start-game music
      {3, 4, 0, "m1961_03.mp3", ""},
  };
  for (const auto& c : cases) {
    TestGame t;
    startWith(t, kUnconnected);
    G().set("numberOfQuestionsAnswered", c.answered);
    G().set("lives", c.lives);
    G().set("buyer", c.buyer);
    V().currentMusic = c.playing;
    // Raised by hand, so that the check after connectScreen proves the screen itself stopped the
    // countdown.
    questionVars().countDownActive = true;
    t.mixer().calls.clear();
    connectScreen("test");
    EXPECT_FALSE(questionVars().countDownActive) << "the countdown stops";
    const auto music = t.mixer().callsOf("music");
    if (*c.expected) {
      ASSERT_EQ(music.size(), 1u) << c.answered << " " << c.lives << " " << c.buyer;
      EXPECT_EQ(music[0].sound, c.expected);
      EXPECT_EQ(music[0].loops, -1);
    } else {
      EXPECT_TRUE(music.empty()) << c.answered << " " << c.lives << " " << c.buyer << " " << c.playing;
    }
  }
}

// Enter and the Next button both move the form on. Steps with a saved detail show it, while the
// last name and the confirmation start empty and are typed in.
TEST(EmailForm, WalksTheFiveStepsFromTheSavedDetails) {
  TestGame t;
  formUp(t);
  Commands commands;
  Reached screens{"titleScreen", "spinScreen"};
  auto& fields = *game().platform->textFields;
  EXPECT_EQ(label(), "First Name");
  EXPECT_EQ(typed(), "Ann");
  EXPECT_EQ(fields.focused(), registrationVars().emailRegField) << "the keyboard goes to the field";
  key("Enter", true);
  EXPECT_EQ(label(), "First Name") << "the key's release counts";
  // Only the release moves the form on. If the press counted too, one stroke would skip a step.
  key("Enter", false);
  EXPECT_EQ(label(), "Last Name");
  EXPECT_EQ(typed(), "") << "a detail never given starts empty";
  game().stage.textInput("Lee");
  ASSERT_TRUE(pressButton(t, "Next"));
  EXPECT_EQ(label(), "Nickname");
  EXPECT_EQ(typed(), "Annie");
  ASSERT_TRUE(pressButton(t, "Next"));
  EXPECT_EQ(label(), "Email Address");
  EXPECT_EQ(typed(), "ann@lee.org");
  ASSERT_TRUE(pressButton(t, "Next"));
  EXPECT_EQ(label(), "Confirm Email");
  EXPECT_EQ(typed(), "");
  game().stage.textInput("Ann@Lee.ORG");
  t.mixer().calls.clear();
  ASSERT_TRUE(pressButton(t, "Next"));
  EXPECT_EQ(t.mixer().callsOf("play").size(), 1u) << "one selection sound for a field that passes";
  EXPECT_EQ(G().integer("registration"), 1);
  EXPECT_EQ(G().text("auth_type"), "email");
  EXPECT_EQ(G().text("lastName"), "Lee");
  EXPECT_TRUE(economyVars().getRewardForRegistration);
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"Email Connect Successful!"});
  EXPECT_EQ(game().platform->alerts->onDisplay()[0].message, "Let's go Spin and get your New Lives & Gold!");
  t.advance(1);
  EXPECT_EQ(commands.names(), std::vector<std::string>{"sendEMAILregistrationInfoWithoutNeedForValidation"});
  // The alert is still up, so this release must not send the form again; the single titleScreen
  // call below would otherwise have company.
  key("Enter", false);
  ASSERT_TRUE(game().platform->alerts->press(1));
  t.advance(3);
  EXPECT_EQ(*screens.calls, std::vector<std::string>{"titleScreen"});
  EXPECT_FALSE(displayed(V().G_emailReg));
  // The form is hidden first and its field removed a little later, so the pointer is checked only
  // after this wait.
  t.advance(100);
  EXPECT_EQ(registrationVars().emailRegField, nullptr) << "the field goes with its form";
  EXPECT_EQ(fields.focused(), nullptr);
}

// The confirmation differs only in its ending, .com for .org. The form must go back one step with
// the saved address filled in, and the registration must stay at 0.
TEST(EmailForm, ADifferentConfirmationGoesBackToTheAddress) {
  TestGame t;
  formUp(t);
  // Jumps to the address step without walking through the first three; the field's text has to be
  // set by hand to go with it.
  registrationVars().emailRegStep = 4;
  registrationVars().emailRegField->setText("ann@lee.org");
  ASSERT_TRUE(pressButton(t, "Next"));
  ASSERT_EQ(label(), "Confirm Email");
  game().stage.textInput("ann@lee.com");
  ASSERT_TRUE(pressButton(t, "Next"));
  EXPECT_EQ(G().integer("registration"), 0);
  EXPECT_EQ(label(), "Email Address");
  EXPECT_EQ(typed(), "ann@lee.org");
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"Email Confirmation"});
  // The alert has not been answered yet, so a release of Enter must not carry the form on behind
  // it.
  key("Enter", false);
  EXPECT_EQ(label(), "Email Address") << "Enter does nothing while the alert is up";
}

// Two blanks are trimmed to nothing and refused. The step stays, the selection sound is left out,
// and Next must be enabled again or the player could not try a corrected text.
TEST(EmailForm, ARefusedFieldStaysOnItsStep) {
  TestGame t;
  formUp(t);
  registrationVars().emailRegField->setText("  ");
  t.mixer().calls.clear();
  ASSERT_TRUE(pressButton(t, "Next"));
  EXPECT_EQ(label(), "First Name");
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"Message"});
  EXPECT_TRUE(t.mixer().callsOf("play").empty());
  EXPECT_TRUE(findButton("Next")->isEnabled);
}

TEST(EmailForm, TheCloseMarkGoesBackToTheConnectScreen) {
  TestGame t;
  formUp(t);
  Reached r{"connectScreen"};
  ASSERT_TRUE(pressButton(t, "close:emailRegistrationScreen"));
  EXPECT_FALSE(displayed(V().G_emailReg));
  // The focus goes before the field does. The field itself is removed within the next 100 ms.
  EXPECT_EQ(game().platform->textFields->focused(), nullptr) << "the keyboard goes";
  t.advance(1);
  EXPECT_TRUE(r.has("connectScreen L_close"));
  t.advance(100);
  EXPECT_EQ(registrationVars().emailRegField, nullptr);
  // Enter after the form has gone must find nothing to act on: with emailRegField null, a handler
  // still listening would have no field to read.
  key("Enter", false);
  EXPECT_TRUE(alertTitles().empty());
}

// The field draws only as much of the end of a long text as fits, so the caret stays in view,
// while text() still returns all of it.
TEST(EmailForm, ALongAddressShowsItsEndWithTheCaret) {
  TestGame t;
  formUp(t);
  registrationVars().emailRegStep = 4;
  registrationVars().emailRegField->setText("");
  game().stage.textInput("a.very.long.address.for.a.narrow.field@example.com");
  const auto shown = textsContaining(game().stage.overlay(), "@example.com");
  ASSERT_EQ(shown.size(), 1u);
  // rfind with position 0 looks only at the very start, so this says that the drawn text does not
  // begin with "a.very".
  EXPECT_NE(shown[0]->text().rfind("a.very", 0), 0u) << "the start has scrolled away";
  EXPECT_EQ(typed(), "a.very.long.address.for.a.narrow.field@example.com") << "the text itself is whole";
  const engine::Rect frame = engine::lockAlive(registrationVars().emailRegFrame_D)->stageBounds();
  EXPECT_LE(shown[0]->stageBounds().x2, frame.x2);
}

// The limit is 63 characters whatever their size: 63 of two bytes make 126 bytes, and 63 of four
// bytes make 252. "@example.org" has 12 characters, so 54 letters before it give 66 and are
// refused, while 51 give exactly 63 and pass. For the confirmation, the message still speaks of
// the Email Address.
TEST(CheckAndSaveField, LongTextsAreRefusedByCharactersNotBytes) {
  const auto times = [](const std::string& s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
  };
  struct Case {
    const char* field;
    std::string typed;
    const char* message;
  } cases[] = {
      {"First Name", times("é", 63), ""},  // 126 bytes
      {"First Name", times("é", 64), "Your First Name can have at most 63 characters"},
      {"Last Name", times("\xF0\x9F\x98\x80", 63), ""},  // 252 bytes: still within what the server keeps
      {"Last Name", times("a", 64), "Your Last Name can have at most 63 characters"},
      {"Nickname", times("n", 64), "Your Nickname can have at most 63 characters"},
      {"Email Address", times("a", 54) + "@example.org", "Your Email Address can have at most 63 characters"},
      {"Confirm Email", times("a", 54) + "@example.org", "Your Email Address can have at most 63 characters"},
      {"Email Address", times("a", 51) + "@example.org", ""},
  };
  for (const auto& c : cases) {
    TestGame t;
    startWith(t, kUnconnected);
    PlainField field(c.typed);
    EXPECT_EQ(checkAndSaveField(c.field, field).value_or(""), c.message) << c.field << " of " << c.typed.size();
  }
}

// Names that were not typed into the form are cut to the same 63 characters instead of being
// refused. 70 two-byte letters keep 63 x 2 = 126 bytes, and 100 four-byte characters keep 252, so
// the cut never falls inside one.
TEST(Registration, NamesFromFacebookOrAppleAreShortenedBetweenCharacters) {
  std::string long1, long2, expected2;
  for (int k = 0; k < 70; ++k) long1 += "é";
  for (int k = 0; k < 100; ++k) long2 += "\xF0\x9F\x98\x80";
  for (int k = 0; k < 63; ++k) expected2 += "\xF0\x9F\x98\x80";
  EXPECT_EQ(shortenedName(long1), long1.substr(0, 126));
  EXPECT_EQ(shortenedName(long2), expected2);
  EXPECT_EQ(shortenedName("Zoë"), "Zoë");
  EXPECT_EQ(characterCount(shortenedName(long2)), 63u);
}

// Only an explicit refusal turns success into failure. A reply that accepts the details and no
// reply at all both end in the success alert with the registration set.
TEST(Registration, ARegistrationTheServerRefusesIsNeverShownAsASuccess) {
  const json taken = {{"success", true}, {"result", json::array({json::array({"affectedRows"}), json::array({"1"})})}};
  const json refused = {{"success", false}, {"result", json::array()}, {"error", "statement not accepted"}};
  struct Case {
    std::optional<json> reply;  // none: no answer at all
    const char* alert;
    int registered;
  } cases[] = {
      {taken, "Email Connect Successful!", 1},
      {refused, "Email Connect Failed", 0},
      {std::nullopt, "Email Connect Successful!", 1},  // not refused: the details go again later
  };
  for (const auto& c : cases) {
    TestGame t;
    startWith(t, kUnconnected);
    // Comes before the reply, because it is what makes the reply, or its absence, decide which
    // alert is shown.
    awaitEmailRegistrationReply();
    if (c.reply) registrationReply("sendEMAILregistrationInfoWithoutNeedForValidation", *c.reply);
    // Five seconds are enough for the waiting to end by itself in the case without a reply.
    t.advance(5000);
    EXPECT_EQ(alertTitles(), std::vector<std::string>{c.alert}) << (c.reply ? c.reply->dump() : "no reply");
    EXPECT_EQ(G().integer("registration"), c.registered);
  }
}

// The delay doubles with each poll that still finds a code, from 1000 up to 32000 ms. The next
// step would be 64000 and is held at 60000 from then on.
TEST(Registration, ThePollForTheValidationBacksOff) {
  TestGame t;
  startWith(t, kUnconnected);
  const json codeSet = {{"success", true}, {"result", json::array({json::array({"emailValidationCode"}), json::array({"1"})})}};
  Commands commands;
  std::vector<double> delays;
  for (int k = 0; k < 9; ++k) {
    const double before = game().loop.now();
    registrationReply("waitingForValidation", codeSet);
    // Longer than the cap of 60000 ms, so each reply's follow-up poll has been sent before the
    // next reply is given.
    t.advance(70000);
    ASSERT_EQ(commands.sent->size(), static_cast<size_t>(k + 1));
    delays.push_back(commands.sent->back().second - before);
  }
  EXPECT_EQ(delays, (std::vector<double>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
  // The player follows the link: the next poll finds the code empty.
  const json validated = {{"success", true}, {"result", json::array({json::array({"emailValidationCode"}), json::array({""})})}};
  // An empty code ends the polling however long the delay has grown, and the player is registered
  // without another wait.
  registrationReply("waitingForValidation", validated);
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"Email Connect Successful!"});
  EXPECT_EQ(G().integer("registration"), 1);
}

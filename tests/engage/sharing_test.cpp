/*
 * Checks the rating question, the share question, the share sheet and the opening of links in
 * process, with alerts answered by button number. A "Yes" to askForShare leads straight to the
 * device sheet, or first to a choice when the player has a usable Facebook id. Results are read
 * from the recorded platform calls, the log and the record, both in memory and on disk. The
 * helpers work on the global game(), so each test makes and starts a TestGame before using them.
 */
#include "engage/sharing.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/game.h"
#include "app/scheduler.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;
using lumora::testing::textsContaining;
namespace fs = std::filesystem;

namespace {

// Returns copies in the order of the calls, and an empty list when there were none, so a test
// checks the size before it indexes.
std::vector<platform::ServiceCall> callsOf(const std::string& service, const std::string& what) {
  std::vector<platform::ServiceCall> out;
  for (const auto& c : game().platform->calls.calls())
    if (c.service == service && c.what == what) out.push_back(c);
  return out;
}

// The newest alert on display, or an empty one.
platform::AlertInfo topAlert() {
  const auto shown = game().platform->alerts->onDisplay();
  return shown.empty() ? platform::AlertInfo{} : shown.back();
}

// Answers the newest alert with button n and lets its follow-up run.
void answer(TestGame& t, int n) {
  // Buttons count from 1. A failed ASSERT here leaves only this helper, not the calling test. The
  // follow-up runs from a timer, hence the short advance.
  ASSERT_TRUE(game().platform->alerts->press(n)) << "no alert to answer";
  t.advance(2);
}

// The record as saved in game.json.
json saved(const TestGame& t) {
  // Nothing may have been saved yet; an empty object lets callers fall back on the default they
  // give to value().
  const std::string text = t.savedGame();
  return text.empty() ? json::object() : json::parse(text);
}

// Counts over the whole log, start-up included, so a test takes the number before and after a step
// and compares the difference.
size_t updatesSent(const TestGame& t) {
  return t.countLogged("accessDB, [{\"command\":\"updateMainGameVariables\"}]");
}

Options on(const std::string& platform) {
  Options o;
  o.platform = platform;
  return o;
}

// A share sheet that cannot be shown, as on an Android device without its chooser.
class NoChooser : public platform::Share {
 public:
  // Counts calls to show, so that a test can prove the sheet was never opened when canShowChooser
  // says no.
  int shown = 0;
  bool canShowChooser() const override { return false; }
  void show(const platform::ShareItems&, std::function<void()>) override { ++shown; }
  void askForRating(const platform::RatingTarget&) override {}
};

}  // namespace

TEST(Rating, TheAnswerDecidesTheFieldAndThePrompt) {
  struct Case {
    const char* platform;
    const char* before;
    int button;
    const char* after;
    // Opening the page and changing the field are separate: on iOS a "Yes" over an earlier "Yes"
    // opens the page but sends no update, and on the simulator a "Yes" does neither.
    const char* page;  // the store page opened, "" for none
  } cases[] = {
      {"desktop", "none", 1, "Yes", "https://play.google.com/store/apps/details?id=com.quillfen.lumora"},
      {"android", "none", 1, "Yes", "https://play.google.com/store/apps/details?id=com.quillfen.lumora"},
      {"ios", "Yes", 1, "Yes", "https://apps.apple.com/app/id0000000000"},
      {"simulator", "none", 1, "none", ""},
      {"desktop", "Yes", 2, "Not again", ""},
  };
  for (const auto& c : cases) {
    TestGame t(on(c.platform));
    t.start();
    G().set("rating", c.before);
    askForRating();
    const platform::AlertInfo a = topAlert();
    EXPECT_EQ(a.title, "Game Rating");
    EXPECT_EQ(a.message, "Does this game deserve a 5-Star Rating?");
    EXPECT_EQ(a.buttons, (std::vector<std::string>{"Yes", "No"}));
    // Taken after the alert is up and before it is answered, so only updates caused by the answer
    // are counted.
    const size_t updates = updatesSent(t);
    answer(t, c.button);
    EXPECT_EQ(G().text("rating"), c.after) << c.platform << " " << c.button;
    const auto opened = callsOf("device", "openUrl");
    EXPECT_EQ(opened.empty() ? "" : opened.back().details.at("url"), c.page) << c.platform;
    // One side is made a std::string because comparing two const char pointers would compare
    // addresses, not text.
    const bool changed = std::string(c.before) != c.after;
    EXPECT_EQ(updatesSent(t) - updates, changed ? 1u : 0u) << c.platform << " " << c.button;
    EXPECT_EQ(saved(t).value("rating", "none"), c.after) << "the record on disk holds the answer";
  }
}

TEST(ShareRequest, NotNowTheFirstTimeInARunThenNo) {
  TestGame t;
  t.start();
  askForShare();
  EXPECT_EQ(topAlert().title, "Share with Friends");
  EXPECT_EQ(topAlert().message, "Will you please share this game with your friends?");
  EXPECT_EQ(topAlert().buttons, (std::vector<std::string>{"Yes", "Not Now"}));
  answer(t, 2);
  EXPECT_TRUE(game().platform->alerts->onDisplay().empty()) << "the refusal does nothing else";
  // Asked again in the same run, so the second button now reads "No" instead of "Not Now".
  askForShare();
  EXPECT_EQ(topAlert().buttons, (std::vector<std::string>{"Yes", "No"}));
  answer(t, 2);
  EXPECT_EQ(G().integer("friendsInvited"), 0);
}

TEST(ShareRequest, WithoutAFacebookIdTheSheetOpensAtOnceWithOneTheChoiceComesFirst) {
  struct Case {
    const char* facebookId;
    int choice;          // the button of the three-way choice, 0 when there is none
    // "0" and "12" do not count as ids, so the sheet opens without the choice; the ten-digit one
    // brings it up. Only the device sheet raises the invited count: the Facebook way calls fbShare
    // once and leaves it at 0.
    int sheets, fbShares, invited;
  } cases[] = {
      {"0", 0, 1, 0, 1},
      {"12", 0, 1, 0, 1},
      {"1234567890", 1, 1, 0, 1},
      {"1234567890", 2, 0, 1, 0},
      {"1234567890", 3, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TestGame t;
    std::vector<std::string> fbShares;
    t.start();
    // Takes the place of fbShare and keeps its first argument as JSON text, or an empty string
    // when it gets none, so nothing is really shared.
    registerOp(opWithArgs("fbShare", [&fbShares](const Args& a) { fbShares.push_back(a.empty() ? "" : a[0].dump()); }));
    G().set("facebook_ID", c.facebookId);
    askForShare();
    answer(t, 1);  // "Yes"
    if (c.choice) {
      EXPECT_EQ(topAlert().title, "Share") << c.facebookId;
      EXPECT_EQ(topAlert().message, "Share with your friends?");
      EXPECT_EQ(topAlert().buttons,
                (std::vector<std::string>{"Yes via Device Share", "Yes via Facebook", "No"}));
      answer(t, c.choice);
    }
    EXPECT_EQ(callsOf("share", "sheet").size(), static_cast<size_t>(c.sheets)) << c.facebookId << " " << c.choice;
    EXPECT_EQ(fbShares.size(), static_cast<size_t>(c.fbShares));
    if (c.fbShares) {
      EXPECT_EQ(fbShares[0], R"({"phase":"ended"})");
    }
    EXPECT_EQ(G().integer("friendsInvited"), c.invited);
  }
}

TEST(DeviceShare, WithoutAPictureItShowsTheVeilCountsAndOffersTheGamesPictureTextAndLink) {
  TestGame t;
  t.start();
  // The sheet offers the picture from the documents folder, where it is stored with .txt after its
  // name.
  t.documents().write("lumoraad.jpg.txt", "picture");
  G().set("friendsInvited", 2);
  doDeviceShare();
  EXPECT_EQ(G().integer("friendsInvited"), 3);
  // The time is stored in whole seconds, so the clock is rounded down before comparing.
  EXPECT_DOUBLE_EQ(G().num("lastTimeRequestedShare"), std::floor(game().epochSeconds()));
  EXPECT_EQ(saved(t).value("friendsInvited", 0), 3);
  EXPECT_EQ(textsContaining(game().stage.root(), "Sharing...").size(), 1u);
  const auto sheet = callsOf("share", "sheet");
  ASSERT_EQ(sheet.size(), 1u);
  EXPECT_EQ(sheet[0].details.at("picture"), t.documents().path() + "/lumoraad.jpg.txt");
  EXPECT_EQ(sheet[0].details.at("text"), "Check this out! The New LUMORA Trivia Quiz Game!");
  EXPECT_EQ(sheet[0].details.at("link"), V().deviceShareURLlink);
  // The veil's removal starts after 1000 ms here (the desktop takes Android's side) and takes 1000 ms.
  t.advance(1990);
  EXPECT_TRUE(engine::alive(V().G_pleaseWait));
  t.advance(20);
  EXPECT_FALSE(engine::alive(V().G_pleaseWait));
}

TEST(DeviceShare, TheVeilStaysThreeSecondsLongerOffAndroid) {
  TestGame t(on("ios"));
  t.start();
  // Shows the veil alone, without a sheet. On iOS it goes between 3990 and 4010 ms, against 1990
  // and 2010 in the test above.
  showSharing();
  t.advance(3990);
  EXPECT_TRUE(engine::alive(V().G_pleaseWait));
  t.advance(20);
  EXPECT_FALSE(engine::alive(V().G_pleaseWait));
}

TEST(DeviceShare, TheSimulatorAndAnAndroidWithoutChooserAnswerWithAnAlert) {
  {
    TestGame t(on("simulator"));
    t.start();
    doDeviceShare();
    EXPECT_EQ(topAlert().title, "Share");
    EXPECT_EQ(topAlert().message, "Simulator Share");
    EXPECT_EQ(topAlert().buttons, (std::vector<std::string>{"Okay"}));
    EXPECT_TRUE(callsOf("share", "sheet").empty());
  }
  {
    TestGame t(on("android"));
    t.start();
    auto none = std::make_unique<NoChooser>();
    // The plain pointer is taken before the move, which hands ownership to the platform; it can be
    // read while that game lives.
    NoChooser* share = none.get();
    game().platform->share = std::move(none);
    doDeviceShare();
    EXPECT_EQ(topAlert().title, "Share");
    EXPECT_EQ(topAlert().message, "Cannot Share - please check your network connection.");
    EXPECT_EQ(share->shown, 0);
    EXPECT_EQ(G().integer("friendsInvited"), 1) << "counted before the sheet would open";
  }
}

TEST(DeviceShare, APictureIsSavedAsTheCertificateRemovedAndNotCounted) {
  TestGame t;
  t.start();
  // The drawing surface is only 100 by 80, smaller than the 300 wide object to be saved, so a
  // plain copy of the screen could not pass the width check.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 100, 80, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  engine::Renderer renderer(sdl, 100, 80);
  // The game only borrows this local renderer, so the pointer is set back to null below, before
  // the renderer is gone.
  game().renderer = &renderer;
  // This text is no picture, so loading the file below succeeds only if the new certificate has
  // replaced it.
  t.documents().write("certificate.jpg", "an older certificate");
  auto picture = engine::newGroup(&game().stage.root());
  picture->x = 120;  // off the screen, as the certificate is
  auto wide = engine::newRect(picture.get(), 0, 0, 300, 40);
  wide->fill = engine::Paint::solid({0, 0, 1, 1});
  doDeviceShare(engine::Ref(picture));
  game().renderer = nullptr;
  EXPECT_TRUE(picture->removed());
  SDL_Surface* saved = IMG_Load((t.documents().path() + "/certificate.jpg").c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->w, 300) << "the whole object, also where it lies off the screen";
  SDL_FreeSurface(saved);
  const auto sheet = callsOf("share", "sheet");
  ASSERT_EQ(sheet.size(), 1u);
  EXPECT_EQ(sheet[0].details.at("picture"), t.documents().path() + "/certificate.jpg");
  // A share with a picture of its own neither raises the invited count nor puts up the veil,
  // unlike one without.
  EXPECT_EQ(G().integer("friendsInvited"), 0);
  EXPECT_FALSE(engine::alive(V().G_pleaseWait));
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

TEST(DesktopShareSheet, CopiesThePictureUnderAFreeNameAndSaysWhatItDid) {
  TestGame t;
  t.start();
  t.documents().write("lumoraad.jpg.txt", "picture");
  // Two shares of the same picture must give two files: the copy drops the .txt ending and takes
  // the next free number, -1 and then -2.
  doDeviceShare();
  doDeviceShare();
  const fs::path shared = fs::path(t.documents().path()) / "Shared";
  EXPECT_EQ(t.documents().read("Shared/lumoraad-1.jpg"), "picture");
  EXPECT_EQ(t.documents().read("Shared/lumoraad-2.jpg"), "picture");
  const platform::AlertInfo a = topAlert();
  EXPECT_EQ(a.title, "Shared");
  EXPECT_EQ(a.buttons, (std::vector<std::string>{"Okay"}));
  EXPECT_NE(a.message.find("lumoraad-2.jpg in:\n" + shared.string()), std::string::npos) << a.message;
  EXPECT_NE(a.message.find(V().deviceShareURLlink), std::string::npos) << "the words are shown without a clipboard";
  EXPECT_EQ(callsOf("share", "sheet").back().details.at("clipboard"), "unavailable");
  // Each share left an alert of its own, so two answers are needed to clear the display.
  answer(t, 1);
  answer(t, 1);
  EXPECT_TRUE(game().platform->alerts->onDisplay().empty());
}

TEST(Links, GotoUrlHandsTheAddressToTheDevice) {
  TestGame t;
  t.start();
  // The operation takes no argument and reads the address from this variable, so it has to be set
  // first.
  V().gotoURL = "https://example.org/page";
  callOp("gotoURL");
  const auto opened = callsOf("device", "openUrl");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].details.at("url"), "https://example.org/page");
}

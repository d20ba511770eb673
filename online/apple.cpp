/*
 * Signs the player in with Apple and turns the answer into a registration. appleSignIn asks the
 * platform, and afterAppleSignIn saves the parts of the name and address that came. Only when
 * first name, last name and e-mail are all known does it go on to register; otherwise an alert
 * asks for them.
 */
#include "online/apple.h"

#include "app/game.h"
#include "app/saved_game.h"
#include "app/widgets.h"
#include "online/facebook.h"
#include "online/registration.h"

namespace lumora {

namespace {

const char* const kShareEmail = "You must Share your Email to receive the many benefits.";

void afterAppleSignIn(const platform::AppleSignInAnswer& answer) {
  if (answer.isError) {
    zprint('a', "appleSignIn: cancelled or failed");
    return;
  }
  // A name longer than the server keeps is shortened between two characters.
  if (answer.givenName) G().set("firstName", shortenedName(*answer.givenName));
  if (answer.familyName) G().set("lastName", shortenedName(*answer.familyName));
  if (answer.email) G().set("email", *answer.email);
  saveGame();
  // The record is checked, not the answer: a part left out this time still counts when an earlier
  // sign-in saved it. The text "none" stands for a part not known yet.
  const std::string first = G().text("firstName"), last = G().text("lastName");
  zprint('a', "appleSignIn: " + first + " " + last + " " + G().text("email"));
  if (first == "none" || last == "none") {
    showAlert("Connect", kShareEmail, {"OK"});
    return;
  }
  if (G().text("email") == "none") {
    game().loop.after(100, [] { showAlert("Connect", kShareEmail, {"Okay"}); });
    return;
  }
  if (G().text("nickName") == "none") {
    G().set("nickName", shortenedName(shortNickname(first, last)));
    saveGame();
  }
  doSuccessfulRegistrationAndDoWhatsNext("ASI");
  game().loop.after(100, [] {
    showAlert("Apple Sign In Successful!", "You will receive your New Lives & Gold at your next spin!", {"Okay"});
  });
}

}  // namespace

void appleSignIn() {
  zprint('a', "appleSignIn");
  Vars* owner = game().v.get();
  game().platform->apple->signIn("nameAndEmail", [owner](const platform::AppleSignInAnswer& answer) {
    if (game().v.get() != owner) return;  // the game started again meanwhile
    afterAppleSignIn(answer);
  });
}

void registerAppleOps() { registerOp(op("appleSignIn", appleSignIn)); }

}  // namespace lumora

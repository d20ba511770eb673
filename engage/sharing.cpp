/*
 * Asks the player for a rating or a share and opens the platform's share sheet for a picture in
 * the documents folder. A share request goes from the question through the choice between device
 * and Facebook; the device routes all meet in openShareSheet. Of these, only doDeviceShare without
 * a picture shows the waiting notice and counts an invitation, while a given or saved picture goes
 * to the sheet without either.
 */
#include "engage/sharing.h"

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/system.h"
#include "app/widgets.h"

namespace lumora {

namespace {

const char* const kCertificatePicture = "certificate.jpg";

void sendPlayerUpdate() {
  go2(GoTo{1, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})});
}

// Button indexes count from 1 in the order of the labels, so an event that lacks either field
// matches no button.
bool clicked(const json& event, int index) {
  return event.value("action", "") == "clicked" && event.value("index", 0) == index;
}

// The platform's own way of showing the sheet: the simulator has none, an Android device may be unable to.
void openShareSheet(const std::string& picturePath) {
  const Vars& v = V();
  platform::Share& share = *game().platform->share;
  const platform::ShareItems items{picturePath, v.deviceShareText, v.deviceShareURLlink};
  zprint('a', "share sheet: " + (picturePath.empty() ? std::string("no picture") : picturePath));
  if (v.isSimulator) {
    showAlert("Share", "Simulator Share", {"Okay"});
  } else if (v.isIOS || share.canShowChooser()) {
    share.show(items, nullptr);  // what the player did there is not used
  } else {
    showAlert("Share", "Cannot Share - please check your network connection.", {"Okay"});
  }
}

}  // namespace

void askForRating() {
  showAlert("Game Rating", "Does this game deserve a 5-Star Rating?", {"Yes", "No"}, [](const json& event) {
    // The earlier answer is kept for comparison: a second "Yes" asks the platform again but is
    // neither saved nor sent. On the simulator "Yes" changes nothing.
    const std::string before = G().text("rating");
    if (clicked(event, 1) && !V().isSimulator) {
      G().set("rating", "Yes");
      game().platform->share->askForRating({V().iOSAppId, V().androidAppPackageName});
    } else if (clicked(event, 2)) {
      G().set("rating", "Not again");
    }
    zprint('a', "rating: " + G().text("rating"));
    if (G().text("rating") != before) {
      saveGame();
      sendPlayerUpdate();
    }
  });
}

void askForShare() {
  ProcessFlags& flags = game().flags;
  // The label is chosen before the flag is set, so the first request offers "Not Now" and later
  // ones "No".
  const std::string refuse = flags.sharedWithFriendsRequest ? "No" : "Not Now";
  flags.sharedWithFriendsRequest = true;
  showAlert("Share with Friends", "Will you please share this game with your friends?", {"Yes", refuse},
            [](const json& event) {
              if (clicked(event, 1)) doDeviceShareButIfFBthenChooseDeviceOrFBshare();
            });
}

void doDeviceShareButIfFBthenChooseDeviceOrFBshare() {
  // An ID of two characters or fewer counts as no Facebook account: "12" goes directly to the
  // device share, "123" brings up the choice.
  if (G().text("facebook_ID").size() <= 2) {
    doDeviceShare();
    return;
  }
  showAlert("Share", "Share with your friends?", {"Yes via Device Share", "Yes via Facebook", "No"},
            [](const json& event) {
              if (clicked(event, 1)) doDeviceShare();
              else if (clicked(event, 2)) callOp("fbShare", {json{{"phase", "ended"}}});
            });
}

void doDeviceShare() {
  showSharing();
  const std::string picture = game().platform->files->path(platform::Dir::Documents, V().deviceShareFilename);
  // Counted and saved before the sheet opens, so the number rises whatever the player does there.
  addOneToFriendsInvited();
  openShareSheet(picture);
}

bool saveCertificatePicture(const engine::Ref& picture) {
  auto& files = *game().platform->files;
  // The old picture goes first, so that a failed save does not leave an earlier certificate under
  // this name.
  files.remove(platform::Dir::Documents, kCertificatePicture);
  Ref object = picture;
  bool saved = false;
  if (auto node = engine::lockAlive(object)) {
    const std::string path = files.path(platform::Dir::Documents, kCertificatePicture);
    saved = game().renderer && game().renderer->saveGroupJpeg(*node, path, 0.5f);
    zprint('a', std::string("certificate picture ") + (saved ? "saved: " : "not saved: ") + path);
  }
  // The object is removed even when saving failed, so the caller must not count on it after this
  // call.
  engine::removeAndForget(object);
  return saved;
}

void doDeviceShare(const engine::Ref& picture) {
  saveCertificatePicture(picture);
  doDeviceShareSavedPicture(kCertificatePicture);
}

void doDeviceShareSavedPicture(const std::string& name) {
  openShareSheet(game().platform->files->path(platform::Dir::Documents, name));
}

void addOneToFriendsInvited() {
  G().set("friendsInvited", G().integer("friendsInvited") + 1);
  G().set("lastTimeRequestedShare", getDateTimeValue());
  saveGame();
}

void showSharing() {
  showPleaseWait("Sharing...");
  // The notice goes away by timer, after 1 s on Android and 3 s elsewhere, not when the sheet
  // closes.
  go2(GoTo{V().isAndroid ? 1000.0 : 3000.0, op("destroyG_pleaseWait", destroyG_pleaseWait)});
}

void gotoURL() {
  zprint('a', "gotoURL: " + V().gotoURL);
  game().platform->device->openUrl(V().gotoURL);
}

void registerSharingOps() {
  registerOp(op("askForRating", askForRating));
  registerOp(op("askForShare", askForShare));
  registerOp(op("doDeviceShareButIfFBthenChooseDeviceOrFBshare", doDeviceShareButIfFBthenChooseDeviceOrFBshare));
  // With an argument: the name of a picture already saved in the documents folder.
  registerOp(opWithArgs("doDeviceShare", [](const Args& a) {
    // No argument, an empty name or a value that is not a string falls back to the plain share.
    if (!a.empty() && a[0].is_string() && !a[0].get<std::string>().empty())
      doDeviceShareSavedPicture(a[0].get<std::string>());
    else
      doDeviceShare();
  }));
  registerOp(op("addOneToFriendsInvited", addOneToFriendsInvited));
  registerOp(op("showSharing", showSharing));
  registerOp(op("gotoURL", gotoURL));
}

}  // namespace lumora

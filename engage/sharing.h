#pragma once
// Asking for a rating and a share, the share sheet, and the outside links.

#include <string>

#include "engine/node.h"

namespace lumora {

// Asks whether the game deserves five stars; "Yes" opens the store's rating prompt, "No" stops the question.
void askForRating();
// Asks the player to share the game with friends ("Not Now" the first time in a run, "No" afterwards).
void askForShare();
// Shares: a player with a Facebook id chooses between the device's share sheet and Facebook.
void doDeviceShareButIfFBthenChooseDeviceOrFBshare();
// The device's share sheet with the game's share picture, text and link; counts the share.
void doDeviceShare();
// The share sheet with a picture: saves the object as "certificate.jpg" in the documents folder (its
// off-screen part included) and removes it. Not counted as a share.
void doDeviceShare(const engine::Ref& picture);
// The share sheet with a picture already saved in the documents folder. Not counted as a share.
void doDeviceShareSavedPicture(const std::string& name);
// Replaces certificate.jpg in the documents folder with the object (JPEG quality 0.5, the part of it off the
// screen included) and removes the object; false when it could not be saved.
bool saveCertificatePicture(const engine::Ref& picture);
// Counts a share and remembers when it was made.
void addOneToFriendsInvited();
// The "Sharing..." veil, taken down by itself a little later.
void showSharing();
// Opens V.gotoURL with the device.
void gotoURL();

// Registers this module's operations by name.
void registerSharingOps();

}  // namespace lumora

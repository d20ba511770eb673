#pragma once
// The device's share sheet and store-rating prompt.

#include <functional>
#include <string>

namespace platform {

// What a share offers: any of them may be empty.
struct ShareItems {
  std::string picturePath;  // a picture file on the device
  std::string text;
  std::string link;
};

// Where the rating prompt sends the player: the App Store id on Apple's devices, the package in the Google store
// on Android.
struct RatingTarget {
  std::string appStoreId;
  std::string androidPackageName;
};

class Share {
 public:
  virtual ~Share() = default;
  // Android: whether the device can show its share chooser now.
  virtual bool canShowChooser() const = 0;
  // Opens the share sheet; done (may be empty) runs once the player has closed it.
  virtual void show(const ShareItems& items, std::function<void()> done) = 0;
  // Opens the store's rating prompt for the game.
  virtual void askForRating(const RatingTarget& target) = 0;
};

}  // namespace platform

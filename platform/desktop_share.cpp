// The share sheet and rating prompt of the desktop: the text and the link go to the clipboard, the picture is
// copied into a folder the player can open, and a small sheet says what was done. The rating prompt opens the
// game's store page in the browser.
#include <SDL.h>

#include <filesystem>
#include <system_error>

#include "platform/desktop_services.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// The first free name in folder for a copy of file: "name-1.ext", "name-2.ext" ... A picture kept under a
// disguising ".txt" ending gets its own ending back.
fs::path freeNameFor(const fs::path& folder, const fs::path& file) {
  fs::path name = file.filename();
  if (name.extension() == ".txt" && name.stem().has_extension()) name = name.stem();
  const std::string stem = name.stem().string(), ext = name.extension().string();
  for (int n = 1;; ++n) {
    fs::path candidate = folder / (stem + "-" + std::to_string(n) + ext);
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return candidate;
  }
}

class DesktopShare : public Share {
 public:
  DesktopShare(const DesktopSetup& s, Platform& p)
      : platform_(p), shared_(fs::path(s.documentsDir) / "Shared"), apple_(s.profile.platform == "ios") {}

  bool canShowChooser() const override { return true; }

  void show(const ShareItems& items, std::function<void()> done) override {
    std::string message;
    const std::string words = join(items.text, items.link);
    std::string clipboard = "none";
    if (!words.empty()) {
      if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(words.c_str()) == 0) {
        clipboard = "set";
        message = "Copied to the clipboard:\n" + words;
      } else {
        clipboard = "unavailable";
        message = "No clipboard here; the words were:\n" + words;
      }
    }
    std::string copy;
    if (!items.picturePath.empty()) {
      std::error_code ec;
      fs::create_directories(shared_, ec);
      const fs::path target = fs::absolute(freeNameFor(shared_, items.picturePath), ec);
      if (fs::copy_file(items.picturePath, target, ec)) {
        copy = target.string();
        message += std::string(message.empty() ? "" : "\n\n") + "The picture is saved as " +
                   target.filename().string() + " in:\n" + target.parent_path().string();
      } else {
        message += (message.empty() ? "" : "\n\n") + std::string("The picture could not be copied.");
      }
    }
    platform_.calls.record({"share",
                            "sheet",
                            {{"picture", items.picturePath},
                             {"text", items.text},
                             {"link", items.link},
                             {"clipboard", clipboard},
                             {"copy", copy}}});
    platform_.alerts->show({"Shared", message, {"Okay"}}, [done](const AlertResult&) {
      if (done) done();
    });
  }

  void askForRating(const RatingTarget& target) override {
    const std::string page = apple_ ? "https://apps.apple.com/app/id" + target.appStoreId
                                    : "https://play.google.com/store/apps/details?id=" + target.androidPackageName;
    platform_.calls.record({"share",
                            "rating",
                            {{"appStoreId", target.appStoreId},
                             {"androidPackageName", target.androidPackageName},
                             {"page", page}}});
    platform_.device->openUrl(page);
  }

 private:
  static std::string join(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return a + b;
    return a + "\n" + b;
  }

  Platform& platform_;
  fs::path shared_;
  bool apple_;
};

}  // namespace

std::unique_ptr<Share> newDesktopShare(const DesktopSetup& s, Platform& p) {
  return std::make_unique<DesktopShare>(s, p);
}

}  // namespace platform

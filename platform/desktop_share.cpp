// The share sheet and rating prompt of the desktop.
#include "platform/desktop_services.h"

namespace platform {

namespace {

class StandInShare : public Share {
 public:
  StandInShare(CallLog& calls, Post post) : calls_(calls), post_(std::move(post)) {}
  void share(const std::string& text, const std::string& url, const std::string& imagePath,
             std::function<void(bool)> done) override {
    calls_.record({"share", "share", {{"text", text}, {"url", url}, {"image", imagePath}}});
    if (done) post_(100, [done] { done(true); });
  }
  void askForRating(const std::string& appId) override { calls_.record({"share", "rating", {{"appId", appId}}}); }

 private:
  CallLog& calls_;
  Post post_;
};

}  // namespace

std::unique_ptr<Share> newDesktopShare(const DesktopSetup& s, Platform& p) {
  return std::make_unique<StandInShare>(p.calls, s.post);
}

}  // namespace platform

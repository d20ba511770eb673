// The sandbox store of the desktop.
#include "platform/desktop_services.h"

namespace platform {

namespace {

class StandInStore : public Store {
 public:
  StandInStore(CallLog& calls, Post post) : calls_(calls), post_(std::move(post)) {}
  void init(const std::string& storeName, std::function<void(const std::string&)> listener) override {
    listener_ = std::move(listener);
    calls_.record({"store", "init", {{"store", storeName}}});
    if (listener_) post_(100, [l = listener_] { l("init"); });
  }
  void purchase(const std::string& productId) override {
    calls_.record({"store", "purchase", {{"product", productId}}});
    if (listener_) post_(100, [l = listener_] { l("cancelled"); });
  }

 private:
  CallLog& calls_;
  Post post_;
  std::function<void(const std::string&)> listener_;
};

}  // namespace

std::unique_ptr<Store> newSandboxStore(const DesktopSetup& s, Platform& p) {
  return std::make_unique<StandInStore>(p.calls, s.post);
}

}  // namespace platform

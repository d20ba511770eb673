// Sandbox Facebook, Sign in with Apple and Game Center of the desktop.
#include "platform/desktop_services.h"

namespace platform {

namespace {

class StandInSignIn : public Facebook {
 public:
  StandInSignIn(std::string service, CallLog& calls, Post post)
      : service_(std::move(service)), calls_(calls), post_(std::move(post)) {}
  void signIn(const std::string& scope,
              std::function<void(const std::map<std::string, std::string>&)> done) override {
    calls_.record({service_, "signIn", {{"scope", scope}}});
    // Until the sign-in sheet is drawn, the person testing has cancelled.
    post_(200, [done] { done({{"isError", "true"}, {"errorCode", "cancelled"}}); });
  }

 private:
  std::string service_;
  CallLog& calls_;
  Post post_;
};

class StandInAppleSignIn : public AppleSignIn {
 public:
  StandInAppleSignIn(std::string service, CallLog& calls, Post post)
      : service_(std::move(service)), calls_(calls), post_(std::move(post)) {}
  void signIn(const std::string& scope,
              std::function<void(const std::map<std::string, std::string>&)> done) override {
    calls_.record({service_, "signIn", {{"scope", scope}}});
    // Until the sign-in sheet is drawn, the person testing has cancelled.
    post_(200, [done] { done({{"isError", "true"}, {"errorCode", "cancelled"}}); });
  }

 private:
  std::string service_;
  CallLog& calls_;
  Post post_;
};

class StandInGameCenter : public GameCenter {
 public:
  StandInGameCenter(std::string mode, std::string id, CallLog& calls, Post post)
      : mode_(std::move(mode)), id_(std::move(id)), calls_(calls), post_(std::move(post)) {}
  void init(std::function<void(const std::string&)> done) override {
    calls_.record({"gameCenter", "init", {{"mode", mode_}}});
    if (mode_ == "silent") return;
    post_(500, [done, status = mode_] { done(status); });
  }
  std::string playerId() const override { return mode_ == "signed in" ? "G:" + id_.substr(0, 10) : ""; }
  std::string playerName() const override { return mode_ == "signed in" ? "Desktop Player" : ""; }

 private:
  std::string mode_, id_;
  CallLog& calls_;
  Post post_;
};

}  // namespace

std::unique_ptr<Facebook> newSandboxFacebook(const DesktopSetup& s, Platform& p) {
  return std::make_unique<StandInSignIn>("facebook", p.calls, s.post);
}

std::unique_ptr<AppleSignIn> newSandboxAppleSignIn(const DesktopSetup& s, Platform& p) {
  return std::make_unique<StandInAppleSignIn>("apple", p.calls, s.post);
}

std::unique_ptr<GameCenter> newSandboxGameCenter(const DesktopSetup& s, Platform& p) {
  return std::make_unique<StandInGameCenter>(s.profile.gameCenter, p.device->info().deviceId, p.calls, s.post);
}

}  // namespace platform

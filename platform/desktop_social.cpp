// Sandbox Facebook, Sign in with Apple and Game Center of the desktop. Their sheets are alert boxes with
// text fields: the person testing types what the phone's service would have answered.
#include <cctype>
#include <cstdint>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/desktop_services.h"

namespace platform {

namespace {

// Runs a posted function only while its owner still exists.
using Life = std::shared_ptr<int>;
// The weak reference does not keep the owner alive. It is tested when the function runs, not when
// it is posted, so an owner destroyed during the delay turns the call into a no-op instead of
// leaving fn with a dangling this.
std::function<void()> whileAlive(const Life& life, std::function<void()> fn) {
  return [w = std::weak_ptr<int>(life), fn = std::move(fn)] {
    if (!w.expired()) fn();
  };
}

// An answer with fewer values than the sheet had fields reads as empty text, so callers index by
// field position without checking the size.
std::string valueAt(const AlertResult& r, size_t i) { return i < r.values.size() ? r.values[i] : ""; }

// Being logged in means token_ holds a value; request() answers from that state and the name and
// email typed at login. Results reach the game through the one listener given to init().
class SandboxFacebook : public Facebook {
 public:
  SandboxFacebook(CallLog& calls, Post post, Alerts& alerts, Files& files)
      : calls_(calls), post_(std::move(post)), alerts_(alerts), files_(files) {}

  // A restored session gives accessToken() a value at once, without a login event, while ready()
  // turns true 100 ms later.
  void init(std::function<void(const FacebookEvent&)> listener) override {
    calls_.record({"facebook", "init", {}});
    listener_ = std::move(listener);
    restoreSession();
    post_(100, whileAlive(life_, [this] { ready_ = true; }));
  }
  bool ready() const override { return ready_; }
  std::optional<std::string> accessToken() const override { return token_; }

  void login(const std::vector<std::string>& permissions) override {
    std::string list;
    for (const auto& p : permissions) list += (list.empty() ? "" : ",") + p;
    calls_.record({"facebook", "login", {{"permissions", list}}});
    const bool wantsEmail = list.find("email") != std::string::npos;
    AlertInfo sheet;
    sheet.title = "Log in with Facebook";
    sheet.message = std::string("Lumora would like your public profile") +
                    (wantsEmail ? " and your email address." : ".");
    // Logging out leaves both values in memory, so a second login in the same run starts from
    // them; the file loses them, so a new launch does not.
    sheet.fields = {{"Name", name_}, {"Email address", email_}};
    sheet.buttons = {"Continue", "Decline email", "Cancel"};
    alerts_.show(sheet, whileAliveResult([this, wantsEmail](const AlertResult& r) {
      // Button indexes count from 1: Continue is 1, Decline email 2, Cancel 3. Closing the sheet
      // in another way counts as a cancel, and a session that was already open stays untouched.
      if (r.action != "clicked" || r.index == 3) {
        calls_.record({"facebook", "sheet", {{"answer", "cancel"}}});
        emit({"session", "loginCancelled", false, ""});
        return;
      }
      name_ = valueAt(r, 0);
      email_ = valueAt(r, 1);
      // Declining withholds the address from request() only; email_ is still kept, because the
      // user id is derived from it.
      emailGranted_ = wantsEmail && r.index == 1;
      // Must follow the two assignments above, since userId() reads name_ and email_.
      token_ = "sandbox-token-" + userId();
      saveSession();
      calls_.record({"facebook", "sheet", {{"answer", emailGranted_ ? "login" : "login without email"}}});
      emit({"session", "login", false, ""});
    }));
  }

  void logout() override {
    calls_.record({"facebook", "logout", {}});
    // The token goes at once, so accessToken() is already empty during the 100 ms before the
    // logout event.
    token_.reset();
    emailGranted_ = false;
    saveSession();
    // The service reports the end of the session like any other session change.
    post_(100, whileAlive(life_, [this] { emit({"session", "logout", false, ""}); }));
  }

  // Nothing goes over the network. Only a GET of "me" with a session succeeds; the other cases
  // produce an error object with a message and a code, sent as the same kind of event with its
  // error flag set.
  void request(const std::string& path, const std::string& method,
               const std::map<std::string, std::string>& params) override {
    const auto fields = params.count("fields") ? params.at("fields") : std::string();
    calls_.record({"facebook", "request", {{"path", path}, {"method", method}, {"fields", fields}}});
    nlohmann::json reply;
    bool error = true;
    if (!token_) {
      reply = {{"error", {{"message", "An active access token must be used to query the current user."}, {"code", 2500}}}};
    } else if (path != "me" || method != "GET") {
      reply = {{"error", {{"message", "Unsupported request: " + method + " " + path}, {"code", 100}}}};
    } else {
      error = false;
      reply = nlohmann::json::object();
      // Fields are matched as substrings: "id,name" gives the name, and so does "first_name". The
      // id is put in whether asked for or not.
      if (fields.find("name") != std::string::npos) reply["name"] = name_;
      if (fields.find("email") != std::string::npos && emailGranted_ && !email_.empty()) reply["email"] = email_;
      reply["id"] = userId();
    }
    // The reply is turned into text now, so a logout within the 150 ms does not change it.
    post_(150, whileAlive(life_, [this, error, text = reply.dump()] { emit({"request", "", error, text}); }));
  }

  void showDialog(const std::string& action, const std::map<std::string, std::string>& params) override {
    auto details = params;
    details["action"] = action;
    calls_.record({"facebook", "dialog", details});
    auto at = [&](const char* key) { return params.count(key) ? params.at(key) : std::string(); };
    AlertInfo sheet;
    sheet.title = "Share on Facebook";
    sheet.message = at("name") + "\n" + at("description") + "\n" + at("link");
    sheet.buttons = {"Post", "Cancel"};
    alerts_.show(sheet, whileAliveResult([this](const AlertResult& r) {
      const bool posted = r.action == "clicked" && r.index == 1;
      calls_.record({"facebook", "sheet", {{"answer", posted ? "post" : "cancel"}}});
      // Both outcomes arrive with the error flag off; the listener tells them apart by the
      // address. The number after the underscore counts posts in this run, starting at 1.
      emit({"dialog", "", false,
            posted ? "fbconnect://success?post_id=" + userId() + "_" + std::to_string(++posts_) : "fbconnect://cancel"});
    }));
  }

 private:
  // The service keeps its session from one launch of the app to the next, as the phone's does.
  static constexpr const char* kSessionFile = "facebook-sandbox.json";
  // Without a token the file becomes an empty object, which restoreSession() ignores, so a logout
  // also holds after a restart.
  void saveSession() {
    nlohmann::json j = nlohmann::json::object();
    if (token_) j = {{"token", *token_}, {"name", name_}, {"email", email_}, {"emailGranted", emailGranted_}};
    files_.writeAtomic(Dir::Documents, kSessionFile, j.dump());
  }
  void restoreSession() {
    const auto text = files_.read(Dir::Documents, kSessionFile);
    if (!text) return;
    // With exceptions off, broken text parses to a discarded value, which is not an object, and
    // the game starts logged out.
    const auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("token") || !j["token"].is_string()) return;
    token_ = j["token"].get<std::string>();
    name_ = j.value("name", "");
    email_ = j.value("email", "");
    emailGranted_ = j.value("emailGranted", false);
  }
  std::function<void(const AlertResult&)> whileAliveResult(std::function<void(const AlertResult&)> fn) {
    return [w = std::weak_ptr<int>(life_), fn = std::move(fn)](const AlertResult& r) {
      if (!w.expired()) fn(r);
    };
  }
  void emit(const FacebookEvent& e) {
    if (listener_) listener_(e);
  }
  // A made-up Facebook id, the same for the same person every time: 15 digits.
  std::string userId() const {
    std::string key = email_.empty() ? name_ : email_;
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : key) {
      h ^= c;
      h *= 1099511628211ull;
    }
    char digits[16];
    // The remainder has at most 13 digits and is padded with zeros: 42 becomes 0000000000042, and
    // the id 100000000000042. The buffer needs 14 characters with the terminator.
    std::snprintf(digits, sizeof digits, "%013llu", static_cast<unsigned long long>(h % 10000000000000ull));
    return std::string("10") + digits;
  }

  CallLog& calls_;
  Post post_;
  Alerts& alerts_;
  Files& files_;
  std::function<void(const FacebookEvent&)> listener_;
  bool ready_ = false;
  std::optional<std::string> token_;
  std::string name_, email_;
  bool emailGranted_ = false;
  int posts_ = 0;
  // The sole strong reference: callbacks hold weak ones, so they expire with this object. Copying
  // it into a callback would defeat the guard.
  Life life_ = std::make_shared<int>(0);
};

// Keeps no session: each signIn() shows a fresh sheet and answers its own listener. The scope is
// only logged and does not change the fields shown.
class SandboxAppleSignIn : public AppleSignIn {
 public:
  SandboxAppleSignIn(CallLog& calls, Alerts& alerts) : calls_(calls), alerts_(alerts) {}
  void signIn(const std::string& scope, std::function<void(const AppleSignInAnswer&)> listener) override {
    calls_.record({"apple", "signIn", {{"scope", scope}}});
    AlertInfo sheet;
    sheet.title = "Sign in with Apple";
    sheet.message = "Use your Apple ID to sign in to Lumora. A field left empty is not shared.";
    sheet.fields = {{"First name", ""}, {"Last name", ""}, {"Email", ""}};
    sheet.buttons = {"Continue", "Cancel"};
    alerts_.show(sheet, [this, w = std::weak_ptr<int>(life_), listener](const AlertResult& r) {
      if (w.expired()) return;
      AppleSignInAnswer answer;
      answer.isError = !(r.action == "clicked" && r.index == 1);
      calls_.record({"apple", "sheet", {{"answer", answer.isError ? "cancel" : "continue"}}});
      if (!answer.isError) {
        // Empty text becomes no value, so the listener can tell a detail that was not shared from
        // one that was.
        auto given = [&](size_t i) -> std::optional<std::string> {
          const std::string v = valueAt(r, i);
          if (v.empty()) return std::nullopt;
          return v;
        };
        answer.givenName = given(0);
        answer.familyName = given(1);
        answer.email = given(2);
      }
      if (listener) listener(answer);
    });
  }

 private:
  CallLog& calls_;
  Alerts& alerts_;
  Life life_ = std::make_shared<int>(0);
};

class SandboxGameCenter : public GameCenter {
 public:
  SandboxGameCenter(std::string mode, std::string id, CallLog& calls, Post post)
      : mode_(std::move(mode)), id_(std::move(id)), calls_(calls), post_(std::move(post)) {}
  void init(std::function<void(const std::string&)> done) override {
    calls_.record({"gameCenter", "init", {{"mode", mode_}}});
    // In this mode done is never called, so a caller must not depend on an answer.
    if (mode_ == "silent") return;
    post_(500, whileAlive(life_, [done, status = mode_] { done(status); }));
  }
  // Depends on the mode alone, even before init() has answered. A device id of "0123456789abcdef"
  // gives "G:0123456789"; a shorter one is used whole.
  std::string playerId() const override { return mode_ == "signed in" ? "G:" + id_.substr(0, 10) : ""; }
  std::string playerName() const override { return mode_ == "signed in" ? "Desktop Player" : ""; }

 private:
  std::string mode_, id_;
  CallLog& calls_;
  Post post_;
  Life life_ = std::make_shared<int>(0);
};

}  // namespace

// The service keeps references into the platform, so alerts and files must exist by now and
// outlive it.
std::unique_ptr<Facebook> newSandboxFacebook(const DesktopSetup& s, Platform& p) {
  return std::make_unique<SandboxFacebook>(p.calls, s.post, *p.alerts, *p.files);
}

std::unique_ptr<AppleSignIn> newSandboxAppleSignIn(const DesktopSetup&, Platform& p) {
  return std::make_unique<SandboxAppleSignIn>(p.calls, *p.alerts);
}

// The device id is read once, here, so the device must already be built.
std::unique_ptr<GameCenter> newSandboxGameCenter(const DesktopSetup& s, Platform& p) {
  return std::make_unique<SandboxGameCenter>(s.profile.gameCenter, p.device->info().deviceId, p.calls, s.post);
}

}  // namespace platform

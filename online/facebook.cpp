/*
 * Connects the player's account with the platform's Facebook service, shares links and keeps
 * profile photos on disk. A request stores its callback in a slot of the shared state, sets the
 * pending action and runs the login check, which carries the action out or asks for a login first.
 * Results come back through facebookListener: after a login it resumes a waiting share or else
 * fetches the user's details, which lead to registration and then to the login callback.
 * initiFacebook has to come first, because without its state no callback is kept and no action
 * starts. The photo functions work apart from that state, through the file and HTTP services.
 */
#include "online/facebook.h"

#include <cstdlib>
#include <memory>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/widgets.h"
#include "engine/renderer.h"
#include "online/registration.h"
#include "app/sound.h"
#include "online/social_vars.h"

namespace lumora {

namespace {

enum class Action { None, Login, ShareLinkDialog, GetUserInfo, Logout };

const char* actionName(Action a) {
  switch (a) {
    case Action::Login: return "LOGIN";
    case Action::ShareLinkDialog: return "SHARE_LINK_DIALOG";
    case Action::GetUserInfo: return "GET_USER_INFO";
    case Action::Logout: return "LOGOUT";
    default: return "NONE";
  }
}

// What the module keeps for the whole run of the app. The service's listener owns it, so it lives exactly as
// long as the service it listens to.
struct FacebookState {
  // Stays set after the action has started, because the listener matches replies against it. A
  // newer action simply replaces it.
  Action pending = Action::None;
  std::function<void()> login, loginFailed, shareLinkDialog;
  std::function<void(const json&)> getUserInfo;
};

// The handle is weak so that it doesn't prolong the state's life. Once the service drops its
// listener, state() gives null, which is why callers test it.
std::weak_ptr<FacebookState>& stateHandle() {
  static std::weak_ptr<FacebookState> handle;
  return handle;
}

std::shared_ptr<FacebookState> state() { return stateHandle().lock(); }

platform::Facebook& service() { return *game().platform->facebook; }

void doNothing() {}

// Runs the function of a slot and leaves the slot empty.
template <typename Fn, typename... A>
void callSlot(Fn& slot, const A&... args) {
  if (!slot) return;
  // The slot is emptied before the call, so the function may fill it again for a new request.
  // Clearing it afterwards would wipe out that new callback.
  auto fn = std::move(slot);
  slot = nullptr;
  fn(args...);
}

// An empty operation becomes doNothing, not an empty function, so the slot still counts as filled.
// A login without a failure operation therefore still reaches the title screen when it fails.
std::function<void()> runs(const Op& o) {
  if (!o) return doNothing;
  return [o] { o.fn({}); };
}

// accessDB builds its statement from G and V when it runs, so callers set and save their values
// before scheduling it here.
void sendPlayerUpdate() {
  go2(GoTo{1, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})});
}

void processFBCommand(FacebookState& s) {
  zprint('f', std::string("processFBCommand ") + actionName(s.pending));
  switch (s.pending) {
    case Action::ShareLinkDialog:
      service().showDialog("link", {{"name", "Facebook Share"},
                                    {"link", V().deviceShareURLlink},
                                    {"description", V().deviceShareText},
                                    {"picture", ""}});
      break;
    case Action::GetUserInfo:
      service().request("me", "GET", {{"fields", "name,email"}});
      break;
    case Action::Logout:
      service().logout();
      break;
    default:
      break;
  }
}

// Decides between acting now and logging in first. Without an access token the pending action
// waits while the login runs, and the listener goes on from the session event.
void enforceFacebookLoginAndPermissions() {
  auto s = state();
  zprint('f', std::string("enforceFacebookLoginAndPermissions ") + (s ? actionName(s->pending) : "NONE"));
  if (!s || !service().ready()) {
    zprint('f', "Please wait for Facebook to finish initializing before checking the current access token");
    return;
  }
  if (!service().accessToken()) {
    // A logout goes straight to the service even without a token, since it must not open a login.
    if (s->pending == Action::Logout) processFBCommand(*s);
    else service().login({"email"});
    return;
  }
  // For anything but a login the token is enough. A login also needs the e-mail address: while G
  // still has "none" the permission is requested again, otherwise the login callback runs at once,
  // inside this call.
  if (s->pending != Action::Login) {
    processFBCommand(*s);
  } else if (G().text("email") == "none") {
    service().login({"email"});
  } else {
    socialVars().timeOfFacebookLogin.reset();
    callSlot(s->login);
  }
}

void facebookListener(FacebookState& s, const platform::FacebookEvent& e) {
  zprint('f', "facebook event: " + e.type + (e.phase.empty() ? "" : " " + e.phase) + (e.isError ? " error" : ""));
  // An event can arrive when there is no game or no V, so both are tested before the login's start
  // time is cleared.
  if (hasGame() && game().v) socialVars().timeOfFacebookLogin.reset();
  if (e.type == "session") {
    if (e.phase == "logout") return;  // the end of a session is no failed login
    if (e.phase != "login") {
      // The slot is filled only by loginToFacebook, so a failure with no such callback waiting
      // doesn't move the player to the title screen. Emptying it also keeps a repeated failure
      // event from doing so twice.
      if (s.loginFailed) {
        callSlot(s.loginFailed);
        go2(GoTo{1, namedOp("titleScreen"), json::array({"facebookLoginFailed"})});
      }
      return;
    }
    // A filled share slot means a share was held up by the login. It is passed by value, so
    // shareOnFacebook can safely write the same slot again before the dialog opens.
    if (s.shareLinkDialog) shareOnFacebook(s.shareLinkDialog);
    else getFacebookUserInfo(afterGetFacebookUserInfo);
  } else if (e.type == "request") {
    if (e.isError) {
      zprint('f', "Facebook request failed: " + e.response);
      return;
    }
    // With exceptions switched off, malformed text gives a discarded value instead of throwing out
    // of the service's callback.
    const json reply = json::parse(e.response, nullptr, false);
    if (reply.is_discarded()) {
      zprint('f', "Facebook request: the reply is not JSON: " + e.response);
      return;
    }
    // If another action has been started since the request, the reply is dropped and the callback
    // stays in its slot.
    if (s.pending == Action::GetUserInfo) callSlot(s.getUserInfo, reply);
  } else if (e.type == "dialog") {
    if (s.pending == Action::ShareLinkDialog && e.response.find("success") != std::string::npos)
      callSlot(s.shareLinkDialog);
  }
}

// Sets the pending action and runs the login check.
void act(Action action) {
  // The action is set before the check because the check reads it. Callers fill their slot even
  // earlier, as the callback can run before act returns.
  if (auto s = state()) s->pending = action;
  enforceFacebookLoginAndPermissions();
}

// Numbers are turned into text as well, so an id may arrive in either form. Null, objects and
// other types give an empty text, which callers treat as absent.
std::string textOf(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_number()) return formatNumber(j.get<double>());
  return "";
}

// A Facebook id as the game uses it: digits only, and not all zeros. The id becomes a file name in the documents
// folder and part of a web address, and other players' ids arrive from the server, so nothing else passes.
bool isFacebookId(const std::string& text) {
  // The text "0", stored as facebook_ID when the reply has no id, fails the zero test, so no photo
  // is fetched or opened for it.
  if (text.empty() || text.size() > 32) return false;
  bool nonZero = false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    nonZero |= c != '0';
  }
  return nonZero;
}

std::string argText(const Args& a, size_t i) { return i < a.size() ? textOf(a[i]) : ""; }
double argNumber(const Args& a, size_t i) { return i < a.size() && a[i].is_number() ? a[i].get<double>() : 0; }

// A named operation given by its name, or nothing for an absent or empty name.
Op opNamed(const Args& a, size_t i) {
  if (i >= a.size() || !a[i].is_string() || a[i].get<std::string>().empty()) return Op{};
  return namedOp(a[i].get<std::string>());
}

// The screen group of V named like "V.G_progress" or "G_progress".
engine::NodePtr screenGroup(std::string name) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "V.G_progress" becomes "G_progress", and a name without the prefix is left alone.
  if (name.rfind("V.", 0) == 0) name = name.substr(2);
  for (const auto& [field, member] : screenGroupFields())
    if (field == name) return engine::lockAlive(V().*member);
  return nullptr;
}

}  // namespace

// "Ann" and "Smith" give "Ann S". With "Émile" the first byte is followed by one continuation byte
// (10xxxxxx), so n grows from 1 to 2 and the whole letter is kept.
std::string shortNickname(const std::string& first, const std::string& last) {
  // A whole UTF-8 character, never half of one.
  size_t n = last.empty() ? 0 : 1;
  while (n < last.size() && (static_cast<unsigned char>(last[n]) & 0xC0) == 0x80) ++n;
  return first + " " + last.substr(0, n);
}

void initiFacebook() {
  // A second start would replace the state and lose the callbacks waiting in it.
  if (state()) {
    zprint('f', "initiFacebook: the service is running already");
    return;
  }
  auto s = std::make_shared<FacebookState>();
  // The handle is set before init, so an event raised during init already finds the state.
  stateHandle() = s;
  zprint('f', "initiFacebook");
  service().init([s](const platform::FacebookEvent& e) { facebookListener(*s, e); });
}

void loginToFacebook(const Op& onLogin, const Op& onFailed) {
  Op login = onLogin, failed = onFailed;
  // The two callbacks are remembered as a pair. Without onLogin a given onFailed is ignored too,
  // and both come from the last full call.
  if (!login) {
    login = socialVars().lastFBlistener;
    failed = socialVars().lastLoginFBFailedListener;
  } else {
    socialVars().lastFBlistener = login;
    socialVars().lastLoginFBFailedListener = failed;
  }
  zprint('f', "loginToFacebook " + login.name + " " + failed.name);
  // Attempts are counted only while the player has no auth_type, that is, before a registration
  // has set one.
  if (G().text("auth_type").empty()) {
    G().set("fbLoginAttempts", G().integer("fbLoginAttempts") + 1);
    saveGame();
    sendPlayerUpdate();
  }
  socialVars().timeOfFacebookLogin = game().loop.now();
  if (auto s = state()) {
    s->login = runs(login);
    s->loginFailed = runs(failed);
  }
  act(Action::Login);
}

void logoutFromFacebook() { act(Action::Logout); }

void getFacebookUserInfo(std::function<void(const json&)> callback) {
  if (auto s = state()) s->getUserInfo = callback ? std::move(callback) : [](const json&) {};
  act(Action::GetUserInfo);
}

void shareOnFacebook(std::function<void()> callback) {
  // doNothing stands in for an empty callback because the listener reads a filled slot as a share
  // waiting for the login.
  if (auto s = state()) s->shareLinkDialog = callback ? std::move(callback) : doNothing;
  act(Action::ShareLinkDialog);
}

void afterGetFacebookUserInfo(const json& userInfo) {
  const std::string name = userInfo.contains("name") ? textOf(userInfo["name"]) : "";
  zprint('f', "afterGetFacebookUserInfo " + name);
  std::string first = name, last, nick = name;
  const size_t firstSpace = name.find(' ');
  // "Anna Maria Smith" gives first name "Anna", last name "Smith" and nickname "Anna S". A single
  // word serves as first name and nickname, with an empty last name.
  if (firstSpace != std::string::npos) {
    first = name.substr(0, firstSpace);
    last = name.substr(name.rfind(' ') + 1);
    nick = shortNickname(first, last);
  }
  // A name longer than the server keeps is shortened between two characters.
  G().set("firstName", shortenedName(first));
  G().set("lastName", shortenedName(last));
  // Only the placeholder "none" is replaced; a nickname the player already has is kept.
  if (G().text("nickName") == "none") G().set("nickName", shortenedName(nick));
  const std::string id = userInfo.contains("id") ? textOf(userInfo["id"]) : "";
  if (!id.empty()) {
    G().set("facebook_ID", id);
    getFBphoto(id, G().text("nickName"));
  } else {
    G().set("facebook_ID", "0");
  }
  // Saved before the e-mail check, so the names and the id are kept even when the address is
  // missing and registration is put off.
  saveGame();
  const std::string email = userInfo.contains("email") ? textOf(userInfo["email"]) : "";
  if (email.empty()) {
    cantGetEmailFromFB();
    return;
  }
  G().set("email", email);
  saveGame();
  doSuccessfulRegistrationAndDoWhatsNext(G().text("auth_type") == "ASI" ? "ASI+FB" : "FB");
  game().loop.after(100, [] {
    showAlert("Facebook Connect Successful!", "You will receive your New Lives & Gold at your next spin!", {"Okay"});
  });
  // Comes last, so the login callback finds the player already registered and saved.
  if (auto s = state()) callSlot(s->login);
}

void cantGetEmailFromFB() {
  socialVars().timeOfFacebookLogin.reset();
  showAlert("Facebook Connect",
            "Because you have declined to provide your email address, you must login to Facebook again with email "
            "permission.",
            {"Okay"}, [](const json& event) {
              if (event.value("action", "") != "clicked") return;
              callOp("L_fbLoginFailedOnTitle");  // the title's Facebook icon works again, when it is shown
              go2(GoTo{10, namedOp("titleScreen"), json::array({"cantGetEmailFromFB"})});
              logoutFromFacebook();
            });
}

void fbShare(const json& event, const engine::Ref& target) {
  // Holds a reference and looks the button up when it runs, since the screen may have been removed
  // by then.
  auto enable = [target] {
    if (auto b = engine::lockAlive(target)) b->isEnabled = true;
  };
  // Scheduled before the event is examined, so the button comes back even when the event starts no
  // share or the dialog is never completed.
  game().loop.after(1000, enable);
  const bool clicked = event.is_object() && event.value("action", "") == "clicked";
  const bool ended = event.is_object() && event.value("phase", "") == "ended";
  if (!clicked && !ended) return;
  zprint('f', "fbShare");
  playSound(V().s_newselection, 0.5);
  callOp("showSharing");
  G().set("share", "Yes");
  callOp("addOneToFriendsInvited");
  shareOnFacebook([enable] {
    enable();
    showAlert("SHARE", "Link Posted Successfully!", {"Ok"});
  });
  socialVars().verseTextToShare.clear();
  saveGame();
  sendPlayerUpdate();
}

void getFBphoto(const std::string& facebookId, const std::string& name) {
  if (!isFacebookId(facebookId)) return;
  if (isFileLocal(facebookId, platform::Dir::Documents) == 1) return;
  // insert reports false for an id already in the set, so two requests for one photo cause one
  // download. saveFBphoto takes the id out again on success and on failure, which allows a later
  // retry.
  if (!socialVars().photosDownloading.insert(facebookId).second) return;  // on its way already
  zprint('f', "getFBphoto " + facebookId + " for " + name);
  saveFBphoto(game().settings.graphHost + "/v3.2/" + facebookId + "/picture", 1, facebookId);
}

void saveFBphoto(const std::string& url, int kind, const std::string& fileName) {
  zprint('f', "saveFBphoto began: " + url + " (kind " + std::to_string(kind) + ")");
  const std::string path = game().platform->files->path(platform::Dir::Documents, fileName);
  // Used only for comparison, never dereferenced. If V has been replaced during the download, the
  // set is left untouched.
  Vars* owner = game().v.get();
  game().platform->http->download(url, path, [owner, fileName](const platform::HttpReply& reply) {
    if (game().v.get() == owner) socialVars().photosDownloading.erase(fileName);
    // A completed request can still carry an error status: a 404 with no error text is logged as
    // "status 404".
    if (!reply.ok || reply.status != 200) {
      zprint('f', "Network error - download failed: " +
                      (reply.error.empty() ? "status " + std::to_string(reply.status) : reply.error));
    } else {
      zprint('f', "saveFBphoto ended: " + fileName);
    }
    isFileLocal(fileName, platform::Dir::Documents);
  });
}

void showFBphoto(const std::string& facebookId, engine::Node& group, double x, double y, double size) {
  std::string path;
  if (isFacebookId(facebookId)) {
    // Only a file that is there is opened: the picture cache remembers a failure for good.
    const std::string stored = game().platform->files->path(platform::Dir::Documents, facebookId);
    // The file must exist and also be readable as an image. Otherwise path stays empty and the
    // default picture is used.
    if (game().platform->files->exists(platform::Dir::Documents, facebookId) && engine::imageSize(stored))
      path = stored;
  }
  if (path.empty()) path = game().resourcePath("images/defaultprofile.png");
  const auto s = static_cast<float>(size);
  engine::newImage(&group, path, static_cast<float>(x), static_cast<float>(y), s, s);
}

void registerFacebookOps() {
  registerOp(op("initiFacebook", initiFacebook));
  registerOp(opWithArgs("loginToFacebook", [](const Args& a) { loginToFacebook(opNamed(a, 0), opNamed(a, 1)); }));
  registerOp(op("logoutFromFacebook", logoutFromFacebook));
  registerOp(op("cantGetEmailFromFB", cantGetEmailFromFB));
  // Anything but an object is passed on as an empty one, which counts as a reply without name, id
  // or e-mail.
  registerOp(opWithArgs("afterGetFacebookUserInfo", [](const Args& a) {
    afterGetFacebookUserInfo(!a.empty() && a[0].is_object() ? a[0] : json::object());
  }));
  registerOp(opWithArgs("shareOnFacebook", [](const Args& a) { shareOnFacebook(runs(opNamed(a, 0))); }));
  registerOp(opWithArgs("fbShare", [](const Args& a) { fbShare(a.empty() ? json::object() : a[0]); }));
  registerOp(opWithArgs("getFBphoto", [](const Args& a) { getFBphoto(argText(a, 0), argText(a, 1)); }));
  registerOp(opWithArgs("saveFBphoto", [](const Args& a) {
    saveFBphoto(argText(a, 0), static_cast<int>(argNumber(a, 1)), argText(a, 2));
  }));
  // The arguments are the id, the group's name, x, y and size. Missing numbers become 0, and an
  // unknown group only leaves a log line.
  registerOp(opWithArgs("showFBphoto", [](const Args& a) {
    auto group = screenGroup(argText(a, 1));
    if (!group) {
      zprint('f', "showFBphoto: no group " + argText(a, 1));
      return;
    }
    showFBphoto(argText(a, 0), *group, argNumber(a, 2), argNumber(a, 3), argNumber(a, 4));
  }));
}

}  // namespace lumora

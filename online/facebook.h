#pragma once
// Facebook: login with the e-mail permission, the user's details, link sharing and profile photos.
// One action waits at a time; each kind of result has one callback slot, emptied once it has been called.

#include <functional>
#include <string>

#include "app/record.h"
#include "app/scheduler.h"
#include "engine/node.h"

namespace lumora {

// Starts the platform's Facebook service with this module's listener, once per launch of the app.
void initiFacebook();
// Connects with Facebook; without onLogin both callbacks are the last ones given.
void loginToFacebook(const Op& onLogin = {}, const Op& onFailed = {});
// Ends the Facebook session.
void logoutFromFacebook();
// Fetches the user's name, e-mail address and id; callback gets the decoded reply.
void getFacebookUserInfo(std::function<void(const json& userInfo)> callback);
// Registers the player from the user's details (name, email, id).
void afterGetFacebookUserInfo(const json& userInfo);
// A login without the e-mail permission: the alert, the title screen, and a logout.
void cantGetEmailFromFB();
// Opens the link-share dialog; callback runs once a share was posted.
void shareOnFacebook(std::function<void()> callback);
// The share buttons' handler: event is a touch ({"phase": "ended"}) or an alert answer ({"action": "clicked"}).
void fbShare(const json& event, const engine::Ref& target = {});
// Fetches the profile photo of a Facebook id unless it is stored already; name is for the log.
void getFBphoto(const std::string& facebookId, const std::string& name);
// Downloads url into the documents folder as fileName; kind is 1 for photos.
void saveFBphoto(const std::string& url, int kind, const std::string& fileName);
// Shows the stored photo of a Facebook id, or the default profile picture, size by size at (x, y) in group.
void showFBphoto(const std::string& facebookId, engine::Node& group, double x, double y, double size);

// The nickname made of a first name, a space and the first character of the last name.
std::string shortNickname(const std::string& first, const std::string& last);

// Registers this module's operations by name.
void registerFacebookOps();

}  // namespace lumora

#pragma once
// The fields of V that belong to Facebook and Sign in with Apple.

#include <optional>
#include <set>
#include <string>

#include "app/scheduler.h"

namespace lumora {

struct SocialVars {
  // The two callbacks of the last Facebook login that gave them, for a login that gives none.
  Op lastFBlistener, lastLoginFBFailedListener;
  // Game time (ms) when the last Facebook login began; cleared once the service answers.
  std::optional<double> timeOfFacebookLogin;
  // The verse the reader offers to share; a Facebook share uses it up.
  std::string verseTextToShare;
  // Profile photos on their way, by Facebook id: one download per photo at a time.
  std::set<std::string> photosDownloading;
};

// This run's fields of this kind: a part of V, rebuilt with it.
SocialVars& socialVars();

}  // namespace lumora

#include "app/record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace lumora {

namespace {
GamerField absent(const char* name, const char* type) { return GamerField{name, type, json(), false}; }
}  // namespace

const std::vector<GamerField>& gamerFields() {
  static const std::vector<GamerField> fields = {
      // Device, refreshed at every start.
      {"deviceID", "text", "none"},
      {"platform", "text", "none"},
      {"environment", "text", "none"},
      {"iOSversion", "number", 0},
      {"deviceManufacturer", "text", "none"},
      {"deviceModel", "text", "none"},
      {"deviceArchitecture", "text", "none"},
      {"androidApiLeveloriOSmodel", "text", "none"},
      {"systemLocaleLanguage", "text", "none"},
      {"systemLocaleCountry", "text", "none"},
      {"store", "text", "none"},
      {"phoneHasNotch", "text", "NO"},
      {"deviceDetails", "text", "none"},
      // Game progress.
      {"level", "number", 1},
      {"level30", "number", 0},
      {"score", "number", 0},
      {"goldCoins", "number", 50},
      {"lives", "number", 10},
      {"questionCounterPerCategory", "list", json::array({0, 1, 1, 1, 1, 1})},
      {"numberOfQuestionsAnswered", "number", 0},
      {"numberOfQuestionsAnsweredRight", "number", 0},
      {"accuracy", "text or number", "0"},
      {"questionsRightWithHelp", "number", 0},
      {"bestFinishedAccuracy", "number", 0},
      {"bestFinishedScore", "number", 0},
      {"coinsEarned", "number", 0},
      {"friendsInvited", "number", 0},
      {"certsEarned", "text", "NNNNNN"},
      {"newCertToCelebrateA", "list", json::array()},
      {"newCertToCelebrateB", "list", json::array()},
      absent("reportDateCertEarnedToThisField", "text"),
      {"completedCategories", "text", "00000"},
      {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", "number", -100},
      {"lastDayPlayed", "text", "0"},
      absent("dtStarted", "number"),
      absent("dateStarted", "text"),
      absent("sentDBfinishedData", "text"),
      absent("doTheseParamsAfterFinishedData", "record"),
      {"powerUpsTutorialClicked", "list", json::array({0, 0, 0, 0})},
      {"shownTutorial", "number", 0},
      absent("tutorialCircle", "number"),
      {"page", "number", 0},
      {"translation", "text", "WEB"},
      {"gameMusicCounter", "number", 0},
      {"soundOn", "number", 1},
      {"musicOn", "number", 1},
      absent("ageRangeGiven", "text"),
      {"agreeToTerms", "text", "not yet"},
      {"businessModel", "number", 0},
      absent("copiedShareImage", "number"),
      // Account and server identity.
      {"DB_id", "text", "0"},
      {"gamerID", "text", "0"},
      {"registration", "number", 0},
      {"auth_type", "text", ""},
      {"firstName", "text", "none"},
      {"lastName", "text", "none"},
      {"nickName", "text", "none"},
      {"email", "text", "none"},
      {"emailConfirmation", "text", ""},
      {"facebook_ID", "text", "0"},
      {"fbLoginAttempts", "number", 0},
      {"iOSplayerID", "text", ""},
      {"iOSplayerName", "text", ""},
      {"ipAddress", "text", "none"},
      {"ipCountry", "text", "none"},
      {"cityAndState", "text", "none"},
      {"longitude", "text", "none"},
      {"latitude", "text", "none"},
      {"rank", "text", "0"},
      // Engagement and revenue.
      {"notificationsAccepted", "text", "no"},
      {"notificationsToken", "text", "none"},
      {"localNotifications", "text", "none"},
      {"acceptNotifications", "text", "no"},
      {"lastDayAskedToTurnOnNotifications", "text", "0"},
      {"rating", "text", "none"},
      {"share", "text", ""},
      {"supportUs", "text", ""},
      {"clickedRoviVer", "text", ""},
      {"clickedVUR", "text", ""},
      {"clickedQLF", "text", ""},
      {"clickedAd", "text", ""},
      {"buyer", "number", 0},
      {"amountSpent", "text or number", "0"},
      absent("lastTimeRequestedShare", "number"),
      absent("lastLevelRequestedShare", "number"),
      absent("lastTimeRequestedSupport", "number"),
      absent("lastLevelRequestedSupport", "number"),
      {"isAdsEnabled", "text", "NO"},
      // The player's settings (the settings screen): reading, contrast, timing, motion, volumes, device.
      {"textSize", "text", "normal"},  // "normal", "large", "larger"
      {"highContrast", "number", 0},
      {"colourBlindHelp", "number", 0},
      {"timerMode", "text", "normal"},  // "normal", "relaxed" (half speed), "off" (practice without a timer)
      {"reduceFlashing", "number", 0},
      {"musicVolume", "number", 1},  // 0..1, times the music level; the music switch still means 0
      {"effectsVolume", "number", 1},
      {"vibrationOn", "number", 1},
      {"notificationsOn", "number", 1},
  };
  return fields;
}

std::string formatNumber(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return buf;
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return buf;
}

int clampToInt(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::trunc(value), lo, hi));
}

int intOf(const json& value, int fallback) {
  if (value.is_number()) return clampToInt(value.get<double>());
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() && *end == '\0') return clampToInt(v);
  }
  return fallback;
}

double Record::num(const std::string& name, double fallback) const {
  auto it = data.find(name);
  if (it == data.end()) return fallback;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() && *end == '\0') return v;
  }
  return fallback;
}

std::string Record::text(const std::string& name, const std::string& fallback) const {
  auto it = data.find(name);
  if (it == data.end()) return fallback;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return formatNumber(it->get<double>());
  return fallback;
}

}  // namespace lumora

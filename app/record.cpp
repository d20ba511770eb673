#include "app/record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

namespace lumora {

namespace {

// What a player's record may hold. A real one is a few kilobytes with about a hundred members; anything far
// beyond these is damage (or an attack) and is treated like a file that cannot be read.
constexpr size_t kMaxRecordBytes = 1 << 20;
constexpr int kMaxRecordDepth = 32;
constexpr size_t kMaxRecordMembers = 5000;
// Depth and member count of a JSON text, read in one pass without building it; false past the limits.
bool withinRecordLimits(const std::string& text, std::string& why) {
  if (text.size() > kMaxRecordBytes) {
    why = "it has " + std::to_string(text.size()) + " bytes, more than a record can hold";
    return false;
  }
  int depth = 0;
  size_t members = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '{' || c == '[') {
      if (++depth > kMaxRecordDepth) {
        why = "it is nested more than " + std::to_string(kMaxRecordDepth) + " levels deep";
        return false;
      }
    } else if (c == '}' || c == ']') --depth;
    else if (c == ':' && ++members > kMaxRecordMembers) {
      why = "it has more than " + std::to_string(kMaxRecordMembers) + " members";
      return false;
    }
  }
  return true;
}

bool isNumberLike(const json& v) {
  if (v.is_number()) return true;
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0' && std::isfinite(d);
}

// Whether a saved value has the kind its field holds. A number field may hold a text that reads as a number
// (the server's replies bring numbers as texts); a list of counters must have its counters.
bool hasItsKind(const GamerField& f, const json& v) {
  const std::string type = f.type;
  if (type == "number") return isNumberLike(v);
  if (type == "text" || type == "text or number") return v.is_string() || v.is_number();
  if (type == "record") return v.is_object();
  if (type == "list") {
    if (!v.is_array()) return false;
    if (f.defaultValue.is_array() && !f.defaultValue.empty()) {
      if (v.size() < f.defaultValue.size()) return false;
      return std::all_of(v.begin(), v.end(), isNumberLike);
    }
    return std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number() || e.is_string(); });
  }
  return true;
}

// Counts that the game uses as such: a saved value outside its range is brought back into it.
struct CountRange {
  const char* name;
  double least, most;
};
constexpr CountRange kCountRanges[] = {
    {"level", 1, 1e9},           {"score", 0, 1e12},
    {"goldCoins", 0, 1e9},       {"lives", 0, 1e9},
    {"numberOfQuestionsAnswered", 0, 1e9}, {"numberOfQuestionsAnsweredRight", 0, 1e9},
    {"questionsRightWithHelp", 0, 1e9},    {"coinsEarned", 0, 1e12},
    {"friendsInvited", 0, 1e9},  {"fbLoginAttempts", 0, 1e9},
    {"gameMusicCounter", 0, 1e3}, {"page", 0, 1e3},
};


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
      absent("pendingQuestionReports", "list of records"),  // question reports the server has not stored yet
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

namespace {

// Builds the record straight from the parser's events. The ordered record looks every new member up among those
// before it, which makes a record of n members cost n squared; here a member is appended, and only a name seen
// twice in one object (the later value wins, as in any JSON reader) is looked up.
class RecordBuilder : public nlohmann::json_sax<json> {
 public:
  json root;

  bool null() override { return put(json(nullptr)); }
  bool boolean(bool v) override { return put(json(v)); }
  bool number_integer(number_integer_t v) override { return put(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(json(v)); }
  bool string(string_t& v) override { return put(json(std::move(v))); }
  bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Places a value in the container that is open (or as the root) and returns where it now is.
  json* place(json&& value) {
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      auto& list = parent.get_ref<json::array_t&>();
      list.push_back(std::move(value));
      return &list.back();
    }
    if (!names_.back().insert(key_).second) {
      json& again = parent[key_];
      again = std::move(value);
      return &again;
    }
    auto& members = static_cast<std::vector<std::pair<const std::string, json>>&>(parent.get_ref<json::object_t&>());
    members.emplace_back(key_, std::move(value));
    return &members.back().second;
  }
  bool put(json&& value) {
    place(std::move(value));
    return true;
  }
  // Only the innermost open container grows, so the places of the outer ones stay where they are.
  bool open(json&& container) {
    open_.push_back(place(std::move(container)));
    names_.emplace_back();  // the names of an object's members; unused for a list
    return true;
  }
  bool close() {
    open_.pop_back();
    names_.pop_back();
    return true;
  }

  std::vector<json*> open_;
  std::vector<std::unordered_set<std::string>> names_;
  std::string key_;
};

}  // namespace

std::optional<json> parseRecord(const std::string& text, std::string& why) {
  why.clear();
  if (!withinRecordLimits(text, why)) return std::nullopt;
  RecordBuilder builder;
  if (!json::sax_parse(text, &builder) || !builder.root.is_object()) {
    why = "it is not a JSON record";
    return std::nullopt;
  }
  return std::move(builder.root);
}

std::vector<std::string> repairFields(Record& record) {
  std::vector<std::string> notes;
  for (const GamerField& f : gamerFields()) {
    if (!record.has(f.name) || hasItsKind(f, record.at(f.name))) continue;
    notes.push_back(std::string(f.name) + " holds " + record.at(f.name).dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 80) +
                    ", not a " + f.type + "; it starts again from its default");
    record.erase(f.name);
  }
  for (const CountRange& c : kCountRanges) {
    if (!record.has(c.name)) continue;
    const double value = record.num(c.name);
    if (value >= c.least && value <= c.most) continue;
    const double within = std::clamp(value, c.least, c.most);
    notes.push_back(std::string(c.name) + " is " + formatNumber(value) + ", out of range; it is " +
                    formatNumber(within) + " now");
    record.set(c.name, within);
  }
  return notes;
}

std::string recordText(const json& data) {
  // Compact, and a text that is not UTF-8 is written with replacement characters instead of stopping the game.
  return data.dump(-1, ' ', false, json::error_handler_t::replace);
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

/*
 * Keeps the pointer behind game() and builds the context it leads to. Constructing a Game does not
 * make it current: its maker calls setGame, and until then game() and the V() and G() built on it
 * must not be used. loadSettings stands apart and returns a complete Settings whatever the file
 * holds, because each value replaces its default only after a check.
 */
#include "app/game.h"

#include <chrono>

namespace lumora {

namespace {
Game* current = nullptr;
}

Game& game() { return *current; }
bool hasGame() { return current != nullptr; }
void setGame(Game* g) { current = g; }

Game::Game(Options o) : options(std::move(o)) {
  engine::setTextScale(1);  // the player's text size comes with the record, at start-up
  using namespace std::chrono;
  const double now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
  startEpoch_ = options.clock ? *options.clock : now;
  // Without a given seed the whole second of the real time is used, even when options.clock is
  // set, so two games made in the same second draw the same numbers.
  rng.seed(options.seed ? *options.seed : static_cast<unsigned>(now));
  realMs = [] {
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() / 1000.0;
  };
}

Game::~Game() {
  // A newer game may have been set already; its pointer must survive the end of this one.
  if (current == this) current = nullptr;
}

int Game::random(int n) {
  // A distribution from 1 to n needs n of at least 1; small computed bounds, such as a fraction of
  // a narrow width, end here.
  if (n <= 1) return 1;
  return std::uniform_int_distribution<int>(1, n)(rng);
}

Settings loadSettings(const platform::Files& files) {
  Settings s;
  auto text = files.read(platform::Dir::Resources, "settings.json");
  if (!text) return s;
  // With exceptions off, broken JSON gives a discarded value, which is no object, so the defaults
  // are returned.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object()) return s;
  auto take = [&](const char* key, std::string& into) {
    if (j.contains(key) && j[key].is_string()) into = j[key].get<std::string>();
  };
  take("server", s.server);
  take("deviceShareURLlink", s.deviceShareURLlink);
  take("evangelismSite", s.evangelismSite);
  take("jesusFilmLink", s.jesusFilmLink);
  take("supportPortal", s.supportPortal);
  take("aboutPage", s.aboutPage);
  take("adDownloadLink", s.adDownloadLink);
  take("iOSAppId", s.iOSAppId);
  take("androidAppPackageName", s.androidAppPackageName);
  take("pushProjectNumber", s.pushProjectNumber);
  take("adAtStartOfGame", s.adAtStartOfGame);
  take("graphHost", s.graphHost);
  if (j.contains("requestMultiplier") && j["requestMultiplier"].is_number_integer() && j["requestMultiplier"] > 0)
    s.requestMultiplier = j["requestMultiplier"].get<long long>();
  if (j.contains("locationAccessText") && j["locationAccessText"].is_string()) {
    const std::string t = j["locationAccessText"].get<std::string>();
    const bool wellFormed = t.size() == 52 && t.rfind("data=", 0) == 0 &&
                            t.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-", 5) == std::string::npos;
    if (wellFormed) s.locationAccessText = t;
  }
  return s;
}

}  // namespace lumora

#pragma once
// The one context of a running game: the clock, the stage, the device services, the mixer, the records V
// and G, the log and the flags that survive a restart. Everything the game does reaches them through game().

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/log.h"
#include "app/record.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/vars.h"
#include "engine/loop.h"
#include "engine/mixer.h"
#include "engine/renderer.h"
#include "engine/stage.h"
#include "platform/platform.h"

namespace lumora {

struct Options {
  std::string resources = "assets";
  std::string documents = "documents";
  int width = 540, height = 960;
  float safeTop = 0;
  std::string platform = "desktop";  // android, ios, simulator, desktop
  std::string store;                 // google, apple, amazon, none; empty: the platform's own
  std::string server;                // base address of the game server; empty: the settings file's
  std::string graphHost;             // where profile pictures come from; empty: the settings file's
  bool offline = false;
  long httpTimeoutMs = 30000;        // how long one request to a server may take
  std::optional<unsigned> seed;
  std::optional<double> clock;       // seconds since the epoch at start
  bool headless = false;
  std::string script, logFile;
  std::string deviceId;              // empty: this machine's
  std::string gameCenter = "not signed in";
};

// Settings of this build whose values are ours to choose; read from settings.json in the resources.
struct Settings {
  std::string server = "http://localhost:8787";
  std::string deviceShareURLlink = "https://lumora.example/download";
  std::string evangelismSite = "https://lumora.example";
  std::string jesusFilmLink = "https://hvtc.example";
  std::string supportPortal = "https://lumora.example/support";
  std::string aboutPage = "https://lumora.example/about";
  std::string adDownloadLink = "https://lumora.example/another-game";
  std::string iOSAppId = "0000000000";
  std::string androidAppPackageName = "com.quillfen.lumora";
  std::string pushProjectNumber = "000000000000";
  std::string adAtStartOfGame = "off";  // "on" offers the advert for our other game at start-up
  std::string graphHost = "https://graph.facebook.com";  // where the Facebook profile pictures come from
  // Agreed with the game server: the factor of the request checksum, and the text the location script expects
  // ("data=" and 47 of a-z, 0-9 and '-', 52 characters in all).
  long long requestMultiplier = 7919;
  std::string locationAccessText = "data=lumora-location-0000-0000-0000-0000-0000-000000";
};
Settings loadSettings(const platform::Files& files);

// Flags that live outside V and G: they survive a restart of the game in the same process, never saved.
struct ProcessFlags {
  bool startGameFromHere = false;
  bool shownAdAlready = false;
  bool finallyFinishedInit = false;
  bool gameCenterLoggedInAlready = false;
  bool restoringGame = false;
  bool systemEventsRegistered = false;
  bool developerKeyRegistered = false;
  bool requestedSupport = false;            // the support-us screen was shown in this run
  bool sharedWithFriendsRequest = false;    // the player was asked to share in this run
  bool spinStatus = false;                  // the wheel is turning
  bool alreadyRecordedSession = false;      // the session was reported to the server
  engine::TimerId movingCirclesTimer = 0;  // the one refresh chain of the background circles
  bool justRestoredGame = false;                      // set by the restore reply, cleared by the title screen
  bool showAchievementScreenFirst = false;            // the finished game's achievements were shown first
  bool askForNotificationsOnlyOncePerSession = false;  // the player was asked about reminders in this run
  bool waitingForServerIdForNotifications = false;     // the title screen's wait for the server id is running
};

class Game {
 public:
  explicit Game(Options options);
  ~Game();

  Options options;
  Settings settings;
  engine::Loop loop;
  engine::Stage stage;
  std::unique_ptr<platform::Platform> platform;
  std::unique_ptr<engine::Mixer> mixer;
  engine::Renderer* renderer = nullptr;  // set while a display exists (screenshots, saved pictures)
  Logger log;
  std::mt19937 rng;
  ProcessFlags flags;
  std::unique_ptr<Vars> v;
  Record g;
  SaveSchedule saves;
  std::map<engine::TimerId, PendingGoTo> pendingGoTos;  // scheduled go-to entries, for dumps
  json launchArguments = json::object();  // what the app was opened with (a notification record, ...)

  // Milliseconds of real time, for measuring work such as loading; tests replace it.
  std::function<double()> realMs;

  // Seconds since the epoch: the start time moved on by the game clock.
  double epochSeconds() const { return startEpoch_ + loop.now() / 1000.0; }
  // A random whole number from 1 to n.
  int random(int n);
  std::string resourcePath(const std::string& name) const { return options.resources + "/" + name; }

 private:
  double startEpoch_ = 0;
};

// The running game. Set by whoever made it (main, a test) and cleared when it goes.
Game& game();
bool hasGame();
void setGame(Game* g);

inline Vars& V() { return *game().v; }
inline Record& G() { return game().g; }

}  // namespace lumora

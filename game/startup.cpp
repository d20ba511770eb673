/*
 * Takes the program from launch to its first real screen, and builds V and G afresh when the game
 * starts again in the same process. launch schedules startGame, which loads the saved record,
 * shows the splash and passes continueGame to the Game Center start as what comes next.
 * continueGame loads the questions while the splash stands, then leads through the advert or
 * directly to continueAtStartUp, which picks the screen from the saved record. What must happen
 * once per process is remembered in game().flags, because V is replaced at each start.
 */
#include "game/startup.h"

#include <algorithm>

#include "app/game.h"
#include "app/preferences.h"
#include "app/saved_game.h"
#include "app/system.h"
#include "app/widgets.h"
#include "online/gamecenter.h"
#include "screens/advert.h"
#include "play/bank.h"
#include "app/effects.h"
#include "app/sound.h"
#include "tools/self_play.h"

namespace lumora {

namespace {

// The first label of the server's host name.
std::string hostPrefix(const std::string& address) {
  // Port and path are cut off before the first dot is looked for, so a dot in the path does not
  // count: localhost:80/a.b gives localhost. An address without a scheme is taken as it is.
  std::string host = address;
  const size_t scheme = host.find("://");
  if (scheme != std::string::npos) host = host.substr(scheme + 3);
  host = host.substr(0, host.find_first_of(":/"));
  return host.substr(0, host.find('.'));
}

Op startGameOp() { return op("startGame", startGame); }
Op continueAtStartUpOp() { return op("continueAtStartUp", continueAtStartUp); }

}  // namespace

void registerStartupOps() {
  registerOp(startGameOp());
  registerOp(continueAtStartUpOp());
}

void launch() {
  if (game().flags.startGameFromHere) return;
  game().flags.startGameFromHere = true;
  logLine("VERY FIRST startGame");
  game().loop.after(1, startGame);
}

void clearPreviouslyDisplayedScreens() {
  // At the first start there is no V yet, and so nothing to take down.
  if (!game().v) return;
  Vars& v = V();
  for (engine::Ref* r : {&v.background_D, &v.ad_D, &v.G_ad, &v.G_title, &v.G_intro, &v.G_disclaimer, &v.G_spin,
                         &v.G_splash, &v.G_movingCircles, &v.G_stars})
    engine::removeAndForget(*r);
}

void startGame() {
  logLine("******************** startGame");
  // The alerts of the game before a restart answer nothing once it is gone.
  if (game().platform && game().platform->alerts) game().platform->alerts->dismissAll();
  // The references to the old screens live in the old V, so they are taken down before newVars
  // replaces it.
  clearPreviouslyDisplayedScreens();
  if (game().mixer) game().mixer->stop(0);
  game().v = newVars();
  game().g = Record{};
  // A server given on the command line wins over the one in the settings.
  const std::string server = game().options.server.empty() ? game().settings.server : game().options.server;
  V().serverPrefix = hostPrefix(server);
  initializeRegularGlobalVariablesOnce();
  initializeGameSpecificVariablesOnce();
  loadGame();
  setUnsetGamerVariables();
  // Set after loadGame, so that 1 wins over whatever the saved record held.
  G().set("businessModel", 1);
  zprint('a', "Business Model:" + G().text("businessModel"));
  saveGame();
  system_initialize();
  callOp("setFireworkParameters");
  initSoundAndMusic();
  applyPreferences();
  callOp("initiFacebook");
  callOp("bindNotifications");
  // The listener hangs on the stage, which a restart keeps. The flag is therefore not in V: a
  // second registration would handle each key twice.
  if (V().isSimulator == 1 && !game().flags.developerKeyRegistered) {
    game().flags.developerKeyRegistered = true;
    game().stage.addKeyListener([](const engine::KeyEvent& e) {
      onDeveloperKey(e.name, e.down);
      return false;
    });
  }
  if (game().launchArguments.contains("notification"))
    callOp("notificationListener", {game().launchArguments["notification"]});
  logLine("launch arguments: " + game().launchArguments.dump());
  callOp("products_init");
  splashScreen();
  initIOSgameCenter("startGame", continueGame);
}

void continueGame() {
  if (runDeveloperToolAtStartUp()) return;  // the converter or the self-test runs instead of the game
  callOp("getIPandCountry");
  callOp("prepareVectorFireworks");
  callOp("checkIfConnectCompletedButNotValidated");
  callOp("sendPendingQuestionReports");  // reports made offline go now
  const double t0 = game().realMs();
  loadJSONquestionFiles();
  if (!G().has("copiedShareImage"))
    copyFile("images_title_specific/lumoraad.jpg.txt.txt", platform::Dir::Resources, V().deviceShareFilename,
             platform::Dir::Documents, true);
  // The hold is the loading time, but 2000 ms at the least: 700 ms of loading gives 2000, 3100 ms
  // gives 3100.
  const double d = std::max(2000.0, game().realMs() - t0);
  zprint('a', "splash hold: " + formatNumber(d) + " ms");
  // shownAdAlready outlives V, so a restart in the same process goes past the advert.
  if (V().adAtStartOfGame == "on" && G().text("clickedAd") != "YES" && !game().flags.shownAdAlready) {
    game().flags.shownAdAlready = true;
    go2(GoTo{d, namedOp("adScreen"), json::array({false})});
  } else {
    go2(GoTo{d, continueAtStartUpOp()});
  }
  game().flags.finallyFinishedInit = true;
  game().flags.systemEventsRegistered = true;
  // Holds only for a record that has never come this far; saving at once keeps the next start from
  // setting the dates and the count again.
  if (!G().has("dtStarted")) {
    G().set("dtStarted", getDateTimeValue());
    G().set("dateStarted", getDateString());
    G().set("questionsRightWithHelp", 0);
    saveGame();
  }
  selfPlayStartUp();
}

void continueAtStartUp() {
  removeAd();
  const Vars& v = V();
  const bool agreed = G().text("agreeToTerms") == "yes";
  GoTo next;
  // The order decides. A player who agreed but has no auth_type is asked to connect before the
  // title screen. The later branches are for records without the agreement; the test for more than
  // 0 questions keeps 0 answered of 0 from passing as finished.
  if (agreed && G().text("auth_type").empty()) {
    next = GoTo{1, namedOp("connectScreen"), json::array({"continueAtStartUp"})};
  } else if (agreed) {
    next = GoTo{1, namedOp("titleScreen"), json::array({"continueAtStartUp"})};
  } else if (v.totalNumberOfQuestions > 0 && G().integer("numberOfQuestionsAnswered") == v.totalNumberOfQuestions) {
    next = GoTo{1, namedOp("progressAndRankingScreen")};
  } else if (G().has("ageRangeGiven")) {
    next = GoTo{1, namedOp("disclaimerScreen"), json::array({G().text("ageRangeGiven")})};
  } else {
    next = GoTo{1, namedOp("ageSelectionScreen")};
  }
  go2(next);
}

void splashScreen() {
  Vars& v = V();
  engine::Node& root = game().stage.root();
  engine::removeAndForget(v.background_D);
  const float side = static_cast<float>(1.25 * v.H);
  auto bg =
      engine::newRect(nullptr, static_cast<float>(v.MW) - side / 2, static_cast<float>(v.MH) - side / 2, side, side);
  bg->fill = engine::Paint::vertical({0, 0, 0.8f, 1}, {0, 0, 0.1f, 0.1f});
  // Index 0 puts the background before whatever the root already holds.
  root.insertAt(0, bg);
  v.background_D = bg;

  auto splash = engine::newGroup(&root);
  v.G_splash = splash;
  const std::string logoPath = game().resourcePath("images/quillfenlogo.png");
  const auto size = engine::imageSize(logoPath);
  // An image that cannot be measured counts as twice as wide as high. With W 800 and an image of
  // 400 by 200 the logo grows from 450 by 225 at x 175 to 600 by 300 at x 100, so it stays
  // centred.
  const double aspect = size && size->w > 0 ? static_cast<double>(size->h) / size->w : 0.5;
  const double finalW = 0.75 * v.W, finalH = finalW * aspect;
  const double finalTop = (G().text("phoneHasNotch") == "YES" ? 0.235 : 0.175) * v.H;
  const double startW = 0.75 * finalW, startH = 0.75 * finalH;
  auto logo = engine::newImage(splash.get(), logoPath, static_cast<float>((v.W - startW) / 2),
                               static_cast<float>(finalTop - 0.10 * v.H), static_cast<float>(startW),
                               static_cast<float>(startH));
  logo->alpha = 0;
  engine::TweenSpec fade;
  fade.target = logo;
  fade.time = 1000;
  fade.to.alpha = 1.0f;
  game().loop.tween(fade);
  engine::TweenSpec grow;
  grow.target = logo;
  grow.time = 2500;
  grow.ease = engine::Ease::OutCubic;
  grow.to.x = static_cast<float>((v.W - finalW) / 2);
  grow.to.y = static_cast<float>(finalTop);
  grow.to.width = static_cast<float>(finalW);
  grow.to.height = static_cast<float>(finalH);
  game().loop.tween(grow);
  // The start music comes when the logo settles, even when the first screen has taken the splash down before
  // (and the grow with it). Music that a screen started since then is that screen's choice and stays.
  const int musicStartsBefore = v.musicStarts;
  // Only the address is kept, to be compared later; the record itself may be gone by then.
  const Vars* owner = &v;
  game().loop.after(grow.time, [owner, musicStartsBefore] {
    if (game().v.get() == owner && V().musicStarts == musicStartsBefore) L_startMusic();  // not after a restart
  });
  playSound(v.s_woosh);
  startMovingCircles();
}

// Music that is already current is left alone, so that it does not begin again; -1 makes it loop.
void L_startMusic() {
  if (G().text("agreeToTerms") == "yes" && V().currentMusic != V().startGameMusic) playMusic(V().startGameMusic, -1);
}

}  // namespace lumora

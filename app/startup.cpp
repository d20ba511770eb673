/*
 * Takes the game from launch to its first real screen. The path runs from launch through
 * startGame, which rebuilds the state and shows the splash, to continueGame, which loads the
 * questions, and then through an optional ad to continueAtStartUp, which picks the screen. Vars
 * and G are made anew by each startGame, while game().flags is left alone, so what must happen
 * once per run of the app is guarded there. Handles to displayed objects live in Vars, so the old
 * screens have to be removed before Vars is replaced.
 */
#include "app/startup.h"

#include <algorithm>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/system.h"
#include "app/widgets.h"
#include "online/gamecenter.h"
#include "play/bank.h"
#include "screens/effects.h"
#include "screens/sound.h"
#include "tools/self_play.h"

namespace lumora {

namespace {

// The first label of the server's host name.
std::string hostPrefix(const std::string& address) {
  // Cuts the scheme, then everything from the first colon or slash, then everything from the first
  // dot. A host abc.def.ghi with a scheme before it and a port after it gives abc; text without
  // any of these marks comes back whole.
  std::string host = address;
  const size_t scheme = host.find("://");
  if (scheme != std::string::npos) host = host.substr(scheme + 3);
  host = host.substr(0, host.find_first_of(":/"));
  return host.substr(0, host.find('.'));
}

Op startGameOp() { return op("startGame", startGame); }
Op continueAtStartUpOp() { return op("continueAtStartUp", continueAtStartUp); }
Op adScreenOp() {
  // Only a first argument that is the boolean true forces the ad; a missing argument or one of
  // another type counts as false.
  return opWithArgs("adScreen", [](const Args& a) { adScreen(!a.empty() && a[0].is_boolean() && a[0].get<bool>()); });
}

}  // namespace

void registerStartupOps() {
  registerOp(startGameOp());
  registerOp(continueAtStartUpOp());
  registerOp(adScreenOp());
  registerOp(op("removeAd", removeAd));
}

void launch() {
  // The flag lets the first call through and turns later ones away, so a second launch cannot
  // start the game over.
  if (game().flags.startGameFromHere) return;
  game().flags.startGameFromHere = true;
  logLine("VERY FIRST startGame");
  game().loop.after(1, startGame);
}

void clearPreviouslyDisplayedScreens() {
  // On the very first start there is no Vars yet, and so nothing to remove.
  if (!game().v) return;
  Vars& v = V();
  for (engine::Ref* r : {&v.background_D, &v.ad_D, &v.G_ad, &v.G_title, &v.G_intro, &v.G_disclaimer, &v.G_spin,
                         &v.G_splash, &v.G_movingCircles, &v.G_stars})
    engine::removeAndForget(*r);
}

void startGame() {
  logLine("******************** startGame");
  clearPreviouslyDisplayedScreens();
  if (game().mixer) game().mixer->stop(0);
  // From here on the handles of the former Vars are gone, and G is empty until loadGame fills it.
  // References to the old Vars must not be kept across this point.
  game().v = std::make_unique<Vars>();
  game().g = Record{};
  const std::string server = game().options.server.empty() ? game().settings.server : game().options.server;
  V().serverPrefix = hostPrefix(server);
  // This gives Vars its screen size and base font size. The game-specific set-up,
  // system_initialize and the splash all compute from them, so it has to run before those.
  initializeRegularGlobalVariablesOnce();
  initializeGameSpecificVariablesOnce();
  loadGame();
  setUnsetGamerVariables();
  G().set("businessModel", 1);
  zprint('a', "Business Model:" + G().text("businessModel"));
  saveGame();
  system_initialize();
  callOp("setFireworkParameters");
  initSoundAndMusic();
  callOp("initiFacebook");
  callOp("bindNotifications");
  // The listener reaches nothing inside Vars and stays on the stage when the game starts again.
  // Without the flag each restart would add another, and every key would be handled several times.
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
  // continueGame is handed over as the next step, so the rest of start-up hangs on this call.
  initIOSgameCenter("startGame", continueGame);
}

void continueGame() {
  if (runDeveloperToolAtStartUp()) return;  // the converter or the self-test runs instead of the game
  callOp("getIPandCountry");
  callOp("prepareVectorFireworks");
  callOp("checkIfConnectCompletedButNotValidated");
  const double t0 = game().realMs();
  loadJSONquestionFiles();
  if (!G().has("copiedShareImage"))
    copyFile("images_title_specific/lumoraad.jpg.txt.txt", platform::Dir::Resources, V().deviceShareFilename,
             platform::Dir::Documents, true);
  const double d = std::max(2000.0, game().realMs() - t0);
  zprint('a', "splash hold: " + formatNumber(d) + " ms");
  // shownAdAlready sits in the flags and not in Vars, so a restart within the same run goes
  // straight on. After the ad, its touch handler calls continueAtStartUp itself, which is why only
  // one of the two entries is scheduled.
  if (V().adAtStartOfGame == "on" && G().text("clickedAd") != "YES" && !game().flags.shownAdAlready) {
    game().flags.shownAdAlready = true;
    go2(GoTo{d, adScreenOp(), json::array({false})});
  } else {
    go2(GoTo{d, continueAtStartUpOp()});
  }
  game().flags.finallyFinishedInit = true;
  game().flags.systemEventsRegistered = true;
  // Written on the first start only: later starts find dtStarted in the saved game and keep the
  // original values.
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
  // The order of the cases matters. A player who agreed to the terms goes to the connect screen
  // while auth_type is empty and to the title screen otherwise, whatever the other values are. The
  // cases after that are for players who have not agreed.
  if (agreed && G().text("auth_type").empty()) {
    next = GoTo{1, namedOp("connectScreen"), json::array({"continueAtStartUp"})};
  } else if (agreed) {
    // The total must be above 0, because with no questions loaded a new player's 0 answers would
    // equal a total of 0 and lead to the progress screen.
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
  // A square of 1.25 times the height, centred on the screen: at H = 800 it is 1000 wide and
  // reaches 100 beyond the top and bottom. Index 0 puts it behind everything else on the stage.
  const float side = static_cast<float>(1.25 * v.H);
  auto bg = engine::newRect(nullptr, static_cast<float>(v.MW) - side / 2, static_cast<float>(v.MH) - side / 2, side,
                            side);
  bg->fill = engine::Paint::vertical({0, 0, 0.8f, 1}, {0, 0, 0.1f, 0.1f});
  root.insertAt(0, bg);
  v.background_D = bg;

  auto splash = engine::newGroup(&root);
  v.G_splash = splash;
  const std::string logoPath = game().resourcePath("images/quillfenlogo.png");
  const auto size = engine::imageSize(logoPath);
  // Height over width of the logo file, or 0.5 when its size cannot be read, which also avoids
  // dividing by zero.
  const double aspect = size && size->w > 0 ? static_cast<double>(size->h) / size->w : 0.5;
  const double finalW = 0.75 * v.W, finalH = finalW * aspect;
  const double finalTop = (G().text("phoneHasNotch") == "YES" ? 0.235 : 0.175) * v.H;
  // The logo starts at three quarters of its final size and a tenth of the screen height higher.
  // With W = 400, H = 800, aspect 0.5 and no notch it grows from 225 x 112.5 at (87.5, 60) to 300
  // x 150 at (50, 140).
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
  // The music waits for the end of the growth at 2500 ms, so the woosh is heard first. The fade-in
  // is over by 1000 ms.
  grow.onComplete = L_startMusic;
  game().loop.tween(grow);
  playSound(v.s_woosh);
  startMovingCircles();
}

void L_startMusic() {
  // Before the terms are accepted the splash stays without music. Comparing the names keeps a
  // piece already chosen from starting over.
  if (G().text("agreeToTerms") == "yes" && V().currentMusic != V().startGameMusic)
    playMusic(V().startGameMusic, -1);
}

void adScreen(bool force) {
  Vars& v = V();
  // Shown once per Vars unless forced; startGame makes a new Vars and so clears this mark.
  if (v.firstAndOnlyAdDisplay && !force) return;
  v.firstAndOnlyAdDisplay = true;
  engine::removeAndForget(v.G_ad);
  auto g = engine::newGroup(&game().stage.root());
  v.G_ad = g;
  auto backdrop = engine::newRect(g.get(), 0, 0, static_cast<float>(v.W), static_cast<float>(v.H));
  backdrop->fill = engine::Paint::solid(v.color2a);
  // The picture takes the full height and at most 0.625 of it in width. At H = 800 a screen 400
  // wide gives 400, while one 800 wide gives 500 with 150 of backdrop on each side.
  const double w = v.H * std::min(v.W / v.H, 0.625);
  auto picture = engine::newImage(g.get(), game().resourcePath("images_title_specific/" + v.adFilename),
                                  static_cast<float>((v.W - w) / 2), 0, static_cast<float>(w), static_cast<float>(v.H));
  v.ad_D = picture;
  engine::removeAndForget(v.G_title);
  v.moreGames = true;
  // The picture takes every touch on the screen, the close mark's included.
  backdrop->onTouch = [](engine::TouchEvent& e) {
    adTouch(e);
    return true;
  };
  callOp("reportPage", {1});
  const float side = static_cast<float>(0.095 * v.W);
  auto mark = engine::newImage(g.get(), game().resourcePath("images/closebuttonblack.png"),
                               static_cast<float>(v.W - 0.0575 * v.W), static_cast<float>(0.03 * v.H), side, side);
  // With the anchor in the middle the mark turns about its own centre, and the position given
  // above is that centre.
  mark->anchorX = mark->anchorY = 0.5f;
  engine::TweenSpec turn;
  turn.target = mark;
  turn.time = 6000;
  turn.to.rotation = 360.0f;
  turn.iterations = 0;
  game().loop.tween(turn);
}

void adTouch(engine::TouchEvent& e) {
  if (e.phase != engine::Phase::Ended) return;
  Vars& v = V();
  // The zone is wider than the mark, to be easy to hit: at W = 400 the mark spans about 358 to
  // 396, and the zone starts at 320.
  const bool closeZone = e.x > 0.8 * v.W && e.y < 0.075 * v.H;
  const GoTo update{1, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})};
  if (closeZone) {
    // A YES is never turned back into NO: a player who once tapped the ad and now closes it causes
    // neither a save nor a database update.
    if (G().text("clickedAd") != "YES") {
      G().set("clickedAd", "NO");
      saveGame();
      go2(update);
    }
    removeAd();
    continueAtStartUp();
    return;
  }
  auto notice = [] {
    showAlert("Please Note",
              "The Ad you clicked on will take you to the download page of 'another' great Vespera brand game. "
              "Enjoy! But please, come back later to enjoy this game!",
              {"Okay"}, [](const json& event) {
                if (event.value("action", "") != "clicked") return;
                game().platform->device->openUrl(V().adDownloadLink);
                // Both callbacks run later, so they fetch V() again instead of holding the
                // reference from this call.
                game().loop.after(1000, [] {
                  removeAd();
                  continueAtStartUp();
                });
              });
  };
  if (G().text("clickedAd") != "YES") {
    G().set("clickedAd", "YES");
    saveGame();
    go2(update);
    game().loop.after(1000, notice);
  } else {
    notice();
  }
}

void removeAd() {
  Vars& v = V();
  // Does nothing when no ad is up, so callers need not check. That matters because closing the ad
  // calls this directly and again through continueAtStartUp.
  if (!displayed(v.G_ad)) return;
  engine::removeAndForget(v.ad_D);
  engine::removeAndForget(v.G_ad);
  v.moreGames = false;
}

}  // namespace lumora

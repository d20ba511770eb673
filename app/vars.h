#pragma once
// V: the runtime record. The game's constants, the screen metrics, the screen groups and the transient state
// the screens share. Rebuilt from nothing at every start and restart; never saved.
// Lists that the game indexes from 1 are kept 0-based here: element k of the game is [k - 1].

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/question_set.h"
#include "engine/loop.h"
#include "engine/mixer.h"
#include "engine/node.h"

namespace lumora {

using engine::Color;
using engine::Ref;

struct NativeAlert {
  std::string title, message;
  std::vector<std::string> buttons;
  std::function<void(const nlohmann::json& event)> next;  // may be empty
};

// The fields that every screen shares. Each area of the game keeps its own fields in a struct of its own (its
// *_vars.h), reached through that header; the top layer puts them all together into one V (newVars).
struct Vars {
  virtual ~Vars() = default;

  // ---- Build identity
  std::string version = "1.9";
  std::string buildVersion = "26";
  std::string gameVersion = "1.926";
  std::string appName = "LumoraTrivia";
  std::string iOSAppId, androidAppPackageName;
  std::string gameQuestionsTextFilename = "q-lumora.txt";

  // ---- Platform flags (exactly one is 1)
  int isAndroid = 0, isIOS = 0, isSimulator = 0;

  // ---- Screen metrics
  double W = 0, H = 0, FH = 0, MW = 0, MH = 0;
  double W001 = 0, W002 = 0, W003 = 0, W004 = 0, W005 = 0, W006 = 0, W007 = 0, W008 = 0, W009 = 0, W01 = 0, W02 = 0, W03 = 0, W04 = 0, W05 = 0, W06 = 0, W07 = 0, W08 = 0, W09 = 0, W10 = 0, W20 = 0, W30 = 0, W40 = 0, W50 = 0, W60 = 0, W70 = 0, W80 = 0, W90 = 0;
  double H001 = 0, H002 = 0, H003 = 0, H004 = 0, H005 = 0, H006 = 0, H007 = 0, H008 = 0, H009 = 0, H01 = 0, H02 = 0, H03 = 0, H04 = 0, H05 = 0, H06 = 0, H07 = 0, H08 = 0, H09 = 0, H10 = 0, H20 = 0, H30 = 0, H40 = 0, H50 = 0, H60 = 0, H70 = 0, H80 = 0, H90 = 0;
  double mainFontSize = 0;
  double notchAddY = 0;
  double bottomOfIcons = 0;
  double lastYPos = -77777;

  // ---- Fonts by slot 1..8 (resource paths)
  std::array<std::string, 8> fontFiles;
  const std::string& font(int slot) const { return fontFiles.at(static_cast<size_t>(slot - 1)); }
  std::string textDivider = std::string(59, '=') + "\n";

  // ---- Question bank
  std::vector<std::string> categories, categoryfilenames;
  std::vector<std::string> spinner{"3 Gold"};
  std::vector<std::string> categoryFilenames{"0"};  // by wheel slot; slot 1 has none
  std::vector<std::optional<QuestionSet>> questions;  // by wheel slot; slot 1 is the free-gold wedge
  int freeGoldCategoryIndex = 1;
  int totalNumberOfQuestions = 0;

  // ---- Transitions
  double transitionTime = 650;
  bool transitionInStatus = false;   // "inProcess" while set
  bool transitionOutStatus = false;
  int transitionOutPending = 0;
  int transitionInPending = 0;

  // ---- Sound and music
  double defaultMusicLevel = 0.6;
  int nextChannel = 0;
  int musicChannel = 1;
  std::vector<std::string> gameMusic{"m1365_01.mp3", "m1984_02.mp3", "m2139_05.mp3", "m2422_10.mp3",
                                     "m2717_04.mp3", "m2723_04.mp3", "m2915_03.mp3"};
  std::string answeredRightMusic = "m2521_103.mp3";
  std::string answeredWrongMusic = "wronganswermusic.mp3";
  std::string startGameMusic = "m1961_03.mp3";
  std::string moneyMusic = "m2080_03.mp3";
  std::string levelUpMusic = "m1328_52.mp3";
  std::string levelUpArrives = "m1001_64.mp3";
  std::string readBibleMusic = "neverforget.mp3";
  std::string achievementsMusic1 = "rightanswermusic.mp3", achievementsMusic2 = "bonus.mp3";
  std::string progressScreenMusic = "m1251_01.mp3";
  std::string winCoinsMusic = "m1001_64.mp3";
  std::string notificationSound = "sounds/m1001_64.mp3";
  std::vector<std::string> lastMusicFilenames;
  std::vector<double> lastMusicStartTimes;
  std::string lastMusicFilename;
  std::string currentMusic;
  int musicStarts = 0;  // how many times playMusic started music in this run
  double lastTimeWePlayedHarpSound = 0;
  int fireworkSound = 0;  // the step of the firework pattern, 0 before the first
  double fireworkSoundTimer = -1e9;
  engine::SoundId s_slidedown = 0, s_coins = 0, s_metal = 0, s_horn = 0, s_orchestraHit = 0, s_fanfare = 0,
                  s_harp = 0, s_woosh = 0, s_chime = 0, s_score = 0, s_cashregister = 0, s_crowd1 = 0,
                  s_crowd2 = 0, s_crowdscream = 0, s_bomb = 0, s_gong1 = 0, s_gong2 = 0, s_bolt = 0,
                  s_thunder = 0, s_newselection = 0;
  std::array<engine::SoundId, 4> fireworkSounds{};

  // ---- Game server and links
  std::string serverPrefix;
  std::string accessDatabaseAddress, returnIPandLocationAddress;
  std::string deviceShareURLlink, evangelismLink, jesusFilmLink;
  int numberOfNetworkRequests = 0;
  double lastTimeCheckedForValidation = 0;
  std::vector<std::string> DB_rankList, DB_levelList, DB_accuracyList, DB_nickNameList, DB_locationList,
      DB_facebook_IDlist, DB_scoresList;
  bool gettingRanking = false;

  // ---- Sharing
  std::string deviceShareText = "Check this out! The New LUMORA Trivia Quiz Game!";
  std::string deviceShareFilename = "lumoraad.jpg.txt";

  // ---- Alerts
  std::vector<NativeAlert> nativeAlerts;

  // ---- Colours (red, green, blue, opacity)
  Color color0a{0.44f, 0.66f, 1, 1};
  Color color1a{0, 0, 0.7f, 1};
  Color color2a{0, 0, 0.49f, 1};
  Color color3a{0, 0, 0.245f, 1};
  Color color4a{0, 0, 0.126f, 1};
  Color color5{1, 0.66f, 0.42f, 1};
  Color colorSpinText{1, 1, 1, 1};
  Color color_darkBlue{0, 0, 0.44f, 1};
  Color colorSpinButton{0, 0, 0, 0.25f};
  Color strokeColor1a{0.209f, 0.417f, 0.863f, 1};
  Color strokeColor2a{1, 1, 1, 1};
  std::vector<int> colorsInWheel{232, 150, 27, 243, 231, 48, 91, 178, 88, 69, 123, 191, 229, 42, 52, 167, 71, 149};

  // ---- Registration
  std::vector<std::string> inquiryEmailList{"First Name", "Last Name", "Nickname", "Email Address",
                                            "Confirm Email"};
  std::vector<std::string> badWords{"ass",  "cum",  "fag",  "gay",  "god",  "Jew",  "tit",  "anal", "anus",
                                    "arse", "clit", "cock", "crap", "cunt", "dick", "dumb", "dyke", "fuck",
                                    "gook", "homo", "jerk", "jism", "jugs", "kike", "Paki", "piss", "scum",
                                    "shag", "shit", "slag", "slut", "spic", "suck", "turd", "twat", "wank"};

  // ---- Ranking
  std::vector<std::string> rankHeadings{"Rank", "", "Level & Accuracy", "Nickname"};

  // ---- Bible
  std::vector<std::string> bookNames;      // 66 books and "Contents"
  std::vector<std::string> bookFilenames;  // 66 stems
  int currentAnswerVerseNumber = 1;
  std::string lastQuestionTriedToReanswer;

  // ---- Economy
  int defaultGold = 50, defaultLives = 10;
  int defaultGoldSimulator = 50, defaultLivesSimulator = 10;
  std::vector<int> goldCostForPowerUps{0, 1, 4, 12};
  int costToTryAgain = 5;
  int freeLivesTomorrow = 5;
  int livesForRegistration = 5, goldForRegistration = 10;
  std::vector<int> goldCostForLives{50, 100, 150};
  std::vector<int> livesForGold{4, 10, 18};
  int numberOfLivesReceivedForTradingGold = 0, numberOfGoldTradedForLives = 0;

  // ---- Store products
  std::vector<std::string> productIDs;
  std::vector<std::string> productDescriptions{">20 Lives & 50 Gold  $2.99", ">50 Lives & 100 Gold  $5.99",
                                               ">100 Lives & 250 Gold  $9.99", ">250 Lives & 600 Gold  $18.99",
                                               ">500 Lives & 5000 Gold  $24.99"};
  std::vector<std::string> costForLivesAndGold{"$2.99", "$5.99", "$9.99", "$18.99", "$24.99"};
  std::vector<double> reportingValuesOfMoney{2.99, 5.99, 9.99, 18.99, 24.99};
  std::vector<int> livesForCost{20, 50, 100, 250, 500};
  std::vector<int> goldForCost{50, 100, 250, 600, 5000};
  std::string price = "$0.00";
  std::string itemPurchased = "nothing";
  std::string howManyPurchased = "0";  // lives, a colon and gold of the last purchase

  // ---- Titles, texts and achievements
  std::string gameTitle = "Lumora";
  double gameTitleFontSize = 0;
  std::string gameSubtitle = "Trivia Quiz Game";
  double gameSubtitleFontSize = 0;
  std::string questionsCredit;
  double gameCreditFontSize = 0;
  std::string gameVerse, gameVerseReference;
  std::vector<std::string> achievementLabels{"Level",         "Earnings",      "Shares",        "New Testament",
                                             "Old Testament", "The Prophets", "Anything Goes", "The Gospels"};
  std::vector<std::string> filenamesSuffixes{"level",        "earnings",     "shares",
                                             "newtestament", "oldtestament", "theprophets",
                                             "anythinggoes", "thegospels",   "lumora1"};
  std::vector<std::string> certText{"THE NEW TESTAMENT", "THE OLD TESTAMENT", "THE PROPHETS",
                                    "ANYTHING GOES",     "THE GOSPELS",       "LUMORA"};
  std::string mainGameCertLabel = "Lumora";
  double fontSizeForAchievementLabels = 0;

  // ---- Notifications
  std::string notificationTitleText = "Come Play Another Bible Trivia Question!";
  std::vector<std::string> notificationsTextList{
      "Feed Your Soul! Answer Another Bible Trivia Question!",
      "Connect with God's Word! Answer Another Bible Trivia Question!",
      "Let God's Word Inspire You! Answer Another Bible Trivia Question!"};
  std::vector<int> notifications_addDays{0, 1, 2, 4, 7, 10, 14, 17, 21, 24, 28, 31, 35, 38, 42, 45};
  std::vector<int> notifications_messageNumber{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1};

  // ---- Start-up advert
  std::string adAtStartOfGame = "off";
  std::string adFilename = "vmkqa-portrait-ad.jpg";
  std::string adDownloadLink;
  bool firstAndOnlyAdDisplay = false;
  bool moreGames = false;

  // ---- Play state
  std::optional<std::string> thisAnswerRight;
  int requiredTutorialShowings = 1;
  int achievementsEarned = 0;
  std::string lastQuestionText, lastQuestion;

  // ---- Diagnostics
  int zPrintMode = 0;
  std::string lastEventType;

  // ---- Widgets
  bool displayMessageIsUp = false;
  std::optional<double> yAfterShowingTotals;  // set by the progress screen
  std::string cameToConnectScreenFrom;
  int gameCenterSignedIn = 0;

  // ---- Screen groups and display objects
  Ref G_splash, G_ad, G_message, G_pause, G_pleaseWait, G_icons, G_spin, G_question, G_powerUpIcons,
      G_countDownMeterBorders, G_continue, G_progress, G_summary, G_levelUp, G_achievements, G_certs, G_connect,
      G_emailReg, G_title, G_intro, G_ageSelection, G_disclaimer, G_readBible, G_readBibleContent, G_tutorial,
      G_tutorial2, G_movingCircles, G_stars, G_rays, G_rewardFireworks, G_bigFirework, G_supportUs;
  Ref background_D, ad_D, close_D, pauseBG_D, pause_D, D_pleaseWait;
  Ref G_settings, G_reportSheet;  // the player's settings, and the sheet for reporting a question

  // ---- Answer follow-up: the continue and try-again buttons
  Ref continue_C, continue_B, continueCircles_D, continue2_C, continue2_B, coin_C, cost_D, continueCircles_D2;
  Ref tryAgain_D, hilightTryAgain_D;
  engine::TweenId continueTransition = 0, continueTransition2 = 0;
  Ref progressTitle_D, level_D, countDown_D, countDownMeter_D;
  std::optional<std::string> isAnswerRightThisTime;
  int chosenPowerUp = 0;
  int spinResult = 0;
  std::optional<std::function<void()>> go2AfterAchievements;
  std::string go2AfterAchievementsName;
  std::string cameToTutorialPaneFrom;
  bool noInternet = false;
  std::string gotoURL;
  std::function<void()> goHereAfterSupportUsScreen;
  engine::TweenId fbIconTransition = 0;

  // ---- Title screen
  int reachedTitleScreen = 0;                      // 1 once the title screen was shown in this run
  std::optional<double> lastTimeHelpIconPressed;   // game time of the last press on the help icon
  Ref emailIcon_D, fbIcon_D, fbIconRotatingCircleObj, fbShareIcon_D, deviceShareIcon_D;
  engine::TweenId emailIconTransition = 0, fbShareTransition = 0, deviceShareTransition = 0;
  std::optional<int> resetCounter, resetCounter2, resetCounter3;  // taps of the three test gestures
  std::string goToConnectScreenFrom;
  Ref gameTitle_D, gameSubtitle_D, versionLine_D, playButton_D;

  // ---- Entry screens: age selection, adult check, disclaimer, intro
  std::string heldBackAgeRange;  // the child range chosen, written to G once the sum is solved
  std::string adultCheckAnswer;  // a - b in decimal
  std::string adultCheckEntry;   // the digits typed so far
  Ref adultCheckEntry_D;
  double disclaimerFontSize = 0, introVerseFontSize = 0;  // the sizes the fit loops settled on

  // ---- Tutorial panes
  double tutorialFontSize = 0;  // the size the first pane's fit loop settled on
};

// A new V with the fields of every area of the game; made by the top layer, which knows them all.
std::unique_ptr<Vars> newVars();

// The screen groups of V by field name ("G_title" ...), for scripted runs and dumps.
const std::vector<std::pair<std::string, Ref Vars::*>>& screenGroupFields();

// The font file of a slot (1..8) as fonts/fonts.json in the resources names it; a system face otherwise.
std::string fontFileForSlot(const std::string& resourceDir, int slot);
// The fonts that draw what the slot fonts lack, from fonts/fonts.json, in the order they are tried; only those
// that are there.
std::vector<std::string> fallbackFontFiles(const std::string& resourceDir);

// Fills the general variables: metrics, fonts, colours, music, lists. Logs one line.
void initializeRegularGlobalVariablesOnce();
// Fills this game's own values: titles, texts, links, economy, products. Runs after the first and after
// serverPrefix is set. Logs one line.
void initializeGameSpecificVariablesOnce();
// Fills the screen metrics of V for a content area of w by h.
void setScreenMetrics(Vars& v, double w, double h);

}  // namespace lumora

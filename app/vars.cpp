/*
 * Fills Vars with the values the rest of the game reads: screen measures, fonts, platform flags,
 * book names, links and product ids. The regular set-up runs first, since the game-specific one
 * sizes its fonts from the height set there. Both take their input from the game's options,
 * settings and device info. The file also finds the font files through fonts/fonts.json and offers
 * a table that reaches the screen handles by name.
 */
#include "app/vars.h"

#include <fstream>
#include <sstream>

#include "app/game.h"
#include "engine/text.h"

namespace lumora {

namespace {

// The order matters: a book's index here is its index in both bookNames and bookFilenames. The 66
// names occupy 0 to 65.
const char* kBookNames[] = {
    "Genesis",       "Exodus",        "Leviticus",     "Numbers",         "Deuteronomy",     "Joshua",
    "Judges",        "Ruth",          "1 Samuel",      "2 Samuel",        "1 Kings",         "2 Kings",
    "1 Chronicles",  "2 Chronicles",  "Ezra",          "Nehemiah",        "Esther",          "Job",
    "Psalms",        "Proverbs",      "Ecclesiastes",  "Song of Solomon", "Isaiah",          "Jeremiah",
    "Lamentations",  "Ezekiel",       "Daniel",        "Hosea",           "Joel",            "Amos",
    "Obadiah",       "Jonah",         "Micah",         "Nahum",           "Habakkuk",        "Zephaniah",
    "Haggai",        "Zechariah",     "Malachi",       "Matthew",         "Mark",            "Luke",
    "John",          "Acts",          "Romans",        "1 Corinthians",   "2 Corinthians",   "Galatians",
    "Ephesians",     "Philippians",   "Colossians",    "1 Thessalonians", "2 Thessalonians", "1 Timothy",
    "2 Timothy",     "Titus",         "Philemon",      "Hebrews",         "James",           "1 Peter",
    "2 Peter",       "1 John",        "2 John",        "3 John",          "Jude",            "Revelation"};

void loadFonts(Vars& v) {
  // Slots count from 1 in the code that asks for them and from 0 in the array, so slots 1 to 8
  // land in entries 0 to 7.
  for (int slot = 1; slot <= 8; ++slot)
    v.fontFiles[static_cast<size_t>(slot - 1)] = fontFileForSlot(game().options.resources, slot);
  engine::setFallbackFonts(fallbackFontFiles(game().options.resources));
}

}  // namespace

// The fonts that draw what the slot fonts lack, from fonts/fonts.json, in the order they are tried.
std::vector<std::string> fallbackFontFiles(const std::string& resourceDir) {
  std::vector<std::string> files;
  std::ifstream in(resourceDir + "/fonts/fonts.json");
  std::stringstream ss;
  ss << in.rdbuf();
  // Parsing runs with exceptions off. A missing or broken file yields a value that is no object,
  // and the list comes back empty.
  const auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (!j.is_object() || !j.contains("fallbacks") || !j["fallbacks"].is_array()) return files;
  for (const auto& f : j["fallbacks"]) {
    const std::string path = f.is_string() ? resourceDir + "/fonts/" + f.get<std::string>() : "";
    // An entry that is not text, or whose file cannot be opened, is left out and the others keep
    // their order. So the engine is given only files that could be read at this moment.
    if (!path.empty() && std::ifstream(path)) files.push_back(path);
  }
  return files;
}

// Reads the JSON file on each call and settles on the DejaVu font whenever the file, the list or
// the entry is of no use. Unlike the fallback list, it does not check that the named font file
// exists.
std::string fontFileForSlot(const std::string& resourceDir, int slot) {
  static const std::string fallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::ifstream in(resourceDir + "/fonts/fonts.json");
  if (!in) return fallback;
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (!j.is_object() || !j.contains("slots") || !j["slots"].is_array()) return fallback;
  const auto& slots = j["slots"];
  // Slot 0 would wrap to a huge unsigned index, which the range test below catches like a slot
  // beyond the end of the list.
  const size_t i = static_cast<size_t>(slot - 1);
  if (i >= slots.size() || !slots[i].is_string()) return fallback;
  return resourceDir + "/fonts/" + slots[i].get<std::string>();
}


const std::vector<std::pair<std::string, Ref Vars::*>>& screenGroupFields() {
  // The entries are pointers to members, not to handles, so the table is built once and still fits
  // after startGame replaces Vars. A caller combines an entry with the current Vars to reach the
  // handle. A group not listed here cannot be found through the table, so a new screen group that
  // should be found needs its own line.
  static const std::vector<std::pair<std::string, Ref Vars::*>> fields = {
      {"G_splash", &Vars::G_splash},
      {"G_ad", &Vars::G_ad},
      {"G_message", &Vars::G_message},
      {"G_pause", &Vars::G_pause},
      {"G_pleaseWait", &Vars::G_pleaseWait},
      {"G_icons", &Vars::G_icons},
      {"G_spin", &Vars::G_spin},
      {"G_question", &Vars::G_question},
      {"G_powerUpIcons", &Vars::G_powerUpIcons},
      {"G_countDownMeterBorders", &Vars::G_countDownMeterBorders},
      {"G_continue", &Vars::G_continue},
      {"G_progress", &Vars::G_progress},
      {"G_summary", &Vars::G_summary},
      {"G_levelUp", &Vars::G_levelUp},
      {"G_achievements", &Vars::G_achievements},
      {"G_certs", &Vars::G_certs},
      {"G_connect", &Vars::G_connect},
      {"G_emailReg", &Vars::G_emailReg},
      {"G_title", &Vars::G_title},
      {"G_intro", &Vars::G_intro},
      {"G_ageSelection", &Vars::G_ageSelection},
      {"G_disclaimer", &Vars::G_disclaimer},
      {"G_readBible", &Vars::G_readBible},
      {"G_readBibleContent", &Vars::G_readBibleContent},
      {"G_tutorial", &Vars::G_tutorial},
      {"G_tutorial2", &Vars::G_tutorial2},
      {"G_movingCircles", &Vars::G_movingCircles},
      {"G_stars", &Vars::G_stars},
      {"G_rays", &Vars::G_rays},
      {"G_rewardFireworks", &Vars::G_rewardFireworks},
      {"G_bigFirework", &Vars::G_bigFirework},
      {"G_supportUs", &Vars::G_supportUs},
      {"G_settings", &Vars::G_settings},
      {"G_reportSheet", &Vars::G_reportSheet},
  };
  return fields;
}

// Three digits in a name are thousandths and two digits are hundredths of the width or height.
// With w = 400, W005 is 2, W05 is 20 and W50 is 200. All are plain numbers computed once, so a
// change of size needs a new call; setting W or H alone would leave the rest behind.
void setScreenMetrics(Vars& v, double w, double h) {
  v.W = w;
  v.H = h;
  v.FH = h;
  v.MW = w / 2;
  v.MH = h / 2;
  v.W001 = 0.001 * v.W;
  v.W002 = 0.002 * v.W;
  v.W003 = 0.003 * v.W;
  v.W004 = 0.004 * v.W;
  v.W005 = 0.005 * v.W;
  v.W006 = 0.006 * v.W;
  v.W007 = 0.007 * v.W;
  v.W008 = 0.008 * v.W;
  v.W009 = 0.009 * v.W;
  v.W01 = 0.01 * v.W;
  v.W02 = 0.02 * v.W;
  v.W03 = 0.03 * v.W;
  v.W04 = 0.04 * v.W;
  v.W05 = 0.05 * v.W;
  v.W06 = 0.06 * v.W;
  v.W07 = 0.07 * v.W;
  v.W08 = 0.08 * v.W;
  v.W09 = 0.09 * v.W;
  v.W10 = 0.1 * v.W;
  v.W20 = 0.2 * v.W;
  v.W30 = 0.3 * v.W;
  v.W40 = 0.4 * v.W;
  v.W50 = 0.5 * v.W;
  v.W60 = 0.6 * v.W;
  v.W70 = 0.7 * v.W;
  v.W80 = 0.8 * v.W;
  v.W90 = 0.9 * v.W;
  v.H001 = 0.001 * v.H;
  v.H002 = 0.002 * v.H;
  v.H003 = 0.003 * v.H;
  v.H004 = 0.004 * v.H;
  v.H005 = 0.005 * v.H;
  v.H006 = 0.006 * v.H;
  v.H007 = 0.007 * v.H;
  v.H008 = 0.008 * v.H;
  v.H009 = 0.009 * v.H;
  v.H01 = 0.01 * v.H;
  v.H02 = 0.02 * v.H;
  v.H03 = 0.03 * v.H;
  v.H04 = 0.04 * v.H;
  v.H05 = 0.05 * v.H;
  v.H06 = 0.06 * v.H;
  v.H07 = 0.07 * v.H;
  v.H08 = 0.08 * v.H;
  v.H09 = 0.09 * v.H;
  v.H10 = 0.1 * v.H;
  v.H20 = 0.2 * v.H;
  v.H30 = 0.3 * v.H;
  v.H40 = 0.4 * v.H;
  v.H50 = 0.5 * v.H;
  v.H60 = 0.6 * v.H;
  v.H70 = 0.7 * v.H;
  v.H80 = 0.8 * v.H;
  v.H90 = 0.9 * v.H;
}

void initializeRegularGlobalVariablesOnce() {
  Vars& v = V();
  v.zPrintMode = 1;
  setScreenMetrics(v, game().options.width, game().options.height);
  // Needs H from the line before. system_initialize may shrink this value later, and calling this
  // function again puts back the full size: 40 at H = 800.
  v.mainFontSize = 0.05 * v.H;
  // Only a starting value: getDeviceDetails puts in the real top inset later in start-up.
  v.notchAddY = 0;
  v.bottomOfIcons = 0;
  v.lastYPos = -77777;
  loadFonts(v);
  const platform::DeviceInfo d = game().platform->device->info();
  // The desktop takes the Android side of every branch that is not about Apple's services.
  v.isAndroid = d.platform == "android" || d.platform == "linux" ? 1 : 0;
  // Exactly one of the three flags ends up as 1. Android or Linux wins whatever the environment
  // says; of the others, the simulator environment sets isSimulator and everything else counts as
  // iOS.
  v.isIOS = !v.isAndroid && d.environment != "simulator" ? 1 : 0;
  v.isSimulator = !v.isAndroid && !v.isIOS ? 1 : 0;
  v.bookNames.assign(std::begin(kBookNames), std::end(kBookNames));
  // Contents goes to index 66 and has no partner in bookFilenames, which ends at 65. An index
  // taken from the names must be checked before it is used on the file names.
  v.bookNames.push_back("Contents");
  // The file names are appended one by one, so a repeated call would double the list without this;
  // assign above replaces its list by itself.
  v.bookFilenames.clear();
  for (const char* name : kBookNames) {
    std::string stem;
    // Only spaces are dropped, and case and digits stay: 1 Samuel becomes 1Samuel, Song of Solomon
    // becomes SongofSolomon.
    for (const char* c = name; *c; ++c)
      if (*c != ' ') stem += *c;
    v.bookFilenames.push_back(stem);
  }
  zprint('a', "initializeRegularGlobalVariablesOnce");
}

void initializeGameSpecificVariablesOnce() {
  Vars& v = V();
  v.zPrintMode = 1;
  const Settings& s = game().settings;
  // A server given in the options wins over the one in the settings, by the same rule startGame
  // uses for serverPrefix. The two must agree, or the prefix would name another host than the one
  // being called.
  const std::string server = game().options.server.empty() ? s.server : game().options.server;
  // Both addresses end in a question mark, ready for the query to be appended.
  v.accessDatabaseAddress = server + "/accessTriviaLumora/accessDatabase.php?";
  v.returnIPandLocationAddress = server + "/accessTriviaLumora/returnIPandLocation.php?";
  v.deviceShareURLlink = s.deviceShareURLlink;
  v.evangelismLink = s.evangelismSite + "/pages/knowing-god.html";
  v.jesusFilmLink = s.jesusFilmLink;
  v.iOSAppId = s.iOSAppId;
  v.androidAppPackageName = s.androidAppPackageName;
  v.adDownloadLink = s.adDownloadLink;
  v.adAtStartOfGame = s.adAtStartOfGame;
  v.gameTitleFontSize = 0.052 * v.H;
  v.gameSubtitleFontSize = 0.05 * v.H;
  v.gameCreditFontSize = 0.0275 * v.H;
  // Sizes here are shares of the height, so they follow the screen: at H = 800 this one is 0.64 *
  // 40 = 25.6.
  v.fontSizeForAchievementLabels = 0.64 * 0.05 * v.H;
  v.questionsCredit = "Questions and Answers\nby the Lumora team and HVTC";
  v.gameVerse =
      "     For the word of God is living and active, and sharper than any two-edged sword, piercing even to the "
      "dividing of soul and spirit, of both joints and marrow, and is able to discern the thoughts and intentions "
      "of the heart.";
  v.gameVerseReference = "Hebrews 4:12 (WEB)";
  const platform::DeviceInfo d = game().platform->device->info();
  // The store is tested before the platform, so an Amazon device gets the Amazon ids although its
  // platform is Android. The lists differ in more than the prefix: the largest pack is g1000l400
  // at Amazon and g5000l500 elsewhere.
  if (d.store == "amazon")
    v.productIDs = {"amz-g50l20", "amz-g100l50", "amz-g250l100", "amz-g600l250", "amz-g1000l400"};
  else if (d.platform == "ios")
    v.productIDs = {"lm_g50l20", "lm_g100l50", "lm_g250l100", "lm_g600l250", "lm_g5000l500"};
  else
    v.productIDs = {"g50l20", "g100l50", "g250l100", "g600l250", "g5000l500"};
  zprint('a', "initializeGameSpecificVariablesOnce");
}

}  // namespace lumora

/*
 * Ties the game to the device: it copies the device's details into G, prepares screen and random
 * numbers, and reacts to application events, memory warnings and keys. system_initialize runs
 * during startGame, after the screen size is known and the saved game is loaded, since it scales
 * the font and looks for a database id. Details kept in G under names such as phoneHasNotch are
 * read later by the screens for their layout.
 */
#include "app/system.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"

namespace lumora {

double getDateTimeValue() { return std::floor(game().epochSeconds()); }

std::string getDateString() {
  // The time is cut to whole seconds and turned into the device's local time. tm_year counts from
  // 1900 and tm_mon from 0, hence the two additions.
  const std::time_t t = static_cast<std::time_t>(getDateTimeValue());
  std::tm local{};
  localtime_r(&t, &local);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  zprint('a', std::string("dateString='") + buf + "'");
  return buf;
}

namespace {
void applySystemBars(const platform::DeviceInfo& d) {
  // Text that is no number gives 0, which the test below treats like a modern level. Level 18 gets
  // lowProfile, and 19 the sticky immersive mode, which Android offers from that level on.
  const int api = std::atoi(d.apiLevel.c_str());
  game().platform->device->setSystemBarMode(api > 0 && api < 19 ? "lowProfile" : "immersiveSticky");
}
}  // namespace

void getDeviceDetails() {
  const platform::DeviceInfo d = game().platform->device->info();
  Vars& v = V();
  G().set("environment", d.environment);
  G().set("platform", d.platform);
  G().set("deviceManufacturer", d.manufacturer);
  G().set("deviceModel", d.model);
  G().set("systemLocaleCountry", d.localeCountry);
  G().set("systemLocaleLanguage", d.localeLanguage);
  G().set("deviceID", d.platform == "ios" ? d.vendorId : d.deviceId);
  zprint('Y', "deviceID:" + G().text("deviceID"));
  G().set("deviceArchitecture", d.architecture);
  v.notchAddY = d.safeAreaTop;
  if (v.notchAddY > 0) G().set("phoneHasNotch", "YES");
  // The simulator is tested before iOS, so a simulated iPhone is stored as simulator and gets no
  // iOSversion. Android comes first and is stored by its API level wherever it runs.
  if (d.platform == "android") {
    G().set("androidApiLeveloriOSmodel", d.apiLevel);
    applySystemBars(d);
  } else if (d.environment == "simulator") {
    G().set("androidApiLeveloriOSmodel", "simulator");
  } else if (d.platform == "ios") {
    G().set("androidApiLeveloriOSmodel", d.model);
    char* end = nullptr;
    const double version = std::strtod(d.platformVersion.c_str(), &end);
    // The whole text must be one number: 17.5 is stored as 17.5, while 17.5.1 or an empty text is
    // stored as 0.
    const bool number = end != d.platformVersion.c_str() && *end == '\0';
    G().set("iOSversion", number ? version : 0.0);
    zprint('Y', "iOSversion:" + G().text("iOSversion"));
  } else {
    G().set("androidApiLeveloriOSmodel", d.platform);
  }
  G().set("store", d.store);
}

void system_initialize() {
  Vars& v = V();
  // A seed from the options makes the random numbers repeatable; otherwise the current second is
  // used.
  game().rng.seed(game().options.seed ? *game().options.seed : static_cast<unsigned>(getDateTimeValue()));
  game().platform->device->keepScreenOn(true);
  game().platform->device->setStatusBarHidden(true);
  // Positions are those of top-left corners: the engine's objects are anchored there by default.
  getDeviceDetails();
  zprint('Y', "platform:" + G().text("platform") + ", environment:" + G().text("environment") +
                  ", country:" + G().text("systemLocaleCountry") + ", language:" + G().text("systemLocaleLanguage") +
                  ", deviceID:" + G().text("deviceID") + ", store:" + G().text("store"));
  saveGame();
  zprint('a', "G.DB_id:" + G().text("DB_id", "nil"));
  // Without an id, or with the id 0, one is asked for from the database; a saved id is kept.
  if (!G().has("DB_id") || G().text("DB_id") == "0")
    callOp("accessDB", {json{{"command", "getDB_id"}}});
  // Tall or notched screens get smaller text. At 1000 x 2000 the ratio 2 is above 1.78, so a size
  // of 100 becomes 84. This multiplies the current value, so it must run once after each time the
  // base size is set.
  if (v.H / v.W > 16.0 / 9.0 || G().text("phoneHasNotch") == "YES") v.mainFontSize *= 0.84;
}

void onSystemEvent(const std::string& type) {
  zprint('Y', "----------------------------------------");
  zprint('Y', "System Event: " + type);
  zprint('Y', "----------------------------------------");
  Vars& v = V();
  // The same event twice in a row is handled once. A suspend counts again only after some other
  // event, such as a resume, has come between.
  if (type == v.lastEventType) return;
  v.lastEventType = type;
  auto& device = *game().platform->device;
  if (type == "applicationSuspend" || type == "applicationExit") flushSavedGame();  // the app may be killed now
  if (type == "applicationSuspend") {
    device.keepScreenOn(false);
  } else if (type == "applicationResume") {
    device.keepScreenOn(true);
    const platform::DeviceInfo d = device.info();
    // The bar mode is set again on return to the app, with the same choice as at start-up.
    if (d.platform == "android") applySystemBars(d);
    if (d.platform == "ios" && device.badge() > 0) device.setBadge(0);
    callOp("addLivesEveryDayIfZero");
    zprint('Y', "application Resumed Successful");
  }
}

std::string showMemoryInfo() {
  const double m = std::floor(static_cast<double>(game().platform->device->memoryInUseKb())) / 1024.0;
  const double textureBytes = game().renderer ? static_cast<double>(game().renderer->textureMemoryBytes()) : 0;
  // Bytes are cut to whole KB before they become MB: 1,572,864 bytes are 1536 KB and print as
  // 1.500. Without a renderer the texture part is 0.
  const double t = std::floor(textureBytes / 1024.0) / 1024.0;
  char buf[160];
  std::snprintf(buf, sizeof buf, "Memory Usage:MEMORY=%.3f MB, Texture Usage:TEXTURE=%.3f MB, Total Memory Used:TOTAL=%.3f MB",
                m, t, m + t);
  return buf;
}

void onMemoryWarning() {
  zprint('*', "********************* RECEIVED MEMORY WARNING FROM DEVICE OS ******************");
  zprint('*', "Memory BEFORE garbage collection : " + showMemoryInfo());
  // What can be made again from files is let go: textures of pictures and texts, decoded picture files.
  if (game().renderer) game().renderer->releaseCaches();
  engine::releaseImageSurfaces();
  zprint('*', "Memory AFTER garbage collection : " + showMemoryInfo());
}

void onDeveloperKey(const std::string& name, bool down) {
  logLine("Key '" + name + "' was pressed " + (down ? "down" : "up"));
  // Acts on release, so holding the key down does not produce a row of pictures. The name carries
  // the time in seconds.
  if (name == "Space" && !down && game().renderer) {
    const std::string file = game().platform->files->path(
        platform::Dir::Documents, "screenshot-" + formatNumber(getDateTimeValue()) + ".png");
    game().renderer->savePng(file);
  }
}

}  // namespace lumora

// The browser's services. The page (web/site/) passes the screen, the safe area and a device id it keeps in
// the browser's storage as options, mounts the documents folder from IndexedDB and feeds the phone's
// on-screen keyboard in through lumora_web_text and lumora_web_key.
#ifdef __EMSCRIPTEN__

#include "platform/web.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstring>
#include <map>

#include "platform/desktop_services.h"

// Pulls in the JavaScript that SDL's audio needs (web/library.js).
extern "C" void lumora_web_include();

namespace platform {

namespace {

// ---- Lasting storage of the documents folder ----

EM_JS(void, lumora_persist_js, (), {
  // One copy at a time: a change made during a copy is copied after it.
  if (Module.lumoraSync) {
    Module.lumoraSync.again = true;
    return;
  }
  Module.lumoraSync = {again : false};
  const copy = () => FS.syncfs(false, (err) => {
    if (err) console.error("lumora: the documents could not be kept in IndexedDB", err);
    else Module.lumoraPersisted = (Module.lumoraPersisted || 0) + 1;
    const again = Module.lumoraSync.again;
    Module.lumoraSync.again = false;
    if (again) copy();
    else Module.lumoraSync = null;
  });
  copy();
});

// ---- Links and the share sheet ----

EM_JS(void, lumora_open_js, (const char* url), {
  // A new tab, which does not get a handle on the game's page.
  window.open(UTF8ToString(url), "_blank", "noopener");
});

EM_JS(void, lumora_share_js, (int id, const char* textC, const char* linkC, const char* pictureC), {
  const text = UTF8ToString(textC), link = UTF8ToString(linkC), picture = UTF8ToString(pictureC);
  const done = (how) => Module._lumora_web_share_done(id, how);  // 0 shared, 1 copied, 2 cancelled, 3 none
  const words = [ text, link ].filter((s) => s).join("\n");
  const copy = () => {
    if (!words || !navigator.clipboard) return done(3);
    navigator.clipboard.writeText(words).then(() => done(1), () => done(3));
  };
  if (!navigator.share) return copy();
  const data = {};
  if (text) data.text = text;
  if (link) data.url = link;
  if (picture) {
    try {
      const bytes = FS.readFile(picture);
      const name = picture.split("/").pop().replace(/\.txt$/, "");
      const type = name.endsWith(".png") ? "image/png" : "image/jpeg";
      const file = new File([bytes], name, {type : type});
      if (navigator.canShare && navigator.canShare({files : [file]})) data.files = [file];
    } catch (e) {
      console.error("lumora: the picture to share could not be read", e);
    }
  }
  navigator.share(data).then(() => done(0), (e) => (e && e.name == "AbortError") ? done(2) : copy());
});

class WebDevice : public DesktopDevice {
 public:
  using DesktopDevice::DesktopDevice;
  void vibrate() override {
    DesktopDevice::vibrate();
    EM_ASM({ if (navigator.vibrate) navigator.vibrate(200); });
  }
  long memoryInUseKb() const override { return EM_ASM_INT({ return HEAPU8.length / 1024; }); }

 protected:
  void openLink(const std::string& url) override { lumora_open_js(url.c_str()); }
};

// The share sheet of the browser where it has one; else the words go to the clipboard and a small sheet of
// ours says so. The rating prompt is the desktop's: the store page, here in a new tab.
class WebShare : public Share {
 public:
  WebShare(std::unique_ptr<Share> desktop, Platform& p) : desktop_(std::move(desktop)), platform_(p) {}
  bool canShowChooser() const override { return true; }
  void show(const ShareItems& items, std::function<void()> done) override {
    const int id = ++lastId_;
    pending()[id] = [this, items, done](int how) {
      static const char* kHow[] = {"shared", "copied", "cancelled", "unavailable"};
      platform_.calls.record({"share",
                              "sheet",
                              {{"picture", items.picturePath},
                               {"text", items.text},
                               {"link", items.link},
                               {"clipboard", how == 1 ? "set" : "none"},
                               {"outcome", kHow[how < 0 || how > 3 ? 3 : how]}}});
      if (how == 1) {
        platform_.alerts->show({"Shared", "Copied to the clipboard.", {"Okay"}}, [done](const AlertResult&) {
          if (done) done();
        });
      } else if (done) {
        done();
      }
    };
    lumora_share_js(id, items.text.c_str(), items.link.c_str(), items.picturePath.c_str());
  }
  void askForRating(const RatingTarget& target) override { desktop_->askForRating(target); }

  static std::map<int, std::function<void(int)>>& pending() {
    static std::map<int, std::function<void(int)>> calls;
    return calls;
  }

 private:
  std::unique_ptr<Share> desktop_;
  Platform& platform_;
  int lastId_ = 0;
};

// Pushes typed text as the window's own text events, in pieces that fit one event.
void pushText(const char* utf8) {
  const size_t n = std::strlen(utf8);
  size_t at = 0;
  while (at < n) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    size_t len = std::min(n - at, sizeof e.text.text - 1);
    while (len > 0 && at + len < n && (static_cast<unsigned char>(utf8[at + len]) & 0xC0) == 0x80) --len;
    if (len == 0) break;
    std::memcpy(e.text.text, utf8 + at, len);
    SDL_PushEvent(&e);
    at += len;
  }
}

}  // namespace

void persistDocuments() { lumora_persist_js(); }

std::unique_ptr<Platform> newWebPlatform(const DesktopSetup& s) {
  lumora_web_include();
  DeviceInfo info = deviceInfoFor(s.profile);
  info.manufacturer = "Web";
  info.model = "Browser";
  info.architecture = "wasm32";
  char language[16] = {0};
  EM_ASM({ stringToUTF8((navigator.language || "en-US").slice(0, 15), $0, 16); }, language);
  if (std::strlen(language) >= 5 && language[2] == '-') {
    info.localeLanguage = std::string(language, 2);
    info.localeCountry = std::string(language + 3, 2);
  }
  auto p = newPlatformWith(s, newFetchHttp(s.offline, s.httpTimeoutMs),
                           [&info](CallLog& calls) { return std::make_unique<WebDevice>(info, calls); });
  p->share = std::make_unique<WebShare>(std::move(p->share), *p);
  p->files->onDocumentsChanged(persistDocuments);
  return p;
}

// The tools that build a platform of their own (the self-test) get the browser's in the browser.
std::unique_ptr<Platform> newDesktopPlatform(const DesktopSetup& s) { return newWebPlatform(s); }

}  // namespace platform

extern "C" {

// The page's share call has ended: how = 0 shared, 1 copied to the clipboard, 2 cancelled, 3 not possible.
EMSCRIPTEN_KEEPALIVE void lumora_web_share_done(int id, int how) {
  auto& pending = platform::WebShare::pending();
  auto it = pending.find(id);
  if (it == pending.end()) return;
  auto call = std::move(it->second);
  pending.erase(it);
  call(how);
}

// Text from the phone's on-screen keyboard.
EMSCRIPTEN_KEEPALIVE void lumora_web_text(const char* utf8) { platform::pushText(utf8); }

// A key of the on-screen keyboard that is no text: 8 backspace, 13 enter.
EMSCRIPTEN_KEEPALIVE void lumora_web_key(int code) {
  const SDL_Keycode sym = code == 8 ? SDLK_BACKSPACE : code == 13 ? SDLK_RETURN : SDLK_UNKNOWN;
  if (sym == SDLK_UNKNOWN) return;
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
}

// Whether a text field has the keyboard: the page then focuses its own input, so the phone shows its keyboard.
EMSCRIPTEN_KEEPALIVE int lumora_web_wants_keyboard() { return SDL_IsTextInputActive() ? 1 : 0; }
}

#endif

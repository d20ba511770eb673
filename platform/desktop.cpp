/*
 * Puts together the platform for a desktop window: alert boxes and text fields drawn on the
 * stage's overlay, a device described by a profile, and the services made elsewhere. Typed text
 * and keys go from the stage to the one field that has the focus; an alert gets its fields from
 * the platform's text fields and reads them when it closes. The answer to an alert leaves through
 * the post function and not as a direct call. Without a stage nothing is drawn, but alerts and
 * fields keep their state and can be driven by their methods.
 */
#include "platform/desktop.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/loop.h"
#include "platform/desktop_services.h"

// POSIX leaves this declaration to the program; openLink passes the environment on to the shell it
// starts.
extern char** environ;

namespace platform {

namespace {

std::string machineId() {
  std::ifstream in("/etc/machine-id");
  std::string id;
  if (in) std::getline(in, id);
  // A missing or empty file falls back to the host name, so an id taken from it changes when the
  // machine is renamed.
  if (id.empty()) {
    char host[256] = {0};
    // One byte less than the buffer, which starts as zeros, so a name that fills it still ends in
    // NUL.
    gethostname(host, sizeof host - 1);
    id = host;
  }
  return id;
}

// The same text gives the same 16 digits, with leading zeros kept. This is a plain spreading hash,
// not a cryptographic one.
std::string hashHex(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// ---- Alert boxes drawn in the game's window ----

class DesktopAlerts : public Alerts {
 public:
  // The text fields of a box come from the platform's own, built after the alerts.
  DesktopAlerts(engine::Stage* stage, std::string font, float w, float h, Post post, Platform& platform)
      : stage_(stage), font_(std::move(font)), w_(w), h_(h), post_(std::move(post)), platform_(platform) {
    if (!stage_) return;
    // Tab is handled only on key down and while the top box has fields. The listener holds this
    // object by plain pointer, so the alerts must live as long as the stage sends keys.
    stage_->addKeyListener([this](const engine::KeyEvent& e) {
      if (!e.down || e.name != "Tab" || boxes_.empty() || boxes_.back().fields.empty()) return false;
      focusNextField();
      return true;
    });
  }

  void show(const AlertInfo& alert, std::function<void(const AlertResult&)> done) override {
    Box box;
    box.info = alert;
    box.done = std::move(done);
    // The box now on top gives up its focus before the new one takes it; finish shows its fields
    // again once it is on top once more.
    if (!boxes_.empty())
      for (auto& f : boxes_.back().fields) {  // a box's fields never show through another
        f->focus(false);
        f->setVisible(false);
      }
    // The depth is the number of boxes already up, since the new one is added only at the end.
    // Without a stage the fields are still made, so the result can carry their values.
    if (stage_) box.group = draw(alert, static_cast<int>(boxes_.size()), box.fields);
    else box.fields = makeFields(alert, {});
    if (!box.fields.empty()) box.fields.front()->focus(true);
    boxes_.push_back(std::move(box));
  }

  std::vector<AlertInfo> onDisplay() const override {
    std::vector<AlertInfo> out;
    for (const auto& b : boxes_) out.push_back(b.info);
    return out;
  }

  // Presses a button of the top box only, counted from 1. A number out of range changes nothing
  // and gives false.
  bool press(int index) override {
    if (boxes_.empty()) return false;
    const int count = static_cast<int>(boxes_.back().info.buttons.size());
    if (index < 1 || index > count) return false;
    finish(boxes_.size() - 1, AlertResult{"clicked", index});
    return true;
  }

  // Closes the top box with button index 0, which no real button has, so the callback can tell it
  // from a press.
  bool dismiss() override {
    if (boxes_.empty()) return false;
    finish(boxes_.size() - 1, AlertResult{"cancelled", 0});
    return true;
  }

 private:
  struct Box {
    AlertInfo info;
    std::function<void(const AlertResult&)> done;
    // A weak reference: the drawn nodes belong to the stage, and it also serves as the box's
    // identity in the touch handlers.
    engine::Ref group;
    std::vector<std::shared_ptr<TextField>> fields;
  };

  // Closes box i, which need not be the top one. Both the buttons and the methods above end here,
  // so each box gives one result.
  void finish(size_t i, AlertResult result) {
    // Taken out of the list first, so that whatever the steps below set off, such as a field's
    // listener, no longer finds this box.
    Box box = std::move(boxes_[i]);
    boxes_.erase(boxes_.begin() + static_cast<long>(i));
    // The values must be read before the fields are released, in the order of the alert's field
    // list.
    for (const auto& f : box.fields) result.values.push_back(f->text());
    for (const auto& f : box.fields) f->focus(false);
    box.fields.clear();  // the fields go with their box
    engine::removeAndForget(box.group);
    // After the erase, i equals the size only if the closed box was the top one. Of three boxes,
    // closing index 2 leaves size 2 and uncovers index 1; closing index 0 leaves the top box as it
    // was.
    if (!boxes_.empty() && i == boxes_.size()) {
      auto& top = boxes_.back();
      for (auto& f : top.fields) f->setVisible(true);
      if (!top.fields.empty()) top.fields.front()->focus(true);
    }
    if (box.done) {
      auto done = std::move(box.done);
      // The posted function holds its own copies of the callback and the result, because the box
      // is gone when finish returns.
      post_(0, [done, result] { done(result); });
    }
  }

  // Needs a box with at least one field, which the key listener has checked. After the last of
  // three fields, (2 + 1) % 3 leads back to the first; if none has the focus, the first gets it.
  void focusNextField() {
    auto& fields = boxes_.back().fields;
    size_t next = 0;
    for (size_t k = 0; k < fields.size(); ++k)
      if (fields[k]->focused()) next = (k + 1) % fields.size();
    fields[next]->focus(true);
  }

  // The box's text fields, one at each given place (x, y, width, height); without places, unseen ones.
  std::vector<std::shared_ptr<TextField>> makeFields(const AlertInfo& a, const std::vector<TextFieldSpec>& places) {
    std::vector<std::shared_ptr<TextField>> out;
    // Without a text field service the alert has no fields, and its result carries no values.
    if (!platform_.textFields) return out;
    for (size_t k = 0; k < a.fields.size(); ++k) {
      TextFieldSpec spec = k < places.size() ? places[k] : TextFieldSpec{};
      spec.fontFile = font_;
      auto f = platform_.textFields->create(spec);
      f->setText(a.fields[k].value);
      out.push_back(std::move(f));
    }
    return out;
  }

  // Lays the box out from the window's top edge, with y as the running position, and moves
  // everything down at the end, when the height is known.
  engine::Ref draw(const AlertInfo& a, int depth, std::vector<std::shared_ptr<TextField>>& fields) {
    using namespace engine;
    auto g = newGroup(&stage_->overlay());
    auto veil = newRect(g.get(), 0, 0, w_, h_);
    veil->fill = Paint::solid({0, 0, 0, 0.45f});
    veil->onTouch = [](TouchEvent&) { return true; };  // a native box is modal
    const float boxW = w_ * 0.8f, pad = w_ * 0.04f;
    const float titleSize = h_ * 0.028f, textSize = h_ * 0.024f, buttonH = h_ * 0.06f;
    // The height of 10 is only a start value; the real one is set after the buttons are placed.
    auto box = newRoundedRect(g.get(), (w_ - boxW) / 2, 0, boxW, 10, w_ * 0.03f);
    box->fill = Paint::solid({0.96f, 0.96f, 0.97f, 1});
    float y = pad;
    auto title = newText(g.get(), a.title, box->x + pad, 0, boxW - 2 * pad, font_, titleSize, Align::Center);
    title->fill = Paint::solid({0.05f, 0.05f, 0.1f, 1});
    title->y = y;
    y += title->contentHeight() + pad * 0.5f;
    auto text = newText(g.get(), a.message, box->x + pad, y, boxW - 2 * pad, font_, textSize, Align::Center);
    text->fill = Paint::solid({0.15f, 0.15f, 0.2f, 1});
    y += text->contentHeight() + pad;
    // Each text field under its label; the fields themselves are placed once the box has its height.
    std::vector<TextFieldSpec> places;
    for (const auto& field : a.fields) {
      auto label = newText(g.get(), field.label, box->x + pad, y, boxW - 2 * pad, font_, textSize * 0.8f);
      label->fill = Paint::solid({0.3f, 0.3f, 0.35f, 1});
      y += label->contentHeight() + pad * 0.2f;
      TextFieldSpec place;
      place.x = box->x + pad;
      place.y = y;
      place.width = boxW - 2 * pad;
      place.height = textSize * 1.9f;
      place.fontSize = textSize;
      places.push_back(place);
      y += place.height + pad * 0.5f;
    }
    if (!a.fields.empty()) y += pad * 0.5f;
    // At least 1, so that an alert without buttons does not divide by zero below.
    const size_t n = std::max<size_t>(1, a.buttons.size());
    // Side by side when they fit on one line each, else one under the other, as the phones do.
    const float sideBySide = (boxW - pad * static_cast<float>(n + 1)) / static_cast<float>(n);
    // On a window 400 wide the box is 320 and the pad 16, so two buttons get (320 - 48) / 2 = 136
    // each, and a label wider than 120 stacks them. More than two are stacked whatever their
    // labels.
    bool stacked = n > 2;
    for (const auto& label : a.buttons)
      if (newText(nullptr, label, 0, 0, 0, font_, textSize)->contentWidth() > sideBySide - pad) stacked = true;
    const float bw = stacked ? boxW - 2 * pad : sideBySide;
    std::vector<NodePtr> parts;
    for (size_t i = 0; i < a.buttons.size(); ++i) {
      const float bx = stacked ? box->x + pad : box->x + pad + static_cast<float>(i) * (bw + pad);
      const float by = stacked ? y + static_cast<float>(i) * (buttonH + pad * 0.5f) : y;
      auto b = newRoundedRect(g.get(), bx, by, bw, buttonH, buttonH * 0.3f);
      b->fill = Paint::solid({0.15f, 0.35f, 0.85f, 1});  // white labels at 5.9 : 1
      b->label = a.buttons[i];
      // Counted from 1, as in press, so a touch and a call give the same result.
      const int index = static_cast<int>(i) + 1;
      // Weak, because the group owns the button and the button owns this handler: a strong
      // reference would be a cycle that keeps the box in memory.
      engine::Ref weakGroup = g;
      b->onTouch = [this, index, weakGroup](TouchEvent& e) {
        if (e.phase == Phase::Ended) {
          // The box is looked up by its group at the time of the touch, since its place in the
          // list shifts when a lower box closes.
          for (size_t k = 0; k < boxes_.size(); ++k)
            if (boxes_[k].group.lock() == weakGroup.lock()) {
              finish(k, AlertResult{"clicked", index});
              // finish has erased entry k, so the search must stop here.
              break;
            }
        }
        return true;
      };
      auto t = newText(g.get(), a.buttons[i], bx, 0, bw, font_, textSize, Align::Center);
      t->y = by + (buttonH - t->contentHeight()) / 2;
      t->fill = Paint::solid({1, 1, 1, 1});
    }
    // Each stacked button counts with a gap of half a pad, the last one included.
    const float buttonsH = stacked ? static_cast<float>(n) * (buttonH + pad * 0.5f) : buttonH;
    box->height = y + buttonsH + pad;
    // Centre the whole box vertically, a little lower for every box already up.
    const float top = (h_ - box->height) / 2 + static_cast<float>(depth) * h_ * 0.02f;
    // A box 300 high in a window of 800 moves down by 250, and the third box up by 32 more. The
    // veil stays where it is, or it would leave a strip of the window uncovered.
    for (const auto& c : g->children())
      if (c != veil) c->y += top;
    // The text fields are not children of this group, so their places need the same shift
    // separately.
    for (auto& place : places) place.y += top;
    // Made after the box, so that they are added to the overlay above it.
    fields = makeFields(a, places);
    return g;
  }

  // May be null; then nothing is drawn.
  engine::Stage* stage_;
  std::string font_;
  float w_, h_;
  Post post_;
  Platform& platform_;
  // From the bottom box to the top one: the last is the one that keys, press and dismiss act on.
  std::vector<Box> boxes_;
};

// ---- Single-line text fields drawn in the game's window, fed by SDL text input ----

class DesktopTextField : public TextField, public std::enable_shared_from_this<DesktopTextField> {
 public:
  DesktopTextField(engine::Stage* stage, TextFieldSpec spec, std::function<void(DesktopTextField*)> onFocus)
      : stage_(stage), spec_(std::move(spec)), onFocus_(std::move(onFocus)) {}
  ~DesktopTextField() override { engine::removeAndForget(group_); }

  // Separate from the constructor because weak_from_this only works once a shared_ptr owns the
  // field; create calls it right after make_shared.
  void build() {
    if (!stage_) return;
    using namespace engine;
    auto g = newGroup(&stage_->overlay());
    auto box = newRect(g.get(), spec_.x, spec_.y, spec_.width, spec_.height);
    box->fill = Paint::solid({1, 1, 1, 1});
    box->strokeColor = {0.5f, 0.5f, 0.55f, 1};
    box->strokeWidth = 2;
    // The touch handler must not keep the field alive, nor use it after its owner has let it go.
    std::weak_ptr<DesktopTextField> self = weak_from_this();
    box->onTouch = [self](TouchEvent& e) {
      if (e.phase == Phase::Began)
        if (auto s = self.lock()) s->focus(true);
      return true;
    };
    auto t = newText(g.get(), "", spec_.x + spec_.height * 0.2f, spec_.y, 0, spec_.fontFile, spec_.fontSize);
    t->fill = Paint::solid({0.1f, 0.1f, 0.1f, 1});
    auto caret = newRect(g.get(), 0, spec_.y + spec_.height * 0.15f, std::max(2.0f, spec_.height * 0.06f),
                         spec_.height * 0.7f);
    caret->fill = Paint::solid({0.1f, 0.3f, 0.9f, 1});
    group_ = g;
    text_D = t;
    caret_D = caret;
    // Must follow the three assignments above: refresh does nothing while the nodes are unknown.
    refresh();
  }

  std::string text() const override { return text_; }
  // Sets the text without telling the listener; only typing and backspace report Editing.
  void setText(const std::string& text) override {
    text_ = text;
    refresh();
  }
  void focus(bool on) override {
    // A repeated call does nothing, so Began and Ended are reported only on a real change.
    if (on == focused_) return;
    focused_ = on;
    if (on) {
      // Comes before Began: the callback takes the focus from the previous field, whose Ended and
      // stop of text input are then over before this field starts its own.
      onFocus_(this);
      emit(TextFieldPhase::Began);
    } else {
      emit(TextFieldPhase::Ended);
    }
    // The window sends typed text only while a field has the keyboard (after the field that had it let go).
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
      if (focused_) SDL_StartTextInput();
      else SDL_StopTextInput();
    }
    refresh();
  }
  bool focused() const override { return focused_; }
  // Hides the drawing only; text and focus stay, which is why show drops the focus separately.
  void setVisible(bool on) override {
    if (auto g = engine::lockAlive(group_)) g->visible = on;
  }
  void setListener(std::function<void(TextFieldPhase)> listener) override { listener_ = std::move(listener); }

  void type(const std::string& utf8) {
    text_ += utf8;
    refresh();
    emit(TextFieldPhase::Editing);
  }
  void backspace() {
    if (text_.empty()) return;
    // The last character may take several bytes: for é the loop steps from A9 back to C3 and both
    // are erased.
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;  // whole UTF-8 character
    text_.erase(i);
    refresh();
    emit(TextFieldPhase::Editing);
  }
  // Reports Submitted and keeps the focus; the listener decides what follows.
  void submit() { emit(TextFieldPhase::Submitted); }

 private:
  void emit(TextFieldPhase phase) {
    if (listener_) {
      // Calls a copy, so a listener may replace itself through setListener without destroying the
      // function that is running.
      auto l = listener_;
      l(phase);
    }
  }
  void refresh() {
    auto t = engine::lockAlive(text_D);
    auto c = engine::lockAlive(caret_D);
    if (!t || !c) return;
    const bool empty = text_.empty();
    t->setText(empty ? spec_.placeholder : text_);
    // A text longer than the field shows its end, where the caret is, as a phone's field scrolls.
    const float room = spec_.width - spec_.height * 0.4f;
    // Drops whole characters from the front of a copy until the rest fits; text_ keeps the full
    // text. The placeholder is never shortened.
    for (std::string shown = text_; !empty && t->contentWidth() > room && !shown.empty();) {
      size_t cut = 1;
      while (cut < shown.size() && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) ++cut;
      shown.erase(0, cut);
      t->setText(shown);
    }
    t->fill = engine::Paint::solid(empty ? engine::Color{0.6f, 0.6f, 0.6f, 1} : engine::Color{0.1f, 0.1f, 0.1f, 1});
    t->y = spec_.y + (spec_.height - t->contentHeight()) / 2;
    // With an empty text the caret stands at the start, in front of the placeholder and not behind
    // it.
    c->x = t->x + (empty ? 0 : t->contentWidth()) + 1;
    c->visible = focused_;
  }

  engine::Stage* stage_;
  TextFieldSpec spec_;
  std::function<void(DesktopTextField*)> onFocus_;
  std::function<void(TextFieldPhase)> listener_;
  std::string text_;
  bool focused_ = false;
  engine::Ref group_, text_D, caret_D;
};

// Keeps the focus on at most one field and passes the stage's input to it. It holds the fields
// weakly: a field lives only as long as the caller of create keeps it.
class DesktopTextFields : public TextFields {
 public:
  explicit DesktopTextFields(engine::Stage* stage) : stage_(stage) {
    if (!stage_) return;
    stage_->setTextListener([this](const std::string& s) {
      // Text typed while no field has the focus is dropped.
      if (auto f = current()) f->type(s);
    });
    stage_->addKeyListener([this](const engine::KeyEvent& e) {
      auto f = current();
      // Key releases, and keys other than BackSpace and Enter, return false; Tab is left to the
      // alerts' own listener.
      if (!f || !e.down) return false;
      if (e.name == "BackSpace") f->backspace();
      else if (e.name == "Enter") f->submit();
      else return false;
      return true;
    });
  }
  std::shared_ptr<TextField> create(const TextFieldSpec& spec) override {
    auto f = std::make_shared<DesktopTextField>(stage_, spec, [this](DesktopTextField* field) {
      // Read before focused_ changes below, or the previous field could no longer be found and
      // told to let go.
      auto old = current();
      // The callback gets a plain pointer; the matching list entry supplies the shared owner that
      // focused_ must refer to.
      for (auto& w : fields_)
        if (auto s = w.lock(); s && s.get() == field) focused_ = s;
      if (old && old.get() != field) old->focus(false);
    });
    f->build();
    fields_.push_back(f);
    return f;
  }
  std::shared_ptr<TextField> focused() const override { return current(); }
  void dropFocus() override {
    if (auto f = current()) f->focus(false);
    focused_.reset();
  }

 private:
  std::shared_ptr<DesktopTextField> current() const {
    auto f = focused_.lock();
    // The remembered field counts only while it exists and still has the focus, as a field can
    // lose it through its own focus(false).
    return f && f->focused() ? f : nullptr;
  }
  engine::Stage* stage_;
  std::vector<std::weak_ptr<DesktopTextField>> fields_;
  std::weak_ptr<DesktopTextField> focused_;
};

}  // namespace

// ---- Device ----

void DesktopDevice::openUrl(const std::string& url) {
  // Recorded before the environment is looked at, so the call log holds the address even when
  // LUMORA_NO_BROWSER keeps the browser closed.
  calls_.record({"device", "openUrl", {{"url", url}}});
  if (!std::getenv("LUMORA_NO_BROWSER")) openLink(url);
}

void DesktopDevice::openLink(const std::string& url) {
#ifndef __EMSCRIPTEN__  // the browser's device opens links itself
  // A short-lived shell starts xdg-open in the background and exits at once; waiting for it leaves no zombie,
  // and xdg-open, however long it runs, belongs to init. The address is the shell's "$1": one argument that
  // the shell passes on and never reads as a command.
  pid_t pid = 0;
  // After the script the shell takes its own name, "lumora-open", as $0, so the address that
  // follows is $1.
  const char* argv[] = {"/bin/sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 &", "lumora-open", url.c_str(), nullptr};
  // posix_spawn returns an error number and 0 for success; if the shell cannot start there is
  // nothing to wait for.
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
    int status = 0;
    // A signal can interrupt the wait; it is then tried again, until the shell has been collected.
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }
#else
  (void)url;
#endif
}

// Reads the resident size from Linux's process status, which gives it in kB. Where that file or
// line is missing the answer is 0.
long DesktopDevice::memoryInUseKb() const {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

DeviceInfo deviceInfoFor(const Profile& p) {
  DeviceInfo d;
  // A device id in the profile wins. Otherwise the id is a hash, so it stays the same between runs
  // on one machine without showing the machine's own id.
  const std::string id = p.deviceId.empty() ? hashHex("lumora:" + machineId()) : p.deviceId;
  d.deviceId = id;
  d.vendorId = id;
  d.localeLanguage = "en";
  d.localeCountry = "US";
  // "de_DE.UTF-8" gives de and DE; "C" or an unset variable keeps en and US. The length is tested
  // before the characters are read.
  if (const char* lang = std::getenv("LANG"); lang && std::string(lang).size() >= 5 && lang[2] == '_') {
    d.localeLanguage = std::string(lang, 2);
    d.localeCountry = std::string(lang + 3, 2);
  }
  d.safeAreaTop = p.safeTop;
  // Only the android and ios profiles replace this below.
  d.architecture = "x86_64";
  d.store = p.store;
  if (p.platform == "android") {
    d.platform = "android";
    d.environment = "device";
    d.manufacturer = "Desktop";
    d.model = "Android Profile";
    d.apiLevel = "33";
    d.platformVersion = "13";
    d.architecture = "arm64-v8a";
  } else if (p.platform == "ios") {
    d.platform = "ios";
    d.environment = "device";
    d.manufacturer = "Apple";
    d.model = "iPhone14,2";
    d.platformVersion = "17.2";
    d.architecture = "arm64";
  } else if (p.platform == "simulator") {
    // The simulator profile reports macos as its platform; environment is what marks it as a
    // simulator.
    d.platform = "macos";
    d.environment = "simulator";
    d.manufacturer = "Desktop";
    d.model = "Simulator";
    d.platformVersion = "14.0";
  } else {
    // Any other profile name, an empty one included, ends here as a Linux device.
    d.platform = "linux";
    d.environment = "device";
    d.manufacturer = "Desktop";
    d.model = "Linux";
    d.platformVersion = "12";
  }
  return d;
}

// Fills one Platform step by step. The alerts and the services keep or receive a reference to it,
// which stays good after the return because the object is on the heap and only its owner moves.
std::unique_ptr<Platform> newPlatformWith(const DesktopSetup& s, std::unique_ptr<Http> http,
                                          const std::function<std::unique_ptr<Device>(CallLog&)>& makeDevice) {
  auto owner = std::make_unique<Platform>();
  Platform& p = *owner;
  p.files = std::make_unique<Files>(s.resourceDir, s.documentsDir);
  p.http = std::move(http);
  p.alerts = std::make_unique<DesktopAlerts>(s.stage, s.uiFont, s.profile.width, s.profile.height, s.post, p);
  p.textFields = std::make_unique<DesktopTextFields>(s.stage);
  // An empty makeDevice gives the standard desktop device. Either kind gets p.calls, the
  // platform's own call log.
  p.device = makeDevice ? makeDevice(p.calls) : std::make_unique<DesktopDevice>(deviceInfoFor(s.profile), p.calls);
  // The services from here on receive p, so they are made after the files, HTTP, alerts, text
  // fields and device are in place.
  p.notifications = newDesktopNotifications(s, p);
  p.store = newSandboxStore(s, p);
  p.facebook = newSandboxFacebook(s, p);
  p.apple = newSandboxAppleSignIn(s, p);
  p.gameCenter = newSandboxGameCenter(s, p);
  p.share = newDesktopShare(s, p);
  return owner;
}

#ifndef __EMSCRIPTEN__  // the browser has no curl: its version brings its own HTTP
std::unique_ptr<Platform> newDesktopPlatform(const DesktopSetup& s) {
  // The null pointer becomes an empty function, which selects the standard DesktopDevice.
  return newPlatformWith(s, newCurlHttp(s.offline, s.httpTimeoutMs), nullptr);
}
#endif

}  // namespace platform

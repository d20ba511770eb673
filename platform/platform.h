#pragma once
// Device services the game asks for. Each is an interface: a real implementation where the desktop has the
// service, and a desktop stand-in that answers as the phone's service would where it does not.
// Every callback is delivered on the event thread, never inside the call that asked.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications.h"
#include "platform/share.h"
#include "platform/social.h"
#include "platform/store.h"

namespace platform {

// ---- Files -------------------------------------------------------------------------------------------------

enum class Dir { Resources, Documents };

class Files {
 public:
  Files(std::string resourceDir, std::string documentsDir);
  const std::string& dir(Dir d) const { return d == Dir::Resources ? resources_ : documents_; }
  std::string path(Dir d, const std::string& name) const;
  std::optional<std::string> read(Dir d, const std::string& name) const;
  bool exists(Dir d, const std::string& name) const;
  // Replaces the file whole and atomically: the old content or the new one, never a mix.
  bool writeAtomic(Dir d, const std::string& name, const std::string& contents);
  // Why the last writeAtomic failed, in the system's words ("No space left on device"); empty after a success.
  const std::string& lastError() const { return lastError_; }
  bool rename(Dir d, const std::string& from, const std::string& to);
  bool remove(Dir d, const std::string& name);
  // Runs after each change that succeeded in the documents folder: the browser copies the folder to its
  // lasting storage then.
  void onDocumentsChanged(std::function<void()> fn) { documentsChanged_ = std::move(fn); }
  // For tests: the atomic write stops after step n (1 temporary opened, 2 half written, 3 written,
  // 4 flushed, 5 renamed), as a crash at that point would.
  void simulateCrashAfterStep(int step) { crashAfter_ = step; }

 private:
  std::string resources_, documents_;
  bool changed(Dir d, bool ok) const;

  std::string lastError_;
  int crashAfter_ = 0;
  std::function<void()> documentsChanged_;
};

// ---- HTTP --------------------------------------------------------------------------------------------------

struct HttpReply {
  bool ok = false;   // a reply came (any status)
  long status = 0;
  std::string body;
  std::string error;  // why nothing came
};

class Http {
 public:
  virtual ~Http() = default;
  virtual void get(const std::string& url, std::function<void(const HttpReply&)> done) = 0;
  // Saves the body to a file path; done reports the reply without its body.
  virtual void download(const std::string& url, const std::string& filePath,
                        std::function<void(const HttpReply&)> done) = 0;
  virtual bool networkAvailable() const = 0;
  // Delivers finished replies; called once a frame (and between script steps) on the event thread.
  virtual void poll() = 0;
  virtual size_t inFlight() const = 0;
};

std::unique_ptr<Http> newCurlHttp(bool offline, long timeoutMs = 30000);

// ---- Native user interface ---------------------------------------------------------------------------------

struct AlertResult {
  std::string action;  // "clicked" or "cancelled"
  int index = 0;       // 1-based button, 0 when cancelled
  std::vector<std::string> values;  // what stood in the box's text fields, in their order
};

// A single-line text field inside an alert box: its label and the text it starts with.
struct AlertField {
  std::string label, value;
};

struct AlertInfo {
  std::string title, message;
  std::vector<std::string> buttons;
  std::vector<AlertField> fields;  // usually none
};

class Alerts {
 public:
  virtual ~Alerts() = default;
  // Shows an alert box and returns at once; done runs when the box is answered or dismissed.
  virtual void show(const AlertInfo& alert, std::function<void(const AlertResult&)> done) = 0;
  virtual std::vector<AlertInfo> onDisplay() const = 0;  // oldest first
  // Answers the newest alert as a person would; false when none is up.
  virtual bool press(int index) = 0;
  virtual bool dismiss() = 0;
  // Dismisses every alert on display, newest first, as a person closing each would.
  void dismissAll() {
    while (dismiss()) {
    }
  }
};

struct TextFieldSpec {
  float x = 0, y = 0, width = 100, height = 30;
  std::string fontFile;
  float fontSize = 16;
  std::string placeholder;
};

enum class TextFieldPhase { Began, Editing, Submitted, Ended };

class TextField {
 public:
  virtual ~TextField() = default;
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
  virtual void focus(bool on) = 0;
  virtual bool focused() const = 0;
  virtual void setVisible(bool on) = 0;
  virtual void setListener(std::function<void(TextFieldPhase)> listener) = 0;
};

class TextFields {
 public:
  virtual ~TextFields() = default;
  virtual std::shared_ptr<TextField> create(const TextFieldSpec& spec) = 0;
  virtual std::shared_ptr<TextField> focused() const = 0;
  virtual void dropFocus() = 0;
};

// ---- Device ------------------------------------------------------------------------------------------------

struct DeviceInfo {
  std::string platform;      // "android", "ios", "macos" (the simulator), "linux"
  std::string environment;   // "device" or "simulator"
  std::string manufacturer, model, deviceId, vendorId, architecture;
  std::string apiLevel;      // Android API level as text
  std::string platformVersion;
  std::string store;         // "google", "apple", "amazon", "none"
  std::string localeLanguage, localeCountry;
  float safeAreaTop = 0;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual DeviceInfo info() const = 0;
  virtual void keepScreenOn(bool on) = 0;
  virtual void setStatusBarHidden(bool hidden) = 0;
  virtual void setSystemBarMode(const std::string& mode) = 0;  // "lowProfile", "immersiveSticky"
  virtual void vibrate() = 0;
  virtual void setBadge(int number) = 0;
  virtual int badge() const = 0;
  virtual void openUrl(const std::string& url) = 0;
  virtual long memoryInUseKb() const = 0;
};

// ---- Services a desktop lacks: stand-ins record what they were asked and answer as the service would ----

struct ServiceCall {
  std::string service, what;
  std::map<std::string, std::string> details;
};

class CallLog {
 public:
  void record(ServiceCall call) { calls_.push_back(std::move(call)); }
  const std::vector<ServiceCall>& calls() const { return calls_; }

 private:
  std::vector<ServiceCall> calls_;
};

// All services, reached through one object.
struct Platform {
  std::unique_ptr<Files> files;
  std::unique_ptr<Http> http;
  std::unique_ptr<Alerts> alerts;
  std::unique_ptr<TextFields> textFields;
  std::unique_ptr<Device> device;
  std::unique_ptr<Notifications> notifications;
  std::unique_ptr<Store> store;
  std::unique_ptr<Facebook> facebook;
  std::unique_ptr<AppleSignIn> apple;
  std::unique_ptr<GameCenter> gameCenter;
  std::unique_ptr<Share> share;
  CallLog calls;  // what the stand-ins were asked
};

}  // namespace platform

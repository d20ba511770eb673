/*
 * Moves game time on, draws frames and plays scripts against the running game. With a window,
 * wait() calls frame() until the time is used up: window events come first, then the game loop,
 * then HTTP replies, sound and drawing. Without one, or headless, wait() steps the loop as fast as
 * it can and draws nothing. Script lines pass through execute(), which turns them into touches,
 * keys, events, waits, checks and output files. Two flags are shared by all of this: suspended_
 * holds game time still, and closed_ ends the waiting and the script.
 */
#include "app/runner.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/game.h"
#include "app/scheduler.h"
#include "app/system.h"

namespace lumora {

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
// After a stall (a slow load, a resume) the clock moves on by at most four frames, so tweens do not jump.
constexpr double kMaxStepMs = 4 * kFrameMs;

// The carriage return is stripped too, so a script saved with Windows line ends reads the same. A
// string of blanks alone must return early, because substr from npos would throw.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Every text drawn inside the button's bounds, and its own label.
bool buttonShows(engine::Node& button, const std::string& text, engine::Node& root) {
  // The match is a case-sensitive part of the text, so "Play" also finds "Play Again". An empty
  // text is found in every label.
  if (button.label.find(text) != std::string::npos) return true;
  const engine::Rect b = button.stageBounds();
  bool found = false;
  engine::visit(root, [&](engine::Node& n) {
    // The visit goes on through the whole tree after a hit, so found makes the remaining calls
    // cheap.
    if (found || n.kind() != engine::Kind::Text || n.removed() || !n.worldVisible()) return;
    if (n.text().find(text) == std::string::npos) return;
    const engine::Rect t = n.stageBounds();
    // The middle of the text decides, not its whole box: with a button from 100 to 200, a text
    // from 150 to 230 has its middle at 190 and counts although it sticks out.
    const float cx = (t.x1 + t.x2) / 2, cy = (t.y1 + t.y2) / 2;
    if (b.contains(cx, cy)) found = true;
  });
  return found;
}

}  // namespace

Runner::Runner(Game& game, engine::Display* display) : game_(game), display_(display) {}

void Runner::appEvent(engine::AppEvent event) {
  // The clock stops in the background whether or not the game has registered for the event yet, so that no
  // countdown runs out while the player cannot see it.
  if (event == engine::AppEvent::Suspend) suspended_ = true;
  if (event == engine::AppEvent::Resume) suspended_ = false;
  // Before the handlers are registered, or while v is not set, an event has no effect beyond the
  // suspended_ flag above.
  if (!game_.flags.systemEventsRegistered || !game_.v) return;
  switch (event) {
    case engine::AppEvent::Suspend:
      onSystemEvent("applicationSuspend");
      break;
    case engine::AppEvent::Resume:
      onSystemEvent("applicationResume");
      break;
    case engine::AppEvent::Exit:
      onSystemEvent("applicationExit");
      break;
    case engine::AppEvent::LowMemory:
      onMemoryWarning();
      break;
  }
}

// Waits in real time while game time stands still. The count in flight is read again on each pass,
// so a request started by a reply is waited for as well. After the limit it returns with the rest
// still in flight. The limit holds for one call: wait(200) makes five calls, so a server that does
// not answer can hold it for about 50 seconds.
void Runner::settleRequests() {
  auto& http = *game_.platform->http;
  const Uint64 start = SDL_GetTicks64();
  http.poll();
  while (http.inFlight() > 0 && SDL_GetTicks64() - start < 10000) {
    SDL_Delay(1);
    http.poll();
  }
}

// The overlay comes second and so lies over the root; findButton() searches in the reverse of this
// order.
void Runner::renderFrame() {
  if (!display_) return;
  display_->renderer().drawFrame({&game_.stage.root(), &game_.stage.overlay()});
  display_->present();
}

// Events are pumped before the clock moves, so a suspend that arrives in this frame already stops
// it. Replies are still handed over and the picture is still drawn while suspended.
bool Runner::frame(double dt) {
  if (display_ && !display_->pump(game_.stage, [this](engine::AppEvent e) { appEvent(e); })) {
    closed_ = true;
    return false;
  }
  // A frame that took 500 ms moves the game by about 66.7 ms; the rest of the stall is dropped,
  // not made up later.
  if (!suspended_) game_.loop.advance(std::min(dt, kMaxStepMs));
  game_.platform->http->poll();
  if (game_.mixer) game_.mixer->collect();
  renderFrame();
  return true;
}

void Runner::externalFrame() {
  const Uint64 now = SDL_GetPerformanceCounter();
  // The first call has no earlier time to measure from and moves the clock by 0, otherwise the
  // whole counter value would count as elapsed time.
  const double dt =
      lastFrame_ ? static_cast<double>(now - lastFrame_) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency())
                 : 0;
  lastFrame_ = now;
  frame(dt);
}

void Runner::wait(double ms) {
  if (!display_ || display_->headless()) {
    // Step so that replies are handed over between steps; timing stays exact. A request in flight is let
    // finish in real time before game time moves on, so a scripted run against a real server is repeatable.
    double left = suspended_ ? 0 : ms;
    // 120 ms is stepped as 50, 50 and 20. When suspended the loop is skipped, but replies are
    // still collected once below.
    while (left > 0) {
      settleRequests();
      const double step = std::min(left, 50.0);
      game_.loop.advance(step);
      left -= step;
    }
    // Requests begun during the last step are finished here, so the next script command sees their
    // replies.
    settleRequests();
    return;
  }
  Uint64 last = SDL_GetPerformanceCounter();
  double left = ms;
  while (left > 0 && !closed_) {
    const Uint64 now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - last) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    last = now;
    // The last frame is cut to what is left, so the game does not run past the time asked for:
    // with 10 ms left, a frame of 17 ms counts as 10.
    dt = std::min(dt, left);
    left -= dt;
    if (!frame(dt)) break;
    const double spent =
        static_cast<double>(SDL_GetPerformanceCounter() - now) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    // Sleeps for the rest of the frame, rounded down: after 5 ms of work, 11.67 becomes 11 ms. The
    // sleep is part of the next dt, which is measured from frame start to frame start.
    if (spent < kFrameMs) SDL_Delay(static_cast<Uint32>(kFrameMs - spent));
  }
}

int Runner::run(const std::string& scriptPath) {
  int code = 0;
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath);
    if (!in) {
      std::fprintf(stderr, "cannot read script %s\n", scriptPath.c_str());
      return 1;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return runScript(lines);  // a scripted run ends with its script, in a window too
  }
  // Without a window there is nothing that could be closed to end the loop below, so a run with no
  // script ends at once.
  if (!display_ || display_->headless()) return code;
  while (!closed_) wait(1000);
  return code;
}

int Runner::runScript(const std::vector<std::string>& lines) {
  // Marks where the log stands now; expect-log passes it on as the start of its search, so lines
  // from start-up do not satisfy a check.
  scriptLogStart_ = game_.log.lines().size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = trim(lines[i]);
    // Skipped lines still count in i, so the number in an error message is the line number in the
    // script file.
    if (line.empty() || line[0] == '#') continue;
    std::string error;
    if (!execute(line, error)) {
      std::fprintf(stderr, "line %zu: %s: %s\n", i + 1, line.c_str(), error.c_str());
      return 1;
    }
    // A window closed midway ends the script as a success, with the remaining lines not run.
    if (closed_) break;
  }
  return 0;
}

// Takes fractions of the stage, not points: 0.25 on a stage 400 wide lands at 100. The range is
// not checked, so a script can touch outside the stage.
void Runner::touchAt(engine::Phase phase, double fx, double fy) {
  game_.stage.touch(phase, static_cast<float>(fx * game_.options.width), static_cast<float>(fy * game_.options.height));
}

bool Runner::findButton(const std::string& text, float& x, float& y) {
  std::vector<engine::Node*> candidates;
  engine::Node* roots[] = {&game_.stage.overlay(), &game_.stage.root()};
  // Topmost first: the overlay, then the tree from the last drawn object back.
  for (engine::Node* root : roots) {
    std::vector<engine::Node*> inOrder;
    engine::visit(*root, [&](engine::Node& n) {
      // A disabled, hidden or fully transparent button is no candidate, so press reports an error
      // instead of touching something the player could not use.
      if (n.onTouch && n.isEnabled && !n.removed() && n.worldVisible() && n.worldAlpha() > 0) inOrder.push_back(&n);
    });
    for (auto it = inOrder.rbegin(); it != inOrder.rend(); ++it) candidates.push_back(*it);
  }
  // The first match wins, so of two buttons with the same text the one drawn on top is pressed.
  for (engine::Node* b : candidates) {
    // A button's text may sit in another branch of the tree, drawn over it.
    if (!buttonShows(*b, text, game_.stage.root()) && !buttonShows(*b, text, game_.stage.overlay())) continue;
    const engine::Rect r = b->stageBounds();
    x = (r.x1 + r.x2) / 2;
    y = (r.y1 + r.y2) / 2;
    return true;
  }
  return false;
}

bool Runner::press(const std::string& text, std::string& error) {
  float x = 0, y = 0;
  if (!findButton(text, x, y)) {
    error = "no enabled button shows '" + text + "'";
    return false;
  }
  // The touch is sent to the stage at the button's middle, not to the button's handler, so it
  // takes the same path as a finger. No game time passes between the two phases.
  game_.stage.touch(engine::Phase::Began, x, y);
  game_.stage.touch(engine::Phase::Ended, x, y);
  return true;
}

// Can be called before v is set: the lists of displayed groups and queued alerts are then empty
// and the ranking is left out.
bool Runner::dump(const std::string& path) {
  json out;
  out["G"] = game_.g.data;
  json groups = json::array();
  if (game_.v)
    for (const auto& [name, field] : screenGroupFields())
      if (displayed((*game_.v).*field)) groups.push_back(name);
  out["displayed"] = groups;
  if (game_.v) {
    const Vars& v = *game_.v;
    out["ranking"] = {{"rank", v.DB_rankList},         {"level", v.DB_levelList},
                      {"accuracy", v.DB_accuracyList}, {"nickName", v.DB_nickNameList},
                      {"location", v.DB_locationList}, {"facebook_ID", v.DB_facebook_IDlist},
                      {"score", v.DB_scoresList}};
  }
  json alerts = json::array();
  if (game_.v)
    for (const auto& a : game_.v->nativeAlerts) alerts.push_back({{"title", a.title}, {"message", a.message}, {"buttons", a.buttons}});
  out["alertQueue"] = alerts;
  json onDisplay = json::array();
  for (const auto& a : game_.platform->alerts->onDisplay()) onDisplay.push_back(a.title);
  out["alertsOnDisplay"] = onDisplay;
  json scheduled = json::array();
  // The due times are on the same clock as "time" below, so due minus time is the wait still left.
  for (const auto& p : pendingGoTos()) scheduled.push_back({{"op", p.name}, {"due", p.due}});
  out["scheduled"] = scheduled;
  out["time"] = game_.loop.now();
  std::ofstream f(path);
  f << out.dump(2) << "\n";
  return static_cast<bool>(f);
}

// The first word is the command and the trimmed remainder its argument, with inner spaces kept, so
// a button text or an alert title needs no quotes. Returns false with error filled in, which stops
// the script.
bool Runner::execute(const std::string& line, std::string& error) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  std::string rest;
  std::getline(in, rest);
  rest = trim(rest);
  auto two = [&](double& a, double& b) {
    std::istringstream n(rest);
    if (!(n >> a >> b)) {
      error = "expects two numbers";
      return false;
    }
    return true;
  };
  double x = 0, y = 0;
  if (cmd == "wait") {
    char* end = nullptr;
    const double ms = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str() || ms < 0) {
      error = "expects milliseconds";
      return false;
    }
    wait(ms);
  } else if (cmd == "tap") {
    if (!two(x, y)) return false;
    touchAt(engine::Phase::Began, x, y);
    touchAt(engine::Phase::Ended, x, y);
  } else if (cmd == "down" || cmd == "move" || cmd == "up") {
    if (!two(x, y)) return false;
    // Each of these sends a single phase, so a drag is written as down, some moves and an up, with
    // waits between them where the game needs time.
    touchAt(cmd == "down" ? engine::Phase::Began : cmd == "move" ? engine::Phase::Moved : engine::Phase::Ended, x, y);
  } else if (cmd == "press") {
    return press(rest, error);
  } else if (cmd == "alert") {
    // atoi gives 0 when no number follows, so a bare "alert" presses button 0.
    if (!game_.platform->alerts->press(std::atoi(rest.c_str()))) {
      error = "no alert with that button on display";
      return false;
    }
  } else if (cmd == "alert-cancel") {
    if (!game_.platform->alerts->dismiss()) {
      error = "no alert on display";
      return false;
    }
  } else if (cmd == "type") {
    game_.stage.textInput(rest);
  } else if (cmd == "key") {
    game_.stage.key(engine::KeyEvent{rest, true});
    game_.stage.key(engine::KeyEvent{rest, false});
  } else if (cmd == "event") {
    // Goes through appEvent() as a real event does, so after applicationSuspend a wait moves no
    // game time until applicationResume.
    if (rest == "applicationSuspend") appEvent(engine::AppEvent::Suspend);
    else if (rest == "applicationResume") appEvent(engine::AppEvent::Resume);
    else if (rest == "applicationExit") appEvent(engine::AppEvent::Exit);
    else if (rest == "memoryWarning") appEvent(engine::AppEvent::LowMemory);
    else if (rest == "local") callOp("notificationListener", {json{{"type", "local"}}});
    else {
      error = "unknown event";
      return false;
    }
  } else if (cmd == "expect-screen") {
    if (!game_.v) {
      error = "the game has not started";
      return false;
    }
    for (const auto& [name, field] : screenGroupFields())
      if (name == rest) {
        // Checks the present moment and does not wait, so a script needs a wait before it when the
        // screen is still on its way.
        if (displayed((*game_.v).*field)) return true;
        error = rest + " is not displayed";
        return false;
      }
    error = "no screen field " + rest;
    return false;
  } else if (cmd == "expect-alert") {
    for (const auto& a : game_.platform->alerts->onDisplay())
      if (a.title == rest) return true;
    error = "no alert titled '" + rest + "' on display";
    return false;
  } else if (cmd == "expect-log") {
    if (!game_.log.contains(rest, scriptLogStart_)) {
      error = "the log has no line with '" + rest + "'";
      return false;
    }
  } else if (cmd == "screenshot") {
    if (!display_) {
      error = "no display";
      return false;
    }
    // Draws afresh, because a headless wait leaves no current picture in the renderer to save.
    display_->renderer().drawFrame({&game_.stage.root(), &game_.stage.overlay()});
    if (!display_->renderer().savePng(rest)) {
      error = "cannot write " + rest;
      return false;
    }
  } else if (cmd == "dump") {
    if (!dump(rest)) {
      error = "cannot write " + rest;
      return false;
    }
  } else {
    error = "unknown command";
    return false;
  }
  return true;
}

}  // namespace lumora

#pragma once
// Runs the game: frames in a window at 60 per second, or headless; and scripted runs, one command a line,
// which tests, benchmarks and anyone checking the game use alike.

#include <string>
#include <vector>

#include "engine/display.h"

namespace lumora {

class Game;

class Runner {
 public:
  Runner(Game& game, engine::Display* display);

  // The window run until the window closes (the script, when given, runs inside it). Returns the exit code.
  int run(const std::string& scriptPath);
  // Runs script lines; returns 0, or 1 after writing the line number and the reason to stderr.
  int runScript(const std::vector<std::string>& lines);

  // Moves game time forward: in the headless run at once, in a window in real time; not while suspended.
  void wait(double ms);
  void renderFrame();
  // One frame of a frame loop that someone else drives (the browser's): moves the clock by the real time
  // since the last call.
  void externalFrame();
  // Where a press of the topmost enabled button that shows text lands, in stage coordinates; false when none.
  bool findButton(const std::string& text, float& x, float& y);
  // Routes an application event to the game's handlers once start-up has registered them.
  void appEvent(engine::AppEvent event);

 private:
  bool frame(double dt);  // one window frame; false when the window closed
  void settleRequests();  // headless: lets requests in flight finish (10 s at most) and hands over their replies
  bool execute(const std::string& line, std::string& error);
  bool press(const std::string& text, std::string& error);
  void touchAt(engine::Phase phase, double fx, double fy);
  bool dump(const std::string& path);

  Game& game_;
  engine::Display* display_;
  size_t scriptLogStart_ = 0;
  bool closed_ = false;
  bool suspended_ = false;  // in the background: game time stands still until the resume
  unsigned long long lastFrame_ = 0;  // performance counter at the last external frame
};

}  // namespace lumora

#pragma once
// Where frames go: a real window (the mouse is the finger), or an off-screen surface for the headless run.
// Both keep the same tree and the same text metrics, so a screenshot looks the same either way.

#include <functional>
#include <memory>
#include <string>

#include "engine/renderer.h"
#include "engine/stage.h"

namespace engine {

enum class AppEvent { Suspend, Resume, Exit, LowMemory };

struct DisplayOptions {
  int width = 540, height = 960;
  bool headless = false;
  std::string title = "Lumora";
};

class Display {
 public:
  // Opens the window or the off-screen target; nullptr with error set when that fails.
  static std::unique_ptr<Display> open(const DisplayOptions& options, std::string& error);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Renderer& renderer() { return *renderer_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool headless() const { return window_ == nullptr; }

  // Moves pending window events into the stage (touches, keys, text) and reports application events.
  // Returns false once the window has been closed.
  bool pump(Stage& stage, const std::function<void(AppEvent)>& onAppEvent);
  void present();

 private:
  Display() = default;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  int width_ = 0, height_ = 0;
  bool mouseDown_ = false;
};

// Maps an SDL key to the names scripts and listeners use ("Enter", "Back", "Space", "BackSpace", ...).
std::string keyName(int sdlKeycode);

}  // namespace engine

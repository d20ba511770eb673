#include "engine/display.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cstdio>

namespace engine {

#ifdef __EMSCRIPTEN__
// Whether the browser would draw WebGL on the CPU: no GPU, or one it will not use. Some browsers say so by
// refusing a context that asks to fail on a major performance caveat; others hand out their software
// rasterizer (SwiftShader, llvmpipe) and only its name tells. A throwaway canvas asks, as a canvas that once
// had a WebGL context can never have a 2D one.
EM_JS(int, lumora_webgl_is_software, (), {
  try {
    const gl = document.createElement("canvas").getContext("webgl", {failIfMajorPerformanceCaveat : true});
    if (!gl) return 1;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    const lose = gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    return /swiftshader|llvmpipe|softpipe|software|basic render/i.test(name) ? 1 : 0;
  } catch (e) {
    return 1;
  }
});
#endif

std::unique_ptr<Display> Display::open(const DisplayOptions& o, std::string& error) {
  std::unique_ptr<Display> d(new Display());
  d->width_ = o.width;
  d->height_ = o.height;
  if (o.headless) {
    d->surface_ = SDL_CreateRGBSurfaceWithFormat(0, o.width, o.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (d->surface_) d->sdl_ = SDL_CreateSoftwareRenderer(d->surface_);
    if (!d->sdl_) {
      error = SDL_GetError();
      return nullptr;
    }
  } else {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return nullptr;
    }
    // A portrait phone screen may be taller than the desktop: shrink the window, keep the content size. In
    // the browser the page sizes the canvas itself.
    int w = o.width, h = o.height;
#ifdef __EMSCRIPTEN__
    SDL_Rect usable{0, 0, 0, 0};
#else
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable.h = 0;
#endif
    if (usable.h > 0 && (h > usable.h || w > usable.w)) {
      const float s = std::min(static_cast<float>(usable.w) / w, static_cast<float>(usable.h) / h) * 0.95f;
      w = std::max(1, static_cast<int>(w * s));
      h = std::max(1, static_cast<int>(h * s));
    }
    d->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_SHOWN);
    if (!d->window_) {
      error = SDL_GetError();
      return nullptr;
    }
#ifdef __EMSCRIPTEN__
    // WebGL emulated on the CPU costs several times SDL's own software renderer, which draws into the page's
    // 2D canvas; a browser with a GPU keeps WebGL. SDL_RENDER_DRIVER, when set, decides instead.
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && lumora_webgl_is_software())
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
#endif
    d->sdl_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!d->sdl_) d->sdl_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!d->sdl_) {
      error = SDL_GetError();
      return nullptr;
    }
#ifdef __EMSCRIPTEN__
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(d->sdl_, &info) == 0) std::printf("lumora: drawn with %s\n", info.name);
#endif
    SDL_RenderSetLogicalSize(d->sdl_, o.width, o.height);
    SDL_StopTextInput();
  }
  d->renderer_ = std::make_unique<Renderer>(d->sdl_, o.width, o.height);
  return d;
}

Display::~Display() {
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
}

std::string keyName(int key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "Enter";
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return "Back";
    case SDLK_SPACE:
      return "Space";
    case SDLK_BACKSPACE:
      return "BackSpace";
    default: {
      const char* n = SDL_GetKeyName(static_cast<SDL_Keycode>(key));
      return n ? n : "";
    }
  }
}

bool Display::pump(Stage& stage, const std::function<void(AppEvent)>& onAppEvent) {
  if (!window_) return true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        onAppEvent(AppEvent::Exit);
        return false;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          mouseDown_ = true;
          stage.touch(Phase::Began, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        if (mouseDown_) stage.touch(Phase::Moved, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
          mouseDown_ = false;
          stage.touch(Phase::Ended, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!e.key.repeat || e.type == SDL_KEYDOWN)
          stage.key(KeyEvent{keyName(e.key.keysym.sym), e.type == SDL_KEYDOWN});
        break;
      case SDL_TEXTINPUT:
        stage.textInput(e.text.text);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        onAppEvent(AppEvent::Suspend);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        onAppEvent(AppEvent::Resume);
        break;
      case SDL_APP_LOWMEMORY:
        onAppEvent(AppEvent::LowMemory);
        break;
      case SDL_WINDOWEVENT:
        // On the desktop, minimising the window is going to the background.
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) onAppEvent(AppEvent::Suspend);
        if (e.window.event == SDL_WINDOWEVENT_RESTORED) onAppEvent(AppEvent::Resume);
        break;
      default:
        break;
    }
  }
  return true;
}

void Display::present() {
  if (sdl_) SDL_RenderPresent(sdl_);
}

}  // namespace engine

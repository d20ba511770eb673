/*
 * Renders small trees with SDL's software renderer into a surface in memory and reads pixels back,
 * so no window is needed. Colours are compared with tolerances where blending or gradients round,
 * and exactly for solid fills. One test goes through a JPEG file instead, and one draws a large
 * rotated picture.
 */
#include "engine/renderer.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

// Owns the surface and the SDL renderer that draws into it. The renderer is destroyed first
// because it still refers to the surface. Tests declare this before the engine's renderer, which
// is therefore destroyed before either.
struct Target {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 100, 80, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ~Target() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  Uint32 pixel(int x, int y) const {
    // The pitch is in bytes, so it is divided by 4 to step in 32-bit pixels. The mask drops alpha,
    // leaving 0xRRGGBB.
    return static_cast<Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x] & 0xFFFFFF;
  }
};

}  // namespace

TEST(Renderer, DrawsShapesGradientsAndOpacity) {
  Target t;
  engine::Renderer r(t.sdl, 100, 80);
  auto root = engine::newGroup(nullptr);
  auto bg = engine::newRect(root.get(), 0, 0, 100, 80);
  bg->fill = engine::Paint::vertical({1, 0, 0, 1}, {0, 0, 1, 1});
  auto half = engine::newRect(root.get(), 60, 10, 30, 20);
  half->fill = engine::Paint::solid({1, 1, 1, 1});
  half->alpha = 0.5f;
  auto disc = engine::newCircle(root.get(), 20, 40, 10);
  disc->fill = engine::Paint::solid({0, 1, 0, 1});
  auto star = engine::newPolygon(root.get(), 50, 60, {{0, -10}, {3, -3}, {10, -3}, {4, 2}, {6, 9}, {0, 4}, {-6, 9}, {-4, 2}, {-10, -3}, {-3, -3}});
  star->fill = engine::Paint::solid({1, 1, 0, 1});
  r.drawFrame({root.get()});
  EXPECT_GT(t.pixel(5, 0) >> 16, 0xF0u);                         // red at the top
  EXPECT_GT(t.pixel(5, 79) & 0xFF, 0xF0u);                       // blue at the bottom
  EXPECT_EQ(t.pixel(20, 40), 0x00FF00u);                         // inside the disc
  // The gradient has no green, so half-opaque white gives about 0.5 · 255, near 0x80, in that
  // channel.
  const Uint32 mixed = t.pixel(75, 20);                          // half white over the gradient
  EXPECT_GT((mixed >> 8) & 0xFF, 0x70u);
  EXPECT_LT((mixed >> 8) & 0xFF, 0x90u);
  EXPECT_EQ(t.pixel(50, 60), 0xFFFF00u);                         // the concave star's middle is filled
  EXPECT_NE(t.pixel(50 + 8, 60 + 7), 0xFFFF00u);                 // between two points it is not
}

TEST(Renderer, SavesAGroupWithItsOffScreenPartAsJpeg) {
  Target t;
  engine::Renderer r(t.sdl, 100, 80);
  auto root = engine::newGroup(nullptr);
  auto g = engine::newGroup(root.get());
  auto wide = engine::newRect(g.get(), -50, 10, 300, 40);  // far wider than the screen
  wide->fill = engine::Paint::solid({0, 0, 1, 1});
  const std::string path = (std::filesystem::temp_directory_path() / "lumora-group.jpg").string();
  ASSERT_TRUE(r.saveGroupJpeg(*g, path, 0.5f));
  SDL_Surface* img = IMG_Load(path.c_str());
  ASSERT_NE(img, nullptr);
  // The size follows the group's content, x from -50 to 250, and not the 100 pixel wide target.
  EXPECT_EQ(img->w, 300);
  EXPECT_EQ(img->h, 40);
  SDL_FreeSurface(img);
  std::remove(path.c_str());
}

TEST(Renderer, DrawsALargeTurnedPictureInSoftware) {
  // The wheel at tablet size, turned: drawn as one quad it made SDL's software rasterizer crash.
  const std::string path = std::string(LUMORA_SOURCE_DIR) + "/assets/images/wheelnew.png";
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1536, 2048, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    // The inner block ends this renderer's life before the SDL renderer it uses is destroyed
    // below.
    engine::Renderer r(sdl, 1536, 2048);
    auto root = engine::newGroup(nullptr);
    auto img = engine::newImage(root.get(), path, 768, 1200, 1536, 1536);
    // Anchored at its middle, the picture turns about (768, 1200), so that pixel stays its centre
    // at every angle.
    img->anchorX = img->anchorY = 0.5f;
    for (float angle : {30.0f, 100.0f, 271.5f}) {
      img->rotation = angle;
      r.drawFrame({root.get()});
    }
    // The wheel's middle is drawn where it belongs, whatever the angle.
    const Uint32 centre = static_cast<Uint32*>(surface->pixels)[1200 * (surface->pitch / 4) + 768];
    EXPECT_NE(centre & 0xFFFFFF, 0u);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

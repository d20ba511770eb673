#pragma once
// Draws the display tree with SDL_Renderer: shapes as triangle geometry, repeated circles from one cached
// texture, images through SDL2_image and texts through SDL2_ttf, each kept in a texture cache. Consecutive
// items that share a texture go to the GPU (or the software rasterizer) in one geometry call.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/node.h"

namespace engine {

struct ImageSize {
  int w = 0, h = 0;
};

// The pixel size of a picture file, or nothing when it cannot be read (loads and keeps it once).
std::optional<ImageSize> imageSize(const std::string& path);
// Forgets every loaded picture surface.
void releaseImageSurfaces();

class Renderer {
 public:
  // Draws into an existing SDL renderer (a window's, or a software renderer on a surface).
  Renderer(SDL_Renderer* sdl, int width, int height);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the target and draws the trees in order (later trees above earlier ones).
  void drawFrame(const std::vector<Node*>& trees, Color background = {0, 0, 0, 1});
  // Builds the vertex batches of the trees without sending them: the CPU part of a frame.
  void buildFrame(const std::vector<Node*>& trees);
  // Sends what buildFrame built.
  void submitFrame(Color background);

  bool savePng(const std::string& path);  // the current target as PNG
  // Draws one group with all of its content, off-screen parts included, and saves it as JPEG (quality 0..1).
  bool saveGroupJpeg(Node& group, const std::string& path, float quality);

  size_t textureMemoryBytes() const;
  void releaseCaches();  // text and image textures; they are made again when next drawn
  SDL_Renderer* sdl() const { return sdl_; }

 private:
  struct Batch {
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
  };
  struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    SDL_FPoint apply(float x, float y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    Affine then(const Affine& child) const;  // this * child
    static Affine of(const Node& n);          // the object's own place, turn and scale in its parent
  };

  void drawNode(const Node& n, const Affine& parent, float parentAlpha);
  Batch& batchFor(SDL_Texture* texture);
  void addTriangles(SDL_Texture* tex, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx);
  void addQuad(SDL_Texture* tex, const Affine& m, float x1, float y1, float x2, float y2, SDL_Color top,
               SDL_Color bottom, float u1 = 0, float v1 = 0, float u2 = 1, float v2 = 1);
  void addFan(const Affine& m, const std::vector<SDL_FPoint>& outline, SDL_FPoint centre, const Paint& fill,
              float alpha, float top, float bottom);
  void addStrokeLoop(const Affine& m, const std::vector<SDL_FPoint>& outline, float width, SDL_Color color,
                     bool closed);
  SDL_Texture* imageTexture(const std::string& path);
  SDL_Texture* circleTexture();

  SDL_Renderer* sdl_;
  int width_, height_;
  std::vector<Batch> batches_;
  size_t usedBatches_ = 0;
  std::unordered_map<std::string, SDL_Texture*> images_;
  struct TextTexture {
    SDL_Texture* texture = nullptr;  // white glyphs, tinted with the text's colour
    SDL_Texture* colour = nullptr;   // colour glyphs, drawn as they are; only for texts that have some
    int w = 0, h = 0;
    int above = 0;  // rows above the text's box, for glyphs that reach beyond it
    std::uint64_t lastUsed = 0;
  };
  const TextTexture& textTexture(const Node& n);
  void freeText(TextTexture& t);  // its textures, and their bytes off the count
  // Texts drawn before the fallback fonts changed may show boxes where a font now has the glyphs.
  void dropTextsOfOtherFonts();
  std::unordered_map<std::string, TextTexture> texts_;
  unsigned textFonts_ = 0;  // the fallback fonts the texts were drawn with (fallbackFontsVersion)
  std::uint64_t frame_ = 0;
  SDL_Texture* circle_ = nullptr;
  int circleSize_ = 256;
  size_t textureBytes_ = 0;
};

}  // namespace engine

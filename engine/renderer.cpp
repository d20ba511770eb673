/*
 * Turns trees of nodes into vertex batches, then hands those batches to SDL in the order they were
 * made. buildFrame walks each tree through drawNode, which multiplies transforms and alpha down
 * from parent to child and writes the shapes as transformed, coloured triangles. submitFrame only
 * sends what lies in the batches, so it comes after buildFrame, and the textures the batches point
 * to have to live until then. Image, text and circle textures belong to the renderer and are
 * counted in textureBytes_, while loaded picture surfaces sit in one cache shared by all
 * renderers.
 */
#include "engine/renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/text.h"

namespace engine {

namespace {

// The cache owns the surfaces: callers borrow them and must not free them. A null entry stands for
// a file that failed to load.
std::unordered_map<std::string, SDL_Surface*>& surfaceCache() {
  static std::unordered_map<std::string, SDL_Surface*> cache;
  return cache;
}

SDL_Surface* loadSurface(const std::string& path) {
  auto& cache = surfaceCache();
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) std::fprintf(stderr, "image not available: '%s' (%s)\n", path.c_str(), IMG_GetError());
  // Failures are stored too, so a missing file is tried and reported once, until
  // releaseImageSurfaces empties the cache.
  cache[path] = s;
  return s;
}

SDL_Color toSdl(Color c, float alpha) {
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
}

SDL_Color mix(SDL_Color a, SDL_Color b, float t) {
  // The bytes are promoted to int before the subtraction, so a falling ramp works: from 200 to 100
  // at t = 0.25 gives 200 - 25 = 175. t has to be within 0..1.
  auto m = [t](Uint8 x, Uint8 y) { return static_cast<Uint8>(x + (y - x) * t + 0.5f); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// One segment for every two units of radius, between 6 and 48: radius 40 gives 20, radius 5 gives
// 6, and from 96 on it stays at 48.
int segmentsFor(float radius) { return std::clamp(static_cast<int>(radius / 2.0f), 6, 48); }

// Ear clipping for simple polygons; the star of the fireworks is concave. Of the ears, the one that closes with
// the shortest diagonal goes first: that avoids long thin fans, whose large bounding boxes cost a software
// rasterizer dearly (a five-pointed star comes out as its five tips around the pentagon).
std::vector<int> triangulate(const std::vector<Point>& p) {
  const int n = static_cast<int>(p.size());
  std::vector<int> out;
  if (n < 3) return out;
  std::vector<int> idx(n);
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  // Put the corners in the order that makes the area positive, so that a positive cross below
  // means a convex corner whichever way the caller listed the points.
  for (int i = 0; i < n; ++i) idx[i] = area > 0 ? i : n - 1 - i;
  auto cross = [&](int a, int b, int c) {
    return (p[b].x - p[a].x) * (p[c].y - p[a].y) - (p[b].y - p[a].y) * (p[c].x - p[a].x);
  };
  auto inside = [&](int a, int b, int c, int q) {
    return cross(a, b, q) >= 0 && cross(b, c, q) >= 0 && cross(c, a, q) >= 0;
  };
  // The square (0,0), (1,0), (1,1), (0,1) has four ears with equal diagonals; the first one found
  // wins, so corner 0 is cut as {3, 0, 1} and the remaining {1, 2, 3} is added after the loop.
  while (idx.size() > 3) {
    const int m = static_cast<int>(idx.size());
    int best = -1;
    float bestDiagonal = 0;
    for (int i = 0; i < m; ++i) {
      const int a = idx[(i + m - 1) % m], b = idx[i], c = idx[(i + 1) % m];
      if (cross(a, b, c) <= 0) continue;
      const float dx = p[c].x - p[a].x, dy = p[c].y - p[a].y, diagonal = dx * dx + dy * dy;
      if (best >= 0 && diagonal >= bestDiagonal) continue;
      bool ear = true;
      for (int q : idx)
        if (q != a && q != b && q != c && inside(a, b, c, q)) {
          ear = false;
          break;
        }
      if (!ear) continue;
      best = i;
      bestDiagonal = diagonal;
    }
    // No ear is left, as can happen with points that coincide or edges that cross: stop with the
    // triangles found so far instead of looping forever.
    if (best < 0) break;
    out.insert(out.end(), {idx[(best + m - 1) % m], idx[best], idx[(best + 1) % m]});
    idx.erase(idx.begin() + best);
  }
  if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  return out;
}

}  // namespace

std::optional<ImageSize> imageSize(const std::string& path) {
  SDL_Surface* s = loadSurface(path);
  if (!s) return std::nullopt;
  return ImageSize{s->w, s->h};
}

void releaseImageSurfaces() {
  for (auto& [path, s] : surfaceCache())
    if (s) SDL_FreeSurface(s);
  surfaceCache().clear();
}

// Scale comes first, then the turn, then the move. (a, b) is where the x axis goes and (c, d) the
// y axis: at 90 degrees with scale 1 and no offset, the point (1, 0) lands on (0, 1).
Renderer::Affine Renderer::Affine::of(const Node& n) {
  const double rad = n.rotation * M_PI / 180.0;
  const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
  return Affine{cs * n.xScale, sn * n.xScale, -sn * n.yScale, cs * n.yScale, n.x, n.y};
}

// The child's transform m is applied first and this one to its result. With this one scaling by 2
// and moved to x = 10, a child at x = 5 gets e = 2 * 5 + 10 = 20.
Renderer::Affine Renderer::Affine::then(const Affine& m) const {
  Affine r;
  r.a = a * m.a + c * m.b;
  r.b = b * m.a + d * m.b;
  r.c = a * m.c + c * m.d;
  r.d = b * m.c + d * m.d;
  r.e = a * m.e + c * m.f + e;
  r.f = b * m.e + d * m.f + f;
  return r;
}

Renderer::Renderer(SDL_Renderer* sdl, int width, int height) : sdl_(sdl), width_(width), height_(height) {
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() { releaseCaches(); }

// Batches hold plain texture pointers, so do not call this between buildFrame and submitFrame.
void Renderer::releaseCaches() {
  for (auto& [p, t] : images_)
    if (t) SDL_DestroyTexture(t);
  images_.clear();
  for (auto& [k, t] : texts_) freeText(t);
  texts_.clear();
  if (circle_) SDL_DestroyTexture(circle_);
  circle_ = nullptr;
  textureBytes_ = 0;
}

size_t Renderer::textureMemoryBytes() const { return textureBytes_; }

Renderer::Batch& Renderer::batchFor(SDL_Texture* texture) {
  // Only the newest batch may be extended: adding to an older one with the same texture would draw
  // the item beneath what came in between.
  if (usedBatches_ > 0 && batches_[usedBatches_ - 1].texture == texture) return batches_[usedBatches_ - 1];
  // Growing may move the batches, so a returned reference is good only until the next call. Reused
  // ones are emptied but keep their memory from earlier frames.
  if (usedBatches_ == batches_.size()) batches_.emplace_back();
  Batch& b = batches_[usedBatches_++];
  b.texture = texture;
  b.vertices.clear();
  b.indices.clear();
  return b;
}

void Renderer::addTriangles(SDL_Texture* tex, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
  Batch& b = batchFor(tex);
  const int base = static_cast<int>(b.vertices.size());
  b.vertices.insert(b.vertices.end(), v.begin(), v.end());
  for (int i : idx) b.indices.push_back(base + i);
}

void Renderer::addQuad(SDL_Texture* tex, const Affine& m, float x1, float y1, float x2, float y2, SDL_Color top,
                       SDL_Color bottom, float u1, float v1, float u2, float v2) {
  // SDL's software rasterizer breaks (garbage, even a crash) on large turned textured triangles: cut such a
  // picture into tiles of at most kTile pixels on screen. Unturned or small pictures stay one quad.
  constexpr float kTile = 256;
  const bool turned = std::fabs(m.b) > 1e-4f || std::fabs(m.c) > 1e-4f;
  const float screenW = std::hypot(m.a, m.b) * std::fabs(x2 - x1), screenH = std::hypot(m.c, m.d) * std::fabs(y2 - y1);
  // hypot gives the scale along each axis, whatever the turn. A 600 by 300 picture at scale 1,
  // turned by 45 degrees, gets ceil(2.34) = 3 columns and ceil(1.17) = 2 rows.
  const int cols = tex && turned ? std::max(1, static_cast<int>(std::ceil(screenW / kTile))) : 1;
  const int rows = tex && turned ? std::max(1, static_cast<int>(std::ceil(screenH / kTile))) : 1;
  Batch& b = batchFor(tex);
  for (int r = 0; r < rows; ++r) {
    const float t0 = static_cast<float>(r) / rows, t1 = static_cast<float>(r + 1) / rows;
    const float ya = y1 + (y2 - y1) * t0, yb = y1 + (y2 - y1) * t1;
    const float va = v1 + (v2 - v1) * t0, vb = v1 + (v2 - v1) * t1;
    // Each row takes its share of the gradient, and neighbouring rows compute the same colour for
    // their common edge, so the gradient runs on without a step.
    const SDL_Color ca = rows == 1 ? top : mix(top, bottom, t0), cb = rows == 1 ? bottom : mix(top, bottom, t1);
    for (int c = 0; c < cols; ++c) {
      const float s0 = static_cast<float>(c) / cols, s1 = static_cast<float>(c + 1) / cols;
      const float xa = x1 + (x2 - x1) * s0, xb = x1 + (x2 - x1) * s1;
      const float ua = u1 + (u2 - u1) * s0, ub = u1 + (u2 - u1) * s1;
      const int base = static_cast<int>(b.vertices.size());
      b.vertices.push_back({m.apply(xa, ya), ca, {ua, va}});
      b.vertices.push_back({m.apply(xb, ya), ca, {ub, va}});
      b.vertices.push_back({m.apply(xb, yb), cb, {ub, vb}});
      b.vertices.push_back({m.apply(xa, yb), cb, {ua, vb}});
      for (int i : {0, 1, 2, 0, 2, 3}) b.indices.push_back(base + i);
    }
  }
}

// Joins the centre to each edge of the outline, so every point of the outline must be in straight
// sight of the centre, as in a convex shape.
void Renderer::addFan(const Affine& m, const std::vector<SDL_FPoint>& outline, SDL_FPoint centre,
                      const Paint& fill, float alpha, float top, float bottom) {
  if (fill.none || outline.size() < 3) return;
  const SDL_Color ct = toSdl(fill.top, alpha), cb = toSdl(fill.bottom, alpha);
  auto colorAt = [&](float y) {
    if (!fill.gradient || bottom <= top) return ct;
    return mix(ct, cb, std::clamp((y - top) / (bottom - top), 0.0f, 1.0f));
  };
  Batch& b = batchFor(nullptr);
  const int base = static_cast<int>(b.vertices.size());
  b.vertices.push_back({m.apply(centre.x, centre.y), colorAt(centre.y), {0, 0}});
  for (const auto& p : outline) b.vertices.push_back({m.apply(p.x, p.y), colorAt(p.y), {0, 0}});
  const int n = static_cast<int>(outline.size());
  for (int i = 0; i < n; ++i) {
    b.indices.push_back(base);
    b.indices.push_back(base + 1 + i);
    // The modulo closes the fan: with 4 outline points the last triangle is base, base + 4, base +
    // 1.
    b.indices.push_back(base + 1 + (i + 1) % n);
  }
}

// Draws each segment as a quad of its own. From (0, 0) to (10, 0) with width 4, the half-width
// vector is (2, 0) and the normal (0, 2), so the quad spans x from -2 to 12 and y from -2 to 2.
void Renderer::addStrokeLoop(const Affine& m, const std::vector<SDL_FPoint>& pts, float width, SDL_Color color,
                             bool closed) {
  const int n = static_cast<int>(pts.size());
  if (n < 2 || width <= 0) return;
  Batch& b = batchFor(nullptr);
  const float half = width / 2;
  const int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    const SDL_FPoint p = pts[i], q = pts[(i + 1) % n];
    float dx = q.x - p.x, dy = q.y - p.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Repeated points give no direction and would divide by zero.
    if (len <= 0) continue;
    // Extend each segment by half the width so that corners close.
    const float ux = dx / len * half, uy = dy / len * half;
    const float nx = -uy, ny = ux;
    const int base = static_cast<int>(b.vertices.size());
    b.vertices.push_back({m.apply(p.x - ux + nx, p.y - uy + ny), color, {0, 0}});
    b.vertices.push_back({m.apply(q.x + ux + nx, q.y + uy + ny), color, {0, 0}});
    b.vertices.push_back({m.apply(q.x + ux - nx, q.y + uy - ny), color, {0, 0}});
    b.vertices.push_back({m.apply(p.x - ux - nx, p.y - uy - ny), color, {0, 0}});
    for (int k : {0, 1, 2, 0, 2, 3}) b.indices.push_back(base + k);
  }
}

SDL_Texture* Renderer::imageTexture(const std::string& path) {
  auto it = images_.find(path);
  if (it != images_.end()) return it->second;
  SDL_Texture* t = nullptr;
  if (SDL_Surface* s = loadSurface(path)) {
    t = SDL_CreateTextureFromSurface(sdl_, s);
    if (t) {
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      textureBytes_ += static_cast<size_t>(s->w) * s->h * 4;
    }
  }
  images_[path] = t;
  return t;
}

// White everywhere, with the coverage in the alpha byte, so that the vertex colour alone gives
// each circle its colour and all circles can share the texture.
SDL_Texture* Renderer::circleTexture() {
  if (circle_) return circle_;
  const int size = circleSize_;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return nullptr;
  auto* px = static_cast<Uint32*>(s->pixels);
  const float r = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float cover = std::clamp(r - d, 0.0f, 1.0f);  // one pixel of soft edge
      const Uint32 a = static_cast<Uint32>(cover * 255.0f + 0.5f);
      px[y * (s->pitch / 4) + x] = (a << 24) | 0x00FFFFFFu;
    }
  circle_ = SDL_CreateTextureFromSurface(sdl_, s);
  SDL_FreeSurface(s);
  if (circle_) {
    SDL_SetTextureBlendMode(circle_, SDL_BLENDMODE_BLEND);
    textureBytes_ += static_cast<size_t>(size) * size * 4;
  }
  return circle_;
}

const Renderer::TextTexture& Renderer::textTexture(const Node& n) {
  const TextLayout& layout = n.layout();
  const float boxWidth = n.contentWidth();
  std::string key = n.fontFile();
  // The separator keeps the fields from running together. The colour is left out because it is
  // applied as a tint when drawing, so texts that differ only in colour share an entry.
  key += '\x1f' + std::to_string(static_cast<int>(std::lround(n.drawnFontSize()))) + '\x1f' +
         std::to_string(static_cast<int>(boxWidth)) + '\x1f' + std::to_string(static_cast<int>(n.align)) + '\x1f' +
         n.text();
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUsed = frame_;
    return it->second;
  }
  TextTexture entry;
  entry.lastUsed = frame_;
  TTF_Font* font = openFont(n.fontFile(), n.drawnFontSize());
  const int w = std::max(1, static_cast<int>(std::ceil(boxWidth)));
  // Glyphs that reach beyond the text's box are drawn whole, in a margin of the picture.
  const int above = static_cast<int>(std::ceil(layout.inkAbove));
  const int h = std::max(1, static_cast<int>(std::ceil(layout.height)) + above +
                                static_cast<int>(std::ceil(layout.inkBelow)));
  const auto upload = [&](SDL_Surface* s) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl_, s);
    if (t) {
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      textureBytes_ += static_cast<size_t>(w) * h * 4;
    }
    return t;
  };
  if (font && !n.text().empty()) {
    SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* colour = nullptr;  // colour emoji, made when a line has one
    if (block) {
      SDL_FillRect(block, nullptr, 0x00FFFFFF);  // transparent white: glyph edges blend to white
      SDL_SetSurfaceBlendMode(block, SDL_BLENDMODE_NONE);
      // Each character from a font that has it, right-to-left runs in reading order.
      for (size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.lines[i].empty()) continue;
        float x = 0;
        if (n.align == Align::Center) x = (boxWidth - layout.lineWidths[i]) / 2;
        if (n.align == Align::Right) x = boxWidth - layout.lineWidths[i];
        drawTextLine(n.fontFile(), n.drawnFontSize(), layout.lines[i],
                     layout.lineRightToLeft[i] ? TextDirection::RightToLeft : TextDirection::LeftToRight, block,
                     &colour, static_cast<int>(std::lround(x)),
                     above + static_cast<int>(std::lround(layout.lineBaselines[i])));
      }
      entry.texture = upload(block);
      SDL_FreeSurface(block);
      if (colour) {
        SDL_SetSurfaceBlendMode(colour, SDL_BLENDMODE_NONE);
        entry.colour = upload(colour);
        SDL_FreeSurface(colour);
      }
    }
  }
  // The size has to match what upload counted, because freeText takes the same w * h * 4 off
  // again.
  entry.w = w;
  entry.h = h;
  entry.above = above;
  // Texts that changed leave old textures behind: drop those unused for a while.
  if (texts_.size() > 1500) {
    for (auto t = texts_.begin(); t != texts_.end();) {
      // Textures already batched in this frame have lastUsed equal to frame_, so the sweep cannot
      // take them away.
      if (frame_ - t->second.lastUsed > 120) {
        freeText(t->second);
        t = texts_.erase(t);
      } else {
        ++t;
      }
    }
  }
  return texts_[key] = entry;
}

void Renderer::drawNode(const Node& n, const Affine& parent, float parentAlpha) {
  if (n.removed() || !n.visible) return;
  const float alpha = parentAlpha * n.alpha;
  // Alpha multiplies down the tree (0.5 in 0.5 gives 0.25), so a nearly transparent group ends the
  // walk for its whole subtree.
  if (alpha <= 0.001f) return;
  const Affine m = parent.then(Affine::of(n));

  if (n.kind() == Kind::Group) {
    for (const auto& c : n.children()) drawNode(*c, m, alpha);
    return;
  }
  const Rect r = n.localBounds();
  switch (n.kind()) {
    case Kind::Rect: {
      if (!n.fill.none)
        addQuad(nullptr, m, r.x1, r.y1, r.x2, r.y2, toSdl(n.fill.top, alpha), toSdl(n.fill.bottom, alpha));
      if (n.strokeWidth > 0)
        addStrokeLoop(m, {{r.x1, r.y1}, {r.x2, r.y1}, {r.x2, r.y2}, {r.x1, r.y2}}, n.strokeWidth,
                      toSdl(n.strokeColor, alpha), true);
      break;
    }
    case Kind::RoundedRect: {
      // At most half the shorter side, or the corner arcs would overlap: a 100 by 20 box with
      // radius 30 gets 10.
      const float rad2 = std::clamp(n.cornerRadius, 0.0f, std::min(r.width(), r.height()) / 2);
      const int seg = segmentsFor(rad2) / 2 + 2;
      std::vector<SDL_FPoint> outline;
      const float cx[4] = {r.x2 - rad2, r.x2 - rad2, r.x1 + rad2, r.x1 + rad2};
      const float cy[4] = {r.y1 + rad2, r.y2 - rad2, r.y2 - rad2, r.y1 + rad2};
      for (int corner = 0; corner < 4; ++corner) {
        // y points down, so -90 degrees is up: the corners follow as top right, bottom right,
        // bottom left, top left. Each arc includes both of its ends, and the straight sides arise
        // between one arc's end and the next one's start.
        const double start = -M_PI / 2 + corner * M_PI / 2;
        for (int i = 0; i <= seg; ++i) {
          const double a = start + (M_PI / 2) * i / seg;
          outline.push_back({cx[corner] + rad2 * static_cast<float>(std::cos(a)),
                             cy[corner] + rad2 * static_cast<float>(std::sin(a))});
        }
      }
      addFan(m, outline, {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2}, n.fill, alpha, r.y1, r.y2);
      if (n.strokeWidth > 0) addStrokeLoop(m, outline, n.strokeWidth, toSdl(n.strokeColor, alpha), true);
      break;
    }
    case Kind::Circle: {
      if (!n.fill.none)
        addQuad(circleTexture(), m, r.x1, r.y1, r.x2, r.y2, toSdl(n.fill.top, alpha), toSdl(n.fill.bottom, alpha));
      if (n.strokeWidth > 0) {
        const float radius = r.width() / 2;
        const int seg = segmentsFor(radius) * 2;
        std::vector<SDL_FPoint> ring;
        for (int i = 0; i < seg; ++i) {
          const double a = 2 * M_PI * i / seg;
          ring.push_back({(r.x1 + r.x2) / 2 + radius * static_cast<float>(std::cos(a)),
                          (r.y1 + r.y2) / 2 + radius * static_cast<float>(std::sin(a))});
        }
        addStrokeLoop(m, ring, n.strokeWidth, toSdl(n.strokeColor, alpha), true);
      }
      break;
    }
    case Kind::Line: {
      std::vector<SDL_FPoint> pts;
      for (const auto& p : n.points) pts.push_back({p.x, p.y});
      // A line has nothing but its stroke, so it is at least 1 wide, where other shapes take a
      // width of 0 as no outline.
      addStrokeLoop(m, pts, std::max(1.0f, n.strokeWidth), toSdl(n.strokeColor, alpha), false);
      break;
    }
    case Kind::Polygon: {
      if (n.points.size() < 3) break;
      // The indices are stored on the node and reused while the number of points stays the same,
      // which spares the cubic search in each frame.
      if (n.triangulatedCount != n.points.size()) {
        n.triangulation = triangulate(n.points);
        n.triangulatedCount = n.points.size();
      }
      if (!n.fill.none) {
        const SDL_Color ct = toSdl(n.fill.top, alpha), cb = toSdl(n.fill.bottom, alpha);
        Batch& b = batchFor(nullptr);
        const int base = static_cast<int>(b.vertices.size());
        for (const auto& p : n.points) {
          SDL_Color c = ct;
          if (n.fill.gradient && r.height() > 0) c = mix(ct, cb, (p.y - r.y1) / r.height());
          b.vertices.push_back({m.apply(p.x, p.y), c, {0, 0}});
        }
        // The triangulation indexes n.points, so the vertices above must be added in the same
        // order and without gaps.
        for (int i : n.triangulation) b.indices.push_back(base + i);
      }
      if (n.strokeWidth > 0) {
        std::vector<SDL_FPoint> pts;
        for (const auto& p : n.points) pts.push_back({p.x, p.y});
        addStrokeLoop(m, pts, n.strokeWidth, toSdl(n.strokeColor, alpha), true);
      }
      break;
    }
    case Kind::Image: {
      if (SDL_Texture* t = imageTexture(n.imagePath)) {
        const SDL_Color c = toSdl({1, 1, 1, 1}, alpha);
        addQuad(t, m, r.x1, r.y1, r.x2, r.y2, c, c);
      }
      break;
    }
    case Kind::Text: {
      if (n.text().empty()) break;
      const TextTexture& t = textTexture(n);
      // The size comes from the texture rather than the bounds, so one pixel covers one unit. With
      // r.y1 = 50, above = 3 and h = 30 the quad runs from 47 to 77.
      const float x2 = r.x1 + static_cast<float>(t.w), y1 = r.y1 - static_cast<float>(t.above),
                  y2 = y1 + static_cast<float>(t.h);
      if (t.texture) {
        const SDL_Color c = toSdl(n.fill.top, alpha);
        addQuad(t.texture, m, r.x1, y1, x2, y2, c, c);
      }
      // Colour emoji in their own colours, faded with the text.
      if (t.colour) {
        const SDL_Color c = toSdl({1, 1, 1, n.fill.top.a}, alpha);
        addQuad(t.colour, m, r.x1, y1, x2, y2, c, c);
      }
      break;
    }
    default:
      break;
  }
}

void Renderer::freeText(TextTexture& t) {
  for (SDL_Texture* tex : {t.texture, t.colour})
    if (tex) {
      SDL_DestroyTexture(tex);
      textureBytes_ -= std::min(textureBytes_, static_cast<size_t>(t.w) * t.h * 4);
    }
  t.texture = t.colour = nullptr;
}

void Renderer::dropTextsOfOtherFonts() {
  // The cache key says nothing of the fallback fonts, so a new version empties the whole cache.
  if (textFonts_ == fallbackFontsVersion()) return;
  for (auto& [k, t] : texts_) freeText(t);
  texts_.clear();
  textFonts_ = fallbackFontsVersion();
}

void Renderer::buildFrame(const std::vector<Node*>& trees) {
  // Before anything is batched: a batch may hold a text's texture until the frame is drawn.
  dropTextsOfOtherFonts();
  ++frame_;
  // Only the count is reset; batchFor empties the old batches as it takes them up again.
  usedBatches_ = 0;
  for (Node* t : trees)
    if (t) drawNode(*t, Affine{}, 1.0f);
}

void Renderer::submitFrame(Color background) {
  SDL_SetRenderDrawColor(sdl_, static_cast<Uint8>(background.r * 255), static_cast<Uint8>(background.g * 255),
                         static_cast<Uint8>(background.b * 255), static_cast<Uint8>(background.a * 255));
  SDL_RenderClear(sdl_);
  // Batches beyond usedBatches_ are leftovers of longer frames. The order is the drawing order and
  // must stay.
  for (size_t i = 0; i < usedBatches_; ++i) {
    Batch& b = batches_[i];
    if (b.indices.empty()) continue;
    SDL_RenderGeometry(sdl_, b.texture, b.vertices.data(), static_cast<int>(b.vertices.size()), b.indices.data(),
                       static_cast<int>(b.indices.size()));
  }
}

void Renderer::drawFrame(const std::vector<Node*>& trees, Color background) {
  buildFrame(trees);
  submitFrame(background);
}

// Call it after drawing and before presenting, since SDL does not promise the back buffer's
// contents afterwards.
bool Renderer::savePng(const std::string& path) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  bool ok = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// Uses the same batches as a normal frame, so a frame that was built but not yet submitted is
// lost. The alpha and visibility of the ancestors are not applied, only their transforms.
bool Renderer::saveGroupJpeg(Node& group, const std::string& path, float quality) {
  const Rect b = group.stageBounds();
  if (b.empty()) return false;
  const int w = std::max(1, static_cast<int>(std::ceil(b.width())));
  const int h = std::max(1, static_cast<int>(std::ceil(b.height())));
  SDL_Texture* target = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!target) return false;
  SDL_Texture* previous = SDL_GetRenderTarget(sdl_);
  SDL_SetRenderTarget(sdl_, target);
  // Move the group's bounds to the target's origin: the parent chain's transform without the offset.
  usedBatches_ = 0;
  ++frame_;
  Affine shift;
  shift.e = -b.x1;
  shift.f = -b.y1;
  Affine chain;
  std::vector<const Node*> ancestors;
  for (const Node* p = group.parent(); p; p = p->parent()) ancestors.push_back(p);
  // Collected from the parent upwards, applied from the top down, since then() puts the child on
  // the right. The group itself is left out because drawNode adds its own transform.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) chain = chain.then(Affine::of(**it));
  drawNode(group, shift.then(chain), 1.0f);
  submitFrame({1, 1, 1, 1});
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  // Reads from the bound target, so this has to come before the previous one is restored. Quality
  // 0.5 gives 50, and 0 is raised to 1.
  bool ok = s && SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            IMG_SaveJPG(s, path.c_str(), std::clamp(static_cast<int>(quality * 100), 1, 100)) == 0;
  if (s) SDL_FreeSurface(s);
  SDL_SetRenderTarget(sdl_, previous);
  SDL_DestroyTexture(target);
  return ok;
}

}  // namespace engine

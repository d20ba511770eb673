/*
 * Works out where objects lie, how large they are and whether they show, from fields that callers
 * set directly. Positions and bounds are computed afresh: questions about the stage walk up the
 * parent pointers, one localTransform per level, while a group's bounds come from recursion down
 * through its children. Text layout is the one result kept, rebuilt on request after a change.
 * insertAt and removeSelf keep children_ and parent_ in step, and the factories attach through
 * insert.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>

#include "engine/text.h"

namespace engine {

namespace {

struct Affine {
  // x' = a x + c y + e ; y' = b x + d y + f
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

// Scales, then rotates, then moves to (x, y). With rotation 90 and xScale 2, the point (1, 0) goes
// to (x, y + 2), which is clockwise with y pointing down. The anchor is absent because localBounds
// already puts it at the origin.
Affine localTransform(const Node& n) {
  const double rad = n.rotation * M_PI / 180.0;
  const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
  Affine t;
  t.a = cs * n.xScale;
  t.b = sn * n.xScale;
  t.c = -sn * n.yScale;
  t.d = cs * n.yScale;
  t.e = n.x;
  t.f = n.y;
  return t;
}

// Needs at least one point, since the first is read unconditionally.
Rect boundsOfPoints(const Point* pts, int count) {
  Rect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (int i = 1; i < count; ++i) {
    r.x1 = std::min(r.x1, pts[i].x);
    r.y1 = std::min(r.y1, pts[i].y);
    r.x2 = std::max(r.x2, pts[i].x);
    r.y2 = std::max(r.y2, pts[i].y);
  }
  return r;
}

// Empty means a negative extent, so a rectangle of zero size still counts and can widen the
// result.
Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

Rect transformRect(const Node& n, const Rect& r) {
  // Boxing the corners of {0, 0, -1, -1} would turn nothing into a real square of side 1.
  if (r.empty()) return r;
  const Affine t = localTransform(n);
  // After a turn, any corner can be the outermost, so all four are needed.
  const Point corners[4] = {t.apply({r.x1, r.y1}), t.apply({r.x2, r.y1}), t.apply({r.x2, r.y2}),
                            t.apply({r.x1, r.y2})};
  return boundsOfPoints(corners, 4);
}

}  // namespace

int Node::nextId() {
  static int counter = 0;
  return ++counter;
}

void Node::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  layoutDirty_ = true;
}

void Node::setFont(const std::string& fontFile, float size) {
  fontFile_ = fontFile;
  fontSize_ = size;
  layoutDirty_ = true;
}

void Node::setWrapWidth(float width) {
  wrapWidth_ = width;
  layoutDirty_ = true;
}

namespace {
float gTextScale = 1;
}  // namespace

void setTextScale(float scale) { gTextScale = scale > 0 ? scale : 1; }
float textScale() { return gTextScale; }

float Node::drawnFontSize() const { return fontSize_ * gTextScale; }

// The global scale and the fallback fonts are compared at each call, so changing them needs no
// walk over the texts. The returned reference is to a cache that the next rebuild overwrites.
const TextLayout& Node::layout() const {
  if (layoutDirty_ || layoutScale_ != gTextScale || layoutFonts_ != fallbackFontsVersion()) {
    layout_ = layoutText(fontFile_, drawnFontSize(), text_, wrapWidth_);
    layoutDirty_ = false;
    layoutScale_ = gTextScale;
    layoutFonts_ = fallbackFontsVersion();
  }
  return layout_;
}

void Node::insert(const NodePtr& child) { insertAt(children_.size(), child); }

void Node::insertAt(size_t index, const NodePtr& child) {
  if (!child || child.get() == this) return;
  NodePtr keep = child;  // survives being detached from its old parent
  if (keep->parent_) {
    auto& siblings = keep->parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  }
  keep->parent_ = this;
  // Clamped only now, as detaching may have shortened this very list: moving the first of 3
  // children to index 3 leaves 2, so it goes in at 2.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<long>(index), keep);
}

void Node::toFront() {
  if (parent_) parent_->insert(shared_from_this());
}

void Node::toBack() {
  if (parent_) parent_->insertAt(0, shared_from_this());
}

void Node::markRemoved() {
  removed_ = true;
  onTouch = nullptr;
  for (auto& c : children_) c->markRemoved();
}

// keep holds the object through its own removal, as the parent may own the last other reference.
// Marking comes first because it needs children_, which is emptied at the end.
void Node::removeSelf() {
  NodePtr keep = shared_from_this();
  markRemoved();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    parent_ = nullptr;
  }
  children_.clear();
}

Rect Node::localBounds() const {
  switch (kind_) {
    case Kind::Group: {
      Rect r{0, 0, -1, -1};
      for (const auto& c : children_) r = unite(r, c->boundsInParent());
      return r;
    }
    case Kind::Line:
    case Kind::Polygon: {
      if (points.empty()) return {0, 0, -1, -1};
      Rect r = boundsOfPoints(points.data(), static_cast<int>(points.size()));
      // A stroke reaches half its width to each side: width 4 from (0, 0) to (10, 0) gives (-2,
      // -2) to (12, 2).
      const float half = kind_ == Kind::Line ? strokeWidth / 2 : 0;
      return {r.x1 - half, r.y1 - half, r.x2 + half, r.y2 + half};
    }
    case Kind::Text: {
      const TextLayout& l = layout();
      // Wrapped text takes the full wrap width even when its lines are shorter.
      const float w = wrapWidth_ > 0 ? wrapWidth_ : l.width;
      return {-anchorX * w, -anchorY * l.height, (1 - anchorX) * w, (1 - anchorY) * l.height};
    }
    default:
      return {-anchorX * width, -anchorY * height, (1 - anchorX) * width, (1 - anchorY) * height};
  }
}

float Node::contentWidth() const {
  if (kind_ == Kind::Text) return wrapWidth_ > 0 ? wrapWidth_ : layout().width;
  if (kind_ == Kind::Group || kind_ == Kind::Line || kind_ == Kind::Polygon) {
    Rect r = localBounds();
    return r.empty() ? 0 : r.width();
  }
  return width;
}

float Node::contentHeight() const {
  if (kind_ == Kind::Text) return layout().height;
  if (kind_ == Kind::Group || kind_ == Kind::Line || kind_ == Kind::Polygon) {
    Rect r = localBounds();
    return r.empty() ? 0 : r.height();
  }
  return height;
}

Rect Node::boundsInParent() const { return transformRect(*this, localBounds()); }

// Each level boxes the previous box, so nested turns can overstate the size: a square of side 10
// turned by 45 degrees in a group turned by 45 gives 14.1, then 20, though it covers only 10.
Rect Node::stageBounds() const {
  Rect r = localBounds();
  for (const Node* n = this; n; n = n->parent_) r = transformRect(*n, r);
  return r;
}

Point Node::localToStage(Point p) const {
  for (const Node* n = this; n; n = n->parent_) p = localTransform(*n).apply(p);
  return p;
}

float Node::worldAlpha() const {
  float a = 1;
  for (const Node* n = this; n; n = n->parent_) a *= n->alpha;
  return a;
}

bool Node::worldVisible() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible) return false;
  return true;
}

void removeAndForget(Ref& ref) {
  if (auto p = lockAlive(ref)) p->removeSelf();
  ref.reset();
}

namespace {
NodePtr make(Kind kind, Node* parent) {
  auto n = std::make_shared<Node>(kind);
  if (parent) parent->insert(n);
  return n;
}
}  // namespace

NodePtr newGroup(Node* parent) { return make(Kind::Group, parent); }

NodePtr makeBox(Kind kind, Node* parent, float x, float y, float w, float h) {
  auto n = make(kind, parent);
  n->x = x;
  n->y = y;
  n->width = w;
  n->height = h;
  return n;
}

NodePtr newRect(Node* parent, float x, float y, float w, float h) {
  return makeBox(Kind::Rect, parent, x, y, w, h);
}

NodePtr newRoundedRect(Node* parent, float x, float y, float w, float h, float radius) {
  auto n = makeBox(Kind::RoundedRect, parent, x, y, w, h);
  n->cornerRadius = radius;
  return n;
}

NodePtr newCircle(Node* parent, float cx, float cy, float radius) {
  auto n = make(Kind::Circle, parent);
  n->x = cx;
  n->y = cy;
  n->width = n->height = 2 * radius;
  // With the anchor in the middle, x and y are the centre: radius 10 spans -10 to 10 locally.
  n->anchorX = n->anchorY = 0.5f;
  return n;
}

// x and y stay 0, so the points are in the parent's units.
NodePtr newLine(Node* parent, std::vector<Point> pts, float width, Color color) {
  auto n = make(Kind::Line, parent);
  n->points = std::move(pts);
  n->strokeWidth = width;
  n->strokeColor = color;
  n->fill = Paint::nothing();
  return n;
}

NodePtr newPolygon(Node* parent, float x, float y, std::vector<Point> vertices) {
  auto n = make(Kind::Polygon, parent);
  n->x = x;
  n->y = y;
  n->points = std::move(vertices);
  return n;
}

NodePtr newImage(Node* parent, const std::string& path, float x, float y, float w, float h) {
  auto n = makeBox(Kind::Image, parent, x, y, w, h);
  n->imagePath = path;
  return n;
}

NodePtr newText(Node* parent, const std::string& text, float x, float y, float wrapWidth,
                const std::string& fontFile, float size, Align align) {
  auto n = make(Kind::Text, parent);
  n->x = x;
  n->y = y;
  n->setFont(fontFile, size);
  n->setWrapWidth(wrapWidth);
  n->setText(text);
  n->align = align;
  return n;
}

void visit(Node& root, const std::function<void(Node&)>& fn) {
  fn(root);
  // Copy: a visitor may change the tree.
  const auto children = root.children();
  // The copy also keeps each child alive, so one removed meanwhile is still visited. Children that
  // fn(root) added are included, as the copy is made after that call.
  for (const auto& c : children) visit(*c, fn);
}

}  // namespace engine

#pragma once
// The display tree: groups and drawable objects with position, size, scale, rotation, opacity and paint.
// Parents own their children; everyone else holds weak handles (Ref) and asks alive() before touching one.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

// A solid colour, or a vertical gradient from top to bottom.
struct Paint {
  bool none = false;
  bool gradient = false;
  Color top;
  Color bottom;
  static Paint solid(Color c) { return Paint{false, false, c, c}; }
  static Paint vertical(Color top, Color bottom) { return Paint{false, true, top, bottom}; }
  static Paint nothing() { return Paint{true, false, {}, {}}; }
};

struct Point {
  float x = 0, y = 0;
};

struct Rect {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // left, top, right, bottom
  bool empty() const { return x2 < x1 || y2 < y1; }
  bool contains(float x, float y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  float width() const { return x2 - x1; }
  float height() const { return y2 - y1; }
};

enum class Kind { Group, Rect, RoundedRect, Circle, Line, Polygon, Image, Text };
enum class Align { Left, Center, Right };

enum class Phase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
  Phase phase = Phase::Began;
  float x = 0, y = 0;            // where the finger is now
  float xStart = 0, yStart = 0;  // where the touch began
  int id = 0;                    // one id per finger
  class Node* target = nullptr;  // the object receiving the event
};

class Node;
using NodePtr = std::shared_ptr<Node>;
using Ref = std::weak_ptr<Node>;
// Returns true when the handler took the touch (it then goes to no object below).
using TouchHandler = std::function<bool(TouchEvent&)>;

// The layout of a text object, filled by the text module.
struct TextLayout {
  std::vector<std::string> lines;
  std::vector<float> lineWidths;
  std::vector<float> lineBaselines;  // from the top of the text: a line is as tall as the glyphs on it need
  std::vector<bool> lineRightToLeft;  // each line reads the way its paragraph does
  float width = 0, height = 0, lineHeight = 0;  // lineHeight: the line spacing of the text's own font
  float inkAbove = 0, inkBelow = 0;  // how far glyphs reach beyond the top and the bottom of the text
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  explicit Node(Kind kind) : kind_(kind) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Kind kind() const { return kind_; }

  // Transform. (x, y) is where the anchor point sits in the parent; rotation (degrees, clockwise) and scale
  // turn around the anchor. The anchor is a fraction of the object's size, top-left (0, 0) by default;
  // groups have no anchor of their own.
  float x = 0, y = 0;
  float xScale = 1, yScale = 1;
  float rotation = 0;
  float alpha = 1;
  float anchorX = 0, anchorY = 0;
  bool visible = true;
  bool hitTestable = false;  // receives touches even while invisible or transparent

  // Size of drawable objects (rect, rounded rect, circle, image). Text computes its own.
  float width = 0, height = 0;
  float cornerRadius = 0;
  Paint fill = Paint::solid({1, 1, 1, 1});
  Color strokeColor{1, 1, 1, 1};
  float strokeWidth = 0;
  std::vector<Point> points;  // line (polyline) or polygon vertices, in local units
  std::string imagePath;      // image: the resource path it was loaded from
  // The renderer's triangulation of the polygon, kept while the vertex count stays the same.
  mutable std::vector<int> triangulation;
  mutable size_t triangulatedCount = 0;

  // Touch.
  TouchHandler onTouch;
  bool isEnabled = true;
  std::string label;  // a name for the log and for scripted presses

  // Text.
  void setText(const std::string& text);
  const std::string& text() const { return text_; }
  void setFont(const std::string& fontFile, float size);
  const std::string& fontFile() const { return fontFile_; }
  float fontSize() const { return fontSize_; }     // the size asked for
  float drawnFontSize() const;                      // the size laid out and drawn: asked for times textScale()
  void setWrapWidth(float width);  // 0: no wrapping
  float wrapWidth() const { return wrapWidth_; }
  Align align = Align::Left;
  const TextLayout& layout() const;  // lays the text out on first use after a change

  // Tree.
  Node* parent() const { return parent_; }
  const std::vector<NodePtr>& children() const { return children_; }
  void insert(const NodePtr& child);           // on top of the other children
  void insertAt(size_t index, const NodePtr& child);
  void toFront();                              // on top of its siblings
  void toBack();
  // Detaches the object from its parent and marks it and everything below it removed for good.
  void removeSelf();
  bool removed() const { return removed_; }

  // Geometry.
  float contentWidth() const;   // the object's own width (groups: of their content)
  float contentHeight() const;
  Rect localBounds() const;     // in the object's own units, before its transform
  Rect boundsInParent() const;  // axis-aligned, in the parent's units
  Rect stageBounds() const;     // axis-aligned, on the stage
  Point localToStage(Point p) const;
  float worldAlpha() const;
  bool worldVisible() const;

  int id() const { return id_; }

 private:
  Kind kind_;
  Node* parent_ = nullptr;
  std::vector<NodePtr> children_;
  bool removed_ = false;
  std::string text_;
  std::string fontFile_;
  float fontSize_ = 16;
  float wrapWidth_ = 0;
  mutable TextLayout layout_;
  mutable bool layoutDirty_ = true;
  mutable float layoutScale_ = 1;  // the text scale the layout was made with
  mutable unsigned layoutFonts_ = 0;  // the fallback fonts it was made with (fallbackFontsVersion)
  int id_ = nextId();
  static int nextId();
  void markRemoved();
};

// One factor for every text of the stage, for players who need larger text. Asked-for sizes stay as they are,
// so code that reads a size and sets it again never compounds the factor.
void setTextScale(float scale);
float textScale();

// True when the handle points to an object that exists and has not been removed.
inline bool alive(const Ref& ref) {
  auto p = ref.lock();
  return p && !p->removed();
}
inline NodePtr lockAlive(const Ref& ref) {
  auto p = ref.lock();
  return (p && !p->removed()) ? p : nullptr;
}
// Removes the object behind the handle if it is alive, and clears the handle.
void removeAndForget(Ref& ref);

// Factories. Each creates the object, puts it into parent (when given) and returns it.
NodePtr newGroup(Node* parent);
NodePtr newRect(Node* parent, float x, float y, float w, float h);
NodePtr newRoundedRect(Node* parent, float x, float y, float w, float h, float radius);
NodePtr newCircle(Node* parent, float cx, float cy, float radius);  // anchored at its centre
NodePtr newLine(Node* parent, std::vector<Point> points, float width, Color color);
NodePtr newPolygon(Node* parent, float x, float y, std::vector<Point> vertices);
NodePtr newImage(Node* parent, const std::string& path, float x, float y, float w, float h);
NodePtr newText(Node* parent, const std::string& text, float x, float y, float wrapWidth,
                const std::string& fontFile, float size, Align align = Align::Left);

// Visits the tree in drawing order (parents before children, earlier children first).
void visit(Node& root, const std::function<void(Node&)>& fn);

}  // namespace engine

/*
 * Gathers the visible texts and the solid rectangles of a display tree in drawing order, trims
 * each text to the part still in view, and compares what is left with the side edges and with
 * every other text. Drawing order matters throughout: a rectangle hides a text only when it comes
 * later in the list.
 */
#include "support/layout_check.h"

#include <algorithm>
#include <cmath>

namespace lumora::testing {

namespace {

struct Shown {
  std::string text;
  engine::Rect box;
};

std::string describe(const Shown& s) {
  const auto n = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
  return "'" + s.text + "' [" + n(s.box.x1) + "," + n(s.box.y1) + " to " + n(s.box.x2) + "," + n(s.box.y2) + "]";
}

bool blank(const std::string& t) { return t.find_first_not_of(" \n\t") == std::string::npos; }

}  // namespace

std::vector<std::string> textLayoutFaults(engine::Node& root, float W, float H) {
  struct Drawn {
    Shown text;
    bool isText = false;
  };
  std::vector<Drawn> drawn;  // in drawing order: texts, and the opaque bands that may be drawn over them
  engine::visit(root, [&](engine::Node& n) {
    if (n.removed() || !n.worldVisible() || n.worldAlpha() < 0.02f) return;
    // Only a plain, fully opaque fill can hide a text. Gradients and translucent rectangles are
    // left out, so a text under them still counts as visible.
    if (n.kind() == engine::Kind::Rect && !n.fill.none && !n.fill.gradient && n.fill.top.a >= 1 && n.worldAlpha() >= 1) {
      drawn.push_back({{"", n.stageBounds()}, false});
      return;
    }
    if (n.kind() != engine::Kind::Text || blank(n.text())) return;
    // Letters fill the middle of their line: the line's spacing above and below may meet the next text's.
    engine::Rect b = n.stageBounds();
    const float inset = 0.2f * n.layout().lineHeight;
    b.y1 += inset;
    b.y2 -= inset;
    drawn.push_back({{n.text(), b}, true});
  });
  std::vector<Shown> shown;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (!drawn[i].isText) continue;
    engine::Rect b = drawn[i].text.box;
    b.y1 = std::max(b.y1, 0.0f);
    b.y2 = std::min(b.y2, H);
    // A band drawn later across the whole text hides what lies under it.
    for (size_t k = i + 1; k < drawn.size(); ++k) {
      const engine::Rect& r = drawn[k].text.box;
      if (drawn[k].isText || r.x1 > b.x1 || r.x2 < b.x2) continue;
      // A text from 100 to 140 under a band from 90 to 120 keeps 120 to 140. A band over the whole
      // height turns the box inside out, and the test below drops it. A band strictly inside the
      // height cuts nothing.
      if (r.y1 <= b.y1 && r.y2 > b.y1) b.y1 = r.y2;
      if (r.y2 >= b.y2 && r.y1 < b.y2) b.y2 = r.y1;
    }
    if (b.y2 <= b.y1 || b.y2 <= 0 || b.y1 >= H) continue;
    shown.push_back({drawn[i].text.text, b});
  }
  std::vector<std::string> faults;
  for (const Shown& s : shown)
    if (s.box.x1 < -0.5f || s.box.x2 > W + 0.5f) faults.push_back(describe(s) + " leaves the screen");
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const engine::Rect &a = shown[i].box, &b = shown[j].box;
      const float ix = std::min(a.x2, b.x2) - std::max(a.x1, b.x1);
      const float iy = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
      // Heights are the trimmed ones: boxes 40 and 20 high must share more than 5 in height, and
      // more than 1 in width.
      if (ix > 1 && iy > 0.25f * std::min(a.height(), b.height()))
        faults.push_back(describe(shown[i]) + " overlaps " + describe(shown[j]));
    }
  return faults;
}

}  // namespace lumora::testing

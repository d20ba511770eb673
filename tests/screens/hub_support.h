#pragma once
// Helpers for the tests of the title, entry and tutorial screens: finding buttons by label, pressing them, and
// recording which named screens were reached.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/scheduler.h"
#include "support/test_game.h"

namespace lumora::testing {

// The button (an object with a touch handler) whose label is label, the last drawn one when there are several.
inline engine::Node* findButton(const std::string& label) {
  engine::Node* found = nullptr;
  engine::visit(game().stage.root(), [&](engine::Node& n) {
    if (!n.removed() && n.onTouch && n.label == label) found = &n;
  });
  return found;
}

inline engine::Point centreOf(const engine::Node& n) {
  const engine::Rect b = n.stageBounds();
  return {(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2};
}

// A full touch at the centre of the labelled button; false when there is no such button.
inline bool pressButton(TestGame& t, const std::string& label) {
  engine::Node* b = findButton(label);
  if (!b) return false;
  const engine::Point p = centreOf(*b);
  t.tap(p.x, p.y);
  return true;
}

// Replaces named operations by recorders: each call is noted as the name and its first argument, if any.
// The list is shared, so a recorder that outlives its test records into a list nobody reads.
struct Reached {
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  explicit Reached(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      const std::string name = n;
      auto list = calls;
      registerOp(opWithArgs(name, [list, name](const Args& a) {
        if (a.empty()) {
          list->push_back(name);
        } else {
          list->push_back(name + " " + (a[0].is_string() ? a[0].get<std::string>() : a[0].dump()));
        }
      }));
    }
  }
  bool has(const std::string& call) const {
    for (const auto& c : *calls)
      if (c == call) return true;
    return false;
  }
  size_t count(const std::string& call) const {
    size_t n = 0;
    for (const auto& c : *calls) n += c == call ? 1 : 0;
    return n;
  }
};

// The options of a game on a screen of w by h.
inline Options ofSize(int w, int h) {
  Options o;
  o.width = w;
  o.height = h;
  return o;
}

// A screen size, and whether a layout that fits by shrinking must shrink on it.
struct SizeCase {
  int w, h;
  bool shrinks;
};

// Operations of other screens that the hub calls on its way, kept out of these tests.
inline void keepOthersOut() { Reached{"addLivesEveryDayIfZero", "accessDB", "notifications_init"}; }

// A started game with the given saved record, at the point where the screens can be called.
inline void startWith(TestGame& t, const std::string& record) {
  keepOthersOut();
  t.writeGameJson(record);
  t.start();
}

}  // namespace lumora::testing

#pragma once
// The stage: the root of the display tree, the layer drawn above it (native-looking dialogs), touch
// dispatch with touch focus, and key listeners. The mouse is the finger on the desktop.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/node.h"

namespace engine {

struct KeyEvent {
  std::string name;   // "Enter", "Back", "Space", "BackSpace", a letter ...
  bool down = true;   // false when released
};

class Stage {
 public:
  Stage();
  Node& root() { return *root_; }
  Node& overlay() { return *overlay_; }  // drawn above the root, gets touches first
  const NodePtr& rootPtr() const { return root_; }
  const NodePtr& overlayPtr() const { return overlay_; }

  // Sends one touch event: to the object holding the focus of this finger, else to the topmost objects
  // under the point that have a handler, until one takes it.
  void touch(Phase phase, float x, float y, int id = 0);
  // All further events of this finger go to node (nullptr releases it).
  void setFocus(Node* node, int id = 0);
  Node* focus(int id = 0) const;

  // Key listeners run from the newest to the oldest until one returns true.
  using KeyListener = std::function<bool(const KeyEvent&)>;
  int addKeyListener(KeyListener listener);
  void removeKeyListener(int handle);
  void key(const KeyEvent& event);
  using TextListener = std::function<void(const std::string& utf8)>;
  void setTextListener(TextListener listener) { textListener_ = std::move(listener); }
  void textInput(const std::string& utf8) {
    if (textListener_) textListener_(utf8);
  }

  // The objects with a touch handler under (x, y), topmost first.
  std::vector<Node*> hitTest(float x, float y);

 private:
  NodePtr root_, overlay_;
  struct Focus {
    Ref node;
    float xStart = 0, yStart = 0;
  };
  std::map<int, Focus> focus_;
  std::map<int, std::pair<float, float>> starts_;
  std::vector<std::pair<int, KeyListener>> keyListeners_;
  int nextKeyHandle_ = 1;
  TextListener textListener_;
};

}  // namespace engine

/*
 * Holds two display trees, a root and an overlay above it, and turns touches and key presses into
 * handler calls. A touch goes to the node that has the focus for its id, or else through the hits,
 * topmost first, until a handler returns true or takes the focus. Handlers may change nodes and
 * listeners while they run, so the calls work on copies.
 */
#include "engine/stage.h"

#include <algorithm>

namespace engine {

Stage::Stage() : root_(newGroup(nullptr)), overlay_(newGroup(nullptr)) {}

namespace {
void collectHits(Node& n, float x, float y, std::vector<Node*>& out) {
  if (n.removed() || !n.visible) return;
  // Children are drawn after their parent, so they are above it: walk them from the last.
  const auto& kids = n.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) collectHits(**it, x, y, out);
  if (!n.onTouch) return;
  // hitTestable lets a fully transparent object still take touches.
  if (!n.hitTestable && (n.worldAlpha() <= 0 || !n.worldVisible())) return;
  if (n.stageBounds().contains(x, y)) out.push_back(&n);
}
}  // namespace

std::vector<Node*> Stage::hitTest(float x, float y) {
  std::vector<Node*> out;
  collectHits(*overlay_, x, y, out);
  collectHits(*root_, x, y, out);
  return out;
}

void Stage::setFocus(Node* node, int id) {
  if (!node) {
    focus_.erase(id);
    return;
  }
  focus_[id] = Focus{node->shared_from_this(), 0, 0};
}

Node* Stage::focus(int id) const {
  auto it = focus_.find(id);
  if (it == focus_.end()) return nullptr;
  auto n = lockAlive(it->second.node);
  return n.get();
}

void Stage::touch(Phase phase, float x, float y, int id) {
  if (phase == Phase::Began) starts_[id] = {x, y};
  // A touch whose beginning was not seen counts its own position as the start.
  auto start = starts_.count(id) ? starts_[id] : std::make_pair(x, y);
  TouchEvent ev;
  ev.phase = phase;
  ev.x = x;
  ev.y = y;
  ev.xStart = start.first;
  ev.yStart = start.second;
  ev.id = id;
  if (Node* f = focus(id)) {
    ev.target = f;
    NodePtr keep = f->shared_from_this();
    if (keep->onTouch) {
      TouchHandler handler = keep->onTouch;
      handler(ev);
    }
  } else {
    // There may still be an entry whose node is gone; drop it and fall back to hit testing.
    focus_.erase(id);
    for (Node* n : hitTest(x, y)) {
      NodePtr keep = n->shared_from_this();
      if (keep->removed() || !keep->onTouch) continue;
      ev.target = n;
      TouchHandler handler = keep->onTouch;
      if (handler(ev)) break;
      if (focus(id)) break;  // the handler took the focus
    }
  }
  if (phase == Phase::Ended || phase == Phase::Cancelled) starts_.erase(id);
}

int Stage::addKeyListener(KeyListener listener) {
  keyListeners_.emplace_back(nextKeyHandle_, std::move(listener));
  return nextKeyHandle_++;
}

void Stage::removeKeyListener(int handle) {
  keyListeners_.erase(std::remove_if(keyListeners_.begin(), keyListeners_.end(),
                                     [handle](const auto& p) { return p.first == handle; }),
                      keyListeners_.end());
}

void Stage::key(const KeyEvent& event) {
  // The newest listener is asked first, and one that returns true keeps the key from older ones.
  auto listeners = keyListeners_;
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
    if (it->second(event)) return;
}

}  // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/input/input.h"

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/display/container.h"
#include "engine/display/display_object.h"
#include "engine/display/group.h"
#include "engine/display/mask.h"

namespace engine {

namespace {
// Turns touches, keys and typed text into listener calls. A touch updates the record kept for its
// id, then goes to its focused object or, without one, to the objects that a walk of the display
// tree finds under the point, front to back, and last to the stage listeners. The walk starts at
// the modal root while one is alive, otherwise at the stage. A touch that ends without focus and
// without having moved too far is followed by a second walk for tap listeners. Focus and modal
// root are weak references, so neither keeps an object alive.
struct Hitter {
  double x, y;
  bool taps;
  std::vector<std::shared_ptr<DisplayObject>>& out;

  bool wants(const DisplayObject& o) const { return taps ? o.hasTapListeners() : o.hasTouchListeners(); }

  bool insideMask(const DisplayObject& o, double lx, double ly) const {
    if (!o.mask()) return true;
    double cx = 0, cy = 0;
    // The mask is centred on the object's local box, or on the origin for a group, then shifted by
    // maskX and maskY. A box from 0 to 100 with maskX 5 and mask bounds of -20 to 20 lets through
    // x from 35 to 75.
    if (!o.isGroup()) {
      Bounds b = o.localBox();
      cx = (b.xMin + b.xMax) / 2;
      cy = (b.yMin + b.yMax) / 2;
    }
    const Bounds& s = o.mask()->shown();
    return lx >= cx + o.maskX + s.xMin && lx <= cx + o.maskX + s.xMax && ly >= cy + o.maskY + s.yMin &&
           ly <= cy + o.maskY + s.yMax;
  }

  // True when (x, y) hits obj or one of its descendants.
  bool visit(const std::shared_ptr<DisplayObject>& obj, const Transform& parentWorld, bool shown) {
    bool visible = shown && obj->isVisible && obj->alpha > 0;
    // A hidden object still takes part when isHitTestable is set, but its children are then
    // visited as not shown, so they need the flag themselves.
    if (!visible && !obj->isHitTestable) return false;
    Transform world = parentWorld * obj->localTransform();
    Point local = world.inverse().apply(x, y);
    if (!world.invertible()) return false;  // scaled to nothing
    if (!insideMask(*obj, local.x, local.y)) return false;
    if (obj->isGroup()) {
      auto* c = dynamic_cast<const Container*>(obj.get());
      if (c && !c->localBox().contains(local.x, local.y)) return false;
      auto& g = static_cast<const Group&>(*obj);
      // Copy: a group may not change while we walk, but keep the children alive regardless.
      bool any = false;
      const auto& kids = g.children();
      // Last child first, as it is drawn on top. The loop goes on after a hit, so overlapping
      // siblings can all be listed.
      for (std::size_t i = kids.size(); i-- > 0;) {
        if (visit(kids[i], world, visible)) any = true;
      }
      // A group is hit through its descendants, whether or not those have listeners, and is listed
      // after them so that inner objects hear the event first.
      if (any && wants(*obj)) out.push_back(obj);
      return any;
    }
    if (!obj->hitLocal(local.x, local.y)) return false;
    if (wants(*obj)) out.push_back(obj);
    return true;
  }
};
}  // namespace

std::vector<std::shared_ptr<DisplayObject>> Input::hitTest(const std::shared_ptr<DisplayObject>& root, double x,
                                                           double y, bool taps) const {
  std::vector<std::shared_ptr<DisplayObject>> out;
  if (!root) return out;
  Transform parentWorld;
  // A root below the stage, such as a modal overlay, needs its parent's transform for canvas
  // coordinates to map onto it.
  if (auto p = root->parent().lock()) parentWorld = p->worldTransform();
  Hitter h{x, y, taps, out};
  h.visit(root, parentWorld, true);
  return out;
}

std::shared_ptr<DisplayObject> Input::dispatchRoot() const {
  if (hasModal_) {
    // Once the modal object is destroyed the lock fails and touches go to the stage again.
    if (auto m = modal_.lock()) return m;
  }
  return rt().stage();
}

void Input::setFocus(const std::shared_ptr<DisplayObject>& obj, int touchId) {
  if (!obj) {
    focus_.erase(touchId);
    return;
  }
  focus_[touchId] = obj;
}

void Input::releaseFocus(int touchId) { focus_.erase(touchId); }

std::shared_ptr<DisplayObject> Input::focus(int touchId) const {
  auto it = focus_.find(touchId);
  return it == focus_.end() ? nullptr : it->second.lock();
}

std::vector<Input::Held> Input::heldTouches() const {
  std::vector<Held> out;
  for (const auto& [id, a] : active_) out.push_back({id, a.x, a.y});
  return out;
}

bool Input::touch(TouchPhase phase, double x, double y, int id) {
  bool ending = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  // The mouse (touch 0) stays where it is after a click; a lifted finger points nowhere.
  if (id == 0 || !ending)
    pointer_ = Point{x, y};
  else
    pointer_.reset();
  if (phase == TouchPhase::Began) {
    active_[id] = {x, y, false};
  }
  Active& a = active_[id];
  a.x = x;
  a.y = y;
  // The slop is per axis and the flag sticks: from x 100, a move to 110 can still be a tap, while
  // 111 rules it out even if the finger comes back.
  if (phase != TouchPhase::Began && (std::fabs(x - a.xStart) > kTapSlop || std::fabs(y - a.yStart) > kTapSlop))
    a.moved = true;

  TouchEvent e;
  e.phase = phase;
  e.x = x;
  e.y = y;
  e.xStart = a.xStart;
  e.yStart = a.yStart;
  e.id = id;
  e.time = rt().clock().now();
  // Copied before listeners run, since one that calls clear() destroys the record a refers to.
  bool wasMoved = a.moved;

  if (blocked_) {
    if (ending) {
      active_.erase(id);
      focus_.erase(id);
    }
    return true;
  }

  bool consumed = false;
  // Read once, before dispatch: focus set by a Began listener takes effect from the next event,
  // and focus released during Ended still suppresses the tap.
  auto f = focus(id);
  if (f) {
    f->dispatchTouch(e);
    consumed = true;  // a focused touch belongs to its object, handled or not
  } else {
    auto root = dispatchRoot();
    auto hits = hitTest(root, x, y, false);
    for (std::size_t i = 0; i < hits.size(); ++i) {
      auto& o = hits[i];
      if (i > 0 && !o->isOnStage()) continue;  // taken off the screen by an earlier listener
      if (o->dispatchTouch(e)) {
        consumed = true;
        break;
      }
    }
    if (!consumed && hasModalRoot()) consumed = true;  // a modal overlay takes every touch
    if (!consumed) {
      e.target = nullptr;
      consumed = stage_.each([&](auto& fn) { return fn(e); });
    }
  }

  if (phase == TouchPhase::Ended && !wasMoved && !f) {
    TapEvent t;
    t.x = x;
    t.y = y;
    // Tested afresh because touch listeners may have changed the tree. A consumed Ended event does
    // not prevent the tap, and the tap does not alter the return value.
    auto hits = hitTest(dispatchRoot(), x, y, true);
    for (std::size_t i = 0; i < hits.size(); ++i) {
      if (i > 0 && !hits[i]->isOnStage()) continue;
      if (hits[i]->dispatchTap(t)) break;
    }
  }
  if (ending) {
    active_.erase(id);
    focus_.erase(id);
  }
  return consumed;
}

bool Input::key(const KeyEvent& e) {
  // Stored first, so a listener that asks for lastKey() gets the event it is handling.
  lastKey_ = e;
  bool handled = false;
  keys_.each([&](auto& fn) {
    if (fn(e)) handled = true;
    return false;  // every listener hears every key
  });
  return handled;
}

bool Input::text(const std::string& utf8) {
  if (!textInput_ || utf8.empty()) return false;
  bool handled = false;
  texts_.each([&](auto& fn) {
    if (fn(utf8)) handled = true;
    // Stops at the first listener that takes the text, unlike key().
    return handled;
  });
  return handled;
}

bool Input::key(KeyPhase phase, const std::string& name, int nativeCode) {
  KeyEvent e;
  e.phase = phase;
  e.keyName = name;
  e.nativeKeyCode = nativeCode;
  e.device = "script";
  return key(e);
}

void Input::clear() {
  pointer_.reset();
  keys_.clear();
  texts_.clear();
  textInput_ = false;
  stage_.clear();
  focus_.clear();
  active_.clear();
  modal_.reset();
  hasModal_ = false;
  blocked_ = false;
  lastKey_ = {};
}

}  // namespace engine

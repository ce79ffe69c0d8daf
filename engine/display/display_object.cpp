// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/display_object.h"

#include <algorithm>

#include "engine/display/group.h"
#include "engine/display/renderer.h"

namespace engine {

// Works out an object's place in the tree: transforms, canvas bounds and stage membership are
// found on demand by following the weak parent_ links upwards, with nothing cached. Changes of
// order or membership are handed to the parent group, which owns the list. Subclasses supply
// width() and height(), from which the default box and hit test follow.
DisplayObject::~DisplayObject() = default;

void DisplayObject::setFillColor(double r, double g, double b, double a) { fill_ = {r, g, b, a}; }

void DisplayObject::removeSelf() {
  if (auto p = parent_.lock()) p->remove(shared_from_this());
  removed_ = true;
}

bool DisplayObject::isOnStage() const {
  const DisplayObject* o = this;
  while (o) {
    if (o->isStage_) return true;
    auto p = o->parent_.lock();
    o = p.get();  // the stage keeps its children alive, so the raw pointer stays valid
  }
  return false;
}

void DisplayObject::toFront() {
  if (auto p = parent_.lock()) p->toFront(shared_from_this());
}

void DisplayObject::toBack() {
  if (auto p = parent_.lock()) p->toBack(shared_from_this());
}

// Each parent goes on the left, so a point passes through the object's own transform first and the
// outermost group's last.
Transform DisplayObject::worldTransform() const {
  Transform t = localTransform();
  auto p = parent_.lock();
  while (p) {
    t = p->localTransform() * t;
    p = p->parent_.lock();
  }
  return t;
}

Point DisplayObject::localToContent(double lx, double ly) const { return worldTransform().apply(lx, ly); }

Point DisplayObject::contentToLocal(double cx, double cy) const { return worldTransform().inverse().apply(cx, cy); }

Bounds DisplayObject::localBox() const {
  double w = width(), h = height();
  // Width 40 with anchorX 0.5 gives -20 to 20, and anchorX 0 gives 0 to 40: the anchor is the
  // point of the box that lies at the local origin.
  double x0 = -anchorX * w, y0 = -anchorY * h;
  return {x0, y0, x0 + w, y0 + h};
}

bool DisplayObject::hitLocal(double lx, double ly) const { return localBox().contains(lx, ly); }

Bounds DisplayObject::contentBounds() const {
  Transform parentWorld;
  if (auto p = parent_.lock()) parentWorld = p->worldTransform();
  if (isGroup()) {
    // Union of the children in canvas space (rotation inside the tree stays tight).
    const auto& g = static_cast<const Group&>(*this);
    Transform w = parentWorld * localTransform();
    // An empty group has no box, so its bounds shrink to zero size where its origin lands.
    if (g.children().empty()) {
      Point o = w.apply(0, 0);
      return {o.x, o.y, o.x, o.y};
    }
    return w.applyBox(g.localBox());
  }
  return (parentWorld * localTransform()).applyBox(localBox());
}

ListenerId DisplayObject::addTouchListener(std::function<bool(TouchEvent&)> fn) { return touch_.add(std::move(fn)); }
void DisplayObject::removeTouchListener(ListenerId id) { touch_.remove(id); }
ListenerId DisplayObject::addTapListener(std::function<bool(TapEvent&)> fn) { return tap_.add(std::move(fn)); }
void DisplayObject::removeTapListener(ListenerId id) { tap_.remove(id); }

bool DisplayObject::dispatchTouch(TouchEvent& e) {
  // Set before the listeners run so that they can read it; dispatching the same event to another
  // object overwrites it.
  e.target = this;
  return touch_.each([&](auto& fn) { return fn(e); });
}

bool DisplayObject::dispatchTap(TapEvent& e) {
  e.target = this;
  return tap_.each([&](auto& fn) { return fn(e); });
}

void DisplayObject::draw(Renderer&, const Transform&, const Color&, double) {}

}  // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/group.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/mask.h"
#include "engine/display/renderer.h"

namespace engine {

// Keeps an ordered list of children and draws, measures and hit-tests them as one object. The
// group owns its children through children_ and each child points back weakly through parent_, so
// code that changes one side must change the other. List order is drawing order, the last child on
// top. Drawing runs down the tree through drawChild, which combines pose, tint, alpha and mask
// before calling the child's draw; for a nested group that leads back here.
Group::~Group() {
  for (auto& c : children_) c->parent_.reset();
}

std::shared_ptr<Group> parentOrStage(const std::shared_ptr<Group>& parent) { return parent ? parent : rt().stage(); }

std::shared_ptr<Group> Group::create(const std::shared_ptr<Group>& parent) {
  auto g = std::make_shared<Group>();
  parentOrStage(parent)->insert(g);
  return g;
}

void Group::detach(DisplayObject& child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const std::shared_ptr<DisplayObject>& c) { return c.get() == &child; });
  // The link is cleared before the erase, which may drop the last reference and destroy the child.
  // An object that is not in the list is left untouched.
  if (it != children_.end()) {
    (*it)->parent_.reset();
    children_.erase(it);
  }
}

void Group::insert(std::shared_ptr<DisplayObject> child) { insert(numChildren(), std::move(child)); }

void Group::insert(int index, std::shared_ptr<DisplayObject> child) {
  if (!child || child.get() == this) return;
  // A group placed inside its own descendant would form a ring: the walks up parent_ would not
  // end, and the owning pointers would keep each other alive.
  for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
    if (p.get() == child.get()) {
      log("display: cannot insert a group into its own descendant");
      return;
    }
  }
  auto old = child->parent_.lock();
  if (old.get() != this) child->snap();  // a new parent: new coordinates, nothing to blend from
  if (old) {
    if (old.get() == this) {
      // Reordering within the same group: the index refers to the list without it.
      detach(*child);
    } else {
      old->detach(*child);
    }
  }
  // Clamped after the detach, which may have shortened the list. Appending A to A, B, C asks for
  // index 3; with B, C left it becomes 2, giving B, C, A.
  index = std::clamp(index, 0, numChildren());
  // This group must itself be held by a shared_ptr for shared_from_this() to work.
  child->parent_ = std::static_pointer_cast<Group>(shared_from_this());
  child->removed_ = false;
  children_.insert(children_.begin() + index, std::move(child));
}

void Group::remove(const std::shared_ptr<DisplayObject>& child) {
  if (!child) return;
  detach(*child);
}

void Group::remove(int index) {
  if (index < 0 || index >= numChildren()) return;
  children_[index]->parent_.reset();
  children_.erase(children_.begin() + index);
}

void Group::removeAll() {
  // The list is moved out first, so children_ is already empty when the children held only here
  // are destroyed at the end of the function.
  auto old = std::move(children_);
  children_.clear();
  for (auto& c : old) c->parent_.reset();
}

std::shared_ptr<DisplayObject> Group::child(int i) const {
  if (i < 0 || i >= numChildren()) return nullptr;
  return children_[i];
}

int Group::indexOf(const DisplayObject* c) const {
  for (int i = 0; i < numChildren(); ++i)
    if (children_[i].get() == c) return i;
  return -1;
}

void Group::toFront(const std::shared_ptr<DisplayObject>& c) {
  int i = indexOf(c.get());
  if (i < 0) return;
  // This extra reference keeps the child alive across the erase, even if the list held the only
  // one.
  auto keep = children_[i];
  children_.erase(children_.begin() + i);
  children_.push_back(std::move(keep));
}

void Group::toBack(const std::shared_ptr<DisplayObject>& c) {
  int i = indexOf(c.get());
  if (i < 0) return;
  auto keep = children_[i];
  children_.erase(children_.begin() + i);
  children_.insert(children_.begin(), std::move(keep));
}

Bounds Group::localBox() const {
  bool any = false;
  Bounds r;
  for (auto& c : children_) {
    Transform t = c->localTransform();
    Bounds b = c->localBox();
    if (c->isGroup() && static_cast<const Group&>(*c).children_.empty()) continue;
    // All four corners are needed once a child is rotated: a centred 40 by 20 box turned 90
    // degrees at (100, 50) covers x 90 to 110 and y 30 to 70.
    Point p[4] = {t.apply(b.xMin, b.yMin), t.apply(b.xMax, b.yMin), t.apply(b.xMax, b.yMax), t.apply(b.xMin, b.yMax)};
    for (auto& q : p) {
      if (!any) {
        r = {q.x, q.y, q.x, q.y};
        any = true;
      }
      r.xMin = std::min(r.xMin, q.x);
      r.yMin = std::min(r.yMin, q.y);
      r.xMax = std::max(r.xMax, q.x);
      r.yMax = std::max(r.yMax, q.y);
    }
  }
  return r;
}

bool Group::hitLocal(double lx, double ly) const {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    auto& c = *it;
    // Skipping a hidden group skips its whole subtree, whatever flags its children have.
    if (!c->isVisible && !c->isHitTestable) continue;
    Point p = c->localTransform().inverse().apply(lx, ly);
    if (c->hitLocal(p.x, p.y)) return true;
  }
  return false;
}

static Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The mask's shown box around the object's centre, as a clip in pixels.
static Bounds maskClip(const DisplayObject& o, const Transform& world) {
  const Mask& m = *o.mask();
  double cx = 0, cy = 0;
  // The box centre moves with the anchor: width 40 with anchorX 0 puts it at 20, so a shown range
  // of -10 to 10 becomes 10 to 30 before maskX is added.
  if (!o.isGroup()) {
    Bounds b = o.localBox();
    cx = (b.xMin + b.xMax) / 2;
    cy = (b.yMin + b.yMax) / 2;
  }
  const Bounds& s = m.shown();
  return world.applyBox({cx + o.maskX + s.xMin, cy + o.maskY + s.yMin, cx + o.maskX + s.xMax, cy + o.maskY + s.yMax});
}

void drawChild(Renderer& r, DisplayObject& c, const Transform& parentWorld, const Color& tint, double alpha) {
  if (!c.isVisible) return;
  // The drawn pose may lie between two ticks, while bounds and hit tests use the object's current
  // fields.
  Pose p = c.drawnPose(r.stamp(), r.fraction());
  double a = alpha * p.alpha;
  if (a <= 0.0) return;
  Transform w = parentWorld * Transform::trs(p.x, p.y, p.rotation, p.xScale, p.yScale);
  Color t = mul(tint, c.fillColor());
  if (c.mask()) {
    r.pushClip(maskClip(c, w));
    c.draw(r, w, t, a);
    r.popClip();
  } else {
    c.draw(r, w, t, a);
  }
}

void Group::draw(Renderer& r, const Transform& world, const Color& tint, double alpha) {
  for (std::size_t i = 0; i < children_.size(); ++i) drawChild(r, *children_[i], world, tint, alpha);
}

}  // namespace engine

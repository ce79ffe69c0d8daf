// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/container.h"

#include <algorithm>

#include "engine/display/renderer.h"

namespace engine {

// Gives a group a fixed box and cuts its children to it, in drawing and in hit tests alike. Both
// take the box from localBox, so a change of size or anchor reaches them together.
std::shared_ptr<Container> Container::create(const std::shared_ptr<Group>& parent, double w, double h) {
  auto c = std::make_shared<Container>();
  c->w_ = w;
  c->h_ = h;
  parentOrStage(parent)->insert(c);
  return c;
}

Bounds Container::localBox() const {
  // A 200 x 40 box with anchors of 0.5 runs from (-100, -20) to (100, 20).
  double x0 = -anchorX * w_, y0 = -anchorY * h_;
  return {x0, y0, x0 + w_, y0 + h_};
}

bool Container::hitLocal(double lx, double ly) const { return localBox().contains(lx, ly) && Group::hitLocal(lx, ly); }

void Container::draw(Renderer& r, const Transform& world, const Color& tint, double alpha) {
  Bounds b = localBox();
  Point p[4] = {world.apply(b.xMin, b.yMin), world.apply(b.xMax, b.yMin), world.apply(b.xMax, b.yMax),
                world.apply(b.xMin, b.yMax)};
  // Grows from the first corner to the upright box round all four.
  Bounds px{p[0].x, p[0].y, p[0].x, p[0].y};
  for (auto& q : p) {
    px.xMin = std::min(px.xMin, q.x);
    px.yMin = std::min(px.yMin, q.y);
    px.xMax = std::max(px.xMax, q.x);
    px.yMax = std::max(px.yMax, q.y);
  }
  r.pushClip(px);
  Group::draw(r, world, tint, alpha);
  r.popClip();
}

}  // namespace engine

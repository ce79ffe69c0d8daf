// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/display/renderer.h"

namespace engine {

namespace {
// Builds rectangles, circles and polylines as point lists in local coordinates and hands them to
// the Renderer, which applies the world transform and batches the triangles. The create functions
// set a shape up, then insert it into its parent. Drawing a rectangle or circle fills one shared
// buffer, sends it as a convex fan, and reuses the same points for a stroke on top. A polyline
// keeps its own points and has only a stroke.
constexpr double kPi = 3.14159265358979323846;

// Points of a (rounded) rectangle outline, reusing the buffer.
void roundRect(std::vector<Point>& out, const Bounds& b, double radius) {
  out.clear();
  // The radius stops at half the shorter side, so opposite arcs can meet but not cross: a 60 by 20
  // box asked for 50 gets 10.
  double r = std::clamp(radius, 0.0, std::min(b.width(), b.height()) / 2);
  if (r <= 0.5) {
    out = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
    return;
  }
  const int seg = 6;
  // Each arc starts where the edge before it ends. Renderer::convex fans from the first point, so
  // the corners must stay in order round the outline.
  struct C {
    double cx, cy, a0;
  } corners[4] = {{b.xMax - r, b.yMin + r, -90},
                  {b.xMax - r, b.yMax - r, 0},
                  {b.xMin + r, b.yMax - r, 90},
                  {b.xMin + r, b.yMin + r, 180}};
  for (auto& c : corners) {
    for (int i = 0; i <= seg; ++i) {
      double a = (c.a0 + 90.0 * i / seg) * kPi / 180;
      out.push_back({c.cx + r * std::cos(a), c.cy + r * std::sin(a)});
    }
  }
}

void outline(Renderer& r, const Transform& world, const std::vector<Point>& pts, double w, SDL_Color c, bool closed) {
  if (w <= 0 || c.a == 0 || pts.size() < 2) return;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) r.segment(world, pts[i], pts[i + 1], w, c);
  if (closed) r.segment(world, pts.back(), pts.front(), w, c);
}

// Rect::draw and Circle::draw refill this on each call, so nothing in it may be kept past the
// draw.
thread_local std::vector<Point> gScratch;
}  // namespace

std::shared_ptr<Rect> Rect::create(const std::shared_ptr<Group>& parent, double x, double y, double w, double h,
                                   double cornerRadius) {
  auto o = std::make_shared<Rect>();
  o->x = x;
  o->y = y;
  o->w_ = w;
  o->h_ = h;
  o->cornerRadius = cornerRadius;
  parentOrStage(parent)->insert(o);
  return o;
}

void Rect::draw(Renderer& r, const Transform& world, const Color& tint, double alpha) {
  roundRect(gScratch, localBox(), cornerRadius);
  r.convex(world, gScratch.data(), static_cast<int>(gScratch.size()), Renderer::color(tint, alpha));
  if (strokeWidth > 0) {
    // The stroke takes the alpha but not the tint, unlike the fill.
    Color s{stroke_.r, stroke_.g, stroke_.b, stroke_.a};
    outline(r, world, gScratch, strokeWidth, Renderer::color(s, alpha), true);
  }
}

std::shared_ptr<Circle> Circle::create(const std::shared_ptr<Group>& parent, double x, double y, double radius) {
  auto o = std::make_shared<Circle>();
  o->x = x;
  o->y = y;
  o->radius = radius;
  parentOrStage(parent)->insert(o);
  return o;
}

bool Circle::hitLocal(double lx, double ly) const {
  Bounds b = localBox();
  double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  return (lx - cx) * (lx - cx) + (ly - cy) * (ly - cy) <= radius * radius;
}

void Circle::draw(Renderer& r, const Transform& world, const Color& tint, double alpha) {
  Bounds b = localBox();
  double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  // One side per 1.25 units of radius, within 12..64: radius 10 gets 12, 50 gets 40, 100 gets 64.
  // The world scale is not counted.
  int seg = std::clamp(static_cast<int>(radius * 0.8), 12, 64);
  gScratch.clear();
  for (int i = 0; i < seg; ++i) {
    double a = 2 * kPi * i / seg;
    gScratch.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  r.convex(world, gScratch.data(), seg, Renderer::color(tint, alpha));
  if (strokeWidth > 0) {
    Color s{stroke_.r, stroke_.g, stroke_.b, stroke_.a};
    outline(r, world, gScratch, strokeWidth, Renderer::color(s, alpha), true);
  }
}

std::shared_ptr<Line> Line::create(const std::shared_ptr<Group>& parent, const std::vector<double>& points) {
  auto o = std::make_shared<Line>();
  o->strokeWidth = 1;
  o->anchorX = 0;
  o->anchorY = 0;
  if (points.size() >= 2) {
    o->x = points[0];
    o->y = points[1];
    // A lone last number is dropped. The values 10, 20, 30, 50 put the object at (10, 20) and
    // store (0, 0) and (20, 30).
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) o->pts_.push_back({points[i] - o->x, points[i + 1] - o->y});
  }
  parentOrStage(parent)->insert(o);
  return o;
}

void Line::append(double px, double py) {
  if (pts_.empty()) {
    x = px;
    y = py;
  }
  pts_.push_back({px - x, py - y});
}

Bounds Line::localBox() const {
  if (pts_.empty()) return {};
  Bounds b{pts_[0].x, pts_[0].y, pts_[0].x, pts_[0].y};
  for (auto& p : pts_) {
    b.xMin = std::min(b.xMin, p.x);
    b.yMin = std::min(b.yMin, p.y);
    b.xMax = std::max(b.xMax, p.x);
    b.yMax = std::max(b.yMax, p.y);
  }
  return b;
}

void Line::draw(Renderer& r, const Transform& world, const Color& tint, double alpha) {
  // A line's colour is its stroke, tinted like everything else.
  Color c{stroke_.r * tint.r, stroke_.g * tint.g, stroke_.b * tint.b, stroke_.a * tint.a};
  // Widths under 1 are raised to 1, so a width of 0 does not hide a line.
  outline(r, world, pts_, std::max(strokeWidth, 1.0), Renderer::color(c, alpha), false);
}

}  // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
#include <algorithm>
#include <cmath>

#include "engine/core/types.h"

namespace engine {

struct Transform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Point apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
  Transform operator*(const Transform& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  // The upright box around a box after this transform.
  Bounds applyBox(const Bounds& box) const {
    Point p[4] = {apply(box.xMin, box.yMin), apply(box.xMax, box.yMin), apply(box.xMax, box.yMax),
                  apply(box.xMin, box.yMax)};
    Bounds r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (auto& q : p) {
      r.xMin = std::min(r.xMin, q.x);
      r.yMin = std::min(r.yMin, q.y);
      r.xMax = std::max(r.xMax, q.x);
      r.yMax = std::max(r.yMax, q.y);
    }
    return r;
  }
  double det() const { return a * d - b * c; }
  bool invertible() const { return std::fabs(det()) > 1e-12; }
  Transform inverse() const {
    double k = det();
    if (std::fabs(k) < 1e-12) return {0, 0, 0, 0, 0, 0};
    double ia = d / k, ib = -b / k, ic = -c / k, id = a / k;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  static Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Translate, then rotate (degrees, clockwise on screen since y grows down), then scale.
  static Transform trs(double x, double y, double degrees, double sx, double sy) {
    double r = degrees * 3.14159265358979323846 / 180.0;
    double cs = std::cos(r), sn = std::sin(r);
    return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
  }
};

}  // namespace engine

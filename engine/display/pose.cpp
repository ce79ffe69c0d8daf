// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/pose.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// b - a in degrees, taken the short way round: -180..180.
double turn(double a, double b) {
  // fmod keeps the sign of b - a and leaves it inside -360..360, so one correction is enough: 350
  // to 10 gives -340, then 20.
  double d = std::fmod(b - a, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}
}  // namespace

bool poseJumps(const Pose& a, const Pose& b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  if (!(dx * dx + dy * dy <= kJumpDistance * kJumpDistance)) return true;  // NaN jumps too
  // Written as a negated <= so that a NaN angle counts as a jump, like a NaN position.
  return !(std::fabs(turn(a.rotation, b.rotation)) <= kJumpDegrees);
}

Pose interpolatePose(const Pose& a, const Pose& b, double f) {
  // A NaN fraction also fails this test and gives b.
  if (!(f < 1)) return b;
  if (!(f > 0)) f = 0;
  if (poseJumps(a, b)) return b;
  auto lerp = [f](double p, double q) { return p + (q - p) * f; };
  Pose p;
  p.x = lerp(a.x, b.x);
  p.y = lerp(a.y, b.y);
  // The sum is not wrapped: halfway from 350 to 10 is 360.
  p.rotation = a.rotation + turn(a.rotation, b.rotation) * f;
  bool flipX = (a.xScale < 0) != (b.xScale < 0), flipY = (a.yScale < 0) != (b.yScale < 0);
  p.xScale = flipX ? b.xScale : lerp(a.xScale, b.xScale);
  p.yScale = flipY ? b.yScale : lerp(a.yScale, b.yScale);
  p.alpha = std::clamp(lerp(a.alpha, b.alpha), 0.0, 1.0);
  return p;
}

}  // namespace engine

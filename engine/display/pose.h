// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window draws between two ticks: an object's pose at the last tick and at this
// one, blended by the fraction of the tick that has passed. Logic only ever sees the tick's
// own pose; this is for drawing.
namespace engine {

struct Pose {
  double x = 0, y = 0, rotation = 0, xScale = 1, yScale = 1, alpha = 1;
  bool operator==(const Pose&) const = default;
};

// A move longer than this in one tick (canvas units, in the parent's coordinates) is a jump:
// a respawn, a camera reset, a wrap. Anything that really swims covers a few units a tick;
// the fastest scene slide about 180.
inline constexpr double kJumpDistance = 200;
// A turn of more than this in one tick is a jump too (a reset to 0, not a spin).
inline constexpr double kJumpDegrees = 90;

// True when going from a to b is a jump, drawn at b at once.
bool poseJumps(const Pose& a, const Pose& b);

// The pose drawn a fraction f (0..1) of the way from the last tick's pose a to this tick's
// pose b. A jump gives b; a scale that changes sign (a fish turning round) takes b's scale
// rather than squashing through zero; rotation takes the short way round.
Pose interpolatePose(const Pose& a, const Pose& b, double f);

}  // namespace engine

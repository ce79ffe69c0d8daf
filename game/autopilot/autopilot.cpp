// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/autopilot/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace game::autopilot {

namespace {

constexpr int kLookAhead = 10;        // ticks: where a threat will be
constexpr double kDangerRoom = 60;    // beyond a threat's hunting range and the fish's body
constexpr double kTargetSafety = 40;  // beyond a threat's range: a target there is left alone
constexpr int kGiveUpTicks = 150;     // chasing one target this long: try another
constexpr int kNoProgress = 40;       // or this long without coming nearer
constexpr int kBanTicks = 90;
constexpr double kKeep = 1.6;  // the current target's bonus, against dithering

double len(double x, double y) { return std::sqrt(x * x + y * y); }

engine::Point predicted(const Thing& t, const Memory& m) {
  auto it = m.speed.find(t.key);
  if (it == m.speed.end()) return {t.x, t.y};
  return {t.x + it->second.x * kLookAhead, t.y + it->second.y * kLookAhead};
}

// Whether the fish can get at a point at all: fish swimming in the margin beyond the
// background are out of reach until they come in.
bool inReach(const World& w, double x, double y) {
  if (!w.background) return true;
  const auto& b = *w.background;
  const double m = w.w * 0.3;
  return x >= b.xMin - m && x <= b.xMax + m && y >= b.yMin - m && y <= b.yMax + m;
}

// Where a target can be reached: inside the background, and on screen as far as the fish's
// centre can go.
engine::Point reachable(const World& w, double x, double y) {
  if (w.background) {
    const auto& b = *w.background;
    x = std::clamp(x, b.xMin + w.w / 2, std::max(b.xMin + w.w / 2, b.xMax - w.w / 2));
    y = std::clamp(y, b.yMin + w.h / 2, std::max(b.yMin + w.h / 2, b.yMax - w.h / 2));
  }
  return {x, y};
}

void track(const World& w, Memory& m) {
  std::map<const void*, engine::Point> now;
  for (const auto& t : w.things) {
    if (!t.key) continue;
    now[t.key] = {t.x, t.y};
    auto it = m.last.find(t.key);
    if (it != m.last.end()) {
      engine::Point v{t.x - it->second.x, t.y - it->second.y};
      // A jump (a fish that re-entered) is no speed.
      if (len(v.x, v.y) < 40) {
        auto& s = m.speed[t.key];
        s.x = s.x * 0.5 + v.x * 0.5;
        s.y = s.y * 0.5 + v.y * 0.5;
      }
    }
  }
  for (auto it = m.speed.begin(); it != m.speed.end();) {
    it = now.count(it->first) ? std::next(it) : m.speed.erase(it);
  }
  m.last = std::move(now);
  for (auto it = m.banned.begin(); it != m.banned.end();) {
    it = --it->second <= 0 ? m.banned.erase(it) : std::next(it);
  }
}

}  // namespace

std::optional<engine::Point> decide(const World& w, Memory& m) {
  track(w, m);
  if (!w.steerable) return std::nullopt;

  // Away from whatever can eat the fish, harder the closer it is.
  double fx = 0, fy = 0;
  struct Danger {
    engine::Point p;
    double range;
  };
  std::vector<Danger> threats;
  if (!w.isProtected) {
    for (const auto& t : w.things) {
      if (t.kind != Thing::Kind::Threat) continue;
      for (const auto& p : {engine::Point{t.x, t.y}, predicted(t, m)}) {
        threats.push_back({p, t.danger});
        const double reach = t.danger + kDangerRoom + std::max(w.w, w.h) / 2;
        double dx = w.x - p.x, dy = w.y - p.y;
        double d = len(dx, dy);
        if (d >= reach) continue;
        if (d < 1e-6) {
          dx = 0;
          dy = -1;
          d = 1;
        }
        const double s = (reach - d) / reach;
        fx += dx / d * s * s * 4;
        fy += dy / d * s * s * 4;
      }
    }
  }

  // The best target: worth over distance, none too close to a threat.
  const Thing* best = nullptr;
  double bestScore = 0;
  for (const auto& t : w.things) {
    if (t.kind == Thing::Kind::Threat || m.banned.count(t.key)) continue;
    if (!inReach(w, t.x, t.y)) continue;
    auto p = reachable(w, t.x, t.y);
    bool safe = true;
    for (const auto& q : threats) {
      if (len(q.p.x - p.x, q.p.y - p.y) < q.range + kTargetSafety + w.w / 2) safe = false;
    }
    if (!safe) continue;
    double score = std::max(t.value, 0.1) / (len(p.x - w.x, p.y - w.y) + 60);
    if (t.key && t.key == m.target) {
      score *= kKeep;
    }
    if (!best || score > bestScore) {
      best = &t;
      bestScore = score;
    }
  }
  if (best) {
    const double d = len(best->x - w.x, best->y - w.y);
    if (best->key != m.target) {
      m.target = best->key;
      m.targetTicks = 0;
      m.closest = d;
      m.sinceCloser = 0;
    } else {
      ++m.targetTicks;
      if (d < m.closest - 10) {
        m.closest = d;
        m.sinceCloser = 0;
      } else {
        ++m.sinceCloser;
      }
      if (m.targetTicks > kGiveUpTicks || m.sinceCloser > kNoProgress) {
        m.banned[best->key] = kBanTicks;
        m.target = nullptr;
        m.targetTicks = 0;
      }
    }
  }

  double sx = 0, sy = 0;
  if (best) {
    // Aim where a moving target will be by the time the fish gets there.
    auto ahead = predicted(*best, m);
    const double lead = std::min(1.0, len(best->x - w.x, best->y - w.y) / 150.0);
    double ax = best->x + (ahead.x - best->x) * lead, ay = best->y + (ahead.y - best->y) * lead;
    auto p = reachable(w, ax, ay);
    m.aim = p;
    // It eats with its mouth, at the front of the head and a little below the middle. Facing
    // the target, bring the mouth onto it; facing away, swim at it until the fish turns.
    const bool facing = std::abs(p.x - w.x) < w.w / 2 || (w.isLeft ? p.x < w.x : p.x > w.x);
    double dx, dy;
    if (facing) {
      const double mouth = std::max(0.0, w.w / 2 - 10);
      dx = p.x - (w.x + (w.isLeft ? -mouth : mouth));
      dy = p.y - (w.y + 10);
    } else {
      dx = p.x - w.x;
      dy = p.y - w.y;
      const double d0 = len(dx, dy);
      if (d0 > 1e-6 && std::abs(dx) / d0 < 0.5) dx = (dx < 0 ? -0.5 : 0.5) * d0;  // enough to turn
    }
    const double d = len(dx, dy);
    if (d > 1e-6) {
      sx = dx / d;
      sy = dy / d;
    }
  } else if (w.background) {
    // Nothing worth chasing: drift back towards the middle of the level.
    const auto& b = *w.background;
    const double dx = (b.xMin + b.xMax) / 2 - w.x, dy = (b.yMin + b.yMax) / 2 - w.y;
    const double d = len(dx, dy);
    if (d > 40) {
      sx = dx / d * 0.5;
      sy = dy / d * 0.5;
    }
  }

  m.flee = {fx, fy};
  const bool fleeing = len(fx, fy) > 0.2;

  if (fleeing) {
    // In danger: try sixteen ways out and take the one that ends farthest from every threat,
    // counting walls (a way into a wall goes nowhere) and, a little, the target's direction.
    // A plain sum of pushes would pin the fish in a corner.
    engine::Bounds box = w.screen;
    if (w.background) box = *w.background;
    box.xMin += w.w / 2;
    box.xMax -= w.w / 2;
    box.yMin += w.h / 2;
    box.yMax -= w.h / 2 - 10;  // it may sink a little below the bottom edge
    constexpr double kStep = 60;
    double bestScore = -1e18;
    engine::Point bestDir{0, 0};
    for (int i = 0; i < 16; ++i) {
      const double a = i * 3.14159265358979323846 / 8;
      const double dx = std::cos(a), dy = std::sin(a);
      const double px = std::clamp(w.x + dx * kStep, box.xMin, std::max(box.xMin, box.xMax));
      const double py = std::clamp(w.y + dy * kStep, box.yMin, std::max(box.yMin, box.yMax));
      double danger = 0;
      for (const auto& q : threats) {
        const double reach = q.range + kDangerRoom + std::max(w.w, w.h) / 2;
        const double v = std::max(0.0, (reach - len(px - q.p.x, py - q.p.y)) / reach);
        danger += v * v;
      }
      const double moved = len(px - w.x, py - w.y) / kStep;
      const double score = -10 * danger + (dx * sx + dy * sy) - 2 * (1 - moved);
      if (score > bestScore) {
        bestScore = score;
        bestDir = {dx, dy};
      }
    }
    return bestDir;
  }

  const double ux = sx + fx * 3, uy = sy + fy * 3;
  const double n = len(ux, uy);
  if (n < 1e-3) return std::nullopt;
  if (n < 1 && !best) return engine::Point{ux, uy};  // gentle drift
  return engine::Point{ux / n, uy / n};
}

}  // namespace game::autopilot

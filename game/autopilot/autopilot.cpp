// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/autopilot/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace game::autopilot {

namespace {

constexpr int kHorizon = 12;        // decisions looked ahead when weighing a way to swim
constexpr double kTargetRoom = 20;  // beyond a threat's own room: a target there is left alone
constexpr int kGiveUpTicks = 150;   // chasing one target this long: try another
constexpr int kNoProgress = 40;     // or this long without coming nearer
constexpr int kBanTicks = 90;
constexpr double kKeep = 1.6;      // the current target's bonus, against dithering
constexpr double kClear = 0.02;    // a way this little in danger is clear
constexpr double kPathRisk = 0.6;  // a target whose straight way is riskier than this is left alone
constexpr int kWays = 24;          // ways tried when the straight one is not clear

double len(double x, double y) { return std::sqrt(x * x + y * y); }

engine::Point velocityOf(const Thing& t, const Memory& m) {
  if (t.velocity) return *t.velocity;
  auto it = m.speed.find(t.key);
  return it == m.speed.end() ? engine::Point{0, 0} : it->second;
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

// A threat as it will move: its box at a number of decisions from now.
struct Danger {
  engine::Point p, v;
  double fall, w, h, room;
  engine::Point at(double k) const { return {p.x + v.x * k, p.y + v.y * k + fall * k * k / 2}; }
};

// How far apart two boxes are: the larger of the gaps along x and along y (below zero when
// they overlap). Never more than the true gap, so it errs on the careful side.
double gap(engine::Point a, double aw, double ah, engine::Point b, double bw, double bh) {
  return std::max(std::abs(a.x - b.x) - (aw + bw) / 2, std::abs(a.y - b.y) - (ah + bh) / 2);
}

// The danger of the fish being at p after k decisions: nothing beyond a threat's room, rising
// inside it, and much more where the bodies would meet.
double riskAt(const World& w, const std::vector<Danger>& threats, engine::Point p, double k) {
  double r = 0;
  for (const auto& q : threats) {
    const double g = gap(p, w.w, w.h, q.at(k), q.w, q.h);
    if (g >= q.room) continue;
    if (g >= 0) {
      const double s = (q.room - g) / q.room;
      r += s * s;
    } else {
      r += 4 + 4 * std::min(1.0, -g / 30);
    }
  }
  return r;
}

// Where the fish's centre can go.
engine::Bounds swimBox(const World& w) {
  engine::Bounds box = w.background ? *w.background : w.screen;
  box.xMin += w.w / 2;
  box.xMax = std::max(box.xMin, box.xMax - w.w / 2);
  box.yMin += w.h / 2;
  box.yMax = std::max(box.yMin, box.yMax - (w.h / 2 - 10));  // it may sink a little below the bottom edge
  return box;
}

// The danger of swimming one way (a unit vector, or none to hold still) for the next few
// decisions, the near future weighing most.
// Above `floor` only: a fish already in danger counts only what a way adds to it.
double wayRisk(const World& w, const std::vector<Danger>& threats, const engine::Bounds& box, engine::Point dir,
               int steps = kHorizon, double floor = 0) {
  const double step = w.speed * kThinkEvery;
  double risk = 0, weight = 1;
  for (int k = 1; k <= steps; ++k) {
    engine::Point p{std::clamp(w.x + dir.x * step * k, box.xMin, box.xMax),
                    std::clamp(w.y + dir.y * step * k, box.yMin, box.yMax)};
    risk += weight * std::max(0.0, riskAt(w, threats, p, k) - floor);
    weight *= 0.88;
  }
  return risk;
}

// The same for a way with one turn in it: kTurnAt decisions one way, then the best of a few
// ways on. A straight way out of a corner often runs into the wall or the hunter; a bend
// gets round.
constexpr int kTurnAt = 4;
double bentRisk(const World& w, const std::vector<Danger>& threats, const engine::Bounds& box, engine::Point dir) {
  const double step = w.speed * kThinkEvery;
  double risk = 0, weight = 1;
  engine::Point p{w.x, w.y};
  for (int k = 1; k <= kTurnAt; ++k) {
    p = {std::clamp(w.x + dir.x * step * k, box.xMin, box.xMax),
         std::clamp(w.y + dir.y * step * k, box.yMin, box.yMax)};
    risk += weight * riskAt(w, threats, p, k);
    weight *= 0.88;
  }
  double bestOn = 1e18;
  for (int j = 0; j < 9; ++j) {
    const double a = j * 2 * 3.14159265358979323846 / 8;
    const engine::Point d = j == 8 ? engine::Point{0, 0} : engine::Point{std::cos(a), std::sin(a)};
    double r = 0, wt = weight;
    for (int k = 1; k <= kHorizon - kTurnAt && r < bestOn; ++k) {
      engine::Point q{std::clamp(p.x + d.x * step * k, box.xMin, box.xMax),
                      std::clamp(p.y + d.y * step * k, box.yMin, box.yMax)};
      r += wt * riskAt(w, threats, q, kTurnAt + k);
      wt *= 0.88;
    }
    bestOn = std::min(bestOn, r);
  }
  return risk + bestOn;
}

}  // namespace

std::optional<engine::Point> decide(const World& w, Memory& m) {
  track(w, m);
  m.flee = {0, 0};
  if (!w.steerable) return std::nullopt;

  // Everything that can eat or kill the fish, by its body and the way it moves.
  std::vector<Danger> threats;
  if (!w.isProtected) {
    for (const auto& t : w.things) {
      if (t.kind != Thing::Kind::Threat) continue;
      threats.push_back({{t.x, t.y}, velocityOf(t, m), t.fall, t.w, t.h, std::max(1.0, t.danger)});
    }
  }
  const engine::Bounds box = swimBox(w);
  const double step = std::max(1.0, w.speed * kThinkEvery);

  // The best target: worth over distance, none too close to a threat where the fish would
  // meet it, none behind a threat on the way there.
  const Thing* best = nullptr;
  double bestScore = 0;
  const double riskNow = riskAt(w, threats, {w.x, w.y}, 0);
  for (const auto& t : w.things) {
    if (t.kind == Thing::Kind::Threat || m.banned.count(t.key)) continue;
    if (!inReach(w, t.x, t.y)) continue;
    auto p = reachable(w, t.x, t.y);
    const double d = len(p.x - w.x, p.y - w.y);
    const double arrive = std::min<double>(d / step, kHorizon);
    bool safe = true;
    for (const auto& q : threats) {
      if (gap(p, w.w, w.h, q.at(arrive), q.w, q.h) < q.room + kTargetRoom) safe = false;
    }
    if (safe && d > 1e-6 && !threats.empty()) {
      const int steps = std::max(1, static_cast<int>(std::ceil(arrive)));
      safe = wayRisk(w, threats, box, {(p.x - w.x) / d, (p.y - w.y) / d}, steps, riskNow) < kPathRisk;
    }
    if (!safe) continue;
    double score = std::max(t.value, 0.1) / (d + 60);
    if (t.key && t.key == m.target) {
      score *= kKeep;
    }
    if (!best || score > bestScore) {
      best = &t;
      bestScore = score;
    }
  }
  if (!best) m.target = nullptr;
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

  // The way it would like to go.
  double sx = 0, sy = 0;
  bool gentle = false;
  if (best) {
    // Aim where a moving target will be by the time the fish gets there.
    auto v = velocityOf(*best, m);
    const double dist = len(best->x - w.x, best->y - w.y);
    const double lead = std::min(dist / step, 10.0);
    auto p = reachable(w, best->x + v.x * lead, best->y + v.y * lead + best->fall * lead * lead / 2);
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
      gentle = true;
    }
  }

  const double wn = len(sx, sy);
  const engine::Point want = wn > 1e-9 ? engine::Point{sx / wn, sy / wn} : engine::Point{0, 0};
  if (threats.empty() || wayRisk(w, threats, box, want) <= kClear) {
    if (wn < 1e-9) return std::nullopt;
    if (gentle) return engine::Point{sx, sy};
    return want;
  }

  // The way it wants is in danger: try every way (and holding still), each weighed by the
  // danger along it, the wanted way breaking ties. Walls count by themselves: a way into a
  // wall leaves the fish where it is.
  engine::Point bestDir = want;
  double bestCost = bentRisk(w, threats, box, want) - 0.15;
  auto consider = [&](engine::Point d) {
    const double cost = bentRisk(w, threats, box, d) - 0.15 * (d.x * want.x + d.y * want.y);
    if (cost < bestCost - 1e-9) {
      bestCost = cost;
      bestDir = d;
    }
  };
  for (int i = 0; i < kWays; ++i) {
    const double a = i * 2 * 3.14159265358979323846 / kWays;
    consider({std::cos(a), std::sin(a)});
  }
  consider({0, 0});
  m.flee = {bestDir.x - want.x, bestDir.y - want.y};
  if (len(bestDir.x, bestDir.y) < 1e-9) return std::nullopt;
  return bestDir;
}

}  // namespace game::autopilot

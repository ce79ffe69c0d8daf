// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/play_rules.h"

#include <cmath>

namespace game::rules {

// Turns the numbers of a level run into decisions, without calling the engine. The bar value
// becomes a target size here, checkGrowth compares that with the current size, and respawnBar
// returns the same band starts, so a restored bar asks for no new growth. The two counters keep
// their state between ticks; the other functions work from their arguments alone.
int growthTarget(double m, const Bands& b) {
  if (m + kBarEpsilon >= b.sum()) return 4;
  if (m + kBarEpsilon >= b.m1 + b.m2) return 3;
  if (m + kBarEpsilon >= b.m1) return 2;
  return 0;
}

Growth checkGrowth(double muctieu, const Bands& b, int current, bool alreadyWon) {
  Growth g;
  g.level = current;
  int t = growthTarget(muctieu, b);
  if (t == 4) {
    // A win leaves the size as it is, and is reported once as long as the caller passes alreadyWon
    // afterwards.
    g.wins = !alreadyWon;
    return g;
  }
  if (t != 0 && t > current) {
    g.level = t;
    g.grows = true;
  }
  return g;
}

double respawnBar(int sizeLevel, const Bands& b) {
  if (sizeLevel >= 3) return b.m1 + b.m2;
  if (sizeLevel == 2) return b.m1;
  return 0;
}

bool playerEatsFish(int playerLevel, const Prey& prey, const Contact& c) {
  return prey.type == "fish" && c.myGroup == c.otherGroup && c.myFixture == "1" && c.otherFixture == "2" &&
         prey.levelFish <= playerLevel && !prey.hasEat && !prey.isProtected;
}

bool playerEatsPickup(const Prey& prey, const Contact& c) {
  return prey.type == "sanvat" && c.myGroup == c.otherGroup && c.myFixture == "1";
}

bool bootEatsFish(int eaterLevel, const Prey& prey, const Contact& c) {
  return prey.type == "fish" && c.myGroup == c.otherGroup && c.myFixture == "1" && c.otherFixture == "2" &&
         prey.levelFish < eaterLevel && !prey.hasEat && !prey.isProtected;
}

std::vector<double> speedList(double min, double max) {
  std::vector<double> out{min};
  if (!(max - min > 0)) return out;
  // A range of 1.5 to 1.75 gives 2.5, so two additions: 1.5, 1.6, 1.7.
  int n = static_cast<int>(std::floor((max - min) / 0.1));
  double v = min;
  for (int i = 0; i < n; ++i) {
    v += 0.1;
    out.push_back(v);
  }
  return out;
}

std::vector<int> pickupPace(int min, int max) {
  if (max - min <= 0) return {min};
  std::vector<int> out;
  for (int v = min; v < max; ++v) out.push_back(v);
  return out;
}

std::vector<int> bubblePace(int a, int b) {
  std::vector<int> out;
  for (int v = a; v < b; ++v) out.push_back(v);
  return out;
}

PickupCounter::Step PickupCounter::step(int pace, int recordLoop) {
  if (!isLoop) return Step::None;
  // At pace 4 a tick adds 0.025; mark starts at 1, so the first release takes about 80 ticks and
  // later ones about 40.
  if (pace > 0) acc += 1.0 / (pace * 10.0);
  if (static_cast<int>(std::floor(acc)) > mark) {
    ++loop;
    ++mark;
    acc = mark;
    // The count past the limit releases nothing: a loop of 3 gives three releases, then Finished.
    if (recordLoop != 0 && recordLoop < loop) {
      isLoop = false;
      return Step::Finished;
    }
    return Step::Release;
  }
  return Step::None;
}

bool BubbleCounter::step(int pace) {
  acc += pace / 100.0;
  if (static_cast<int>(std::floor(acc)) > mark) {
    ++mark;
    // Any excess over the mark is dropped, so a large pace still gives one bubble per step.
    acc = mark;
    return true;
  }
  return false;
}

Hunt hunt(int fishLevel, int playerLevel, double d, double distanceRun, double distanceChase, bool playerProtected,
          bool dashRunning) {
  if (fishLevel <= playerLevel) {
    if (d <= distanceRun) return dashRunning ? Hunt::None : Hunt::Flee;
    return Hunt::Clear;
  }
  if (d <= distanceChase && !playerProtected && !dashRunning) return Hunt::Chase;
  return Hunt::Clear;
}

}  // namespace game::rules

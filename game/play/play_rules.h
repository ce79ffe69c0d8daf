// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The numeric rules of a level run, kept free of the display so they can be checked alone:
// growth bands, who may eat whom, the bar after a death, speed and pace lists, and the
// release counters of the emitters.
#include <string>
#include <vector>

namespace game::rules {

// The three growth shares of a level (m1, m2, m3), in percent of the bar.
struct Bands {
  double m1 = 0, m2 = 0, m3 = 0;
  double sum() const { return m1 + m2 + m3; }
};

// Bars are sums of fractional percents (0.9, 2.7 ...); a sum that should be exactly 25 may
// come out a hair below it, so thresholds are met within this tolerance.
inline constexpr double kBarEpsilon = 1e-9;

// What the bar value asks for: 0 no change (below m1), 2 or 3 a size level, 4 the win.
int growthTarget(double muctieu, const Bands& b);

// The outcome of checkGrowth for a fish at `current` size: the new size (the same when
// nothing changes; a fish never shrinks) and whether the level is won now.
struct Growth {
  int level = 1;
  bool grows = false;
  bool wins = false;
};
Growth checkGrowth(double muctieu, const Bands& b, int current, bool alreadyWon);

// Where the bar falls back to after a death at this size: the start of its band.
double respawnBar(int sizeLevel, const Bands& b);

// The eat tests. Fixture ids are the outline's "1" (mouth) and "2" (body).
struct Contact {
  std::string myFixture;     // the eater's touching piece
  std::string otherFixture;  // the prey's touching piece
  int myGroup = 1, otherGroup = 1;
};
struct Prey {
  std::string type;  // "fish", "sanvat", ...
  int levelFish = 0;
  bool hasEat = false;
  bool isProtected = false;
};
// The player eats a fish of its own size or smaller (mouth on body, prey free).
bool playerEatsFish(int playerLevel, const Prey& prey, const Contact& c);
// The player eats a pickup that its mouth touches (any piece of the pickup).
bool playerEatsPickup(const Prey& prey, const Contact& c);
// A school fish eats only strictly smaller fish.
bool bootEatsFish(int eaterLevel, const Prey& prey, const Contact& c);

// Cruising speeds drawn from a record's range: min, min + 0.1, ... by repeated addition, as
// many additions as the whole part of (max - min) / 0.1 in double precision.
std::vector<double> speedList(double min, double max);

// Release paces: a pickup's timeRandom {min, max} gives min..max-1 (or just min when
// max <= min); a bubble emitter's {a, b} gives a..b-1 (empty when b <= a).
std::vector<int> pickupPace(int min, int max);
std::vector<int> bubblePace(int a, int b);

// The counter of a pickup emitter, stepped once a tick with the pace drawn for that tick.
struct PickupCounter {
  double acc = 0;
  int mark = 1;
  int loop = 0;        // releases counted so far
  bool isLoop = true;  // still releasing
  enum class Step { None, Release, Finished };
  // recordLoop: the record's loop (0: no limit).
  Step step(int pace, int recordLoop);
};

// The counter of a bubble emitter: true when a bubble is due this tick.
struct BubbleCounter {
  double acc = 0;
  int mark = 1;
  bool step(int pace);
};

// A school fish's flee or chase decision for one tick.
enum class Hunt { None, Flee, Chase, Clear };
// d: distance between centres minus half the school fish's height.
Hunt hunt(int fishLevel, int playerLevel, double d, double distanceRun, double distanceChase, bool playerProtected,
          bool dashRunning);

}  // namespace game::rules

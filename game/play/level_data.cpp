#include "game/play/level_data.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/state/global.h"
#include "game/state/settings_keys.h"

namespace game::levelData {

namespace {

LevelMyFish myFish(int typeFish, int levelFish, std::array<double, 3> muctieu) {
  LevelMyFish f;
  f.typeFish = typeFish;
  f.levelFish = levelFish;
  f.muctieu = muctieu;
  return f;
}

// A school-fish entry with a cruising range; vmin < 0 leaves the catalogue speed.
LevelBootFish boot(int typeFish, int levelFish, int sl, int score, double percent, double distanceRun,
                   double distanceChase, double vmin = -1, double vmax = -1) {
  LevelBootFish b;
  b.typeFish = typeFish;
  b.levelFish = levelFish;
  b.sl = sl;
  b.score = score;
  b.percent = percent;
  b.distanceRun = distanceRun;
  b.distanceChase = distanceChase;
  if (vmin >= 0) b.velocity = Range{vmin, vmax};
  return b;
}

LevelActor star(int score, double percent, double tmin, double tmax, double velocity, int loop) {
  LevelActor a;
  a.type = "star";
  a.score = score;
  a.percent = percent;
  a.timeRandom = Range{tmin, tmax};
  a.velocity = velocity;
  a.loop = loop;
  return a;
}

LevelActor oneUp(double tmin, double tmax, double velocity, int loop) {
  LevelActor a;
  a.type = "1up";
  a.timeRandom = Range{tmin, tmax};
  a.velocity = velocity;
  a.loop = loop;
  return a;
}

// The bonus angel that swims in after the win.
LevelActor angel(int typeFish, double tmin, double tmax, double velocity, const char* food, int score,
                 double percent, double y, double distanceDrop, int loop) {
  LevelActor a;
  a.type = "tienca";
  a.typeFish = typeFish;
  a.timeRandom = Range{tmin, tmax};
  a.velocity = velocity;
  a.food = food;
  a.score = score;
  a.percent = percent;
  a.y = y;
  a.distanceDrop = distanceDrop;
  a.loop = loop;
  return a;
}

// A shark crossing the level: the wait between crossings {tmin, tmax} seconds, its speed
// and the number of crossings (0: without end).
LevelActor shark(double tmin, double tmax, double velocity, int loop) {
  LevelActor a;
  a.type = "shark";
  a.typeFish = 10;
  a.timeRandom = Range{tmin, tmax};
  a.velocity = velocity;
  a.loop = loop;
  return a;
}

// An angel of the large-fish list: a hazard dropping bombs, announced by a warning.
LevelActor hazardAngel(int typeFish, double tmin, double tmax, double velocity, double y, double distanceDrop,
                       int loop) {
  LevelActor a;
  a.type = "tienca";
  a.typeFish = typeFish;
  a.timeRandom = Range{tmin, tmax};
  a.velocity = velocity;
  a.food = "bom";
  a.score = 0;
  a.percent = 0;
  a.y = y;
  a.distanceDrop = distanceDrop;
  a.loop = loop;
  a.isHoly = false;
  return a;
}

// A holy angel of the large-fish list: harmless, it drops stars as it crosses.
LevelActor holyAngel(int typeFish, double tmin, double tmax, double velocity, int score, double percent, double y,
                     double distanceDrop, int loop) {
  LevelActor a;
  a.type = "tienca";
  a.typeFish = typeFish;
  a.timeRandom = Range{tmin, tmax};
  a.velocity = velocity;
  a.food = "star";
  a.score = score;
  a.percent = percent;
  a.y = y;
  a.distanceDrop = distanceDrop;
  a.loop = loop;
  a.isHoly = true;
  return a;
}

// Levels 3 to 44 ramp up from the first two: prey worth a little less growth and fleeing
// sooner, more and faster predators chasing from further away, fewer stars; each milestone
// (5, 12, 21, 32, 44) is a peak with a longer first size. docs/levels.md has the ramp.
std::vector<Level> build() {
  return {
    // Level 1
    {{"images/bg1.jpg", "images/bgbottom1.png", "nhacnen1"},
     myFish(8, 1, {25, 40, 35}),
     {
         boot(6, 1, 10, 1, 1, 0, 0),
         boot(6, 1, 5, 1, 1, 0, 0, 5, 5.6),
         boot(7, 2, 5, 4, 3, 0, 0, 5, 5.4),
         boot(9, 3, 2, 7, 5, 0, 0, 5, 5.3),
     },
     {},
     {star(15, 5, 30, 50, 15, 2)}},
    // Level 2
    {{"images/bg2.jpg", "images/bgbottom2.png", "nhacnen2"},
     myFish(8, 1, {25, 40, 35}),
     {
         boot(6, 1, 15, 1, 0.9, 15, 0, 5, 5.6),
         boot(1, 2, 5, 4, 2.7, 30, 10, 5, 5.4),
         boot(2, 3, 2, 7, 4.4, 60, 20, 5, 5.3),
     },
     {},
     {star(15, 5, 30, 50, 15, 3), angel(12, 1, 1, 30, "star", 15, 0, 120, 140, 1)}},
    // Level 3
    {{"images/bg3.jpg", "images/bgbottom3.png", "nhacnen3"},
     myFish(8, 1, {25, 40, 35}),
     {
         boot(6, 1, 8, 1, 0.9, 15, 0, 5, 5.6),
         boot(16, 1, 7, 1, 0.9, 15, 0, 5, 5.6),
         boot(1, 2, 5, 4, 2.7, 30, 10, 5, 5.4),
         boot(2, 3, 2, 7, 4.4, 60, 20, 5, 5.3),
     },
     {},
     {star(15, 5, 30, 50, 15, 3)}},
    // Level 4
    {{"images/bg4.jpg", "images/bgbottom4.png", "nhacnen4"},
     myFish(8, 1, {25, 40, 35}),
     {
         boot(16, 1, 8, 1, 0.9, 15, 0, 5, 5.6),
         boot(5, 1, 7, 1, 0.9, 15, 0, 5, 5.6),
         boot(7, 2, 5, 4, 2.7, 30, 10, 5, 5.4),
         boot(3, 3, 2, 7, 4.4, 60, 20, 5, 5.3),
     },
     {},
     {star(15, 5, 30, 50, 15, 3)}},
    // Level 5 (milestone)
    {{"images/bg5.jpg", "images/bgbottom5.png", "nhacnenthuthach"},
     myFish(8, 1, {30, 40, 30}),
     {
         boot(6, 1, 8, 1, 0.9, 15, 0, 5.3, 5.9),
         boot(5, 1, 7, 1, 0.9, 15, 0, 5.3, 5.9),
         boot(1, 2, 4, 4, 2.7, 30, 35, 5.3, 5.7),
         boot(7, 2, 3, 4, 2.7, 30, 35, 5.3, 5.7),
         boot(2, 3, 2, 7, 4.3, 65, 45, 5.3, 5.6),
         boot(3, 3, 1, 7, 4.3, 65, 45, 5.3, 5.6),
     },
     {},
     {star(15, 5, 30, 50, 15, 4), angel(11, 1, 1, 30, "star", 15, 0, 120, 140, 1)}},
    // Level 6
    {{"images/bg6.jpg", "images/bgbottom6.png", "nhacnen2"},
     myFish(4, 1, {25, 40, 35}),
     {
         boot(17, 1, 15, 1, 0.9, 20, 0, 5, 5.6),
         boot(9, 2, 5, 4, 2.6, 35, 15, 5, 5.4),
         boot(2, 3, 2, 8, 4.3, 65, 25, 5.1, 5.4),
     },
     {},
     {star(20, 5, 30, 50, 15, 3)}},
    // Level 7
    {{"images/bg7.jpg", "images/bgbottom7.png", "nhacnen3"},
     myFish(4, 1, {25, 40, 35}),
     {
         boot(17, 1, 8, 1, 0.85, 20, 0, 5, 5.6),
         boot(6, 1, 7, 1, 0.85, 20, 0, 5, 5.6),
         boot(14, 2, 5, 4, 2.6, 35, 15, 5.1, 5.5),
         boot(3, 3, 2, 8, 4.3, 65, 30, 5.1, 5.4),
     },
     {},
     {star(20, 5, 30, 50, 15, 3)}},
    // Level 8
    {{"images/bg8.jpg", "images/bgbottom8.png", "nhacnen4"},
     myFish(4, 1, {25, 40, 35}),
     {
         boot(16, 1, 8, 1, 0.85, 20, 0, 5.1, 5.7),
         boot(5, 1, 7, 1, 0.85, 20, 0, 5.1, 5.7),
         boot(15, 2, 5, 5, 2.6, 35, 20, 5.1, 5.5),
         boot(2, 3, 2, 9, 4.2, 65, 30, 5.1, 5.4),
     },
     {shark(30, 45, 22, 2)},
     {star(20, 4.5, 30, 50, 15, 3), oneUp(30, 60, 15, 1), angel(12, 1, 1, 30, "star", 20, 0, 120, 140, 1)}},
    // Level 9
    {{"images/bg1.jpg", "images/bgbottom1.png", "nhacnen1"},
     myFish(4, 1, {25, 40, 35}),
     {
         boot(6, 1, 8, 1, 0.85, 20, 0, 5.1, 5.7),
         boot(17, 1, 7, 1, 0.85, 20, 0, 5.1, 5.7),
         boot(1, 2, 3, 5, 2.6, 35, 20, 5.1, 5.5),
         boot(14, 2, 2, 5, 2.6, 35, 20, 5.1, 5.5),
         boot(3, 3, 2, 9, 4.2, 70, 35, 5.1, 5.4),
     },
     {holyAngel(13, 20, 30, 25, 20, 1, 110, 200, 2)},
     {star(20, 4.5, 30, 50, 15, 3)}},
    // Level 10
    {{"images/bg2.jpg", "images/bgbottom2.png", "nhacnen2"},
     myFish(4, 1, {25, 40, 35}),
     {
         boot(5, 1, 8, 1, 0.85, 20, 0, 5.1, 5.7),
         boot(16, 1, 7, 1, 0.85, 20, 0, 5.1, 5.7),
         boot(7, 2, 3, 5, 2.5, 40, 20, 5.1, 5.5),
         boot(15, 2, 3, 5, 2.5, 40, 20, 5.1, 5.5),
         boot(2, 3, 2, 10, 4.2, 70, 35, 5.1, 5.4),
     },
     {shark(25, 40, 22, 3)},
     {star(20, 4.5, 30, 50, 15, 3)}},
    // Level 11
    {{"images/bg3.jpg", "images/bgbottom3.png", "nhacnen3"},
     myFish(4, 1, {25, 40, 35}),
     {
         boot(17, 1, 8, 1, 0.85, 20, 0, 5.1, 5.7),
         boot(6, 1, 7, 1, 0.85, 20, 0, 5.1, 5.7),
         boot(9, 2, 3, 5, 2.5, 40, 25, 5.1, 5.5),
         boot(1, 2, 3, 5, 2.5, 40, 25, 5.1, 5.5),
         boot(3, 3, 1, 10, 4.1, 70, 40, 5.1, 5.4),
         boot(2, 3, 1, 10, 4.1, 70, 40, 5.1, 5.4),
     },
     {hazardAngel(13, 25, 40, 22, 170, 260, 2)},
     {star(20, 4.5, 30, 50, 15, 3), angel(11, 1, 1, 30, "star", 20, 0, 120, 140, 1)}},
    // Level 12 (milestone)
    {{"images/bg4.jpg", "images/bgbottom4.png", "nhacnenthuthach"},
     myFish(4, 1, {30, 40, 30}),
     {
         boot(5, 1, 5, 1, 0.85, 25, 0, 5.4, 6),
         boot(16, 1, 5, 1, 0.85, 25, 0, 5.4, 6),
         boot(17, 1, 5, 1, 0.85, 25, 0, 5.4, 6),
         boot(14, 2, 3, 6, 2.5, 40, 45, 5.4, 5.8),
         boot(15, 2, 3, 6, 2.5, 40, 45, 5.4, 5.8),
         boot(7, 2, 2, 6, 2.5, 40, 45, 5.4, 5.8),
         boot(2, 3, 2, 10, 4.1, 75, 60, 5.5, 5.8),
         boot(3, 3, 1, 10, 4.1, 75, 60, 5.5, 5.8),
     },
     {shark(18, 30, 25, 0), hazardAngel(13, 22, 35, 24, 160, 240, 0)},
     {star(25, 4.5, 30, 50, 15, 4), oneUp(30, 60, 15, 2), angel(11, 1, 1, 30, "star", 25, 0, 120, 140, 1)}},
    // Level 13
    {{"images/bg5.jpg", "images/bgbottom5.png", "nhacnen1"},
     myFish(9, 1, {25, 40, 35}),
     {
         boot(6, 1, 8, 1, 0.85, 25, 0, 5.1, 5.7),
         boot(17, 1, 7, 1, 0.85, 25, 0, 5.1, 5.7),
         boot(4, 2, 6, 6, 2.5, 40, 25, 5.1, 5.5),
         boot(2, 3, 2, 11, 4.1, 75, 45, 5.2, 5.5),
     },
     {shark(25, 35, 23, 3)},
     {star(25, 4.5, 30, 50, 15, 3)}},
    // Level 14
    {{"images/bg6.jpg", "images/bgbottom6.png", "nhacnen2"},
     myFish(9, 1, {25, 40, 35}),
     {
         boot(16, 1, 8, 2, 0.8, 25, 0, 5.1, 5.7),
         boot(5, 1, 7, 2, 0.8, 25, 0, 5.1, 5.7),
         boot(8, 2, 6, 6, 2.5, 45, 30, 5.2, 5.6),
         boot(3, 3, 3, 11, 4, 75, 45, 5.2, 5.5),
     },
     {hazardAngel(11, 22, 35, 23, 170, 250, 3)},
     {star(25, 4.5, 30, 50, 15, 3), angel(12, 1, 1, 30, "star", 25, 0, 120, 140, 1)}},
    // Level 15
    {{"images/bg7.jpg", "images/bgbottom7.png", "nhacnen3"},
     myFish(9, 1, {25, 40, 35}),
     {
         boot(17, 1, 8, 2, 0.8, 25, 0, 5.1, 5.7),
         boot(6, 1, 7, 2, 0.8, 25, 0, 5.1, 5.7),
         boot(14, 2, 3, 6, 2.4, 45, 30, 5.2, 5.6),
         boot(4, 2, 3, 6, 2.4, 45, 30, 5.2, 5.6),
         boot(2, 3, 3, 12, 4, 80, 50, 5.2, 5.5),
     },
     {shark(22, 35, 23, 4), holyAngel(13, 25, 35, 25, 25, 1, 110, 200, 2)},
     {star(25, 4.5, 30, 50, 15, 3)}},
    // Level 16
    {{"images/bg8.jpg", "images/bgbottom8.png", "nhacnen4"},
     myFish(9, 1, {25, 40, 35}),
     {
         boot(5, 1, 8, 2, 0.8, 25, 0, 5.2, 5.8),
         boot(6, 1, 7, 2, 0.8, 25, 0, 5.2, 5.8),
         boot(15, 2, 3, 7, 2.4, 45, 30, 5.2, 5.6),
         boot(1, 2, 3, 7, 2.4, 45, 30, 5.2, 5.6),
         boot(3, 3, 3, 12, 4, 80, 50, 5.2, 5.5),
     },
     {shark(22, 35, 24, 4)},
     {star(25, 4, 30, 50, 15, 3), oneUp(30, 60, 15, 1)}},
    // Level 17
    {{"images/bg1.jpg", "images/bgbottom1.png", "nhacnen1"},
     myFish(9, 1, {25, 40, 35}),
     {
         boot(16, 1, 8, 2, 0.8, 25, 0, 5.2, 5.8),
         boot(17, 1, 7, 2, 0.8, 25, 0, 5.2, 5.8),
         boot(7, 2, 3, 7, 2.4, 45, 35, 5.2, 5.6),
         boot(8, 2, 3, 7, 2.4, 45, 35, 5.2, 5.6),
         boot(2, 3, 2, 13, 3.9, 80, 55, 5.2, 5.5),
         boot(3, 3, 1, 13, 3.9, 80, 55, 5.2, 5.5),
     },
     {shark(22, 32, 24, 0), hazardAngel(13, 25, 40, 23, 180, 250, 2)},
     {star(25, 4, 30, 50, 15, 3), angel(11, 1, 1, 30, "star", 25, 0, 120, 140, 1)}},
    // Level 18
    {{"images/bg2.jpg", "images/bgbottom2.png", "nhacnen2"},
     myFish(9, 1, {25, 40, 35}),
     {
         boot(6, 1, 8, 2, 0.8, 30, 0, 5.2, 5.8),
         boot(5, 1, 7, 2, 0.8, 30, 0, 5.2, 5.8),
         boot(4, 2, 3, 7, 2.4, 50, 35, 5.2, 5.6),
         boot(14, 2, 3, 7, 2.4, 50, 35, 5.2, 5.6),
         boot(3, 3, 3, 13, 3.9, 80, 55, 5.3, 5.6),
     },
     {shark(20, 32, 24, 0)},
     {star(30, 4, 30, 50, 15, 3)}},
    // Level 19
    {{"images/bg3.jpg", "images/bgbottom3.png", "nhacnen3"},
     myFish(9, 1, {25, 40, 35}),
     {
         boot(17, 1, 8, 2, 0.8, 30, 0, 5.2, 5.8),
         boot(16, 1, 7, 2, 0.8, 30, 0, 5.2, 5.8),
         boot(1, 2, 3, 7, 2.3, 50, 35, 5.2, 5.6),
         boot(15, 2, 3, 7, 2.3, 50, 35, 5.2, 5.6),
         boot(2, 3, 2, 14, 3.9, 85, 60, 5.3, 5.6),
         boot(7, 3, 1, 14, 3.9, 85, 60, 5.3, 5.6),
     },
     {hazardAngel(11, 20, 32, 24, 160, 230, 0)},
     {star(30, 4, 30, 50, 15, 3)}},
    // Level 20
    {{"images/bg4.jpg", "images/bgbottom4.png", "nhacnen4"},
     myFish(9, 1, {25, 40, 35}),
     {
         boot(5, 1, 8, 2, 0.8, 30, 0, 5.2, 5.8),
         boot(6, 1, 7, 2, 0.8, 30, 0, 5.2, 5.8),
         boot(8, 2, 3, 8, 2.3, 50, 40, 5.2, 5.6),
         boot(7, 2, 3, 8, 2.3, 50, 40, 5.2, 5.6),
         boot(3, 3, 2, 14, 3.8, 85, 60, 5.3, 5.6),
         boot(1, 3, 1, 14, 3.8, 85, 60, 5.3, 5.6),
     },
     {shark(20, 30, 25, 0), hazardAngel(13, 22, 35, 24, 170, 240, 3)},
     {star(30, 4, 30, 50, 15, 3), oneUp(30, 60, 15, 1), angel(12, 1, 1, 30, "star", 30, 0, 120, 140, 1)}},
    // Level 21 (milestone)
    {{"images/bg5.jpg", "images/bgbottom5.png", "nhacnenthuthach"},
     myFish(9, 1, {30, 40, 30}),
     {
         boot(6, 1, 5, 2, 0.75, 30, 0, 5.5, 6.1),
         boot(16, 1, 5, 2, 0.75, 30, 0, 5.5, 6.1),
         boot(17, 1, 5, 2, 0.75, 30, 0, 5.5, 6.1),
         boot(4, 2, 3, 8, 2.3, 50, 60, 5.6, 6),
         boot(14, 2, 3, 8, 2.3, 50, 60, 5.6, 6),
         boot(15, 2, 2, 8, 2.3, 50, 60, 5.6, 6),
         boot(2, 3, 2, 14, 3.8, 85, 85, 5.6, 5.9),
         boot(3, 3, 2, 14, 3.8, 85, 85, 5.6, 5.9),
     },
     {shark(15, 25, 27, 0), shark(20, 32, 25, 0), hazardAngel(13, 18, 28, 25, 150, 220, 0)},
     {star(30, 4, 30, 50, 15, 4), oneUp(30, 60, 15, 2), angel(11, 1, 1, 30, "star", 30, 0, 120, 140, 1)}},
    // Level 22
    {{"images/bg6.jpg", "images/bgbottom6.png", "nhacnen2"},
     myFish(14, 1, {25, 40, 35}),
     {
         boot(17, 1, 8, 2, 0.75, 30, 0, 5.2, 5.8),
         boot(5, 1, 7, 2, 0.75, 30, 0, 5.2, 5.8),
         boot(9, 2, 6, 8, 2.3, 55, 40, 5.3, 5.7),
         boot(2, 3, 3, 15, 3.8, 90, 65, 5.3, 5.6),
     },
     {shark(20, 30, 25, 0)},
     {star(30, 4, 30, 50, 15, 3)}},
    // Level 23
    {{"images/bg7.jpg", "images/bgbottom7.png", "nhacnen3"},
     myFish(14, 1, {25, 40, 35}),
     {
         boot(6, 1, 8, 2, 0.75, 30, 0, 5.2, 5.8),
         boot(16, 1, 7, 2, 0.75, 30, 0, 5.2, 5.8),
         boot(15, 2, 3, 8, 2.3, 55, 45, 5.3, 5.7),
         boot(8, 2, 3, 8, 2.3, 55, 45, 5.3, 5.7),
         boot(3, 3, 3, 15, 3.7, 90, 70, 5.3, 5.6),
     },
     {shark(20, 30, 25, 0), holyAngel(13, 25, 35, 25, 30, 1, 110, 200, 2)},
     {star(30, 4, 30, 50, 15, 3), angel(11, 1, 1, 30, "star", 30, 0, 120, 140, 1)}},
    // Level 24
    {{"images/bg8.jpg", "images/bgbottom8.png", "nhacnen4"},
     myFish(14, 1, {30, 40, 30}),
     {
         boot(5, 1, 7, 3, 0.75, 35, 0, 5.3, 5.9),
         boot(17, 1, 7, 3, 0.75, 35, 0, 5.3, 5.9),
         boot(4, 2, 4, 9, 2.2, 55, 45, 5.3, 5.7),
         boot(1, 2, 3, 9, 2.2, 55, 45, 5.3, 5.7),
         boot(2, 3, 2, 16, 3.7, 90, 70, 5.4, 5.7),
         boot(9, 3, 1, 16, 3.7, 90, 70, 5.4, 5.7),
     },
     {shark(18, 28, 26, 0), hazardAngel(11, 20, 32, 24, 170, 230, 0)},
     {star(35, 3.5, 25, 45, 15, 2), oneUp(30, 60, 15, 1)}},
    // Level 25
    {{"images/bg1.jpg", "images/bgbottom1.png", "nhacnen1"},
     myFish(14, 1, {30, 40, 30}),
     {
         boot(16, 1, 7, 3, 0.75, 35, 0, 5.3, 5.9),
         boot(6, 1, 7, 3, 0.75, 35, 0, 5.3, 5.9),
         boot(7, 2, 4, 9, 2.2, 55, 50, 5.3, 5.7),
         boot(15, 2, 3, 9, 2.2, 55, 50, 5.3, 5.7),
         boot(3, 3, 3, 16, 3.6, 90, 75, 5.4, 5.7),
     },
     {shark(18, 28, 26, 0)},
     {star(35, 3.5, 25, 45, 15, 2)}},
    // Level 26
    {{"images/bg2.jpg", "images/bgbottom2.png", "nhacnen2"},
     myFish(14, 1, {30, 40, 30}),
     {
         boot(17, 1, 7, 3, 0.75, 35, 0, 5.3, 5.9),
         boot(5, 1, 7, 3, 0.75, 35, 0, 5.3, 5.9),
         boot(9, 2, 4, 9, 2.2, 60, 50, 5.3, 5.7),
         boot(8, 2, 3, 9, 2.2, 60, 50, 5.3, 5.7),
         boot(2, 3, 2, 17, 3.6, 95, 75, 5.4, 5.7),
         boot(4, 3, 1, 17, 3.6, 95, 75, 5.4, 5.7),
     },
     {shark(18, 28, 26, 0), hazardAngel(13, 20, 30, 25, 160, 220, 0)},
     {star(35, 3.5, 25, 45, 15, 2), angel(12, 1, 1, 30, "star", 35, 0, 120, 140, 1)}},
    // Level 27
    {{"images/bg3.jpg", "images/bgbottom3.png", "nhacnen3"},
     myFish(14, 1, {30, 40, 30}),
     {
         boot(6, 1, 7, 3, 0.7, 35, 0, 5.3, 5.9),
         boot(16, 1, 7, 3, 0.7, 35, 0, 5.3, 5.9),
         boot(1, 2, 4, 9, 2.2, 60, 50, 5.4, 5.8),
         boot(4, 2, 3, 9, 2.2, 60, 50, 5.4, 5.8),
         boot(3, 3, 2, 17, 3.6, 95, 80, 5.4, 5.7),
         boot(7, 3, 1, 17, 3.6, 95, 80, 5.4, 5.7),
     },
     {shark(17, 27, 26, 0), holyAngel(13, 25, 35, 25, 35, 1, 110, 200, 2)},
     {star(35, 3.5, 25, 45, 15, 2)}},
    // Level 28
    {{"images/bg4.jpg", "images/bgbottom4.png", "nhacnen4"},
     myFish(14, 1, {30, 40, 30}),
     {
         boot(5, 1, 7, 3, 0.7, 35, 0, 5.3, 5.9),
         boot(17, 1, 7, 3, 0.7, 35, 0, 5.3, 5.9),
         boot(15, 2, 4, 10, 2.2, 60, 55, 5.4, 5.8),
         boot(9, 2, 3, 10, 2.2, 60, 55, 5.4, 5.8),
         boot(2, 3, 3, 17, 3.5, 95, 80, 5.4, 5.7),
     },
     {shark(17, 27, 27, 0), hazardAngel(11, 20, 30, 25, 170, 220, 0)},
     {star(35, 3.5, 25, 45, 15, 2), oneUp(30, 60, 15, 1)}},
    // Level 29
    {{"images/bg5.jpg", "images/bgbottom5.png", "nhacnen1"},
     myFish(14, 1, {30, 40, 30}),
     {
         boot(16, 1, 7, 3, 0.7, 35, 0, 5.3, 5.9),
         boot(6, 1, 7, 3, 0.7, 35, 0, 5.3, 5.9),
         boot(8, 2, 4, 10, 2.1, 60, 55, 5.4, 5.8),
         boot(7, 2, 3, 10, 2.1, 60, 55, 5.4, 5.8),
         boot(3, 3, 2, 18, 3.5, 100, 85, 5.4, 5.7),
         boot(1, 3, 1, 18, 3.5, 100, 85, 5.4, 5.7),
     },
     {shark(16, 26, 27, 0), hazardAngel(13, 20, 30, 25, 160, 220, 0)},
     {star(35, 3.5, 25, 45, 15, 2), angel(11, 1, 1, 30, "star", 35, 0, 120, 140, 1)}},
    // Level 30
    {{"images/bg6.jpg", "images/bgbottom6.png", "nhacnen2"},
     myFish(14, 1, {30, 40, 30}),
     {
         boot(17, 1, 7, 3, 0.7, 40, 0, 5.3, 5.9),
         boot(5, 1, 7, 3, 0.7, 40, 0, 5.3, 5.9),
         boot(4, 2, 4, 10, 2.1, 65, 55, 5.4, 5.8),
         boot(15, 2, 3, 10, 2.1, 65, 55, 5.4, 5.8),
         boot(2, 3, 2, 18, 3.5, 100, 85, 5.5, 5.8),
         boot(9, 3, 1, 18, 3.5, 100, 85, 5.5, 5.8),
     },
     {shark(16, 26, 27, 0), shark(25, 40, 25, 0)},
     {star(40, 3.5, 25, 45, 15, 2)}},
    // Level 31
    {{"images/bg7.jpg", "images/bgbottom7.png", "nhacnen3"},
     myFish(14, 1, {30, 40, 30}),
     {
         boot(6, 1, 7, 3, 0.7, 40, 0, 5.3, 5.9),
         boot(16, 1, 7, 3, 0.7, 40, 0, 5.3, 5.9),
         boot(1, 2, 4, 10, 2.1, 65, 60, 5.4, 5.8),
         boot(9, 2, 3, 10, 2.1, 65, 60, 5.4, 5.8),
         boot(3, 3, 2, 19, 3.4, 100, 90, 5.5, 5.8),
         boot(8, 3, 1, 19, 3.4, 100, 90, 5.5, 5.8),
     },
     {shark(16, 26, 27, 0), hazardAngel(13, 18, 28, 25, 150, 210, 0)},
     {star(40, 3.5, 25, 45, 15, 2)}},
    // Level 32 (milestone)
    {{"images/bg8.jpg", "images/bgbottom8.png", "nhacnenthuthach"},
     myFish(14, 1, {35, 40, 25}),
     {
         boot(5, 1, 5, 3, 0.7, 40, 0, 5.7, 6.3),
         boot(16, 1, 5, 3, 0.7, 40, 0, 5.7, 6.3),
         boot(17, 1, 4, 3, 0.7, 40, 0, 5.7, 6.3),
         boot(4, 2, 3, 11, 2.1, 65, 80, 5.7, 6.1),
         boot(9, 2, 3, 11, 2.1, 65, 80, 5.7, 6.1),
         boot(15, 2, 3, 11, 2.1, 65, 80, 5.7, 6.1),
         boot(2, 3, 2, 19, 3.4, 100, 110, 5.8, 6.1),
         boot(3, 3, 1, 19, 3.4, 100, 110, 5.8, 6.1),
         boot(7, 3, 1, 19, 3.4, 100, 110, 5.8, 6.1),
     },
     {shark(12, 20, 29, 0), shark(18, 28, 27, 0), hazardAngel(13, 15, 25, 26, 150, 200, 0)},
     {star(40, 3, 25, 45, 15, 4), oneUp(30, 60, 15, 2), angel(11, 1, 1, 30, "star", 40, 0, 120, 140, 1)}},
    // Level 33
    {{"images/bg1.jpg", "images/bgbottom1.png", "nhacnen1"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(6, 1, 7, 3, 0.7, 40, 0, 5.4, 6),
         boot(17, 1, 7, 3, 0.7, 40, 0, 5.4, 6),
         boot(14, 2, 7, 11, 2, 65, 60, 5.4, 5.8),
         boot(2, 3, 3, 20, 3.4, 105, 95, 5.5, 5.8),
     },
     {shark(16, 26, 27, 0), hazardAngel(11, 20, 30, 25, 170, 220, 0)},
     {star(40, 3, 25, 45, 15, 2)}},
    // Level 34
    {{"images/bg2.jpg", "images/bgbottom2.png", "nhacnen2"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(16, 1, 7, 4, 0.65, 40, 0, 5.4, 6),
         boot(5, 1, 7, 4, 0.65, 40, 0, 5.4, 6),
         boot(9, 2, 4, 11, 2, 70, 65, 5.5, 5.9),
         boot(4, 2, 3, 11, 2, 70, 65, 5.5, 5.9),
         boot(3, 3, 4, 20, 3.3, 105, 95, 5.5, 5.8),
     },
     {shark(15, 25, 28, 0), hazardAngel(13, 18, 28, 26, 160, 210, 0)},
     {star(40, 3, 25, 45, 15, 2)}},
    // Level 35
    {{"images/bg3.jpg", "images/bgbottom3.png", "nhacnen3"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(17, 1, 7, 4, 0.65, 40, 0, 5.4, 6),
         boot(6, 1, 7, 4, 0.65, 40, 0, 5.4, 6),
         boot(8, 2, 4, 11, 2, 70, 65, 5.5, 5.9),
         boot(14, 2, 3, 11, 2, 70, 65, 5.5, 5.9),
         boot(2, 3, 2, 21, 3.3, 105, 100, 5.5, 5.8),
         boot(1, 3, 2, 21, 3.3, 105, 100, 5.5, 5.8),
     },
     {shark(15, 25, 28, 0), hazardAngel(13, 18, 28, 26, 160, 210, 0)},
     {star(40, 3, 25, 45, 15, 2), angel(11, 1, 1, 30, "star", 40, 0, 120, 140, 1)}},
    // Level 36
    {{"images/bg4.jpg", "images/bgbottom4.png", "nhacnen4"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(5, 1, 7, 4, 0.65, 45, 0, 5.4, 6),
         boot(16, 1, 7, 4, 0.65, 45, 0, 5.4, 6),
         boot(7, 2, 4, 12, 2, 70, 65, 5.5, 5.9),
         boot(9, 2, 3, 12, 2, 70, 65, 5.5, 5.9),
         boot(3, 3, 4, 21, 3.3, 110, 100, 5.6, 5.9),
     },
     {shark(15, 25, 28, 0), hazardAngel(13, 18, 28, 26, 160, 210, 0)},
     {star(45, 3, 25, 45, 15, 2), oneUp(30, 60, 15, 1)}},
    // Level 37
    {{"images/bg5.jpg", "images/bgbottom5.png", "nhacnen1"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(6, 1, 7, 4, 0.65, 45, 0, 5.4, 6),
         boot(17, 1, 7, 4, 0.65, 45, 0, 5.4, 6),
         boot(1, 2, 4, 12, 2, 70, 70, 5.5, 5.9),
         boot(4, 2, 3, 12, 2, 70, 70, 5.5, 5.9),
         boot(2, 3, 2, 21, 3.2, 110, 105, 5.6, 5.9),
         boot(14, 3, 2, 21, 3.2, 110, 105, 5.6, 5.9),
     },
     {shark(15, 25, 28, 0), hazardAngel(13, 18, 28, 26, 160, 210, 0)},
     {star(45, 3, 25, 45, 15, 2)}},
    // Level 38
    {{"images/bg6.jpg", "images/bgbottom6.png", "nhacnen2"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(16, 1, 7, 4, 0.65, 45, 0, 5.4, 6),
         boot(5, 1, 7, 4, 0.65, 45, 0, 5.4, 6),
         boot(8, 2, 4, 12, 1.9, 75, 70, 5.5, 5.9),
         boot(7, 2, 4, 12, 1.9, 75, 70, 5.5, 5.9),
         boot(3, 3, 2, 22, 3.2, 110, 105, 5.6, 5.9),
         boot(9, 3, 2, 22, 3.2, 110, 105, 5.6, 5.9),
     },
     {shark(15, 25, 28, 0), shark(25, 40, 26, 0), hazardAngel(13, 16, 26, 26, 150, 200, 0)},
     {star(45, 3, 25, 45, 15, 2), angel(12, 1, 1, 30, "star", 45, 0, 120, 140, 1)}},
    // Level 39
    {{"images/bg7.jpg", "images/bgbottom7.png", "nhacnen3"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(17, 1, 7, 4, 0.65, 45, 0, 5.4, 6),
         boot(6, 1, 7, 4, 0.65, 45, 0, 5.4, 6),
         boot(14, 2, 4, 12, 1.9, 75, 70, 5.5, 5.9),
         boot(9, 2, 4, 12, 1.9, 75, 70, 5.5, 5.9),
         boot(2, 3, 2, 22, 3.2, 115, 110, 5.6, 5.9),
         boot(4, 3, 2, 22, 3.2, 115, 110, 5.6, 5.9),
     },
     {shark(15, 25, 28, 0), shark(25, 40, 26, 0), hazardAngel(13, 16, 26, 26, 150, 200, 0)},
     {star(45, 3, 25, 45, 15, 2)}},
    // Level 40
    {{"images/bg8.jpg", "images/bgbottom8.png", "nhacnen4"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(5, 1, 7, 4, 0.65, 45, 0, 5.5, 6.1),
         boot(16, 1, 7, 4, 0.65, 45, 0, 5.5, 6.1),
         boot(1, 2, 4, 13, 1.9, 75, 75, 5.5, 5.9),
         boot(8, 2, 4, 13, 1.9, 75, 75, 5.5, 5.9),
         boot(3, 3, 2, 23, 3.1, 115, 110, 5.6, 5.9),
         boot(7, 3, 2, 23, 3.1, 115, 110, 5.6, 5.9),
     },
     {shark(15, 25, 28, 0), shark(25, 40, 26, 0), hazardAngel(13, 16, 26, 26, 150, 200, 0)},
     {star(45, 2.5, 25, 45, 15, 2), oneUp(30, 60, 15, 1)}},
    // Level 41
    {{"images/bg1.jpg", "images/bgbottom1.png", "nhacnen1"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(6, 1, 7, 4, 0.6, 45, 0, 5.5, 6.1),
         boot(17, 1, 7, 4, 0.6, 45, 0, 5.5, 6.1),
         boot(4, 2, 4, 13, 1.9, 75, 75, 5.6, 6),
         boot(14, 2, 4, 13, 1.9, 75, 75, 5.6, 6),
         boot(2, 3, 2, 23, 3.1, 115, 115, 5.6, 5.9),
         boot(9, 3, 2, 23, 3.1, 115, 115, 5.6, 5.9),
     },
     {shark(15, 25, 28, 0), hazardAngel(13, 16, 26, 26, 150, 200, 0)},
     {star(45, 2.5, 25, 45, 15, 2), angel(11, 1, 1, 30, "star", 45, 0, 120, 140, 1)}},
    // Level 42
    {{"images/bg2.jpg", "images/bgbottom2.png", "nhacnen2"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(16, 1, 7, 4, 0.6, 50, 0, 5.5, 6.1),
         boot(5, 1, 7, 4, 0.6, 50, 0, 5.5, 6.1),
         boot(7, 2, 4, 13, 1.8, 80, 75, 5.6, 6),
         boot(9, 2, 4, 13, 1.8, 80, 75, 5.6, 6),
         boot(3, 3, 2, 24, 3.1, 115, 115, 5.7, 6),
         boot(8, 3, 2, 24, 3.1, 115, 115, 5.7, 6),
     },
     {shark(15, 25, 28, 0), shark(25, 40, 26, 0), hazardAngel(13, 16, 26, 26, 150, 200, 0)},
     {star(50, 2.5, 25, 45, 15, 2)}},
    // Level 43
    {{"images/bg3.jpg", "images/bgbottom3.png", "nhacnen3"},
     myFish(15, 1, {30, 40, 30}),
     {
         boot(17, 1, 7, 4, 0.6, 50, 0, 5.5, 6.1),
         boot(6, 1, 7, 4, 0.6, 50, 0, 5.5, 6.1),
         boot(1, 2, 4, 13, 1.8, 80, 80, 5.6, 6),
         boot(14, 2, 4, 13, 1.8, 80, 80, 5.6, 6),
         boot(2, 3, 2, 24, 3, 120, 120, 5.7, 6),
         boot(4, 3, 2, 24, 3, 120, 120, 5.7, 6),
     },
     {shark(15, 25, 28, 0), hazardAngel(13, 16, 26, 26, 150, 200, 0)},
     {star(50, 2.5, 25, 45, 15, 2)}},
    // Level 44 (milestone)
    {{"images/bg4.jpg", "images/bgbottom4.png", "nhacnenthuthach"},
     myFish(15, 1, {35, 40, 25}),
     {
         boot(5, 1, 4, 5, 0.6, 50, 0, 5.8, 6.4),
         boot(6, 1, 4, 5, 0.6, 50, 0, 5.8, 6.4),
         boot(16, 1, 3, 5, 0.6, 50, 0, 5.8, 6.4),
         boot(17, 1, 3, 5, 0.6, 50, 0, 5.8, 6.4),
         boot(4, 2, 3, 14, 1.8, 80, 100, 5.9, 6.3),
         boot(8, 2, 3, 14, 1.8, 80, 100, 5.9, 6.3),
         boot(9, 2, 2, 14, 1.8, 80, 100, 5.9, 6.3),
         boot(14, 2, 2, 14, 1.8, 80, 100, 5.9, 6.3),
         boot(2, 3, 2, 25, 3, 120, 140, 6, 6.3),
         boot(3, 3, 2, 25, 3, 120, 140, 6, 6.3),
         boot(7, 3, 1, 25, 3, 120, 140, 6, 6.3),
     },
     {shark(12, 20, 29, 0), shark(16, 26, 27, 0), hazardAngel(13, 14, 22, 27, 150, 190, 0),
      hazardAngel(11, 18, 28, 26, 200, 220, 0)},
     {star(50, 2.5, 10, 20, 15, 0), oneUp(30, 60, 15, 5), angel(11, 1, 1, 30, "star", 50, 0, 120, 130, 1)}},
  };
}

}  // namespace

const std::vector<Level>& levels() {
  static const std::vector<Level> table = build();
  return table;
}

int count() { return static_cast<int>(levels().size()); }

std::optional<int> requestedLevel() {
  auto n = engine::rt().settings().getInt(settings::kLevel);
  if (!n) return std::nullopt;
  if (*n < 1 || *n > count()) {
    engine::log("--level " + std::to_string(*n) + " is not a level of the game (1 to " +
                std::to_string(count()) + ")");
    return std::nullopt;
  }
  return static_cast<int>(*n);
}

const Level* get(int n) {
  if (n < 1 || n > count()) return nullptr;
  return &levels()[static_cast<size_t>(n - 1)];
}

const std::vector<int>& milestones() {
  static const std::vector<int> m = {5, 12, 21, 32, 44};
  return m;
}

bool isMilestone(int n) {
  for (int m : milestones())
    if (m == n) return true;
  return false;
}

double targetSum(const LevelMyFish& fish) {
  if (!fish.muctieu) return 0;
  const auto& t = *fish.muctieu;
  return t[0] + t[1] + t[2];
}

std::array<double, 3> sizeStarts(const LevelMyFish& fish) {
  if (!fish.muctieu) return {0, 0, 0};
  const auto& t = *fish.muctieu;
  return {0, t[0], t[0] + t[1]};
}

const LevelActor* bonusAngel(const Level& level) {
  const LevelActor* found = nullptr;
  for (const auto& a : level.Sanvat)
    if (a.type == "tienca") found = &a;
  return found;
}

namespace {

template <class T>
void put(nlohmann::json& j, const char* key, const std::optional<T>& v) {
  if (v) j[key] = *v;
}

void putRange(nlohmann::json& j, const char* key, const std::optional<Range>& r) {
  if (r) j[key] = {r->min, r->max};
}

nlohmann::json actorJson(const LevelActor& a) {
  nlohmann::json j = {{"type", a.type}, {"groupIndex", a.groupIndex}};
  put(j, "typeFish", a.typeFish);
  putRange(j, "timeRandom", a.timeRandom);
  put(j, "velocity", a.velocity);
  put(j, "loop", a.loop);
  put(j, "score", a.score);
  put(j, "percent", a.percent);
  put(j, "food", a.food);
  put(j, "y", a.y);
  put(j, "distanceDrop", a.distanceDrop);
  put(j, "isHoly", a.isHoly);
  return j;
}

}  // namespace

nlohmann::json toJson(const Level& level) {
  nlohmann::json scene = {{"background", level.Scene.background}, {"audio", level.Scene.audio}};
  put(scene, "bgbottom", level.Scene.bgbottom);
  nlohmann::json my = {{"groupIndex", level.MyFish.groupIndex}};
  put(my, "typeFish", level.MyFish.typeFish);
  put(my, "levelFish", level.MyFish.levelFish);
  if (level.MyFish.muctieu) my["muctieu"] = *level.MyFish.muctieu;
  nlohmann::json boots = nlohmann::json::array();
  for (const auto& b : level.BootFish) {
    nlohmann::json j = {{"groupIndex", b.groupIndex}, {"sl", b.sl}};
    put(j, "typeFish", b.typeFish);
    put(j, "levelFish", b.levelFish);
    put(j, "score", b.score);
    put(j, "percent", b.percent);
    put(j, "distanceRun", b.distanceRun);
    put(j, "distanceChase", b.distanceChase);
    putRange(j, "velocity", b.velocity);
    boots.push_back(j);
  }
  nlohmann::json large = nlohmann::json::array(), sanvat = nlohmann::json::array();
  for (const auto& a : level.FishLarge) large.push_back(actorJson(a));
  for (const auto& a : level.Sanvat) sanvat.push_back(actorJson(a));
  return {{"Scene", scene}, {"MyFish", my}, {"BootFish", boots}, {"FishLarge", large}, {"Sanvat", sanvat}};
}

}  // namespace game::levelData

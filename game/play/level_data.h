// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 44 level definitions: background and music, the player's fish and its growth targets,
// the school fish, the large fish and the pickups of every level. Read-only.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace game::levelData {

// Two numbers: {min, max}.
struct Range {
  double min = 0;
  double max = 0;
};

// `Scene`: the look and sound of the level.
struct LevelScene {
  std::string background;               // "images/bg1.jpg"
  std::optional<std::string> bgbottom;  // sea-floor foreground, "images/bgbottom1.png"
  std::string audio;                    // one of list_soundtrack_ingame
};

// `MyFish`: the player's fish. typeFish, levelFish and muctieu are required.
struct LevelMyFish {
  std::optional<int> typeFish;
  std::optional<int> levelFish;  // starting size 1..3
  int groupIndex = 1;
  std::optional<std::array<double, 3>> muctieu;  // growth in sizes 1, 2, 3; adds up to 100

  // The first required key it lacks ("no typeFish"), or null.
  const char* missing() const {
    return !typeFish ? "no typeFish" : !levelFish ? "no levelFish" : !muctieu ? "no muctieu" : nullptr;
  }
  bool complete() const { return !missing(); }
};

// A `BootFish` entry: `sl` school fish made from it. Every key but groupIndex, sl and
// velocity is required; the school-fish constructor refuses an entry without them.
struct LevelBootFish {
  std::optional<int> typeFish;
  std::optional<int> levelFish;  // 1..3
  int groupIndex = 1;
  int sl = 0;
  std::optional<int> score;
  std::optional<double> percent;
  std::optional<double> distanceRun;
  std::optional<double> distanceChase;
  std::optional<Range> velocity;  // cruising speeds; absent: the catalogue's

  // The first required key it lacks ("no score"), or null.
  const char* missing() const {
    return !typeFish        ? "no typeFish"
           : !levelFish     ? "no levelFish"
           : !score         ? "no score"
           : !percent       ? "no percent"
           : !distanceRun   ? "no distanceRun"
           : !distanceChase ? "no distanceChase"
                            : nullptr;
  }
  bool complete() const { return !missing(); }
};

// An entry of `FishLarge` ("shark", "tienca") or of `Sanvat` ("star", "1up", "tienca").
// Which keys matter depends on `type`; each actor checks its own.
struct LevelActor {
  std::string type;
  std::optional<int> typeFish;  // shark, angel
  int groupIndex = 1;
  std::optional<Range> timeRandom;  // pickups: release pace; shark, angel: seconds between passes
  // pickups: the rising speed; shark, angel: read twice (Shark::crossSpeed, leaveMs):
  // points every 100 ms across the screen, and tenths of a second for the swim off.
  std::optional<double> velocity;
  std::optional<int> loop;   // 0: no limit
  std::optional<int> score;  // star, and the stars an angel drops
  std::optional<double> percent;
  std::optional<std::string> food;     // angel: "star" or "bom"
  std::optional<double> y;             // angel path height (140 when absent)
  std::optional<double> distanceDrop;  // angel: distance between drops (160 when absent)
  std::optional<bool> isHoly;          // angel in FishLarge: true harmless, false hazard
};

struct Level {
  LevelScene Scene;
  LevelMyFish MyFish;
  std::vector<LevelBootFish> BootFish;
  std::vector<LevelActor> FishLarge;
  std::vector<LevelActor> Sanvat;
};

// The number of levels (44).
int count();

// The level asked for on the command line (--level N), when it is a level of the game.
std::optional<int> requestedLevel();

// Level n (1-based), or nullptr outside 1..count().
const Level* get(int n);

// Every level, index 0 = level 1.
const std::vector<Level>& levels();

// The levels reached only by winning the level before: 5, 12, 21, 32, 44.
bool isMilestone(int n);
const std::vector<int>& milestones();

// The sum of a level's growth targets (exactly 100 for a playable level), and the bar
// value at which each size starts: 0, the first target, the sum of the first two.
double targetSum(const LevelMyFish& fish);
std::array<double, 3> sizeStarts(const LevelMyFish& fish);

// The last "tienca" entry of Sanvat (the bonus angel), or nullptr.
const LevelActor* bonusAngel(const Level& level);

}  // namespace game::levelData

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fish catalogue: the 17 kinds of fish, how they look, animate and swim. Level
// definitions only name a row by its number (`typeFish`).
#include <optional>
#include <string>
#include <vector>

namespace game::classFish {

struct Scale {
  double x = 1, y = 1;
};

struct Row {
  int type = 0;         // 1..17
  int numImg = 0;       // frame images in the set
  std::string pathImg;  // "img_fish<type>_.png": the frame number goes before ".png"
  int levelFish = 0;    // natural size: 1..3 small, 4 large
  std::vector<int> frameSwim;
  std::optional<std::vector<int>> frameSlew;     // absent for 10..13
  std::optional<std::vector<int>> frameEat;      // absent for 11..13
  double speedFrameSwim = 0;                     // frames advanced per tick
  double velocity = 0;                           // default swimming speed
  std::optional<double> speedRun;                // absent for 10..13
  std::vector<Scale> sizeBoot;                   // per size level (one entry for large fish)
  std::optional<std::vector<Scale>> sizePlayer;  // sizes 1..3; only types 4, 8, 9, 14, 15

  // "img_fish<type>": the outline name in the shape table.
  std::string physicName() const { return "img_fish" + std::to_string(type); }
  // "images/img_fish1_1.png" ... one per frame, for the frame animation.
  std::vector<std::string> framePaths(const std::string& imagePrefix = "images/") const;
  // Frame 1, the still picture of the type.
  std::string stillPath(const std::string& imagePrefix = "images/") const;
};

// The three size levels a small fish can have: 1, 2, 3.
const std::vector<int>& level();

inline constexpr int kCount = 17;

// The row of a type, or nullptr for a number outside 1..17.
const Row* get(int type);
// Every row, index 0 = type 1.
const std::vector<Row>& rows();

// The display scale of a computer-driven fish at a size level (1..3; large fish have one
// entry, used whatever the level), and of the player's fish; nullopt when the row has none.
std::optional<Scale> bootScale(int type, int sizeLevel);
std::optional<Scale> playerScale(int type, int sizeLevel);

// Types with player sizes (4, 8, 9, 14, 15) and the large types (10..13).
bool isPlayerType(int type);
bool isLargeType(int type);

}  // namespace game::classFish

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one run of a level has done so far: growth, score, lives lost and gained, what was
// eaten, and how it ended. Cleared as the level scene is built; changed by the player's fish
// and the angel fish's and the pickups' way out of the level.
#include <map>
#include <optional>
#include <vector>

namespace game {

// Stars eaten in this level run: the first (only) entry of eatSanvat.
struct EatSanvat {
  std::optional<int> star;
};

// Eaten fish of this level run: size level -> fish type -> count (ascending keys).
using EatFishTable = std::map<int, std::map<int, int>>;

struct LevelRun {
  double muctieu = 0;  // the growth bar, in percent
  int scorecurrent = 0;
  int dieFish = 0;  // lives lost
  int upFish = 0;   // extra lives eaten
  std::optional<EatFishTable> eatFish;
  std::vector<EatSanvat> eatSanvat = {EatSanvat{}};
  bool isWin = false;
  bool isGameOver = false;
  bool isViaScene = false;  // the level's way out has been taken
  bool isPlaygame = false;  // the level is being played
};

// Read by anyone; written only through the functions below (level_run.cpp).
const LevelRun& levelRun();

// Back to the start of a run (the level scene as it is built; resetGlobal).
void clearLevelRun();

void setEatFish(const EatFishTable& eaten);
void setMuctieu(double percent);
// A fish or a pickup eaten: growth in percent and score for this run.
void addGrowth(double percent);
void addScoreCurrent(int score);
void countStarEaten();
void countLifeEaten();
void countLifeLost();
void setWin(bool won);
void setGameOver(bool over);
void setViaScene(bool viaScene);
void setPlaygame(bool playing);

}  // namespace game

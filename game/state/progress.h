// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of a game: the level to play, the spare lives and the total score. Saved in
// data.txt; changed by the menu, the map, the new-game and replay popups, and by play.
namespace game {

struct Progress {
  int levelCurrent = 0;
  int level = 1;     // the level chosen or reached
  int lifeFish = 3;  // spare lives
  int totalscore = 0;
};

// Read by anyone; written only through the functions below (progress.cpp).
const Progress& progress();

void setLevel(int level);
void setLives(int lifeFish);
void setTotalScore(int totalscore);
// Lives and score as a new game starts them (config's lifeFishDefault and totalscoreDefault).
void resetLivesAndScore();

// Back to the initial values (part of resetGlobal).
void resetProgress();

}  // namespace game

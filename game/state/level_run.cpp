// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/level_run.h"

namespace game {

namespace {
// Gathers what happens during one level run in a single static record, which is replaced whole
// when cleared. The setters overwrite and the add and count functions accumulate, so a run must be
// cleared before the next one starts or its totals carry over.
LevelRun& record() {
  static LevelRun r;
  return r;
}
}  // namespace

const LevelRun& levelRun() { return record(); }

void clearLevelRun() { record() = LevelRun{}; }

void setEatFish(const EatFishTable& eaten) { record().eatFish = eaten; }
void setMuctieu(double percent) { record().muctieu = percent; }
void addGrowth(double percent) { record().muctieu += percent; }
void addScoreCurrent(int score) { record().scorecurrent += score; }

void countStarEaten() {
  auto& r = record();
  if (r.eatSanvat.empty()) r.eatSanvat.push_back({});
  // An unset count is taken as 0, so the first star makes it 1.
  r.eatSanvat[0].star = r.eatSanvat[0].star.value_or(0) + 1;
}

void countLifeEaten() { ++record().upFish; }
void countLifeLost() { ++record().dieFish; }
void setWin(bool won) { record().isWin = won; }
void setGameOver(bool over) { record().isGameOver = over; }
void setViaScene(bool viaScene) { record().isViaScene = viaScene; }
void setPlaygame(bool playing) { record().isPlaygame = playing; }

}  // namespace game

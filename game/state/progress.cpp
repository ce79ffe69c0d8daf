// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/progress.h"

#include "game/state/game_config.h"

namespace game {

namespace {
// Holds the level, lives and total score in one static record, changed field by field through the
// setters.
Progress& record() {
  static Progress p;
  return p;
}
}  // namespace

const Progress& progress() { return record(); }

void setLevel(int level) { record().level = level; }
void setLives(int lifeFish) { record().lifeFish = lifeFish; }
void setTotalScore(int totalscore) { record().totalscore = totalscore; }

// Takes the starting values from the configuration and leaves the chosen level as it is.
void resetLivesAndScore() {
  record().lifeFish = config().lifeFishDefault;
  record().totalscore = config().totalscoreDefault;
}

void resetProgress() { record() = Progress{}; }

}  // namespace game

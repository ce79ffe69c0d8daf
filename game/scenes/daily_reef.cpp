// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/daily_reef.h"

#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "game/state/daily_run.h"
#include "game/state/progress.h"

namespace game::dailyReef {

void prepareRun() {
  if (!dailyRun().reef) return;
  beginDailyRun(progress());
  setLevel(dailyRun().reef->level);
  resetLivesAndScore();
  // One shape of canvas for everyone: a wide window sees no more water than a narrow one.
  engine::rt().display().setLetterbox(true);
}

void leave() {
  auto campaign = leaveDailyRun();
  engine::rt().display().setLetterbox(false);
  if (!campaign) return;
  setLevel(campaign->level);
  setLives(campaign->lifeFish);
  setTotalScore(campaign->totalscore);
}

}  // namespace game::dailyReef

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/daily_run.h"

#include <utility>

namespace game {

namespace {
// Holds one daily run in a function-local static that the functions below replace or edit in
// place. A reef must be chosen before a run can begin, and a run must be active before a result is
// taken; calls out of that order change nothing.
DailyRun& record() {
  static DailyRun r;
  return r;
}
}  // namespace

const DailyRun& dailyRun() { return record(); }

void chooseDailyReef(const reefbite::daily::Reef& reef) {
  record() = DailyRun{};
  record().reef = reef;
}

void beginDailyRun(const Progress& campaign) {
  if (!record().reef) return;
  // A retry keeps the copy taken first, since by then the progress passed in may be the daily
  // run's own.
  if (!record().campaign) record().campaign = campaign;
  record().active = true;
  record().finished = false;
  record().won = false;
  record().score = 0;
}

void finishDailyRun(int score, bool won) {
  if (!record().active) return;
  record().active = false;
  record().finished = true;
  record().won = won;
  record().score = score;
}

std::optional<Progress> leaveDailyRun() {
  record().active = false;
  // The exchange empties the slot, so a second leave hands back nothing.
  return std::exchange(record().campaign, std::nullopt);
}

nlohmann::json dumpDailyRun() {
  const auto& r = record();
  if (!r.reef) return nullptr;
  return {{"date", reefbite::daily::formatDate(r.reef->date)},
          {"level", r.reef->level},
          {"seed", r.reef->seed},
          {"active", r.active},
          {"finished", r.finished},
          {"won", r.won},
          {"score", r.score}};
}

void resetDailyRun() { record() = DailyRun{}; }

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Today's Reef: the day's level and seed this run plays, and how the run ended. Start-up
// writes the day once (the date is read once, at start); the level's end writes the result.
#include <optional>

#include <nlohmann/json.hpp>

#include "game/state/progress.h"
#include "rules/daily_reef.h"

namespace game {

struct DailyRun {
  std::optional<reefbite::daily::Reef> reef;  // the day chosen with --daily (kept after the run)
  bool active = false;                     // a day's run is being played: no campaign writes
  bool finished = false;
  bool won = false;
  int score = 0;
  std::optional<Progress> campaign;  // the campaign's record as the day's run found it
};

// Read by anyone; written only through the functions below (daily_run.cpp).
const DailyRun& dailyRun();

void chooseDailyReef(const reefbite::daily::Reef& reef);
// The run begins (active; the campaign's record kept aside, once) and ends (finished, with
// its score; no longer active). Leaving hands back the campaign's record to put back.
void beginDailyRun(const Progress& campaign);
void finishDailyRun(int score, bool won);
std::optional<Progress> leaveDailyRun();

// The dump's `daily`: date, level, seed and the result (null before a day is chosen).
nlohmann::json dumpDailyRun();

// Back to no day (part of resetGlobal).
void resetDailyRun();

}  // namespace game

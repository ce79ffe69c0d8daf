// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The day's reef on this device: the best score of the last day played and the streak of
// days played one after another. Kept in daily.json beside data.txt, written the same
// crash-safe way and read within bounds (a file that is not one is started afresh). The
// campaign's save knows nothing of it.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "rules/daily_reef.h"

namespace game {

struct DailyLog {
  std::optional<reefbite::daily::Date> lastPlayed;  // the date of the last day's run ended
  int best = 0;                                     // its best score
  int streak = 0;                                   // days in a row, ending at lastPlayed
};

inline constexpr int kMaxDailyStreak = 100000;
inline constexpr int kMaxDailyScore = 1000000000;

// Read from the file the first time it is asked for.
const DailyLog& dailyLog();

// A run of the day's reef of `date` ended with `score`: that day's best and the streak
// (one more when the day before was the last played, one when a day was missed).
void noteDailyResult(const reefbite::daily::Date& date, int score);

// What the menu shows on `today`: the best of today (0 before a run of it), and the streak
// that still stands (played today or yesterday; else 0).
int dailyBestOn(const reefbite::daily::Date& today);
int dailyStreakOn(const reefbite::daily::Date& today);

// Today's UTC date for the menu: the wall clock, or the "daily-clock" setting (seconds since
// 1970) when one is set. Read only to know which day it is.
std::int64_t dailyClockNow();
inline constexpr const char* kDailyClockSetting = "daily-clock";

// Back to nothing read (tests, resetGlobal).
void resetDailyLog();

}  // namespace game

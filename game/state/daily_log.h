// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The day's reef on this device: the best score of the last day played and the streak of
// days played one after another. Kept in daily.json beside data.txt, written the same
// crash-safe way and read within bounds (a file that is not one is started afresh). The
// campaign's save knows nothing of it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/daily_reef.h"

namespace game {

struct DailyLog {
  std::optional<reefbite::daily::Date> lastPlayed;  // the date of the last day's run ended
  int best = 0;                                     // its best score
  int streak = 0;                                   // days in a row, ending at lastPlayed
};
struct UnsentRun;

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

// The runs of the day's reef not yet taken by the score server, oldest first: each one's
// date and score, its record in daily_unsent_<slot>.bin. At most kMaxUnsent; a run queued
// when it is full pushes out the oldest.
struct UnsentRun {
  reefbite::daily::Date date;
  int score = 0;
  int slot = 0;      // 1 to kMaxUnsent
  std::string name;  // the name it goes up under: the player's last given, else kDailyName
};
inline constexpr const char* kDailyName = "Player";
inline constexpr std::size_t kMaxUnsentNameBytes = 30;
inline constexpr int kMaxUnsent = 8;
const std::vector<UnsentRun>& unsentDailyRuns();
void queueDailyRun(const reefbite::daily::Date& date, int score, const std::string& name, const std::string& record);
std::optional<std::string> unsentRecord(const UnsentRun& run);
// Sent and taken (or refused for good): it leaves the queue.
void dropUnsent(int slot);

// Back to nothing read (tests, resetGlobal).
void resetDailyLog();

}  // namespace game

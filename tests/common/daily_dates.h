// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The day's reef of a table of dates, pinned: the game, the server and the browser build
// must all give these, and a change to the rule shows here first.
#include <cstdint>

namespace daily_dates {

struct Row {
  const char* date;
  int level;
  std::uint32_t seed;
};

inline constexpr Row kRows[] = {
    {"1970-01-01", 6, 2061608385u},   // the first day the rule knows
    {"1999-12-31", 6, 1016486188u},   // a year's end
    {"2000-01-01", 23, 1428348514u},  // and the next year's start
    {"2000-02-29", 14, 1135264236u},  // a leap day of a century divisible by 400
    {"2000-03-01", 31, 28613127u},   {"2024-02-29", 8, 977192186u},
    {"2026-12-31", 20, 908759626u},  {"2027-01-01", 37, 978139627u},
    {"2028-02-29", 29, 1165803421u}, {"2100-02-28", 38, 1802385689u},  // 2100 has no leap day
    {"2100-03-01", 11, 77088434u},   {"9999-12-31", 22, 1391205690u},  // the last day the rule knows
};

// Texts that are no date: each is refused, never taken for a nearby day.
inline constexpr const char* kNotDates[] = {
    "2027-02-29", "2100-02-29", "2027-13-01", "2027-00-10",  "2027-01-32", "2027-1-01",
    "1969-12-31", "27-01-01",   "2027/01/01", "2027-01-01x", "",           "+027-01-01",
};

}  // namespace daily_dates

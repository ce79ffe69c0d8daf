// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Today's Reef: which level and seed a UTC date plays. The game, the score server and the
// browser build all take the answer from here, so a day's run means the same water everywhere.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace reefbite::daily {

inline constexpr int kLevelCount = 44;
inline constexpr int kFirstYear = 1970;
inline constexpr int kLastYear = 9999;

// A day's run starts from the level's start, whatever the campaign holds, and plays at one
// set of display scale factors (the canvas letterboxed), so no window shape sees more water.
inline constexpr int kStartLives = 3;
inline constexpr int kStartScore = 0;
inline constexpr double kScaleX = 1;
inline constexpr double kScaleY = 1;

struct Date {
  int year = kFirstYear;
  int month = 1;
  int day = 1;
  friend bool operator==(const Date&, const Date&) = default;
};

struct Reef {
  Date date;
  int level = 1;           // 1 to kLevelCount
  std::uint32_t seed = 0;  // fits a JSON number and every seed flag
};

constexpr bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int daysInMonth(int y, int m) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

constexpr bool isValid(const Date& d) {
  return d.year >= kFirstYear && d.year <= kLastYear && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= daysInMonth(d.year, d.month);
}

// Days since 1970-01-01 (that day is 0). Counted from March so the leap day ends a year.
constexpr std::int64_t dayNumber(const Date& d) {
  const std::int64_t y = d.month <= 2 ? d.year - 1 : d.year;
  const std::int64_t era = y / 400;  // y >= 1969, never negative
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (d.month + 9) % 12;  // March is 0
  const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of dayNumber for days from 0 on.
constexpr Date dateOfDay(std::int64_t n) {
  const std::int64_t z = n + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return Date{year, month, day};
}

// Exactly YYYY-MM-DD, a real calendar day from 1970 to 9999; anything else is no date.
inline std::optional<Date> parseDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto num = [&](std::size_t from, std::size_t len) -> int {
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return -1;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  const Date d{num(0, 4), num(5, 2), num(8, 2)};
  if (d.year < 0 || d.month < 0 || d.day < 0 || !isValid(d)) return std::nullopt;
  return d;
}

inline std::string formatDate(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

// The UTC date of a moment in seconds since 1970 (moments before it give 1970-01-01).
constexpr Date utcDate(std::int64_t unixSeconds) { return dateOfDay(unixSeconds < 0 ? 0 : unixSeconds / 86400); }

// Seconds from a moment to the next UTC midnight, when the day's reef changes.
constexpr std::int64_t secondsLeft(std::int64_t unixSeconds) {
  return unixSeconds < 0 ? 86400 : 86400 - unixSeconds % 86400;
}

// Each run of 44 days visits every level once: step 17 (coprime with 44) through the levels,
// the cycle shifted so that the days around the game's release do not start at level 1.
constexpr int levelOf(const Date& d) {
  const std::int64_t n = dayNumber(d);
  return static_cast<int>((n * 17 + 5) % kLevelCount) + 1;
}

// The seed: FNV-1a over the date's text, then an avalanche, kept to 31 bits.
constexpr std::uint32_t seedOf(const Date& d) {
  const char text[] = {
      static_cast<char>('0' + d.year / 1000 % 10),
      static_cast<char>('0' + d.year / 100 % 10),
      static_cast<char>('0' + d.year / 10 % 10),
      static_cast<char>('0' + d.year % 10),
      '-',
      static_cast<char>('0' + d.month / 10),
      static_cast<char>('0' + d.month % 10),
      '-',
      static_cast<char>('0' + d.day / 10),
      static_cast<char>('0' + d.day % 10),
  };
  std::uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h & 0x7fffffffu;
}

constexpr Reef reefOf(const Date& d) { return Reef{d, levelOf(d), seedOf(d)}; }

}  // namespace reefbite::daily

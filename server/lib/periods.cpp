// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/periods.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <limits>

namespace reefbite::server {

namespace {

// Turns a Unix time into the start of a board's day or week and into a date string, by plain
// arithmetic in UTC or through the C library in a configured zone. setBoardTimeZone picks the
// route: it changes the process-wide TZ and then localZone, which boardSince and boardDate consult
// on each call. Set the zone before other threads run, since setenv alters shared state.
constexpr std::int64_t kDay = 86400;
std::atomic<bool> localZone{false};

// Rounds down where C++ division rounds toward zero: second -1 belongs to day -1, not day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::int64_t dayStartUtc(std::int64_t unixSeconds) { return floorDiv(unixSeconds, kDay) * kDay; }

std::int64_t weekStartUtc(std::int64_t unixSeconds) {
  const std::int64_t day = floorDiv(unixSeconds, kDay);
  // 1970-01-01 was a Thursday: day 0 is 3 days after a Monday.
  const std::int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
  // For day 0 sinceMonday is 3, so the week starts on day -3, Monday 1969-12-29.
  return (day - sinceMonday) * kDay;
}

bool isKnownTimeZone(const std::string& zone) {
  if (zone == "UTC") return true;
  if (zone.empty() || zone.size() > 64 || zone.front() == '/' || zone.find("..") != std::string::npos ||
      zone.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+/") !=
          std::string::npos) {
    return false;
  }
  struct stat info {};
  // The regular-file test turns away directories such as "Asia".
  return ::stat(("/usr/share/zoneinfo/" + zone).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool setBoardTimeZone(const std::string& zone, std::string* error) {
  if (zone.empty() || zone == "UTC") {
    localZone = false;
    return true;
  }
  if (!isKnownTimeZone(zone)) {
    if (error) *error = "unknown time zone \"" + zone + "\" (an IANA name such as \"Asia/Ho_Chi_Minh\")";
    return false;
  }
  // The C library's local time is this process's board time; the server has no other use
  // for local time (its log is in UTC).
  setenv("TZ", (":" + zone).c_str(), 1);
  // localtime_r is not required to reread TZ, so this comes before localZone sends callers there.
  tzset();
  localZone = true;
  return true;
}

std::int64_t boardSince(Board board, std::int64_t unixSeconds) {
  if (localZone && board != Board::allTime) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // tm_wday counts from Sunday as 0, so Monday goes back 0 days and Sunday 6. On Wednesday the
    // 2nd tm_mday becomes 0, which mktime normalises to the previous month's last day.
    if (board == Board::thisWeek) local.tm_mday -= (local.tm_wday + 6) % 7;  // back to Monday
    // Has mktime work out daylight saving for that midnight, which can differ from the given
    // moment's.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
  }
  switch (board) {
    case Board::today: return dayStartUtc(unixSeconds);
    case Board::thisWeek: return weekStartUtc(unixSeconds);
    case Board::allTime: break;
  }
  return std::numeric_limits<std::int64_t>::min();
}

std::string utcDate(std::int64_t unixSeconds) {
  using namespace std::chrono;
  const sys_days days{std::chrono::days{floorDiv(unixSeconds, kDay)}};
  const year_month_day ymd{days};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return text;
}

std::string boardDate(std::int64_t unixSeconds) {
  if (!localZone) return utcDate(unixSeconds);
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace reefbite::server

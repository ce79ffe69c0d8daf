#include "server/lib/periods.h"

#include <chrono>
#include <cstdio>
#include <limits>

namespace reefbite::server {

namespace {

constexpr std::int64_t kDay = 86400;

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
  return (day - sinceMonday) * kDay;
}

std::int64_t boardSince(Board board, std::int64_t unixSeconds) {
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
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

}  // namespace reefbite::server

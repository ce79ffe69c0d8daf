#pragma once
// The three lists' periods. Days and weeks are counted in UTC so that every player sees the
// same boards whatever their time zone: "today" starts at 00:00 UTC, "this week" at 00:00
// UTC on Monday.

#include <cstdint>
#include <string>

namespace reefbite::server {

enum class Board { today, thisWeek, allTime };

std::int64_t dayStartUtc(std::int64_t unixSeconds);
std::int64_t weekStartUtc(std::int64_t unixSeconds);

// The earliest upload time a board shows at the given moment.
std::int64_t boardSince(Board board, std::int64_t unixSeconds);

// "YYYY-MM-DD" in UTC: the date field of a list row.
std::string utcDate(std::int64_t unixSeconds);

}  // namespace reefbite::server

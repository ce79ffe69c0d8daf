// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three lists' periods. Every player sees the same boards whatever their own time zone:
// "today" starts at 00:00, "this week" at 00:00 on Monday, in the board's time zone, UTC
// unless the server's settings name another (an IANA name such as "Asia/Ho_Chi_Minh").

#include <cstdint>
#include <string>

namespace reefbite::server {

enum class Board { today, thisWeek, allTime };

std::int64_t dayStartUtc(std::int64_t unixSeconds);
std::int64_t weekStartUtc(std::int64_t unixSeconds);

// Sets the board's time zone for this process ("" or "UTC": UTC). False, with a reason, for a
// zone this machine does not know.
bool setBoardTimeZone(const std::string& zone, std::string* error);
// Whether a name could be a zone: letters, digits, "_", "-", "+" and "/" (no ".." or leading
// "/"), and a zone file of that name is installed.
bool isKnownTimeZone(const std::string& zone);

// The earliest upload time a board shows at the given moment.
std::int64_t boardSince(Board board, std::int64_t unixSeconds);

// "YYYY-MM-DD" in UTC.
std::string utcDate(std::int64_t unixSeconds);
// "YYYY-MM-DD" in the board's time zone: the date field of a list row.
std::string boardDate(std::int64_t unixSeconds);

}  // namespace reefbite::server

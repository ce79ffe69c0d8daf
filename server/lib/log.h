// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One line per event on stderr, with a UTC time stamp. Callers never pass secrets or the
// query of an ads request here.

#include <string_view>

namespace reefbite::server {

enum class LogLevel { info, warning, error };

void logLine(LogLevel level, std::string_view message);
// Quiet drops info lines (tests and benchmarks); warnings and errors always show.
void setLogQuiet(bool quiet);

// For events an outsider can cause at will (refused requests, failing writes): the first few
// lines of each kind in an interval are written, the rest only counted, and the count comes
// out as one line once the interval is over. The log cannot be flooded.
void logLimited(LogLevel level, std::string_view kind, std::string_view message);
// Writes the counts of intervals that are over; the front end's timer calls it.
void flushLimitedLog();
// How many lines of a kind an interval lets through, and how long an interval is.
inline constexpr int kLimitedLinesPerInterval = 5;
inline constexpr int kLimitedIntervalMs = 10000;

}  // namespace reefbite::server

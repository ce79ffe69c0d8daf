#pragma once
// One line per event on stderr, with a UTC time stamp. Callers never pass secrets or the
// query of an ads request here.

#include <string_view>

namespace reefbite::server {

enum class LogLevel { info, warning, error };

void logLine(LogLevel level, std::string_view message);
// Quiet drops info lines (tests and benchmarks); warnings and errors always show.
void setLogQuiet(bool quiet);

}  // namespace reefbite::server

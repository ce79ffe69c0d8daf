// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One line per call on stderr, prefixed with the virtual time. Tests can capture lines.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

void log(std::string_view line);

// Replaces the sink (nullptr restores stderr). Used by tests to look at log lines.
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace engine

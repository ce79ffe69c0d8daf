// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace reefbite::server {

namespace {
// Writes time-stamped lines to stderr, either directly or through a limiter that lets the first
// few of each kind through and counts the rest. The limiter's map, guarded by its own mutex, holds
// one open interval per kind. Expired intervals become summary lines under that mutex and are
// printed through logLine after its release, so the two mutexes are never held together. Expiry is
// checked only inside logLimited and flushLimitedLog, so a held count waits for one of those
// calls.
std::atomic<bool> quietLog{false};
std::mutex logMutex;
}  // namespace

void setLogQuiet(bool quiet) { quietLog = quiet; }

void logLine(LogLevel level, std::string_view message) {
  if (level == LogLevel::info && quietLog) return;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const char* tag = level == LogLevel::info ? "info" : level == LogLevel::warning ? "warning" : "error";
  std::lock_guard lock(logMutex);
  // The explicit length is needed because a string_view need not end in a NUL.
  std::fprintf(stderr, "%s reefbite-server %s: %.*s\n", stamp, tag, static_cast<int>(message.size()), message.data());
}

namespace {

struct LimitedKind {
  std::chrono::steady_clock::time_point start;
  int written = 0;
  long held = 0;
  LogLevel level = LogLevel::info;
};
std::mutex limitedMutex;
std::map<std::string, LimitedKind, std::less<>> limitedKinds;

// Takes limitedMutex held; writes the held count of kinds whose interval is over.
std::vector<std::string> closeIntervals(std::chrono::steady_clock::time_point now, std::vector<LogLevel>& levels) {
  std::vector<std::string> lines;
  for (auto it = limitedKinds.begin(); it != limitedKinds.end();) {
    if (now - it->second.start < std::chrono::milliseconds(kLimitedIntervalMs)) {
      ++it;
      continue;
    }
    if (it->second.held > 0) {
      // With 12 calls in one interval, 5 are written and 7 held, which reads "7 more ... in the
      // last 10 s".
      lines.push_back(std::to_string(it->second.held) + " more " + it->first + " in the last " +
                      std::to_string(kLimitedIntervalMs / 1000) + " s");
      // Must grow in step with lines: callers pair the two by index.
      levels.push_back(it->second.level);
    }
    it = limitedKinds.erase(it);
  }
  return lines;
}

}  // namespace

void logLimited(LogLevel level, std::string_view kind, std::string_view message) {
  if (level == LogLevel::info && quietLog) return;
  const auto now = std::chrono::steady_clock::now();
  std::vector<LogLevel> levels;
  std::vector<std::string> lines;
  bool write = false;
  {
    std::lock_guard lock(limitedMutex);
    // Runs before the lookup, so an expired entry of this same kind is gone and the message opens
    // a fresh interval.
    lines = closeIntervals(now, levels);
    auto found = limitedKinds.find(kind);
    if (found == limitedKinds.end())
      found = limitedKinds.emplace(std::string(kind), LimitedKind{now, 0, 0, level}).first;
    if (found->second.written < kLimitedLinesPerInterval) {
      ++found->second.written;
      write = true;
    } else {
      ++found->second.held;
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) logLine(levels[i], lines[i]);
  if (write) logLine(level, message);
}

void flushLimitedLog() {
  std::vector<LogLevel> levels;
  std::vector<std::string> lines;
  {
    std::lock_guard lock(limitedMutex);
    lines = closeIntervals(std::chrono::steady_clock::now(), levels);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) logLine(levels[i], lines[i]);
}

}  // namespace reefbite::server

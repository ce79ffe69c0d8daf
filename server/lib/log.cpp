#include "server/lib/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace reefbite::server {

namespace {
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
  std::fprintf(stderr, "%s reefbite-server %s: %.*s\n", stamp, tag, static_cast<int>(message.size()), message.data());
}

}  // namespace reefbite::server

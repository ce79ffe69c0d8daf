// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/daily_log.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/state/save_data.h"

namespace game {

namespace {

using reefbite::daily::Date;

struct State {
  DailyLog log;
  bool read = false;
};

State& state() {
  static State s;
  return s;
}

std::optional<int> boundedInt(const nlohmann::json& j, const char* key, int max) {
  if (!j.contains(key) || !j[key].is_number_integer()) return std::nullopt;
  const auto v = j[key].get<std::int64_t>();
  if (v < 0 || v > max) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<DailyLog> parse(const std::string& text) {
  const auto j = engine::parseJson(text);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  DailyLog log;
  if (j.contains("lastPlayed")) {
    if (!j["lastPlayed"].is_string()) return std::nullopt;
    log.lastPlayed = reefbite::daily::parseDate(j["lastPlayed"].get<std::string>());
    if (!log.lastPlayed) return std::nullopt;
  }
  auto best = boundedInt(j, "best", kMaxDailyScore);
  auto streak = boundedInt(j, "streak", kMaxDailyStreak);
  if (!best || !streak) return std::nullopt;
  log.best = *best;
  log.streak = *streak;
  return log;
}

void read() {
  auto& s = state();
  if (s.read) return;
  s.read = true;
  auto text = readDailyLogFile();
  if (!text) return;
  if (auto log = parse(*text)) {
    s.log = *log;
  } else {
    engine::log(std::string("daily: ") + kDailyLogFile + " is not one, started afresh");
  }
}

void write() {
  const auto& log = state().log;
  nlohmann::json j = {{"best", log.best}, {"streak", log.streak}};
  if (log.lastPlayed) j["lastPlayed"] = reefbite::daily::formatDate(*log.lastPlayed);
  writeDailyLogFile(j.dump());
}

std::int64_t daysBetween(const Date& from, const Date& to) {
  return reefbite::daily::dayNumber(to) - reefbite::daily::dayNumber(from);
}

}  // namespace

const DailyLog& dailyLog() {
  read();
  return state().log;
}

void noteDailyResult(const Date& date, int score) {
  read();
  auto& log = state().log;
  score = std::max(0, std::min(score, kMaxDailyScore));
  if (log.lastPlayed && *log.lastPlayed == date) {
    log.best = std::max(log.best, score);
  } else {
    // A day before the last one played (a --daily of a past date) starts no streak of its own.
    const bool next = log.lastPlayed && daysBetween(*log.lastPlayed, date) == 1;
    if (log.lastPlayed && daysBetween(*log.lastPlayed, date) < 0) return;
    log.streak = next ? std::min(log.streak + 1, kMaxDailyStreak) : 1;
    log.lastPlayed = date;
    log.best = score;
  }
  write();
}

int dailyBestOn(const Date& today) {
  const auto& log = dailyLog();
  return log.lastPlayed && *log.lastPlayed == today ? log.best : 0;
}

int dailyStreakOn(const Date& today) {
  const auto& log = dailyLog();
  if (!log.lastPlayed) return 0;
  const auto gap = daysBetween(*log.lastPlayed, today);
  return gap == 0 || gap == 1 ? log.streak : 0;
}

std::int64_t dailyClockNow() {
  const std::string v = engine::rt().settings().getOr(kDailyClockSetting, "");
  if (!v.empty() && v.size() <= 12 && v.find_first_not_of("0123456789") == std::string::npos) return std::stoll(v);
  return static_cast<std::int64_t>(std::time(nullptr));
}

void resetDailyLog() { state() = State{}; }

}  // namespace game

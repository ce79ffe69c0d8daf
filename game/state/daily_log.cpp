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

// Memory copy of the daily file, shared by every function here. Each entry point calls read()
// before using it, and each change goes back to disk through write(), which rewrites the whole
// file; writing without reading first would replace the saved log with defaults.
struct State {
  DailyLog log;
  std::vector<UnsentRun> unsent;
  bool read = false;
};

std::string unsentFile(int slot) { return "daily_unsent_" + std::to_string(slot) + ".bin"; }

State& state() {
  static State s;
  return s;
}

// The range is checked in 64 bits before narrowing, so 4294967297 is refused rather than becoming
// 1. A missing key, a fraction or a negative number gives nullopt too.
std::optional<int> boundedInt(const nlohmann::json& j, const char* key, int max) {
  if (!j.contains(key) || !j[key].is_number_integer()) return std::nullopt;
  const auto v = j[key].get<std::int64_t>();
  if (v < 0 || v > max) return std::nullopt;
  return static_cast<int>(v);
}

// The queue's entries: a list of at most kMaxUnsent, each with a date, a score and a slot
// of its own; anything else drops the queue (its files are let go as they are reused).
std::vector<UnsentRun> parseUnsent(const nlohmann::json& j) {
  std::vector<UnsentRun> out;
  if (!j.is_array() || j.size() > static_cast<std::size_t>(kMaxUnsent)) return out;
  for (const auto& e : j) {
    if (!e.is_object() || !e.contains("date") || !e["date"].is_string()) return {};
    auto date = reefbite::daily::parseDate(e["date"].get<std::string>());
    auto score = boundedInt(e, "score", kMaxDailyScore);
    auto slot = boundedInt(e, "slot", kMaxUnsent);
    if (!date || !score || !slot || *slot < 1) return {};
    if (!e.contains("name") || !e["name"].is_string()) return {};
    std::string name = e["name"].get<std::string>();
    if (name.empty() || name.size() > kMaxUnsentNameBytes) return {};
    // Two entries with one slot would share a record file, and dropping one would remove both.
    for (const auto& u : out)
      if (u.slot == *slot) return {};
    out.push_back({*date, *score, *slot, std::move(name)});
  }
  return out;
}

// An absent lastPlayed means no day was played yet, but one that is present and unreadable rejects
// the whole log, as does a missing or out-of-range best or streak.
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
  // Set before the file is opened, so a missing or broken file is tried once and not on every
  // call.
  s.read = true;
  auto text = readDailyLogFile();
  if (!text) return;
  if (auto log = parse(*text)) {
    s.log = *log;
    // The queue is judged apart from the log: a bad list empties the queue while best and streak
    // are kept.
    s.unsent = parseUnsent(engine::parseJson(*text).value("unsent", nlohmann::json::array()));
  } else {
    engine::log(std::string("daily: ") + kDailyLogFile + " is not one, started afresh");
  }
}

void write() {
  const auto& log = state().log;
  nlohmann::json j = {{"best", log.best}, {"streak", log.streak}};
  if (log.lastPlayed) j["lastPlayed"] = reefbite::daily::formatDate(*log.lastPlayed);
  nlohmann::json unsent = nlohmann::json::array();
  for (const auto& u : state().unsent)
    unsent.push_back(
        {{"date", reefbite::daily::formatDate(u.date)}, {"score", u.score}, {"slot", u.slot}, {"name", u.name}});
  j["unsent"] = unsent;
  writeDailyLogFile(j.dump());
}

// Counts in day numbers, so 31 January to 1 February is 1. The result is negative when `to` is the
// earlier date.
std::int64_t daysBetween(const Date& from, const Date& to) {
  return reefbite::daily::dayNumber(to) - reefbite::daily::dayNumber(from);
}

}  // namespace

const DailyLog& dailyLog() {
  read();
  return state().log;
}

// With the 10th last played and a streak of 4, a run on the 11th makes it 5, one on the 13th makes
// it 1, and one on the 9th changes nothing. Another run on the 10th can only raise the best, while
// a new day starts from its own score, even a lower one.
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

// After a last run on the 10th the streak shows on the 10th and 11th and reads 0 from the 12th.
// The stored value stays as it is until the next result is noted.
int dailyStreakOn(const Date& today) {
  const auto& log = dailyLog();
  if (!log.lastPlayed) return 0;
  const auto gap = daysBetween(*log.lastPlayed, today);
  return gap == 0 || gap == 1 ? log.streak : 0;
}

const std::vector<UnsentRun>& unsentDailyRuns() {
  read();
  return state().unsent;
}

void queueDailyRun(const Date& date, int score, const std::string& name, const std::string& record) {
  read();
  auto& q = state().unsent;
  if (q.size() >= static_cast<std::size_t>(kMaxUnsent)) {
    engine::log("daily: the queue of unsent runs is full, the oldest is let go");
    q.erase(q.begin());
  }
  // Takes the lowest free slot: with 1, 2 and 4 in use it settles on 3. At most seven entries are
  // left at this point, so one of the eight is free. When a full queue let its oldest go, that is
  // the slot found, and the new record overwrites the old file.
  int slot = 1;
  for (bool taken = true; taken && slot <= kMaxUnsent;) {
    taken = false;
    for (const auto& u : q)
      if (u.slot == slot) taken = true;
    if (taken) ++slot;
  }
  // The record is written before its entry is listed, so a failed write adds no entry without a
  // file.
  if (!writeDocument(unsentFile(slot), record)) return;  // logged; the run stays unsent here
  // The name and score are brought within the limits parseUnsent() checks, because one entry
  // outside them would drop the whole queue at the next read.
  const bool nameFits = !name.empty() && name.size() <= kMaxUnsentNameBytes;
  q.push_back({date, std::max(0, std::min(score, kMaxDailyScore)), slot, nameFits ? name : kDailyName});
  write();
}

std::optional<std::string> unsentRecord(const UnsentRun& run) { return readDocument(unsentFile(run.slot)); }

// The slot comes by value, so a caller may pass the slot of an entry in the queue itself.
// References into the list from unsentDailyRuns() do not survive the erase.
void dropUnsent(int slot) {
  read();
  auto& q = state().unsent;
  std::erase_if(q, [slot](const UnsentRun& u) { return u.slot == slot; });
  removeDocument(unsentFile(slot));
  write();
}

std::int64_t dailyClockNow() {
  const std::string v = engine::rt().settings().getOr(kDailyClockSetting, "");
  // Twelve digits at most always fit a long long, so stoll cannot throw. Any other text, a minus
  // sign included, falls back to the wall clock.
  if (!v.empty() && v.size() <= 12 && v.find_first_not_of("0123456789") == std::string::npos) return std::stoll(v);
  return static_cast<std::int64_t>(std::time(nullptr));
}

// Clears only the memory copy; the read flag goes back to false, so the next call loads the file
// again.
void resetDailyLog() { state() = State{}; }

}  // namespace game

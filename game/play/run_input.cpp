// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/run_input.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/play/steering.h"
#include "game/state/daily_log.h"
#include "game/state/daily_run.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/save_data.h"
#include "game/state/settings_keys.h"

namespace game::runInput {

namespace {

// Holds the one run in progress and either records the steering that reaches play or replaces it
// with recorded steering. beginRun picks live or replay and fixes the seed and start state,
// beginTick counts ticks, the steering calls file changes under the tick begun last, and endRun
// saves a live run or leaves a replay's result for replayEnd. All of this shares a single state
// object, so beginRun must come first; outside a run, steering passes through untouched.
struct State {
  runRecord::Record record;
  bool recordRead = false;
  bool open = false;
  runRecord::Run run;  // the run in progress (live)
  bool daily = false;  // it is a run of the day's reef
  std::uint32_t ticks = 0;
  runRecord::Steer steer;  // what steering was handed last (live)

  // Neither pointer owns its run, and the cursor points into that run's changes, so the caller
  // must keep the run alive until the replay ends.
  const runRecord::Run* replay = nullptr;  // what the next run plays
  const runRecord::Run* playing = nullptr;
  std::optional<runRecord::Cursor> cursor;
  std::optional<runRecord::End> replayEnd;
};

State& state() {
  static State s;
  return s;
}

void readRecord() {
  auto& s = state();
  if (s.recordRead) return;
  // Set before the read, so a missing or rejected file is not tried again until reset().
  s.recordRead = true;
  auto bytes = readRunRecordFile();
  if (!bytes) return;
  std::string why;
  if (auto r = runRecord::decode(*bytes, &why)) {
    s.record = std::move(*r);
  } else {
    engine::log("run record: " + std::string(runRecord::kFileName) + " not used (" + why + ")");
  }
}

// The tick a steering call belongs to: the one begun last.
std::uint32_t currentTick() { return state().ticks > 0 ? state().ticks - 1 : 0; }

void note() {
  auto& s = state();
  if (!s.open || s.playing) return;
  auto& changes = s.run.changes;
  const std::uint32_t t = currentTick();
  // Stick, keys and pointer each call note() within a tick, so later calls amend that tick's entry
  // instead of adding another.
  if (!changes.empty() && changes.back().tick == t) {
    changes.back().steer = s.steer;
    const runRecord::Steer before = changes.size() > 1 ? changes[changes.size() - 2].steer : runRecord::Steer{};
    // An entry that ends up equal to the one before it, such as a key pressed and let go within
    // tick 7, is dropped unless it also marks a pause.
    if (changes.back().steer == before && !changes.back().pauseBefore) changes.pop_back();
    return;
  }
  const runRecord::Steer before = changes.empty() ? runRecord::Steer{} : changes.back().steer;
  if (s.steer != before) changes.push_back({t, s.steer});
}

bool atStartOfGame(const runRecord::Start& st) {
  return st.lives == config().lifeFishDefault && st.totalscore == config().totalscoreDefault;
}

}  // namespace

void beginRun() {
  auto& s = state();
  s.open = true;
  s.ticks = 0;
  s.steer = {};
  s.playing = s.replay;
  // Cleared so that one replay() request serves one run; the next beginRun is live again.
  s.replay = nullptr;
  s.replayEnd.reset();
  auto& random = engine::rt().random();
  if (s.playing) {
    const auto& st = s.playing->start;
    setLevel(st.level);
    setLives(st.lives);
    setTotalScore(st.totalscore);
    setMoveSpeed(st.moveSpeed);
    setDisplayScale(st.dx, st.dy);
    holdDisplayScale();
    s.cursor.emplace(&s.playing->changes);
    random.seed(st.seed);
    return;
  }
  // The saved runs must be in memory before this one is appended, because endRun writes the whole
  // record back to the file.
  readRecord();
  runRecord::Run run;
  run.start.level = progress().level;
  // A day's run plays the day's own seed, so its record shows which day it is.
  run.start.seed = dailyRun().active ? dailyRun().reef->seed : random.next64();
  run.start.lives = progress().lifeFish;
  run.start.totalscore = progress().totalscore;
  run.start.moveSpeed = options().moveSpeed;
  run.start.dx = displayScale().dx;
  run.start.dy = displayScale().dy;
  run.start.pointer = engine::rt().settings().getOr(settings::kSteering, "joystick") == "pointer";
  run.start.version = version;
  random.seed(run.start.seed);
  s.run = std::move(run);
  s.daily = dailyRun().active;
  // The run plays with the factors it starts with, which is all its record holds.
  holdDisplayScale();
}

bool beginTick() {
  auto& s = state();
  if (!s.open) return true;
  // With end.ticks at 3, ticks 0, 1 and 2 play and the fourth call ends the run here.
  if (s.playing && s.ticks >= s.playing->end.ticks) {
    endRun(runRecord::Outcome::Left, progress().lifeFish, progress().totalscore);
    return false;
  }
  ++s.ticks;
  return true;
}

void worldResumed() {
  auto& s = state();
  if (!s.open || s.playing) return;
  // It belongs to the tick about to begin.
  auto& changes = s.run.changes;
  if (!changes.empty() && changes.back().tick == s.ticks) {
    changes.back().pauseBefore = true;
    return;
  }
  // Carrying the current steer means the entry changes no steering when it is replayed; it only
  // marks the pause.
  changes.push_back({s.ticks, s.steer, true});
}

bool pauseBefore() {
  auto& s = state();
  // Asked before beginTick counts the tick, so s.ticks is already the index of the one about to
  // begin.
  return s.open && s.playing && s.cursor->pauseBefore(s.ticks);
}

void endRun(runRecord::Outcome outcome, int lives, int totalscore) {
  auto& s = state();
  // A second call does nothing, so the outcome filed first is the one kept.
  if (!s.open) return;
  s.open = false;
  releaseDisplayScale();
  runRecord::End end{outcome, lives, totalscore, s.ticks};
  if (s.playing) {
    s.replayEnd = end;
    s.playing = nullptr;
    s.cursor.reset();
    return;
  }
  s.run.end = end;
  if (s.daily) {
    // The day's run is a record of its own; the game's record stays the campaign's.
    runRecord::Record day;
    day.runs.push_back(std::move(s.run));
    const std::string bytes = runRecord::encode(day);
    writeDailyRecordFile(bytes);
    // And for the day's board, sent when the server can be reached.
    if (dailyRun().reef) queueDailyRun(dailyRun().reef->date, totalscore, options().username.value_or(""), bytes);
    return;
  }
  // Clearing comes before the size check, so a new game has room even when the old record was
  // full.
  if (atStartOfGame(s.run.start)) s.record.runs.clear();
  if (s.record.runs.size() >= runRecord::kMaxRuns) {
    engine::log("run record: full, this run is not kept");
    return;
  }
  s.record.runs.push_back(std::move(s.run));
  std::string bytes = runRecord::encode(s.record);
  if (bytes.size() > runRecord::kMaxBytes) {
    engine::log("run record: full, this run is not kept");
    // The size is known only after encoding, so the run is taken out again to keep memory in step
    // with the file.
    s.record.runs.pop_back();
    return;
  }
  writeRunRecordFile(bytes);
}

bool inRun() { return state().open; }
std::uint32_t tick() { return state().ticks; }

void stick(std::optional<double>& joyX, std::optional<double>& joyY) {
  auto& s = state();
  if (!s.open) return;
  if (s.playing) {
    const auto& st = s.cursor->at(currentTick());
    joyX = st.joyX;
    joyY = st.joyY;
    return;
  }
  // Play steers by the grid value the record keeps, so the replay is the same play.
  runRecord::quantiseStick(joyX, joyY);
  s.steer.joyX = joyX;
  s.steer.joyY = joyY;
  note();
}

std::uint8_t keys(std::uint8_t held) {
  auto& s = state();
  if (!s.open) return held;
  if (s.playing) return s.cursor->at(currentTick()).keys;
  s.steer.keys = held;
  note();
  return held;
}

void pointer(std::optional<double>& x, std::optional<double>& y) {
  auto& s = state();
  if (!s.open) return;
  if (s.playing) {
    const auto& st = s.cursor->at(currentTick());
    x = st.pointerX;
    y = st.pointerY;
    return;
  }
  runRecord::quantisePointer(x, y);
  s.steer.pointerX = x;
  s.steer.pointerY = y;
  note();
}

// Takes effect at the next beginRun; a run already open goes on as it was.
void replay(const runRecord::Run* run) { state().replay = run; }
bool replaying() { return state().playing != nullptr || state().replay != nullptr; }
std::optional<runRecord::End> replayEnd() { return state().replayEnd; }

bool pointerSteering(bool live) { return state().playing ? state().playing->start.pointer : live; }

double playScaleX() {
  const auto& s = state();
  if (!s.open) return displayScale().dx;
  return s.playing ? s.playing->start.dx : s.run.start.dx;
}

const runRecord::Record& gameRecord() {
  readRecord();
  return state().record;
}

void reset() {
  // The hold must be let go while the run still counts as open, since endRun returns early once
  // the state is cleared.
  if (state().open) releaseDisplayScale();
  state() = State{};
}

}  // namespace game::runInput

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of a game: every level run in order, with the state it started from, the
// steering that reached play tick by tick, and how it ended. Written beside data.txt as the
// game is played, sent with the score, and replayed by `reefbite --verify` to prove it.
//
// The file is binary, little-endian, every count a LEB128 varint:
//   "RBRC" format(2) total_ticks(u32) runs(varint) run...
//   run:  level seed(u64) lives totalscore moveSpeed dx(f64) dy(f64) flags(u8: 1 pointer)
//         version(len, bytes) outcome(u8) end_lives end_totalscore ticks changes(varint) change...
//   change: what(u8: bits 0-3 keys left/right/up/down, 4 stick, 5 pointer, 6 the level was
//           paused and resumed just before this tick, 7 a gap follows)
//           [gap(varint >= 1): ticks with no change since the one before]
//           [stick: pair] [pointer: pair]
//   pair: 0 for released, else zigzag(x - last x) + 1 then zigzag(y - last y), in steps of
//         the grid below, against the last place it was held in this run (0, 0 at first).
// A change holds the steering from its tick on; only the parts that changed are written.
// Steering reaches play on the grid (see quantise*): a stick moved every tick costs three
// bytes a tick, not twenty.
// total_ticks at a fixed place lets a reader that knows nothing else size the replay.
// The reader bounds every count by what is left of the input and refuses values no game
// makes (a stick outside its disc, a speed the options do not offer, a value not written
// the shortest way).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::runRecord {

inline constexpr const char* kFileName = "run_record.bin";
// A run of the day's reef is kept apart from the game's record (which it must not clear):
// the last one alone, to watch and to upload.
inline constexpr const char* kDailyFileName = "daily_run.bin";
inline constexpr std::size_t kMaxBytes = std::size_t{1} << 20;  // what the documents folder reads
inline constexpr std::uint32_t kMaxRunTicks = 30 * 60 * 60;     // an hour of play in one level
inline constexpr std::uint32_t kMaxTotalTicks = 30 * 60 * 60 * 12;
inline constexpr std::size_t kMaxRuns = 2000;
inline constexpr std::size_t kMaxVersionBytes = 32;
inline constexpr std::size_t kTotalTicksOffset = 5;  // after "RBRC" and the format byte
inline constexpr std::uint8_t kFormat = 2;

// The grid steering reaches play on: a stick component in 1/256ths of full travel (finer
// than a canvas point of the stick's reach), a pointer in 1/16ths of a canvas point (finer
// than a pixel of any window). Both are powers of two, so every grid value is exact.
inline constexpr int kStickSteps = 256;
inline constexpr int kPointerSteps = 16;
inline constexpr int kPointerReachSteps = 100'000 * kPointerSteps;  // a pointer lies near the window

enum class Outcome : std::uint8_t { Left = 0, Win = 1, GameOver = 2 };
const char* outcomeName(Outcome o);

inline constexpr std::uint8_t kKeyLeft = 1, kKeyRight = 2, kKeyUp = 4, kKeyDown = 8;

// The steering of one tick: the logical direction keys held, the stick's vector (each
// component in -1..1, absent when the stick is idle) and the pointer's target in canvas
// points (pointer steering only).
struct Steer {
  std::uint8_t keys = 0;
  std::optional<double> joyX, joyY;
  std::optional<double> pointerX, pointerY;
  bool operator==(const Steer&) const = default;
};

struct Change {
  std::uint32_t tick = 0;
  Steer steer;
  // The level was paused, and resumed, just before this tick. How long does not count, but
  // that it was does: its actors stopped and started again, in their order.
  bool pauseBefore = false;
};

struct Start {
  int level = 1;
  std::uint64_t seed = 0;
  int lives = 0;
  int totalscore = 0;
  int moveSpeed = 0;
  double dx = 1, dy = 1;  // the display's stretch-compensation factors
  bool pointer = false;   // the "steering" setting was "pointer"
  std::string version;
  bool operator==(const Start&) const = default;
};

struct End {
  Outcome outcome = Outcome::Left;
  int lives = 0;
  int totalscore = 0;
  std::uint32_t ticks = 0;  // level ticks played, pauses not counted
  bool operator==(const End&) const = default;
};

struct Run {
  Start start;
  End end;
  std::vector<Change> changes;  // ticks ascending, each below end.ticks
};

struct Record {
  std::vector<Run> runs;
};

std::string encode(const Record& r);
// nullopt, with the reason in *why, for anything malformed, over a bound or left over.
std::optional<Record> decode(std::string_view bytes, std::string* why = nullptr);

// The inputs alone, in one canonical form: what two records share when they are the same
// play (version and claimed ends left out). Its digest tells duplicates apart.
std::string canonicalInputs(const Record& r);

// Puts a stick's vector on the grid, towards zero and inside the unit disc; a stick with a
// component missing is released (both go). Live play and the record see the same values.
void quantiseStick(std::optional<double>& x, std::optional<double>& y);
// Puts a pointer target on the grid, nearest step, within reach; half a target is none.
void quantisePointer(std::optional<double>& x, std::optional<double>& y);

// The steering of a run at a tick: the last change at or before it (idle before the first).
class Cursor {
 public:
  explicit Cursor(const std::vector<Change>* changes) : changes_(changes) {}
  const Steer& at(std::uint32_t tick);
  bool pauseBefore(std::uint32_t tick) const;

 private:
  const std::vector<Change>* changes_;
  std::size_t next_ = 0;
  Steer current_;
};

}  // namespace game::runRecord

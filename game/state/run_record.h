// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of a game: every level run in order, with the state it started from, the
// steering that reached play tick by tick, and how it ended. Written beside data.txt as the
// game is played, sent with the score, and replayed by `reefbite --verify` to prove it.
//
// The file is binary, little-endian, every count a LEB128 varint:
//   "RBRC" format(1) total_ticks(u32) runs(varint) run...
//   run:  level seed(u64) lives totalscore moveSpeed dx(f64) dy(f64) flags(u8: 1 pointer)
//         version(len, bytes) outcome(u8) end_lives end_totalscore ticks changes(varint) change...
//   change: tick_delta(varint) what(u8: bits 0-3 keys left/right/up/down, 4 stick, 5 pointer,
//           6 the level was paused and resumed just before this tick)
//           [stick: has(u8: 1 x, 2 y) x(f64) y(f64)] [pointer: has(u8) x(f64) y(f64)]
// A change holds the steering from its tick on; only the parts that changed are written.
// total_ticks at a fixed place lets a reader that knows nothing else size the replay.
// The reader bounds every count by what is left of the input and refuses values no game
// makes (a stick outside its disc, a speed the options do not offer, a NaN).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::runRecord {

inline constexpr const char* kFileName = "run_record.bin";
inline constexpr std::size_t kMaxBytes = std::size_t{1} << 20;  // what the documents folder reads
inline constexpr std::uint32_t kMaxRunTicks = 30 * 60 * 60;     // an hour of play in one level
inline constexpr std::uint32_t kMaxTotalTicks = 30 * 60 * 60 * 12;
inline constexpr std::size_t kMaxRuns = 2000;
inline constexpr std::size_t kMaxVersionBytes = 32;
inline constexpr std::size_t kTotalTicksOffset = 5;  // after "RBRC" and the format byte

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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/run_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/state/game_config.h"

namespace game::runRecord {

namespace {

// Packs played runs into a compact byte string and reads them back under strict checks. The
// quantise functions snap live input to the grid on which the record stores it; the writer then
// stores each change of steering as differences from the last one, and the reader rebuilds the
// values by the same steps. Reader and writer must agree on field order and on the starting state
// of the differences. Decoding refuses second spellings of the same content. A cursor then hands
// the steering back tick by tick.
constexpr char kMagic[4] = {'R', 'B', 'R', 'C'};
// Reading refuses lives and scores above these limits; writing does not check them.
constexpr int kMaxLives = 99;
constexpr int kMaxScore = 100'000'000;
// Bits of the byte that leads each change: the low four are the keys and are written every time,
// the others announce what follows or a pause. 0x91 means key bit 0x01, a stick and a gap.
constexpr std::uint8_t kWhatKeys = 0x0F, kWhatStick = 0x10, kWhatPointer = 0x20, kWhatPause = 0x40, kWhatGap = 0x80;

// Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and a small move either
// way stays a short varint.
std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
// The low bit picks the mask: 3 gives 1 xor -1, which is -2.
std::int64_t unzigzag(std::uint64_t u) { return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1); }

// A value in grid steps; off-grid values (none the door lets through) go to the nearest.
// Values out of reach are written as they are, for the reader to refuse.
std::int64_t steps(double v, int perUnit) {
  constexpr double kFar = 1e12;
  if (!std::isfinite(v)) return 0;
  // Rounding restores the exact step even if a value divided by the grid and multiplied back lands
  // a hair below it. The clamp comes before the cast because converting a double that does not fit
  // is undefined.
  return static_cast<std::int64_t>(std::clamp(std::round(v * perUnit), -kFar, kFar));
}

// A stick or a pointer as the record keeps it: held at (x, y) steps, or released.
struct Place {
  bool held = false;
  std::int64_t x = 0, y = 0;
  // A released place keeps x and y at 0, so two released places compare equal.
  bool operator==(const Place&) const = default;
};

Place stickPlace(const Steer& s) {
  // One axis without the other counts as released.
  if (!s.joyX || !s.joyY) return {};
  return {true, steps(*s.joyX, kStickSteps), steps(*s.joyY, kStickSteps)};
}

Place pointerPlace(const Steer& s) {
  if (!s.pointerX || !s.pointerY) return {};
  return {true, steps(*s.pointerX, kPointerSteps), steps(*s.pointerY, kPointerSteps)};
}

// Appends to a string. Fixed-width numbers go out lowest byte first by shifting, so the bytes do
// not depend on the machine's byte order.
class Writer {
 public:
  void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      // Seven bits go out at a time, lowest first, with the top bit saying that more follow: 300
      // becomes 0xAC 0x02.
      byte(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    byte(static_cast<std::uint8_t>(v));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void f64(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);  // the browser's C++ library has no std::bit_cast
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  void text(const std::string& s) {
    varint(s.size());
    out_ += s;
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// Reads forward through the bytes and reports failure by returning false, so callers must stop at
// the first false; values read up to then may be half filled.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool fail(const std::string& why) {
    // The first reason is kept, with the position where reading had got to.
    if (why_.empty()) why_ = why + " at byte " + std::to_string(pos_);
    return false;
  }
  const std::string& why() const { return why_; }
  std::size_t left() const { return in_.size() - pos_; }

  bool byte(std::uint8_t& b) {
    if (pos_ >= in_.size()) return fail("truncated");
    b = static_cast<std::uint8_t>(in_[pos_++]);
    return true;
  }
  // At most ten bytes, and written the shortest way, so one record has one spelling.
  bool varint(std::uint64_t& v, std::uint64_t max) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      std::uint8_t b = 0;
      if (!byte(b)) return false;
      // Nine bytes have filled 63 bits by now, so the tenth can add only one more.
      if (shift == 63 && b > 1) return fail("varint too long");
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) {
        // A closing zero byte adds nothing: 0x85 0x00 would be a second way to write 5.
        if (b == 0 && shift > 0) return fail("varint not in its shortest form");
        if (v > max) return fail("value " + std::to_string(v) + " over " + std::to_string(max));
        return true;
      }
    }
    return fail("varint too long");
  }
  bool integer(int& v, int lo, int hi) {
    std::uint64_t u = 0;
    // The upper limit must not be negative, since it is compared unsigned; it also makes the later
    // cast to int fit.
    if (!varint(u, static_cast<std::uint64_t>(hi))) return false;
    if (static_cast<std::int64_t>(u) < lo) return fail("value " + std::to_string(u) + " under " + std::to_string(lo));
    v = static_cast<int>(u);
    return true;
  }
  bool u32(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b = 0;
      if (!byte(b)) return false;
      v |= static_cast<std::uint32_t>(b) << (8 * i);
    }
    return true;
  }
  bool u64(std::uint64_t& v) {
    v = 0;
    for (int i = 0; i < 8; ++i) {
      std::uint8_t b = 0;
      if (!byte(b)) return false;
      v |= static_cast<std::uint64_t>(b) << (8 * i);
    }
    return true;
  }
  bool f64(double& d, double lo, double hi) {
    std::uint64_t bits = 0;
    if (!u64(bits)) return false;
    std::memcpy(&d, &bits, sizeof d);
    // Finiteness is tested first because NaN would pass both comparisons.
    if (!std::isfinite(d) || d < lo || d > hi) return fail("number out of range");
    if (d == 0 && std::signbit(d)) return fail("a negative zero");  // one spelling of 0
    return true;
  }
  bool text(std::string& s, std::size_t max) {
    std::uint64_t n = 0;
    if (!varint(n, max)) return false;
    // Checked before anything is copied, so a false length cannot read past the end.
    if (n > left()) return fail("truncated");
    s.assign(in_.substr(pos_, n));
    pos_ += n;
    for (unsigned char c : s)
      if (c < 0x20 || c > 0x7E) return fail("version not printable");
    return true;
  }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
  std::string why_;
};

// Without the version an empty text is written, a single zero byte, so the field order stays the
// same in both uses.
void writeStart(Writer& w, const Start& s, bool withVersion) {
  w.varint(static_cast<std::uint64_t>(s.level));
  for (int i = 0; i < 8; ++i) w.byte(static_cast<std::uint8_t>(s.seed >> (8 * i)));
  w.varint(static_cast<std::uint64_t>(s.lives));
  w.varint(static_cast<std::uint64_t>(s.totalscore));
  w.varint(static_cast<std::uint64_t>(s.moveSpeed));
  w.f64(s.dx);
  w.f64(s.dy);
  w.byte(s.pointer ? 1 : 0);
  w.text(withVersion ? s.version : std::string());
}

// A place against the last one held (not the last written: a release in between costs the
// next hold nothing).
void writePlace(Writer& w, const Place& p, Place& lastHeld) {
  if (!p.held) {
    w.byte(0);
    return;
  }
  // The added 1 keeps 0 free to mean released. A move of -2 in x is zigzag 3 and is written as 4;
  // holding again at the last held place is written as 1, then 0.
  w.varint(zigzag(p.x - lastHeld.x) + 1);
  w.varint(zigzag(p.y - lastHeld.y));
  lastHeld = p;
}

// Ticks must rise strictly from one change to the next, or the unsigned gap wraps to a huge
// number. Nothing is merged here: a change that repeats the last steering without a pause is
// written, and decode refuses it.
void writeChanges(Writer& w, const std::vector<Change>& changes) {
  w.varint(changes.size());
  Place stick, pointer, stickHeld, pointerHeld;
  // Starting at -1 makes the first gap equal its tick: changes at ticks 5, 6 and 9 have gaps 5, 0
  // and 2.
  std::int64_t at = -1;
  for (const auto& c : changes) {
    const std::uint64_t gap = static_cast<std::uint64_t>(static_cast<std::int64_t>(c.tick) - at - 1);
    at = c.tick;
    const Place s = stickPlace(c.steer), p = pointerPlace(c.steer);
    // Compared in grid steps, so a difference smaller than the grid writes nothing.
    const bool stickChanged = s != stick, pointerChanged = p != pointer;
    w.byte(static_cast<std::uint8_t>((c.steer.keys & kWhatKeys) | (stickChanged ? kWhatStick : 0) |
                                     (pointerChanged ? kWhatPointer : 0) | (c.pauseBefore ? kWhatPause : 0) |
                                     (gap > 0 ? kWhatGap : 0)));
    if (gap > 0) w.varint(gap);
    if (stickChanged) writePlace(w, s, stickHeld);
    if (pointerChanged) writePlace(w, p, pointerHeld);
    stick = s;
    pointer = p;
  }
}

std::uint32_t totalTicks(const Record& r) {
  std::uint64_t t = 0;
  for (const auto& run : r.runs) t += run.end.ticks;
  // Summed in 64 bits and capped, so an overlong record shows the largest count and does not wrap
  // to a small one.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(t, UINT32_MAX));
}

bool readPlace(Reader& in, Place& place, Place& lastHeld, std::int64_t reach) {
  std::uint64_t a = 0, b = 0;
  // A step may cross the whole reach either way: from one edge to the other is 2 * reach.
  if (!in.varint(a, zigzag(2 * reach) + 1)) return false;
  if (a == 0) {
    place = {};
    return true;
  }
  if (!in.varint(b, zigzag(2 * reach))) return false;
  // Takes off the 1 that writePlace added. The last held place is within reach and both
  // differences are bounded, so the sums cannot overflow.
  const Place p{true, lastHeld.x + unzigzag(a - 1), lastHeld.y + unzigzag(b)};
  if (p.x < -reach || p.x > reach || p.y < -reach || p.y > reach) return in.fail("a place out of reach");
  place = lastHeld = p;
  return true;
}

// Mirrors the field order of writeStart and encode, then replays the differences of writeChanges.
// On failure the run may be partly filled and must be dropped.
bool readRun(Reader& in, Run& run) {
  Start& s = run.start;
  if (!in.integer(s.level, 1, kLevelCount)) return false;
  if (!in.u64(s.seed)) return false;
  if (!in.integer(s.lives, 0, kMaxLives) || !in.integer(s.totalscore, 0, kMaxScore)) return false;
  if (!in.integer(s.moveSpeed, 1, 1000)) return false;
  // The range above only bounds the number; the speed must also be in the configured list, 6, 9 or
  // 12 by default.
  const auto& speeds = config().arrSpeed;
  if (std::find(speeds.begin(), speeds.end(), s.moveSpeed) == speeds.end())
    return in.fail("not a speed of the options");
  // A window's factors: the axis stretched less keeps 1, the other is below it.
  if (!in.f64(s.dx, 0.01, 1) || !in.f64(s.dy, 0.01, 1)) return false;
  // An exact comparison works because 1 has an exact double: (1, 0.8) passes, (0.9, 0.8) does not.
  if (std::max(s.dx, s.dy) != 1) return in.fail("display factors no window gives");
  std::uint8_t flags = 0;
  if (!in.byte(flags)) return false;
  if (flags > 1) return in.fail("unknown run flags");
  s.pointer = flags == 1;
  if (!in.text(s.version, kMaxVersionBytes)) return false;

  std::uint8_t outcome = 0;
  if (!in.byte(outcome)) return false;
  if (outcome > 2) return in.fail("unknown outcome");
  run.end.outcome = static_cast<Outcome>(outcome);
  if (!in.integer(run.end.lives, 0, kMaxLives) || !in.integer(run.end.totalscore, 0, kMaxScore)) return false;
  std::uint64_t ticks = 0;
  if (!in.varint(ticks, kMaxRunTicks)) return false;
  run.end.ticks = static_cast<std::uint32_t>(ticks);

  // Each change takes a byte at least: its count cannot pass what is left.
  std::uint64_t n = 0;
  // Changes sit on distinct ticks within the run, so the tick count limits them too.
  if (!in.varint(n, std::min<std::uint64_t>(in.left(), ticks))) return false;
  run.changes.reserve(n);
  Steer steer;
  Place stick, pointer, stickHeld, pointerHeld;
  std::uint64_t at = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    std::uint8_t what = 0;
    if (!in.byte(what)) return false;
    std::uint64_t gap = 0;
    if ((what & kWhatGap) && !in.varint(gap, kMaxRunTicks)) return false;
    if ((what & kWhatGap) && gap == 0) return in.fail("a gap of no ticks written");
    // Undoes the writer's gap: a first gap of 5 gives tick 5, and a next change without one gives
    // tick 6.
    at = (i == 0 ? 0 : at + 1) + gap;
    if (at >= ticks) return in.fail("a change after the run's end");
    Steer next;
    next.keys = what & kWhatKeys;
    // A part whose bit is not set carries on from the change before.
    Place s = stick, p = pointer;
    if ((what & kWhatStick) && !readPlace(in, s, stickHeld, kStickSteps)) return false;
    // Squares of whole steps are compared, so the edge of the disc is decided without rounding.
    if (s.held && s.x * s.x + s.y * s.y > std::int64_t{kStickSteps} * kStickSteps)
      return in.fail("a stick outside its disc");
    if ((what & kWhatPointer) && !readPlace(in, p, pointerHeld, kPointerReachSteps)) return false;
    // A part is written only when it changed: one record, one spelling.
    if ((what & kWhatStick) && s == stick) return in.fail("a stick written that did not change");
    if ((what & kWhatPointer) && p == pointer) return in.fail("a pointer written that did not change");
    if (s.held) {
      next.joyX = static_cast<double>(s.x) / kStickSteps;
      next.joyY = static_cast<double>(s.y) / kStickSteps;
    }
    if (p.held) {
      next.pointerX = static_cast<double>(p.x) / kPointerSteps;
      next.pointerY = static_cast<double>(p.y) / kPointerSteps;
    }
    const bool pause = what & kWhatPause;
    // Steering starts out as a default Steer, so a first change equal to that is refused as well,
    // unless it marks a pause.
    if (next == steer && !pause) return in.fail("a change that changes nothing");
    run.changes.push_back({static_cast<std::uint32_t>(at), next, pause});
    steer = next;
    stick = s;
    pointer = p;
  }
  return true;
}

}  // namespace

void quantiseStick(std::optional<double>& x, std::optional<double>& y) {
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) {
    x.reset();
    y.reset();
    return;
  }
  // Towards zero, so the grid point is never further out than the stick was.
  auto q = [](double v) {
    return static_cast<std::int64_t>(
        std::clamp(std::trunc(v * kStickSteps), -double(kStickSteps), double(kStickSteps)));
  };
  std::int64_t qx = q(*x), qy = q(*y);
  constexpr std::int64_t r2 = std::int64_t{kStickSteps} * kStickSteps;
  // Runs only for a stick beyond the disc. The longer axis loses one step each time, x on a tie,
  // until the point lies inside or on the edge.
  while (qx * qx + qy * qy > r2) {
    auto& big = std::abs(qx) >= std::abs(qy) ? qx : qy;
    big += big > 0 ? -1 : 1;
  }
  // 0.0, never -0.0: one spelling, and play treats both alike.
  x = qx == 0 ? 0.0 : static_cast<double>(qx) / kStickSteps;
  y = qy == 0 ? 0.0 : static_cast<double>(qy) / kStickSteps;
}

// Rounds to the nearest step and limits each axis on its own, for a pointer has no disc to stay
// in. A pair with a missing or non-finite half becomes released.
void quantisePointer(std::optional<double>& x, std::optional<double>& y) {
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) {
    x.reset();
    y.reset();
    return;
  }
  auto q = [](double v) {
    const double s = std::clamp(std::round(v * kPointerSteps), -double(kPointerReachSteps), double(kPointerReachSteps));
    // The comparison is also true for -0.0, which a small negative value rounds to, so plain 0.0
    // comes out.
    return s == 0 ? 0.0 : s / kPointerSteps;
  };
  x = q(*x);
  y = q(*y);
}

const char* outcomeName(Outcome o) {
  switch (o) {
    case Outcome::Win: return "win";
    case Outcome::GameOver: return "gameover";
    case Outcome::Left: break;
  }
  return "left";
}

std::string encode(const Record& r) {
  Writer w;
  for (char c : kMagic) w.byte(static_cast<std::uint8_t>(c));
  w.byte(kFormat);
  // The total goes ahead of the runs, so decode can refuse an overlong record before it reads any
  // of them.
  w.u32(totalTicks(r));
  w.varint(r.runs.size());
  for (const auto& run : r.runs) {
    writeStart(w, run.start, true);
    w.byte(static_cast<std::uint8_t>(run.end.outcome));
    w.varint(static_cast<std::uint64_t>(run.end.lives));
    w.varint(static_cast<std::uint64_t>(run.end.totalscore));
    w.varint(run.end.ticks);
    writeChanges(w, run.changes);
  }
  // The accessor returns a reference, so without the move the whole string would be copied.
  return std::move(w.out());
}

// Writes only the start and the steering of each run. Version, outcome, final lives and final
// score stay out, so records that differ only in those give the same bytes.
std::string canonicalInputs(const Record& r) {
  Writer w;
  w.varint(r.runs.size());
  for (const auto& run : r.runs) {
    writeStart(w, run.start, false);
    w.varint(run.end.ticks);
    writeChanges(w, run.changes);
  }
  return std::move(w.out());
}

// Gives back a record only if every check passes; otherwise nothing, with the reason stored when
// the caller passed a place for it.
std::optional<Record> decode(std::string_view bytes, std::string* why) {
  auto refuse = [why](const std::string& reason) -> std::optional<Record> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (bytes.size() > kMaxBytes) return refuse("larger than " + std::to_string(kMaxBytes) + " bytes");
  Reader in(bytes);
  std::uint8_t b = 0;
  for (char c : kMagic)
    if (!in.byte(b) || b != static_cast<std::uint8_t>(c)) return refuse("not a run record");
  if (!in.byte(b) || b != kFormat) return refuse("unknown record format");
  std::uint32_t claimedTicks = 0;
  if (!in.u32(claimedTicks)) return refuse(in.why());
  if (claimedTicks > kMaxTotalTicks) return refuse("longer than " + std::to_string(kMaxTotalTicks) + " ticks");
  std::uint64_t n = 0;
  // A run takes 30 bytes at least.
  if (!in.varint(n, std::min<std::uint64_t>(kMaxRuns, in.left() / 30))) return refuse(in.why());
  Record r;
  // The count was limited by the bytes at hand, so a short input cannot ask for a large
  // allocation: 90 bytes left allow 3 runs at most.
  r.runs.resize(n);
  std::uint64_t ticks = 0;
  for (auto& run : r.runs) {
    if (!readRun(in, run)) return refuse(in.why());
    ticks += run.end.ticks;
    // Checked after each run, so reading stops as soon as the total is passed.
    if (ticks > claimedTicks) return refuse("runs longer than the record says");
  }
  if (ticks != claimedTicks) return refuse("runs shorter than the record says");
  if (in.left() != 0) return refuse("bytes after the last run");
  return r;
}

// Looks ahead without moving the cursor. It must be asked before at() for the same tick, because
// at() steps past that change and the pause would no longer be found.
bool Cursor::pauseBefore(std::uint32_t tick) const {
  for (std::size_t i = next_; i < changes_->size() && (*changes_)[i].tick <= tick; ++i)
    if ((*changes_)[i].tick == tick && (*changes_)[i].pauseBefore) return true;
  return false;
}

// Applies every change up to the tick and keeps the last steering between changes. Ticks must not
// go backwards: an earlier one returns the current steering, not the one that held then.
const Steer& Cursor::at(std::uint32_t tick) {
  while (next_ < changes_->size() && (*changes_)[next_].tick <= tick) current_ = (*changes_)[next_++].steer;
  return current_;
}

}  // namespace game::runRecord

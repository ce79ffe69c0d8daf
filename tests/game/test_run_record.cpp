// SPDX-License-Identifier: GPL-3.0-or-later
// Run records: the format and the bounds of its reader, then levels played through the
// driver and proved by the game's own replay (`reefbite --verify`).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/state/run_record.h"
#include "test_faults_run.h"
#include "test_verify_run.h"

namespace rr = game::runRecord;
using nlohmann::json;

namespace {

// Builds run records by hand and sends them through the encoder and reader, then has the real game
// write records and replays them. The format tests start from a two-run sample, spoil one thing in
// it or in its bytes, and expect the reader to refuse it with a reason. The play tests run a
// scripted level, decode the record found in the documents folder and hand it to the verifier,
// whose verdict is compared with the game's own dump. A record can therefore fail in two ways: the
// reader cannot take it, or it reads well but does not replay to what it claims.
rr::Run sampleRun() {
  rr::Run run;
  run.start = {.level = 7,
               .seed = 0x0123456789abcdefULL,
               .lives = 3,
               .totalscore = 0,
               .moveSpeed = 9,
               .dx = 1,
               .dy = 0.9,
               .pointer = true,
               .version = "1.0.0"};
  // The score of 1234 is where the second run of the sample starts, and the length of 5000 ticks
  // leaves 4999 as the last tick a change may have.
  run.end = {rr::Outcome::Win, 4, 1234, 5000};
  // A change holds the whole steering from its tick on, not a difference: the one at 301 lets go
  // of the stick simply by not giving it. Between them the five cover keys alone, a stick taken
  // up, a pointer taken up together with a pause, a release, and a long gap before the last
  // possible tick.
  run.changes = {
      {0, {.keys = rr::kKeyLeft | rr::kKeyUp}},
      {1, {.keys = rr::kKeyLeft | rr::kKeyUp, .joyX = 0.25, .joyY = -0.5}},
      {300, {.keys = 0, .joyX = 0.25, .joyY = -0.5, .pointerX = 10.5, .pointerY = 479}, true},
      {301, {.keys = 0, .pointerX = 10.5, .pointerY = 479}},
      {4999, {.keys = rr::kKeyDown, .pointerX = 10.5, .pointerY = 479}, true},
  };
  return run;
}

// Two runs that follow on: the second starts with the lives and score the first ended with. It has
// no changes, so a run without input is covered too, and it ends in a game over so that both
// outcomes are written.
rr::Record sample() {
  rr::Record r;
  r.runs = {sampleRun(), sampleRun()};
  r.runs[1].start.lives = 4;
  r.runs[1].start.totalscore = 1234;
  r.runs[1].end.outcome = rr::Outcome::GameOver;
  r.runs[1].changes.clear();
  return r;
}

}  // namespace

TEST(RunRecordFormat, EveryKindOfChangeComesBackAsWritten) {
  const rr::Record r = sample();
  const std::string bytes = rr::encode(r);
  std::string why;
  auto back = rr::decode(bytes, &why);
  ASSERT_TRUE(back) << why;
  ASSERT_EQ(back->runs.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back->runs[i].start, r.runs[i].start);
    EXPECT_EQ(back->runs[i].end, r.runs[i].end);
    ASSERT_EQ(back->runs[i].changes.size(), r.runs[i].changes.size());
    for (std::size_t k = 0; k < r.runs[i].changes.size(); ++k) {
      EXPECT_EQ(back->runs[i].changes[k].tick, r.runs[i].changes[k].tick);
      EXPECT_EQ(back->runs[i].changes[k].steer, r.runs[i].changes[k].steer);
      EXPECT_EQ(back->runs[i].changes[k].pauseBefore, r.runs[i].changes[k].pauseBefore);
    }
  }
  // Encoding what was read must give the same bytes, which also catches a field that the
  // comparisons above do not look at.
  EXPECT_EQ(rr::encode(*back), bytes);

  // The steering of any tick is the last change at or before it.
  rr::Cursor c(&back->runs[0].changes);
  EXPECT_EQ(c.at(0).keys, rr::kKeyLeft | rr::kKeyUp);
  EXPECT_FALSE(c.at(0).joyX);
  EXPECT_EQ(c.at(299).joyY, -0.5);
  EXPECT_TRUE(c.pauseBefore(300));
  EXPECT_EQ(c.at(300).pointerY, 479);
  EXPECT_FALSE(c.pauseBefore(301));
  EXPECT_EQ(c.at(4000).keys, 0);
  EXPECT_EQ(c.at(4999).keys, rr::kKeyDown);

  // The claimed ends and the version are not part of the inputs.
  rr::Record other = r;
  other.runs[0].end.totalscore = 99999;
  other.runs[0].start.version = "9.9.9";
  EXPECT_EQ(rr::canonicalInputs(other), rr::canonicalInputs(r));
  // The stick has 256 steps to a unit, so 0.25 is step 64 while 0.26 is 66.56 steps. Rounded
  // either way that is a different input, and the canonical form has to show it.
  other.runs[0].changes[1].steer.joyX = 0.26;
  EXPECT_NE(rr::canonicalInputs(other), rr::canonicalInputs(r));
}

// A stick swung from one edge of its disc to the other, and a pointer across its whole
// reach, is the longest step a record holds: it reads back as written.
TEST(RunRecordFormat, AStepAcrossTheWholeReachComesBack) {
  // The reach is counted in steps, so dividing by the steps per unit gives the coordinate. The
  // cast makes it a division of doubles.
  const double far = static_cast<double>(rr::kPointerReachSteps) / rr::kPointerSteps;
  struct Case {
    const char* what;
    rr::Steer from, to;
  } cases[] = {
      {"stick down to up", {.joyX = 0.0, .joyY = -1.0}, {.joyX = 0.0, .joyY = 1.0}},
      {"stick up to down", {.joyX = 0.0, .joyY = 1.0}, {.joyX = 0.0, .joyY = -1.0}},
      {"stick left to right", {.joyX = -1.0, .joyY = 0.0}, {.joyX = 1.0, .joyY = 0.0}},
      {"stick right to left", {.joyX = 1.0, .joyY = 0.0}, {.joyX = -1.0, .joyY = 0.0}},
      {"pointer corner to corner", {.pointerX = -far, .pointerY = -far}, {.pointerX = far, .pointerY = far}},
  };
  for (const auto& c : cases) {
    rr::Record r;
    r.runs = {sampleRun()};
    // The changes are one tick apart so that the second spans the full distance at once. From -1
    // to 1 the stick moves 512 steps, twice its travel from the centre, and a reader that bounded
    // a step by the travel alone would refuse it.
    r.runs[0].changes = {{10, c.from}, {11, c.to}};
    std::string why;
    auto back = rr::decode(rr::encode(r), &why);
    ASSERT_TRUE(back) << c.what << ": " << why;
    ASSERT_EQ(back->runs[0].changes.size(), 2u) << c.what;
    EXPECT_EQ(back->runs[0].changes[1].steer, c.to) << c.what;
  }
}

TEST(RunRecordFormat, RefusesWhatNoGameWrites) {
  struct Case {
    const char* name;
    std::function<void(rr::Record&)> change;
  };
  // Each case breaks a rule in an otherwise good sample. With the end moved to 4999 the last tick
  // is 4998, so the sample's change at 4999 lies past it. With the second change moved to tick 0
  // it meets the first, since ticks must rise from one change to the next.
  const Case cases[] = {
      {"a stick past full travel", [](rr::Record& r) { r.runs[0].changes[1].steer.joyX = 1.5; }},
      {"a stick outside its disc",
       [](rr::Record& r) {
         // Each axis is within 1 by itself, but 0.81 + 0.81 = 1.62 is more than 1, so it takes the
         // check on the disc to refuse this pair.
         r.runs[0].changes[1].steer.joyX = 0.9;
         r.runs[0].changes[1].steer.joyY = 0.9;
       }},
      {"a pointer far off the window", [](rr::Record& r) { r.runs[0].changes[2].steer.pointerX = 1e9; }},
      {"a speed the options lack", [](rr::Record& r) { r.runs[0].start.moveSpeed = 40; }},
      {"display factors no window gives", [](rr::Record& r) { r.runs[0].start.dx = r.runs[0].start.dy = 0.5; }},
      {"a level that does not exist", [](rr::Record& r) { r.runs[0].start.level = 45; }},
      {"a change after the end", [](rr::Record& r) { r.runs[0].end.ticks = 4999; }},
      {"a run longer than an hour", [](rr::Record& r) { r.runs[1].end.ticks = rr::kMaxRunTicks + 1; }},
      {"two changes at one tick", [](rr::Record& r) { r.runs[0].changes[1].tick = 0; }},
      {"a change that changes nothing",
       [](rr::Record& r) {
         // The pause flag is cleared along with the copied steering, so that neither is left as a
         // reason for the change to exist.
         r.runs[0].changes[3].steer = r.runs[0].changes[2].steer, r.runs[0].changes[3].pauseBefore = false;
       }},
      {"a version that is not text", [](rr::Record& r) { r.runs[0].start.version = "1.0\n"; }},
      {"an absurd score", [](rr::Record& r) { r.runs[1].end.totalscore = 2'000'000'000; }},
  };
  for (const auto& c : cases) {
    // A fresh sample for each case, so one fault cannot hide behind another. The encoder writes
    // the bad values down without objecting, and it is the reader that has to refuse them and say
    // why.
    rr::Record r = sample();
    c.change(r);
    std::string why;
    EXPECT_FALSE(rr::decode(rr::encode(r), &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }

  const std::string good = rr::encode(sample());
  // Cuts at every length from nothing to one byte short. No shortened record may pass for a
  // smaller valid one.
  for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(rr::decode(good.substr(0, n))) << "cut at " << n;
  EXPECT_FALSE(rr::decode(good + '\0')) << "a byte after the last run";
  std::string lying = good;
  // The total is altered and the runs are left alone, so the reader must add up the runs' ticks
  // and compare.
  lying[rr::kTotalTicksOffset] = static_cast<char>(lying[rr::kTotalTicksOffset] - 1);
  EXPECT_FALSE(rr::decode(lying)) << "a total that the runs do not add up to";
  std::string longVarint = good;
  longVarint.insert(longVarint.begin() + 9, {'\x82', '\x00'});  // 2 written in two bytes
  EXPECT_FALSE(rr::decode(longVarint));
  EXPECT_FALSE(rr::decode(std::string(rr::kMaxBytes + 1, '\0')));
  EXPECT_FALSE(rr::decode("RBRC\x01"));

  // Changes spelled byte by byte after a run of ten ticks: the last byte of its encoding
  // is its count of changes, 0.
  rr::Record bare = sample();
  bare.runs.resize(1);
  bare.runs[0].changes.clear();
  bare.runs[0].end.ticks = 10;
  std::string head = rr::encode(bare);
  // Guards the removal below: if the encoding ever ended in something other than this zero count,
  // dropping the last byte would damage another field and the cases after it would fail for the
  // wrong reason.
  ASSERT_EQ(head.back(), '\0');
  head.pop_back();
  // A correct spelling has to be accepted first. It shows that the shortened head is sound, so the
  // refusals that follow come from the changes themselves.
  ASSERT_TRUE(rr::decode(head + std::string("\x02\x10\x01\x00\x10\x03\x00", 7)))
      << "the stick held at the centre, then one step right";
  // The lengths are given because the literals contain zero bytes: built without a length, a
  // string would stop at the first of them. Whoever edits a literal must update its length.
  const std::pair<const char*, std::string> spelled[] = {
      {"a gap of no ticks", std::string("\x01\x81\x00", 3)},
      {"a change of nothing", std::string("\x01\x00", 2)},
      {"a stick released that was not held", std::string("\x01\x10\x00", 3)},
      {"a stick held where it was", std::string("\x02\x10\x01\x00\x10\x01\x00", 7)},
      {"a stick moved past full travel", std::string("\x01\x10\x83\x04\x00", 5)},
      {"a pointer released that was not held", std::string("\x01\x20\x00", 3)},
      {"a step written long", std::string("\x01\x10\x83\x00\x00", 5)},
  };
  for (const auto& [name, changes] : spelled) {
    std::string why;
    EXPECT_FALSE(rr::decode(head + changes, &why)) << name;
    EXPECT_FALSE(why.empty()) << name;
  }
}

// The grid steering reaches play on: the stick towards zero and inside its disc, the pointer
// to the nearest step, 0 never negative, half a pair none; grid values stay as they are.
TEST(RunRecordFormat, SteeringIsPutOnTheRecordsGrid) {
  using Pair = std::pair<std::optional<double>, std::optional<double>>;
  // Worked through: 0.3 is 76.8 stick steps and is cut to 76, while the pointer has 16 steps to a
  // unit, so 4.8 becomes 5, or 0.3125. The stick's axes are first limited to 1 each and then
  // brought into the disc together: 10.03 and 479.97 become 1 and 1, then 0.7071 each, which is
  // 181.02 steps, cut to 181. Scaling the raw pair instead would leave the first axis near 0.
  const struct {
    Pair in, stick, pointer;
  } cases[] = {
      {{0.25, -0.5}, {0.25, -0.5}, {0.25, -0.5}},
      {{0.3, -0.7}, {76.0 / 256, -179.0 / 256}, {0.3125, -0.6875}},
      {{-0.001, 0.001}, {0.0, 0.0}, {0.0, 0.0}},
      {{1.0, 0.01}, {255.0 / 256, 2.0 / 256}, {1.0, 0.0}},  // just outside the disc: brought in
      {{3.0, 0.0}, {1.0, 0.0}, {3.0, 0.0}},
      {{10.03, 479.97}, {181.0 / 256, 181.0 / 256}, {10.0, 480.0}},
      {{0.5, std::nullopt}, {std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    // Both functions change their arguments in place, so each gets its own copy of the input.
    Pair s = c.in, p = c.in;
    rr::quantiseStick(s.first, s.second);
    rr::quantisePointer(p.first, p.second);
    EXPECT_EQ(s, c.stick) << *c.in.first;
    EXPECT_EQ(p, c.pointer) << *c.in.first;
    for (const auto& v : {s.first, s.second, p.first, p.second}) {
      if (v && *v == 0) {
        // Negative zero compares equal to zero, so the comparisons above would let it through. The
        // sign bit has to be looked at directly.
        EXPECT_FALSE(std::signbit(*v)) << *c.in.first;
      }
    }
    // Half a pair comes back as none, and then there is no length to check.
    if (s.first) {
      EXPECT_LE(*s.first * *s.first + *s.second * *s.second, 1.0);
    }
  }
}

// --- Played, recorded, replayed ------------------------------------------------------------

namespace {

using faults::Verdict;
using faults::verifyRecord;

// Replaces what the file held, so the same name can serve case after case. The stream closes on
// return, so the bytes are on file before the verifier opens it.
void write(const faults::fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

class RunRecordPlay : public faults::GameRunTest<> {
 protected:
  RunRecordPlay() : GameRunTest("run_record_") {}
};

// Level 1 won by the autopilot through the player's input path, paused twice on the way
// (the pause's length is no part of the record). The record it leaves beside data.txt
// replays to the same score and the same ticks, the same way every time; a replayed level
// and a broken chain are told apart; a claim above the play is refused.
TEST_F(RunRecordPlay, ALevelPlayedThroughTheDriverReplaysToItsScore) {
  // The four presses of back open and close the pause twice, with different lengths, 2500 and 700.
  // The fixed seed keeps the level the same from run to run, and waiting for the completion popup
  // puts the dump after the win.
  auto r = faults::runGame(work_ / "run", docs(),
                           "until scene scripts.level 30000\n"
                           "until global.isPlaygame true 20000\n"
                           "wait 12000\n"
                           "key press back\n"
                           "wait 2500\n"
                           "key press back\n"
                           "wait 5000\n"
                           "key press back\n"
                           "wait 700\n"
                           "key press back\n"
                           "until hud.popup complete 400000\n"
                           "dump final.json\n"
                           "quit\n",
                           {"--level", "1", "--autoplay", "--seed", "11"});
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  // The score comes from the game's own dump and not from the record, so the checks below compare
  // two separate accounts of the same play.
  const int score = r.dump["global"]["totalscore"].get<int>();
  ASSERT_GT(score, 0);
  const auto recordFile = docs() / rr::kFileName;
  const std::string bytes = faults::slurp(recordFile);
  auto record = rr::decode(bytes);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->runs.size(), 1u);
  EXPECT_EQ(record->runs[0].end.outcome, rr::Outcome::Win);
  EXPECT_EQ(record->runs[0].end.totalscore, score);
  bool paused = false;
  // One change marked with a pause is enough here. The replay below has to cope with however many
  // there are.
  for (const auto& c : record->runs[0].changes) paused = paused || c.pauseBefore;
  EXPECT_TRUE(paused);

  const Verdict first = verifyRecord(recordFile, work_);
  ASSERT_EQ(first.exitCode, 0) << first.out;
  // The verifier prints a line for each run and then one for the whole record, so a single run
  // gives two.
  ASSERT_EQ(first.lines.size(), 2u) << first.out;
  EXPECT_EQ(first.lines[0]["result"], "win");
  EXPECT_EQ(first.lines[0]["matches"], true);
  EXPECT_EQ(first.last()["consistent"], true);
  EXPECT_EQ(first.last()["totalscore"], score);
  EXPECT_EQ(first.last()["ticks"], record->runs[0].end.ticks);
  // The outputs are compared as whole texts, so a difference in any reported value shows, not just
  // one in the score.
  EXPECT_EQ(verifyRecord(recordFile, work_).out, first.out) << "a second replay differs";

  // The reason is a piece of text to look for in the verdict's last line, and it is not used when
  // the record is expected to hold.
  struct Case {
    const char* name;
    std::function<void(rr::Record&)> change;
    bool consistent;
    const char* reason;
  };
  const Case cases[] = {
      {"the level replayed from its start", [](rr::Record& x) { x.runs.push_back(x.runs[0]); }, true, ""},
      {"a second run from a score nobody had",
       [](rr::Record& x) {
         x.runs.push_back(x.runs[0]);
         // Start and end are raised together, so the run still gains what it claims. What breaks
         // is the link: its start matches neither the start nor the end of the run before.
         x.runs[1].start.totalscore += 1;
         x.runs[1].end.totalscore += 1;
       },
       false, "does not start where run 1 left off"},
      {"a score above the play", [](rr::Record& x) { x.runs[0].end.totalscore += 100; }, false,
       "does not end as the record says"},
      {"a first run that is no new game",
       [](rr::Record& x) {
         // The end moves by the same 500 as the start, so the points gained still agree and the
         // fault is left to the rule that a first run starts a new game.
         x.runs[0].start.totalscore = 500;
         x.runs[0].end.totalscore += 500;
       },
       false, "the first run does not start a new game"},
      {"the stick mirrored",
       [](rr::Record& x) {
         for (auto& c : x.runs[0].changes) {
           // Subtracting from 0.0 mirrors the value but leaves a centred axis at plain zero, where
           // a minus sign would give negative zero, which is not on the record's grid. The
           // mirrored stick is still within its disc, so the record reads well and fails in the
           // replay.
           if (c.steer.joyX) c.steer.joyX = 0.0 - *c.steer.joyX;
           if (c.steer.joyY) c.steer.joyY = 0.0 - *c.steer.joyY;
         }
       },
       false, "does not end as the record says"},
  };
  for (const auto& c : cases) {
    rr::Record changed = *record;
    c.change(changed);
    const auto file = work_ / "changed.bin";
    write(file, rr::encode(changed));
    const Verdict v = verifyRecord(file, work_);
    // A record that reads but does not hold gives exit code 1. One that cannot be read gives 4, as
    // the cut file below shows.
    EXPECT_EQ(v.exitCode, c.consistent ? 0 : 1) << c.name << "\n" << v.out;
    EXPECT_EQ(v.last()["consistent"], c.consistent) << c.name << "\n" << v.out;
    if (!c.consistent) {
      // The default keeps a verdict without a reason from throwing; it fails the comparison
      // instead.
      EXPECT_NE(v.last().value("reason", "").find(c.reason), std::string::npos) << c.name << v.out;
    }
  }
  // Half of the real file, so it starts like a good record and then breaks off. The verifier must
  // still print a last line that says it is not consistent.
  write(work_ / "junk.bin", bytes.substr(0, bytes.size() / 2));
  const Verdict cut = verifyRecord(work_ / "junk.bin", work_);
  EXPECT_EQ(cut.exitCode, 4) << cut.out;
  EXPECT_EQ(cut.last()["consistent"], false);
}

// The window resized mid-level, from 5:3 to 16:9: the level plays on with the factors it
// started with (the pickups that come after take their size from them), so its record
// replays to its score; the window's factors come in once the run is over.
TEST_F(RunRecordPlay, AWindowResizedMidLevelKeepsTheRunsFactors) {
  // The factor is expected to be 1 on both sides of the resize while the level runs. The short
  // wait after the popup leaves time for the new window's factor to arrive before the dump.
  auto r = faults::runGame(work_ / "run", docs(),
                           "until scene scripts.level 30000\n"
                           "until global.isPlaygame true 20000\n"
                           "expect global._dxScale 1\n"
                           "wait 4000\n"
                           "window 1920x1080\n"
                           "wait 1000\n"
                           "expect global._dxScale 1\n"
                           "until hud.popup complete 400000\n"
                           "wait 100\n"
                           "dump final.json\n"
                           "quit\n",
                           {"--level", "1", "--autoplay", "--seed", "11", "--window", "1000x600"});
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  // The factor is 5:3 over 16:9, which is 15/16 = 0.9375. Seeing it here shows that the resize did
  // take effect and was merely held back during the run.
  EXPECT_NEAR(r.dump["global"]["_dxScale"].get<double>(), 0.9375, 1e-9);
  EXPECT_EQ(r.dump["global"]["_dyScale"], 1);
  const auto recordFile = docs() / rr::kFileName;
  auto record = rr::decode(faults::slurp(recordFile));
  ASSERT_TRUE(record);
  ASSERT_EQ(record->runs.size(), 1u);
  // The record must carry the factor the run began with, not the one in force when the level
  // ended, or the replay would use other sizes than the play did.
  EXPECT_EQ(record->runs[0].start.dx, 1);
  const Verdict v = verifyRecord(recordFile, work_);
  EXPECT_EQ(v.exitCode, 0) << v.out;
  EXPECT_EQ(v.last()["consistent"], true) << v.out;
  EXPECT_EQ(v.last()["totalscore"], r.dump["global"]["totalscore"]) << v.out;
}

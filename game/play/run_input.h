// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The door every steering input takes into play, and the record of what came through it.
//
// Played live, each level run is recorded: the level scene opens a run as it is built (the
// generator is reseeded then with a seed of the run's own), counts the ticks its world runs
// (a paused level counts none), and closes it with its outcome; steering hands the keys, the
// stick and the pointer it is about to use through stick(), keys() and pointer(), which
// note every change against the run's tick. Closed runs join the game's record, saved
// beside data.txt after each one. A run that starts from a new game's lives and score
// starts the record afresh: nothing before it can count towards the score.
//
// Replayed (`--verify`), the same calls hand back what the record holds for the tick
// instead, so the same code steers the fish, and the run stops after its recorded ticks.
#include <cstdint>
#include <optional>

#include "game/state/run_record.h"

namespace game::runInput {

// The level scene's side. beginRun reseeds the generator and, replaying, puts the run's
// start state in place first (level, lives, score, speed, display factors). The display
// factors then hold until endRun: a window resized mid-level changes them for what comes
// after the run, not within it.
void beginRun();
// A tick of the level's world begins; false when a replayed run has had all its ticks (the
// world must then stay still).
bool beginTick();
// The level's world has been paused and starts again before the next tick: live this is
// noted; replaying, pauseBefore() says the record holds one before the tick about to begin.
void worldResumed();
bool pauseBefore();
// The run is over, with its outcome and the lives and score it ends with. Live, it joins
// the record.
void endRun(runRecord::Outcome outcome, int lives, int totalscore);
bool inRun();
std::uint32_t tick();  // ticks begun in this run

// Steering's side: live they put what they are given on the record's grid (the stick's and
// the pointer's), record it and hand it back, so play uses exactly what the record keeps;
// replaying they return the record's values for this tick.
void stick(std::optional<double>& joyX, std::optional<double>& joyY);
std::uint8_t keys(std::uint8_t held);  // runRecord::kKey* bits
void pointer(std::optional<double>& x, std::optional<double>& y);
// Whether the fish follows the pointer: the setting live, the run's start state replaying.
bool pointerSteering(bool live);
// The horizontal stretch factor that decides the level's course: the one the run began with
// (a window resized or a phone turned during it changes how it is drawn, not how it plays);
// outside a run, the display's own.
double playScaleX();

// Replaying: the run the next level scene plays (nullptr: back to live play).
void replay(const runRecord::Run* run);
bool replaying();
// The replayed run has ended (on its own or at its recorded ticks), with this end.
std::optional<runRecord::End> replayEnd();

// The game's record so far (read from the file the first time it is needed).
const runRecord::Record& gameRecord();

// Everything back to live play with no record read (tests, a fresh start).
void reset();

}  // namespace game::runInput

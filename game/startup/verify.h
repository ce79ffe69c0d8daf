// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `reefbite --verify RECORD`: replays a run record headless, with no window and no sound,
// on the virtual clock, and prints one JSON line per level run as it ends, then one line
// with the verdict:
//   {"run":1,"level":1,"result":"win","lives":3,"totalscore":1234,"ticks":2601,"matches":true,
//    "start":{"seed":…,"lives":3,"totalscore":0,"dx":1.0,"dy":1.0}}
//   {"consistent":true,"totalscore":1234,"ticks":2601,"runs":1,"digest":"…","version":"1.0.0"}
// "start" is the state the run began from, as the record gives it (the server checks a day's
// run against the day's reef with it). "matches" says the replay ended as the record claims; "consistent" that every run
// matches and that the runs chain: the first starts a new game, and each later one starts
// from the end of the one before, from its start (a replayed level), or from a new game.
// A run after a lost game starts a new game. "digest" is the SHA-256 of the inputs alone
// (runRecord::canonicalInputs), so the same play uploaded twice is known.
// Exit code: 0 consistent, 1 not, 2 bad flags, 4 a record that cannot be read.
// The replay writes nothing outside a scratch folder of its own, opens no address and
// draws nothing: a record is data, and only steering reads it.
#include <string>
#include <vector>

#include "engine/driver/app.h"

namespace game::verify {

bool requested(const std::vector<std::string>& args);
int run(const std::vector<std::string>& args, engine::AppConfig cfg);

inline constexpr int kExitInconsistent = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitMalformed = 4;

}  // namespace game::verify

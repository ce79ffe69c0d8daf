// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Watching a run: a run record played back in the level with its drawing, at normal speed,
// by the same replay as `reefbite --verify` (the record's steering comes through runInput;
// nothing of the player's reaches the fish). A REPLAY label, pause, double speed and exit
// sit over the level; keys: select pauses, right switches the speed, back leaves. At the
// run's end its score shows for a moment, then the scene it was opened for comes back.
// The campaign's record and save are as they were before.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace game::replayPlayer {

// Takes the record (its bytes as written, read within runRecord's bounds) and makes ready
// to play its runs in order: false, logged, for a record that does not decode or holds no
// run, or while another is being watched. Goes nowhere by itself: the caller then goes to
// the loading of the level (a popup closing on its way there), or calls watch().
bool open(std::string_view recordBytes, const std::string& returnTo);

// open() and at once to the level's loading: the door for a fetched record (the daily
// board's "watch"). returnTo is the scene to come back to, the leaderboard for one.
bool watch(std::string_view recordBytes, const std::string& returnTo);

bool watching();

// The device's back key while watching: leaves the replay. False when not watching.
bool backPressed();

// The dump's `replay`: null when not watching, else {paused, speed, run, runs, tick,
// ticks, score, ended, endScore}.
nlohmann::json dump();

}  // namespace game::replayPlayer

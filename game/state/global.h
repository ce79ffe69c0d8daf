// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shared state as one: its reset and its dump. The records themselves live beside this
// file, one each, with the one module that writes them: game_config, options, progress,
// level_run, screen_flags, loaded_assets, display_scale. Timers and tweens belong to the
// scene that runs them (support/scene_clock.h), not to the shared state.
#include <nlohmann/json.hpp>

namespace game {

// Puts every shared record (configuration, options, progress, level run, screen flags,
// loaded assets, display scale) back to its initial value (tests, and a clean start-up).
void resetGlobal();

// Every field of the shared records, under the names of the state dump's "global"; sounds
// and fonts show as names and flags.
nlohmann::json dumpGlobal();

}  // namespace game

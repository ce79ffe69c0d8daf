// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-up: the game's flags and settings, the start-up sequence that builds global and
// opens the first scene, the back-key hook and the game's fields of the state dump.
#include <optional>
#include <string>

#include "engine/driver/app.h"
#include "engine/input/touch.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/settings_keys.h"

namespace game::startup {

// Flags, compiled-in defaults, version and the start-up sequence, for engine::runApp.
engine::AppConfig appConfig(const std::string& resourceDir = "");

// The whole start-up sequence, in order: status bar, idle timer, resetGame, global (with the fonts),
// the published screen metrics, the back-key hook, then "scripts.load".
void start();
// start() without the first scene: what a replay needs before it opens its own.
void bringUp();

// Everything a game keeps while it runs put back as a new process finds it: each module's
// own reset, from start-up's hooks down to global. The runtime is reset separately.
void resetGame();

// The shared records at their initial values, the score server's address and the three
// bitmap fonts. Fonts that cannot be read stay null (logged); texts in them stay empty.
void buildSharedState();
bool loadFonts();

// displayScale().dx and displayScale().dy from the display, now and after every resize of the window.
void publishMetrics();

// The raw key listener that hands "back" presses to the current scene (installed once).
void installBackKeyHook();
// What the hook does with one key event: true when the current scene handled it.
bool onBackKey(const engine::KeyEvent& e);

// "global" in the state dump (every field of global).
void registerDumpProviders();

// The autopilot takes the stick when a fish can first be steered, with --autoplay.
void installAutopilot();

// Every scene of the game, registered under its identifier.
void registerScenes();

}  // namespace game::startup

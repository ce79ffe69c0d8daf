// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The browser back end of the app: the frame loop as the page's per-frame callback.
#include <vector>

#include "engine/driver/app.h"
#include "engine/driver/script.h"

namespace engine {

// Hands the frame loop to the browser and returns at once; the game then runs frame by
// frame. With a script (headless), the script runs in slices on the virtual clock and its
// exit code goes to the page (Module.reefbiteExit). Returns 0.
int runInBrowser(const AppConfig& cfg, std::vector<ScriptCommand> script, bool scripted);

}  // namespace engine

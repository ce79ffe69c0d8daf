// SPDX-License-Identifier: GPL-3.0-or-later
// Reefbite: one binary, a window or (--headless --script FILE) the scripted driver, or
// (--verify RECORD) the replay that proves a run record.
#include <string>
#include <vector>

#include "engine/driver/app.h"
#include "game/startup/resource_files.h"
#include "game/startup/startup.h"
#include "game/startup/verify.h"

#ifndef REEFBITE_RESOURCE_DIR
#define REEFBITE_RESOURCE_DIR ""
#endif

int main(int argc, char** argv) {
  engine::AppConfig cfg = game::startup::appConfig(REEFBITE_RESOURCE_DIR);
#ifndef __EMSCRIPTEN__
  // The browser build fetches the music after the start, so only a native build checks.
  cfg.requiredResources = game::resourceFiles();
#endif
  std::vector<std::string> args(argv, argv + argc);
  if (game::verify::requested(args)) return game::verify::run(args, cfg);
  return engine::runApp(argc, argv, cfg);
}

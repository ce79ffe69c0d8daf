// Reefbite: one binary, a window or (--headless --script FILE) the scripted driver.
#include "engine/driver/app.h"
#include "game/app/resource_files.h"
#include "game/app/startup.h"

#ifndef REEFBITE_RESOURCE_DIR
#define REEFBITE_RESOURCE_DIR ""
#endif

int main(int argc, char** argv) {
  engine::AppConfig cfg = game::startup::appConfig(REEFBITE_RESOURCE_DIR);
  cfg.requiredResources = game::resourceFiles();
  return engine::runApp(argc, argv, cfg);
}

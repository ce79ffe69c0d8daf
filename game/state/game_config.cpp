// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/game_config.h"

namespace game {

// Keeps the configuration in one static record, open to readers as const and changed here by the
// upload address and the reset.
const char* const version = REEFBITE_VERSION;
const char* const homepage = REEFBITE_HOMEPAGE;

namespace {
GameConfig& record() {
  static GameConfig c;
  return c;
}
}  // namespace

const GameConfig& config() { return record(); }

void setScoreServerBase(const std::string& base) {
  // An empty base leaves the path alone.
  std::string b = base;
  while (!b.empty() && b.back() == '/') b.pop_back();
  record().url = b + kSendScorePath;
}

void resetConfig() { record() = GameConfig{}; }

}  // namespace game

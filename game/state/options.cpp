// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/options.h"

#include <utility>

namespace game {

namespace {
// Holds the player's options in one static record with a setter for each field. The setters store
// what they are given without a range check, so callers must pass values that fit. An empty name
// clears the username.
Options& record() {
  static Options o;
  return o;
}
}  // namespace

const Options& options() { return record(); }

void setLanguage(const std::string& language) { record().language = language; }
void setMoveSpeed(int speed) { record().moveSpeed = speed; }
void setVolumeMusic(double volume) { record().volumeMusic = volume; }
void setVolumeSound(double volume) { record().volumeSound = volume; }
void setGamepad(bool isGamepad) { record().isGamepad = isGamepad; }
void setUsername(std::optional<std::string> name) { record().username = std::move(name); }

void resetOptions() { record() = Options{}; }

}  // namespace game

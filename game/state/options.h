// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player's options: kept in data.txt (all but the name), changed in the options popup,
// the key setup and the name entry.
#include <optional>
#include <string>

namespace game {

struct Options {
  std::string language = "en";          // "en" or "vn"
  int moveSpeed = 9;                    // one of config().arrSpeed
  double volumeMusic = 0.5;             // 0 .. 1
  double volumeSound = 1;               // 0 .. 1
  bool isGamepad = true;                // false once the player has set up a key map
  std::optional<std::string> username;  // the name scores go up under; memory only
};

// Read by anyone; written only through the functions below (options.cpp).
const Options& options();

void setLanguage(const std::string& language);
void setMoveSpeed(int speed);
void setVolumeMusic(double volume);
void setVolumeSound(double volume);
void setGamepad(bool isGamepad);
void setUsername(std::optional<std::string> name);

// Back to the initial values (part of resetGlobal).
void resetOptions();

}  // namespace game

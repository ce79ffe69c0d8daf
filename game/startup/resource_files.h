// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every file the game loads from its resource folder, as the asset manifest lists them. The
// list is written at configure time from assets/manifest.txt and linked into the game, so a
// resource folder that lost a file is noticed at start-up, before a window opens.
#include <string>
#include <vector>

namespace game {

const std::vector<std::string>& resourceFiles();

}  // namespace game

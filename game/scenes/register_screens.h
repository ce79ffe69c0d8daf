// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
namespace game {
// Registers "scripts.load", "scripts.menu", "scripts.map" and "scripts.credit", and the
// dump fields "menu", "map", "credit" and "ads".
void registerScreens();
}  // namespace game

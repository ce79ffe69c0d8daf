// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
namespace game {
// Registers "scripts.setupkey", the dump fields "keyboard" and "setupkey", and lets the
// popups see the game keyboard.
void registerKeyScenes();
}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
namespace game {
// Registers "scripts.loadgame", "scripts.level" and "scripts.reset" and the dump fields
// player, camera, counts and hud.
void registerPlayScenes();
}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every scene's id, in one table. The ids are values other code and the scenario scripts
// compare (a go-to, the dump's `scene`), so they keep their spelling.
namespace game {

inline constexpr const char* kLoadScene = "scripts.load";
inline constexpr const char* kMenuScene = "scripts.menu";
inline constexpr const char* kMapScene = "scripts.map";
inline constexpr const char* kCreditScene = "scripts.credit";
inline constexpr const char* kLeaderboardScene = "scripts.leaderboard";
inline constexpr const char* kSetupKeyScene = "scripts.setupkey";
inline constexpr const char* kLoadGameScene = "scripts.loadgame";
inline constexpr const char* kLevelScene = "scripts.level";
inline constexpr const char* kResetScene = "scripts.reset";
inline constexpr const char* kPopupScene = "scripts.popup";

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The online screens: the leaderboard (in place of any stand-in under its id), the
// "entername" popup kind, and the ads manager's field of the state dump.
namespace game {
void registerOnlineScenes();
}

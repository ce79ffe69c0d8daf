// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run record being watched: the level plays it back with its drawing. Meanwhile nothing
// of play writes the campaign's save, and the level's own ends (its popups, its pause) stay
// shut, for the replay player is in charge. Written only by the replay player.
namespace game {

bool watchingReplay();
void setWatchingReplay(bool watching);

}  // namespace game

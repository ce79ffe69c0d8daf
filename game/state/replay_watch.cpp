// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/replay_watch.h"

namespace game {

namespace {
// Keeps one flag, false at start, that tells whether a replay is being watched.
bool& flag() {
  static bool watching = false;
  return watching;
}
}  // namespace

bool watchingReplay() { return flag(); }
void setWatchingReplay(bool watching) { flag() = watching; }

}  // namespace game

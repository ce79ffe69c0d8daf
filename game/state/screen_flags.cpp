// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/screen_flags.h"

#include <utility>

namespace game {

namespace {
// Keeps one set of scene flags in a function-local static, built on first use, which the setters
// change in place and readers see through a const reference.
ScreenFlags& record() {
  static ScreenFlags f;
  return f;
}
}  // namespace

const ScreenFlags& screenFlags() { return record(); }

void setPause(bool paused) { record().isPause = paused; }
void setShowing(bool showing) { record().isShowing = showing; }
void setPopupName(std::optional<std::string> kind) { record().popupName = std::move(kind); }
void setBack(bool back) { record().isBack = back; }
void setExit(bool exit) { record().isExit = exit; }
void setShowScene(bool shown) { record().isShowScene = shown; }
void setNameFile(std::optional<std::string> sceneId) { record().nameFile = std::move(sceneId); }

void pauseUnderOverlay() {
  record().isPause = true;
  record().isShowing = true;
}

// Leaves isExit as it was, as well as isPause: each needs its own setter call.
void clearOverlay() {
  record().isBack = false;
  record().popupName.reset();
  record().isShowing = false;
}

// Assigns over the same object, so references from screenFlags() stay valid and read the initial
// values.
void resetScreenFlags() { record() = ScreenFlags{}; }

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which scene is up and what it is doing: shown, paused under an overlay, asked to go back
// or to quit. Each full-screen scene names itself and marks itself shown; the scene under an
// overlay pauses and resumes; the popup names its kind.
#include <optional>
#include <string>

namespace game {

struct ScreenFlags {
  bool isPause = false;                  // an overlay holds the scene beneath
  bool isShowing = false;                // an overlay is opening or showing
  std::optional<std::string> popupName;  // the overlay's kind
  bool isBack = false;                   // a back press is being handled
  bool isExit = false;                   // the quit popup is up
  bool isShowScene = false;              // the current full-screen scene has finished showing
  std::optional<std::string> nameFile;   // the current full-screen scene's id
};

// Read by anyone; written only through the functions below (screen_flags.cpp).
const ScreenFlags& screenFlags();

void setPause(bool paused);
void setShowing(bool showing);
void setPopupName(std::optional<std::string> kind);
void setBack(bool back);
void setExit(bool exit);
void setShowScene(bool shown);
void setNameFile(std::optional<std::string> sceneId);

// A scene beneath an overlay pauses: isPause and isShowing.
void pauseUnderOverlay();
// The overlay is gone: isBack, popupName and isShowing cleared (isPause is the caller's).
void clearOverlay();

// Back to the initial values (part of resetGlobal).
void resetScreenFlags();

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/focus_nav.h"

#include "game/support/audio_channels.h"
#include "game/support/focus_cursor.h"

namespace game::focusNav {

// Turns key events into focus steps and presses. A screen passes what read returns on to step or
// select, and both depend on whether the cursor is shown, so a key pressed while it is hidden
// neither moves the focus nor presses.
std::optional<Key> read(const keyController::Event& e, bool controllersOnly) {
  auto key = e.press();
  if (!key || (controllersOnly && !key->controller)) return std::nullopt;
  return key;
}

std::optional<int> step(std::optional<int> focused, int count, bool forward, std::optional<int> fallback, bool clamp) {
  if (!focused) return fallback;
  return classControl::getIndexButton(*focused, count, forward ? "next" : "prev", clamp);
}

void select(bool began, bool hasFocus, const Select& actions) {
  const bool pressable = cursorShown() && hasFocus;
  if (began) {
    if (pressable) {
      cursorObject()->effectPress();
      actions.press(engine::TouchPhase::Began);
    }
    return;
  }
  if (pressable) {
    // Hidden before the press ends, so that an action which shows the cursor again is not undone.
    hideCursor();
    actions.press(engine::TouchPhase::Ended);
  } else if (actions.unpressed) {
    actions.unpressed();
  } else if (!cursorShown() && actions.bringBack) {
    // A shown cursor without a focus gets here too, but then nothing happens.
    actions.bringBack();
  }
}

bool buttonEnded(const engine::ButtonEvent& e, bool fromKey) {
  if (e.phase == engine::TouchPhase::Began) {
    classControl::soundTouch();
    if (!fromKey) hideCursor();
    return false;
  }
  return e.phase == engine::TouchPhase::Ended;
}

}  // namespace game::focusNav

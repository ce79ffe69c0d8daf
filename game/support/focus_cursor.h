// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The focus cursor `_Cursor`: the one pointer that shows which control has the focus when
// the game is driven by keys. It lies on the stage outside every scene so it survives scene
// changes, glides from control to control, rings when a control is pressed and hides itself
// after five seconds without use. `getIndexButton` of classControl steps a screen's focus
// list by the same rule on every screen.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "game/support/scene_clock.h"

namespace game {

class FocusCursor : public engine::Group {
 public:
  static constexpr double kIdleMs = 5000;
  static constexpr double kFadeInMs = 150;
  static constexpr double kMoveMs = 100;
  static constexpr const char* kMoveTag = "move_cursor";

  // A ring of the press effect with the base scale it grows from and returns to.
  struct Ring {
    std::shared_ptr<engine::Image> image;
    double dxScale = 1, dyScale = 1;
  };
  Ring circle1, circle2, circle3;
  std::shared_ptr<engine::Image> cursor;  // the pointer; its tip is its position
  bool isShow = false;
  TimerSlot tmr;  // hides the pointer after kIdleMs

  // Builds the pointer and the rings (all transparent) on the stage.
  static std::shared_ptr<FocusCursor> create();

  // Brings the cursor to the front at (x, y): "select" on channel 18 when the pointer moves
  // there, "click2" when it is already there; fades a hidden pointer in; restarts the idle
  // timer.
  void show(double x, double y);
  // show, then jump or glide (100 ms, tagged "move_cursor") the pointer to (x, y).
  void setPosition(double x, double y, bool jump = false);
  // Makes the pointer transparent. The idle timer keeps running.
  void hide();
  // Stops the idle timer, so the pointer stays until hidden.
  void removeTimer();
  // Three rings from the pointer's tip; only while the pointer is fully opaque. done runs
  // when the last ring has faded.
  void effectPress(std::function<void()> done = {});

 private:
  void startIdleTimer();
  TweenSlot fade_;
};

// The application-wide cursor. createCursor makes it (once; again after the runtime has
// been reset and the old one has left the stage); cursorObject gives it, creating it when
// needed, so screens work even before a loading scene has run.
std::shared_ptr<FocusCursor> createCursor();
std::shared_ptr<FocusCursor> cursorObject();
// True when the cursor exists and its pointer is shown.
bool cursorShown();
// Hides the cursor when it exists (never creates it).
void hideCursor();

// The focus a screen reports for the state dump: which screen, which position of its focus
// list (none when nothing is focused) and that item's name.
void reportFocus(const std::string& screen, std::optional<int> index, const std::string& item = "");
// Forgets the report when it still belongs to this screen.
void clearFocus(const std::string& screen);
// {"shown", "x", "y", "alpha", "screen", "index", "item"} for the dump field "cursor".
nlohmann::json dumpCursor();
// Forgets the cursor and the reported focus (a new game starts without either).
void resetFocusCursor();
// Adds "cursor" to the state dump.
void registerCursorDump();

namespace classControl {
// The next focus position in a list of `count` controls: while the cursor is hidden the
// current position (the key only brings the cursor back). "next" goes current + 1 and from
// the last to 1 (the last again with clamp); any other direction goes current - 1 and from
// 1 to the last (1 again with clamp).
int getIndexButton(int current, int count, const std::string& direction, bool clamp = false);
}  // namespace classControl

}  // namespace game

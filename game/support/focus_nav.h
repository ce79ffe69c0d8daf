// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The key walk every screen shares. A screen keeps its own focus list and says which key
// moves where; these helpers do the rest the same way everywhere: read the key out of a
// key controller's event, step the focus along the list, and turn SELECT into a press of
// the focused control with the cursor's ring (or bring the hidden cursor back first).
#include <functional>
#include <optional>
#include <string>

#include "engine/widget/button.h"
#include "game/support/key_controller.h"

namespace game::focusNav {

// A key as a screen's walk sees it: its button, whether it went down or up, and whether it
// comes from a controller (a key not marked isNotController).
using Key = keyController::Key;
using keyController::Button;

// The key of a key controller's event going down or up; none for any other phase, an event
// without a key and, with controllersOnly, a key marked isNotController.
std::optional<Key> read(const keyController::Event& e, bool controllersOnly = true);

// Where a step moves the focus in a list of `count`: the neighbour by getIndexButton (the
// same position while the cursor is hidden), or `fallback` when nothing is focused.
std::optional<int> step(std::optional<int> focused, int count, bool forward, std::optional<int> fallback = std::nullopt,
                        bool clamp = false);

// What SELECT does on a screen.
struct Select {
  // Presses the focused control with the given phase.
  std::function<void(engine::TouchPhase phase)> press;
  // Shows the hidden cursor on the focus (choosing the default focus first when needed).
  std::function<void()> bringBack;
  // Replaces the release's default when nothing was pressed (the default: bringBack while
  // the cursor is hidden).
  std::function<void()> unpressed;
};

// SELECT down: with the cursor shown on a focus, the ring and a "began" press. SELECT up:
// with the cursor shown on a focus, the cursor hides and the press ends; otherwise
// unpressed (or bringBack while the cursor is hidden).
void select(bool began, bool hasFocus, const Select& actions);

// The start of every screen's button handler: a press beginning plays the touch sound and
// hides the cursor unless a key made it (fromKey). True only when the press ended, so the
// screen acts on it.
bool buttonEnded(const engine::ButtonEvent& e, bool fromKey);

}  // namespace game::focusNav

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stretch-compensation factors `_dxScale` and `_dyScale`: 1 on a 5:3 screen. Drawn
// pieces that must keep their shape on a stretched canvas scale by them.
namespace game {

struct DisplayScale {
  double dx = 1;  // `_dxScale`
  double dy = 1;  // `_dyScale`
};

// Read by anyone; written only here (display_scale.cpp).
const DisplayScale& displayScale();

// Publishes the factors the display has worked out (engine::Display::getScale; the toolbox's
// libFunction::publishDisplayScale).
void setDisplayScale(double dx, double dy);

// While held, the window's new factors wait and the last ones stay: a level run plays to its
// end with the factors it started with (its record holds only those, and pickups take their
// size from them), however the window is resized meanwhile. Released, the latest come in.
void holdDisplayScale();
void releaseDisplayScale();

// Back to (1, 1) (part of resetGlobal).
void resetDisplayScale();

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A mask picture: white shows, black hides. It is centred on the masked object's centre
// (a group's origin) and moved by the object's maskX / maskY.
// The shown area is the bounding box of the picture's light pixels, which is exact for the
// bar and slider masks (a light rectangle on black) the game uses.
#include <memory>
#include <string>

#include "engine/core/types.h"

namespace engine {

class Mask {
 public:
  static std::shared_ptr<Mask> load(const std::string& path);              // null when unreadable (logged)
  static std::shared_ptr<Mask> fromBox(double w, double h, Bounds shown);  // for code and tests
  double width() const { return w_; }
  double height() const { return h_; }
  // The shown area in mask coordinates centred on (0, 0).
  const Bounds& shown() const { return shown_; }

 private:
  double w_ = 0, h_ = 0;
  Bounds shown_;
};

}  // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>

#include "engine/display/group.h"

namespace engine {

// A group that clips its children to a w x h box centred on its origin (anchors move the box).
// Clipping is axis-aligned in canvas space, so rotating a container does not rotate its clip.
class Container : public Group {
 public:
  Container() {
    anchorX = 0.5;
    anchorY = 0.5;
  }
  static std::shared_ptr<Container> create(const std::shared_ptr<Group>& parent, double w, double h);
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setSize(double w, double h) override {
    w_ = w;
    h_ = h;
  }
  Bounds localBox() const override;
  bool hitLocal(double lx, double ly) const override;
  void draw(Renderer& r, const Transform& world, const Color& tint, double alpha) override;

 protected:
  double w_ = 0, h_ = 0;
};

}  // namespace engine

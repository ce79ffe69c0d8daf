// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <vector>

#include "engine/display/display_object.h"

namespace engine {

class Group : public DisplayObject {
 public:
  Group() {
    anchorX = 0;
    anchorY = 0;
  }
  ~Group() override;
  // A null parent puts the new object on the stage (as every factory does).
  static std::shared_ptr<Group> create(const std::shared_ptr<Group>& parent = nullptr);

  void insert(std::shared_ptr<DisplayObject> child);             // on top
  void insert(int index, std::shared_ptr<DisplayObject> child);  // 0-based, clamped
  void remove(const std::shared_ptr<DisplayObject>& child);
  void remove(int index);
  void removeAll();
  int numChildren() const { return static_cast<int>(children_.size()); }
  std::shared_ptr<DisplayObject> child(int i) const;  // null out of range
  const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
  int indexOf(const DisplayObject* child) const;  // -1 when not a child
  void toFront(const std::shared_ptr<DisplayObject>& child);
  void toBack(const std::shared_ptr<DisplayObject>& child);
  using DisplayObject::toBack;
  using DisplayObject::toFront;

  // This group as a shared_ptr, for factories called with a Group& (row callbacks).
  std::shared_ptr<Group> self() { return std::static_pointer_cast<Group>(shared_from_this()); }

  bool isGroup() const override { return true; }
  Bounds localBox() const override;  // union of the children, in this group's coordinates
  double width() const override { return localBox().width(); }
  double height() const override { return localBox().height(); }
  bool hitLocal(double lx, double ly) const override;
  void draw(Renderer& r, const Transform& world, const Color& tint, double alpha) override;

 protected:
  void detach(DisplayObject& child);
  std::vector<std::shared_ptr<DisplayObject>> children_;
};

// The parent a factory inserts into: the given group, or the stage.
std::shared_ptr<Group> parentOrStage(const std::shared_ptr<Group>& parent);

}  // namespace engine

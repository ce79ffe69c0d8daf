// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A vertical list of fixed-height rows drawn by a callback, scrolled by dragging.
#include <functional>
#include <memory>
#include <vector>

#include "engine/display/container.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"

namespace engine {

class Tween;

struct ScrollListOptions {
  double x = 0, y = 0;  // top left corner in the parent
  double width = 300, height = 200;
  double rowHeight = 40;
  bool hideBackground = false;  // true: transparent
  Color backgroundColor{1, 1, 1, 1};
  std::function<void(Group& row, int index)> onRowRender;  // index 0-based
};

class ScrollList : public Group {
 public:
  static std::shared_ptr<ScrollList> create(const std::shared_ptr<Group>& parent, ScrollListOptions opts);
  void insertRow();  // rendered at once by onRowRender
  void deleteAllRows();
  int rowCount() const { return static_cast<int>(rows_.size()); }
  std::shared_ptr<Group> row(int i) const;
  void scrollToY(double y, double time = 0);  // content offset: 0 top, negative further down
  void scrollToTop(double time = 0) { scrollToY(0, time); }
  void scrollBy(double dy);  // positive moves the content down
  double scrollY() const { return scrollY_; }
  double minScrollY() const;  // the most negative offset allowed

 private:
  bool onTouch(TouchEvent& e);
  void apply();
  ScrollListOptions opts_;
  std::shared_ptr<Container> clip_;
  std::shared_ptr<Group> content_;
  std::shared_ptr<Rect> bg_;
  std::vector<std::shared_ptr<Group>> rows_;
  std::shared_ptr<Tween> scrollTween_;
  double scrollY_ = 0, dragStartY_ = 0, dragStartScroll_ = 0;
  bool dragging_ = false;
};

}  // namespace engine

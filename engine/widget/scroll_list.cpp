// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/widget/scroll_list.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace engine {

// Builds a vertical list from nested display objects: a clip of fixed size holds the background
// and, above it, a content group whose y is the scroll offset. The offset runs from 0 at the top
// down to minScrollY(). Drags, scrollToY and its tween all write scrollY_, and apply() then copies
// it to the content group.
std::shared_ptr<ScrollList> ScrollList::create(const std::shared_ptr<Group>& parent, ScrollListOptions opts) {
  auto l = std::make_shared<ScrollList>();
  l->opts_ = std::move(opts);
  l->x = l->opts_.x;
  l->y = l->opts_.y;
  auto self = std::static_pointer_cast<Group>(l);
  l->clip_ = std::make_shared<Container>();
  l->clip_->anchorX = 0;
  l->clip_->anchorY = 0;
  l->clip_->setSize(l->opts_.width, l->opts_.height);
  self->insert(l->clip_);
  l->bg_ = std::make_shared<Rect>();
  l->bg_->anchorX = 0;
  l->bg_->anchorY = 0;
  l->bg_->setSize(l->opts_.width, l->opts_.height);
  auto& c = l->opts_.backgroundColor;
  l->bg_->setFillColor(c.r, c.g, c.b, c.a);
  if (l->opts_.hideBackground) {
    l->bg_->alpha = 0;
    l->bg_->isHitTestable = true;  // still catches drags between rows
  }
  l->clip_->insert(l->bg_);
  l->content_ = std::make_shared<Group>();
  l->clip_->insert(l->content_);
  std::weak_ptr<ScrollList> weak = l;
  l->addTouchListener([weak](TouchEvent& e) {
    auto me = weak.lock();
    return me ? me->onTouch(e) : false;
  });
  parentOrStage(parent)->insert(l);
  return l;
}

void ScrollList::insertRow() {
  auto row = std::make_shared<Group>();
  // Read before the push, so the count is the new row's index: the third row of height 40 lands at
  // y = 80.
  row->y = rowCount() * opts_.rowHeight;
  content_->insert(row);
  rows_.push_back(row);
  if (opts_.onRowRender) opts_.onRowRender(*row, rowCount() - 1);
}

void ScrollList::deleteAllRows() {
  content_->removeAll();
  rows_.clear();
  scrollY_ = 0;
  apply();
}

std::shared_ptr<Group> ScrollList::row(int i) const {
  if (i < 0 || i >= rowCount()) return nullptr;
  return rows_[i];
}

// Ten rows of 40 in a height of 200 give -200. Three rows would give +80, which min turns into 0:
// a short list cannot scroll, and std::clamp gets bounds in the right order.
double ScrollList::minScrollY() const { return std::min(0.0, opts_.height - rowCount() * opts_.rowHeight); }

void ScrollList::apply() { content_->y = scrollY_; }

void ScrollList::scrollToY(double y, double time) {
  if (scrollTween_) scrollTween_->cancel();
  scrollTween_.reset();
  double target = std::clamp(y, minScrollY(), 0.0);
  if (time <= 0) {
    scrollY_ = target;
    apply();
    return;
  }
  std::weak_ptr<ScrollList> weak = std::static_pointer_cast<ScrollList>(shared_from_this());
  scrollTween_ = rt().tweens().value(scrollY_, target, {.time = time, .easing = Easing::OutQuad}, [weak](double v) {
    if (auto me = weak.lock()) {
      me->scrollY_ = v;
      me->apply();
    }
  });
}

void ScrollList::scrollBy(double dy) { scrollToY(scrollY_ + dy); }

bool ScrollList::onTouch(TouchEvent& e) {
  if (e.phase == TouchPhase::Began) {
    // A running tween would go on overwriting the offset the drag sets.
    if (scrollTween_) scrollTween_->cancel();
    rt().input().setFocus(shared_from_this(), e.id);
    dragging_ = true;
    dragStartY_ = e.y;
    dragStartScroll_ = scrollY_;
  } else if (e.phase == TouchPhase::Moved && dragging_) {
    // Measured from where the drag began, not added up step by step: a start offset of -50 and a
    // finger moved from 300 to 260 give -90.
    scrollY_ = std::clamp(dragStartScroll_ + (e.y - dragStartY_), minScrollY(), 0.0);
    apply();
  } else if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
    dragging_ = false;
    rt().input().releaseFocus(e.id);
  }
  return true;
}

}  // namespace engine

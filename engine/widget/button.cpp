// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/widget/button.h"

#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace engine {

// Builds a button as a group of up to two pictures and an optional label, and turns touches and
// presses made from code into ButtonEvents for one handler. Touches reach onTouch through the
// listener; it takes focus for the touch id on Began and releases it on Ended or Cancelled, while
// press skips focus and hit testing. Both use showPressed, which keeps pressed_ and the pictures
// in step.
std::shared_ptr<Button> Button::create(const std::shared_ptr<Group>& parent, ButtonOptions opts) {
  auto b = std::make_shared<Button>();
  b->opts_ = std::move(opts);
  b->x = b->opts_.x;
  b->y = b->opts_.y;
  auto self = std::static_pointer_cast<Group>(b);
  auto make = [&](const std::string& file) -> std::shared_ptr<Image> {
    if (file.empty()) return nullptr;
    auto img = std::make_shared<Image>();
    img->load(file);
    // Needs both sizes above zero: 120 by 0 leaves the picture at its loaded size.
    if (b->opts_.width > 0 && b->opts_.height > 0) img->setSize(b->opts_.width, b->opts_.height);
    self->insert(img);
    return img;
  };
  b->normal_ = make(b->opts_.defaultFile);
  b->over_ = make(b->opts_.overFile);
  if (b->over_) b->over_->isVisible = false;
  if (!b->opts_.label.empty()) b->setLabel(b->opts_.label);
  // Weak, because a shared pointer held by the button's own listener would keep the button alive
  // forever.
  std::weak_ptr<Button> weak = b;
  b->addTouchListener([weak](TouchEvent& e) {
    auto me = weak.lock();
    return me ? me->onTouch(e) : false;
  });
  parentOrStage(parent)->insert(b);
  return b;
}

void Button::setLabel(const std::string& s) {
  if (!label_) {
    label_ = std::make_shared<Text>();
    label_->setFont(opts_.font, opts_.fontSize);
    insert(label_);
  }
  label_->setText(s);
}

void Button::setEnabled(bool on) {
  enabled_ = on;
  // Once disabled, onTouch returns early, so a later release would not restore the normal look.
  if (!on && pressed_) showPressed(false);
}

void Button::showPressed(bool on) {
  pressed_ = on;
  if (over_) {
    over_->isVisible = on;
    if (normal_) normal_->isVisible = !on;
  } else if (normal_) {
    normal_->alpha = on ? 0.7 : 1.0;  // no pressed picture: dim the normal one
  }
}

bool Button::onTouch(TouchEvent& e) {
  if (!enabled_) return true;  // a disabled button still hides what is behind it
  ButtonEvent be;
  be.target = this;
  be.name = opts_.name;
  be.x = e.x;
  be.y = e.y;
  bool inside = contentBounds().contains(e.x, e.y);
  be.isInside = inside;
  if (e.phase == TouchPhase::Began) {
    rt().input().setFocus(shared_from_this(), e.id);
    showPressed(true);
    be.phase = TouchPhase::Began;
  } else if (e.phase == TouchPhase::Moved) {
    // Sliding off lifts the button, sliding back presses it again.
    showPressed(inside);
    be.phase = TouchPhase::Moved;
  } else if (e.phase == TouchPhase::Ended) {
    showPressed(false);
    rt().input().releaseFocus(e.id);
    be.phase = inside ? TouchPhase::Ended : TouchPhase::Cancelled;  // released elsewhere: no press
  } else {
    showPressed(false);
    rt().input().releaseFocus(e.id);
    be.phase = TouchPhase::Cancelled;
  }
  if (opts_.onEvent) {
    auto fn = opts_.onEvent;  // the handler may remove the button
    fn(be);
  }
  return true;
}

void Button::press(TouchPhase phase) {
  if (!enabled_) return;
  if (phase == TouchPhase::Began)
    showPressed(true);
  else if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
    showPressed(false);
  ButtonEvent be;
  be.phase = phase;
  be.target = this;
  be.name = opts_.name;
  // The button's own position, as there is no touch point; isInside keeps its default true, so
  // Ended counts as a real press.
  be.x = x;
  be.y = y;
  if (opts_.onEvent) {
    auto fn = opts_.onEvent;
    fn(be);
  }
}

}  // namespace engine

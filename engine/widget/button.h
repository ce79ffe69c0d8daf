// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A button of two pictures (normal, pressed); touch and code end in the same handler.
#include <functional>
#include <memory>
#include <string>

#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/text.h"

namespace engine {

class Button;

struct ButtonEvent {
  TouchPhase phase = TouchPhase::Began;
  Button* target = nullptr;
  std::string name;
  double x = 0, y = 0;
  bool isInside = true;  // for Ended: released over the button (a real press)
};

struct ButtonOptions {
  std::string defaultFile, overFile;  // overFile empty: the default picture, dimmed
  double width = 0, height = 0;       // 0: natural size
  std::string name;
  std::function<void(ButtonEvent&)> onEvent;
  std::string label;  // optional system-font label
  std::string font;
  double fontSize = 20;
  double x = 0, y = 0;
};

class Button : public Group {
 public:
  static std::shared_ptr<Button> create(const std::shared_ptr<Group>& parent, ButtonOptions opts);
  void setEnabled(bool on);
  bool isEnabled() const { return enabled_; }
  // Delivers a press of this phase as if touched (key navigation). Ignored when disabled.
  void press(TouchPhase phase);
  bool isPressed() const { return pressed_; }
  const std::string& buttonName() const { return opts_.name; }
  void setLabel(const std::string& s);
  void setHandler(std::function<void(ButtonEvent&)> fn) { opts_.onEvent = std::move(fn); }

 private:
  bool onTouch(TouchEvent& e);
  void showPressed(bool on);
  ButtonOptions opts_;
  std::shared_ptr<Image> normal_, over_;
  std::shared_ptr<Text> label_;
  bool enabled_ = true, pressed_ = false;
};

}  // namespace engine

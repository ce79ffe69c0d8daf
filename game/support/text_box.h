// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-line text box that the on-screen keyboard types into: a white background that
// opens the keyboard when touched, a clipping area and the text object in it. Long text
// keeps its end in view; a password box shows one "*" per character.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/display/container.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "game/support/keyboard.h"

namespace game {

class TextBox;

struct TextBoxOptions {
  std::shared_ptr<Keyboard> keyboard;     // required
  std::shared_ptr<engine::Group> parent;  // null: the stage
  double width = 100, height = 30;
  double padding = 10;
  std::string type = "text";  // "text", "password", "number"
  std::shared_ptr<libBmf::Font> bmfFont;
  std::optional<double> bmfSize;
  std::optional<double> base, space, lineHeight;
  std::optional<std::string> align;
  std::string font;  // "" : the default system font
  double fontSize = 16;
  bool hideBackground = false;
};

// The text object of a box: what the keyboard types into.
class TextBoxText : public KeyboardInput {
 public:
  std::shared_ptr<libBmf::BmfText> bmf;  // bitmap text
  std::shared_ptr<engine::Text> sys;     // or system text

  void setText(const std::string& text) override;
  const std::string& getText() const { return buffer; }
  void setTextColor(std::optional<double> r = {}, std::optional<double> g = {}, std::optional<double> b = {},
                    std::optional<double> a = {});
  // What the box shows: the buffer, or its mask.
  std::string shownText() const;

  std::shared_ptr<engine::Group> cursorParent() override;
  double textWidth() const override;
  void anchorText(bool right, double x) override;
  bool isEnabled() const override;
  void userInput(const nlohmann::json& event) override;

 private:
  friend std::shared_ptr<TextBox> newTextBox(TextBoxOptions);
  std::weak_ptr<TextBox> box_;
};

// "userInput" as the box re-sends it: the keyboard's fields, and the box as the target.
struct UserInputEvent {
  nlohmann::json data;  // {"name": "userInput", "status": "show" | "hide"}
  TextBox* target = nullptr;
};

class TextBox : public engine::Group {
 public:
  std::shared_ptr<engine::Rect> bg;
  bool isEnabled = true;  // the background's flag: touches open the keyboard only while set
  std::shared_ptr<engine::Container> container;
  std::shared_ptr<TextBoxText> text;
  std::weak_ptr<Keyboard> keyboard;
  nlohmann::json fields = nlohmann::json::object();  // listeners keep their own values here

  void setEnabled(bool on) { isEnabled = on; }
  void setText(const std::string& t) { text->setText(t); }
  std::string getText() const { return text->buffer; }
  // Missing components count as 1.
  void setBackgroundColor(std::optional<double> r = {}, std::optional<double> g = {}, std::optional<double> b = {},
                          std::optional<double> a = {});
  // Missing components count as black, alpha 1.
  void setTextColor(std::optional<double> r = {}, std::optional<double> g = {}, std::optional<double> b = {},
                    std::optional<double> a = {});
  // As a touch released on the background: opens the keyboard for this box when enabled.
  void setFocus();

  engine::ListenerId addUserInputListener(std::function<void(const UserInputEvent&)> fn);
  void removeUserInputListener(engine::ListenerId id);
  void sendUserInput(const nlohmann::json& data);

 private:
  engine::ListenerList<std::function<void(const UserInputEvent&)>> listeners_;
};

// The box, bound to its keyboard; null (logged) without one.
std::shared_ptr<TextBox> newTextBox(TextBoxOptions options);

namespace keyboardFactory {
inline std::shared_ptr<TextBox> newTextBox(TextBoxOptions options) { return game::newTextBox(std::move(options)); }
}  // namespace keyboardFactory

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Touch dispatch (hit testing in reverse drawing order, focus, taps) and raw key events.
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/input/touch.h"

namespace engine {

class DisplayObject;
class Group;

class Input {
 public:
  // A touch in canvas coordinates. Returns true when a listener consumed it (or a modal
  // overlay swallowed it).
  bool touch(TouchPhase phase, double x, double y, int id = 0);
  // Every key listener hears the event; true when one of them returned true.
  bool key(const KeyEvent& e);
  bool key(KeyPhase phase, const std::string& name, int nativeCode = 0);

  // Later events of this touch go straight to obj, wherever they are. Released by a null
  // object, releaseFocus, or after the touch has ended.
  void setFocus(const std::shared_ptr<DisplayObject>& obj, int touchId = 0);
  void releaseFocus(int touchId = 0);
  std::shared_ptr<DisplayObject> focus(int touchId = 0) const;

  ListenerId addKeyListener(std::function<bool(const KeyEvent&)> fn) { return keys_.add(std::move(fn)); }
  void removeKeyListener(ListenerId id) { keys_.remove(id); }

  // Typed text (a physical keyboard, an input method), UTF-8, taken only while text input is
  // on: a game turns it on while a text field has the focus, and the window asks the system
  // for text (SDL_StartTextInput) only then. True when a listener took it.
  bool text(const std::string& utf8);
  void setTextInput(bool on) { textInput_ = on; }
  bool textInput() const { return textInput_; }
  ListenerId addTextListener(std::function<bool(const std::string&)> fn) { return texts_.add(std::move(fn)); }
  void removeTextListener(ListenerId id) { texts_.remove(id); }
  // Touches nothing on the display consumed (behind everything).
  ListenerId addStageTouchListener(std::function<bool(TouchEvent&)> fn) { return stage_.add(std::move(fn)); }
  void removeStageTouchListener(ListenerId id) { stage_.remove(id); }

  // Only this subtree takes touches; all others are swallowed (modal overlays). Null: none.
  void setModalRoot(const std::shared_ptr<DisplayObject>& root) {
    modal_ = root;
    hasModal_ = root != nullptr;
  }
  bool hasModalRoot() const { return hasModal_ && !modal_.expired(); }
  // While blocked (scene transitions) touches are swallowed.
  void setBlocked(bool b) { blocked_ = b; }
  bool blocked() const { return blocked_; }

  // Objects under (x, y) that have touch (or tap) listeners, front to back.
  std::vector<std::shared_ptr<DisplayObject>> hitTest(const std::shared_ptr<DisplayObject>& root, double x, double y,
                                                      bool taps = false) const;
  // Where the mouse pointer is, in canvas coordinates, button held or not (a finger counts
  // while it is down); none before it moved or once it left the window.
  void setPointer(std::optional<Point> p) { pointer_ = p; }
  std::optional<Point> pointer() const { return pointer_; }

  // The touches down now and where they are (a finger held through a change on the screen).
  struct Held {
    int id = 0;
    double x = 0, y = 0;
  };
  std::vector<Held> heldTouches() const;

  // The last key event, for the dump.
  const KeyEvent& lastKey() const { return lastKey_; }
  void clear();

  static constexpr double kTapSlop = 10;  // a touch that moved further is no tap

 private:
  std::optional<Point> pointer_;
  struct Active {
    double xStart = 0, yStart = 0;
    bool moved = false;
    double x = 0, y = 0;  // where it is now
  };
  std::shared_ptr<DisplayObject> dispatchRoot() const;
  ListenerList<std::function<bool(const KeyEvent&)>> keys_;
  ListenerList<std::function<bool(const std::string&)>> texts_;
  bool textInput_ = false;
  ListenerList<std::function<bool(TouchEvent&)>> stage_;
  std::map<int, std::weak_ptr<DisplayObject>> focus_;
  std::map<int, Active> active_;
  std::weak_ptr<DisplayObject> modal_;
  bool hasModal_ = false, blocked_ = false;
  KeyEvent lastKey_;
};

// The key names the game knows, for an SDL key code and an SDL gamepad button ("" for none).
std::string keyNameForKeycode(int sdlKeycode);
std::string keyNameForGamepadButton(int sdlButton);

}  // namespace engine

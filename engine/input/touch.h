#pragma once
// Event records handed to touch, tap and key listeners.
#include <string>

namespace engine {

class DisplayObject;

struct TouchEvent {
  std::string phase;  // "began" "moved" "ended" "cancelled"
  double x = 0, y = 0;            // canvas coordinates
  double xStart = 0, yStart = 0;  // where this touch began
  int id = 0;                     // 0 for the mouse
  double time = 0;                // virtual ms
  DisplayObject* target = nullptr;  // the object whose listener is running (null: stage)
};

struct TapEvent {
  double x = 0, y = 0;
  int numTaps = 1;
  DisplayObject* target = nullptr;
};

struct KeyEvent {
  std::string keyName;     // DESIGN names: "left" "center" "back" "a" "buttonA" ...
  int nativeKeyCode = 0;   // SDL keycode, or kGamepadCodeBase + button for gamepads
  std::string phase;       // "down" "up"
  std::string device;      // "keyboard", "gamepad" or "script"
};

inline constexpr int kGamepadCodeBase = 0x4000'0000 + 0x1000;

}  // namespace engine

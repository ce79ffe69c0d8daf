// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Event records handed to touch, tap and key listeners.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };
enum class KeyPhase { Down, Up };

// The phases as text, where text is what is written or read: the driver's scripts
// ("touch began X Y", "key down NAME") and records the game sends as data.
inline const char* toText(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  return "";
}
inline const char* toText(KeyPhase p) { return p == KeyPhase::Down ? "down" : "up"; }
inline std::optional<TouchPhase> touchPhaseFromText(std::string_view s) {
  if (s == "began") return TouchPhase::Began;
  if (s == "moved") return TouchPhase::Moved;
  if (s == "ended") return TouchPhase::Ended;
  if (s == "cancelled") return TouchPhase::Cancelled;
  return std::nullopt;
}
inline std::optional<KeyPhase> keyPhaseFromText(std::string_view s) {
  if (s == "down") return KeyPhase::Down;
  if (s == "up") return KeyPhase::Up;
  return std::nullopt;
}

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  double x = 0, y = 0;              // canvas coordinates
  double xStart = 0, yStart = 0;    // where this touch began
  int id = 0;                       // 0 for the mouse
  double time = 0;                  // virtual ms
  DisplayObject* target = nullptr;  // the object whose listener is running (null: stage)
};

struct TapEvent {
  double x = 0, y = 0;
  int numTaps = 1;
  DisplayObject* target = nullptr;
};

struct KeyEvent {
  std::string keyName;    // DESIGN names: "left" "center" "back" "a" "buttonA" ...
  int nativeKeyCode = 0;  // SDL keycode, or kGamepadCodeBase + button for gamepads
  KeyPhase phase = KeyPhase::Down;
  std::string device;  // "keyboard", "gamepad" or "script"
};

inline constexpr int kGamepadCodeBase = 0x4000'0000 + 0x1000;

}  // namespace engine

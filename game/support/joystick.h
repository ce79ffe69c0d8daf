// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// stick: an on-screen analogue stick. A dial, an inner knob that follows the finger
// within the travel radius, and an invisible touch knob that holds the finger. Every tick
// while started it hands its owner the finger's displacement as a direction (joyX, joyY in
// -1..1, y downwards), an angle (0 up, clockwise) and a strength, or "idle" (nullopt).
//
// The group's origin is the stick's centre, so moving the group to a point puts the stick
// there, and scaling it keeps the centre in place.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/types.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"
#include "game/support/scene_clock.h"

namespace engine {
class Tween;
}

namespace game {

class Joystick;

namespace stick {

// Creation parameters; an absent value takes the default the comment gives.
struct Params {
  std::optional<std::string> outerImage;          // none or "": a white circle
  std::optional<double> outerRadius;              // 60
  std::optional<double> outerAlpha;               // 1; 0 becomes 0.01 so the ring stays touchable
  std::optional<std::string> innerImage;          // none or "": a black circle
  std::optional<double> innerRadius;              // 24
  std::optional<double> innerAlpha;               // 1
  std::optional<double> innerWidth, innerHeight;  // the image's size when both are given
  std::optional<double> ghost;                    // fill opacity of the touch knob: 0.01; 0 becomes 0.01
  std::optional<double> ghostRadius;              // half the inner knob's width
  std::optional<double> position_x;               // 15
  std::optional<double> position_y;               // stage height - 15 - the ring's height
  std::optional<std::string> backgroundImage;
  std::optional<double> background_x, background_y;  // 0
  std::optional<double> backgroundAlpha;             // 1
  std::optional<double> backgroundWidth, backgroundHeight;
  std::optional<double> joystickAlpha;  // 1: the group's resting opacity
  bool joystickFade = false;
  std::optional<double> joystickFadeDelay;     // 2000 ms
  std::optional<double> joystickAlphaFadeOut;  // 1, and never below joystickAlpha: in-use opacity
  std::optional<double> joyMax;                // half the ring's width
  std::function<void(Joystick&)> onMove;       // every tick while started
};

// Builds the stick at (position_x, position_y), started, outputs idle. parent may be null
// (the stick is then not inserted anywhere).
std::shared_ptr<Joystick> newJoystick(const Params& p, const std::shared_ptr<engine::Group>& parent = nullptr);

// The output for a displacement (dx, dy) on a stick of travel radius joyMax: the unit
// direction scaled by min(length, joyMax) / joyMax. Shared with the key steering.
struct Output {
  double joyX = 0, joyY = 0, joyVector = 0, joyAngle = 0;
};
Output computeOutput(double dx, double dy, double joyMax);

// Rounds half up (towards +infinity) to `places` decimals.
double round(double value, int places);

}  // namespace stick

class Joystick : public engine::Group {
 public:
  ~Joystick() override;

  // Outputs: numbers while a finger holds the stick, nullopt while idle.
  std::optional<double> joyX, joyY, joyVector, joyAngle;
  double joyCentreX = 0, joyCentreY = 0;
  double joyMax = 0;
  bool isStart = false;

  bool fadeEffect = false;
  double fadeEffectAlpha = 1;  // resting opacity
  double fadeEffectDelay = 2000;
  double fadeOutAlpha = 1;  // in-use opacity
  TweenSlot tween;          // the running fade

  std::shared_ptr<engine::DisplayObject> joystickBackground;
  std::shared_ptr<engine::DisplayObject> joystickOuter;
  std::shared_ptr<engine::DisplayObject> joystickInner;

  // The invisible knob that holds the finger.
  struct Knob : public engine::Circle {
    bool isFocus = false;   // holds the touch focus
    bool flag = false;      // anchored to the finger
    double x0 = 0, y0 = 0;  // the finger's offset from the knob when it anchored
  };
  std::shared_ptr<Knob> joystickTouch;

  void joystickStop();
  void joystickStart();

  // For an owner that catches a touch elsewhere (the player's touch area): centre the stick
  // on that canvas point and give the knob this touch, focused and not yet anchored.
  void grabTouch(double canvasX, double canvasY, int touchId);
  // Lets the touch go (the owner's own "ended"), as the knob's "ended" does.
  void releaseTouch(int touchId);

  // Outputs from the knob's current position.
  void computeFromKnob();
  void placeInner();

 private:
  friend std::shared_ptr<Joystick> stick::newJoystick(const stick::Params&, const std::shared_ptr<engine::Group>&);
  void setIdle();
  void fadeTo(double target, double time, double delay = 0);
  void fadeIn();
  void gripKnob(const engine::TouchEvent& e);
  void listenTouches(bool on);
  void subscribeTick(bool on);
  bool onOuterTouch(engine::TouchEvent& e);
  bool onKnobTouch(engine::TouchEvent& e);
  void endTouch(int touchId);

  std::function<void(Joystick&)> onMove_;
  ListenerSlot tick_, outerTouch_, knobTouch_;
  int touchId_ = 0;
};

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Steering of the player fish: the floating joystick on the touch area, the four direction
// keys with their ramps, the rule that picks one source, turning, the movement step with
// its bounds, and the camera scroll of groupGame.
//
// Wiring (classMyFish owns one):
//   construction:   steering_ = game::Steering::create({
//                     .fish = obj,                         // what moves: its x, y in groupGame
//                     .camera = groupGame,                 // its x, y are the camera
//                     .notice = groupNotice,               // optional, follows the fish
//                     .bgWidth = BW, .bgHeight = BH,       // background's displayed size
//                     .speed = [w] { ... move speed ... },
//                     .bodySize = [w] { ... {fishW, fishH} displayed ... },
//                     .isLeft = [w] { ... obj->isLeft ... },
//                     .turn = [w](bool faceLeft) { ... isLeft = faceLeft, isSlew, body, frameSlew ... },
//                     .viaScene = [w] { ... viaScene() ... },
//                     .noticeHeight = [w] { ... board image height ... }});  // optional
//                   (w = weak_from_this(); every hook does nothing once the fish is gone)
//   level build:    insertBgTouchOnGroup(root) and insertJoystickOnGroup(root) forward here
//   end of glide:   steering_->run();
//   pause / resume: steering_->pause(); / steering_->resume();
//   stop:           steering_->stop();
//   remove:         steering_->remove();
//   swim-off turn:  steering_->turnFish(targetX - fish->x);
// Fields isJoystick, isController and controllerLeft/Right/Up/Down are public for dumps.
// With the "steering" setting "pointer" (--steering pointer) the key tick also steers toward
// the mouse pointer, the keys first; touches then start no joystick.
// run() first calls the run hook: start-up puts the autopilot's switch there (--autoplay).
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/core/events.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "game/support/joystick.h"
#include "game/support/key_controller.h"
#include "game/support/scene_clock.h"

namespace game {

namespace steering {

inline constexpr double kTurnThreshold = 0.3;   // strictly greater turns
inline constexpr double kMoveThreshold = 0.35;  // |input| at least this moves
inline constexpr int kRampStep = 1;
inline constexpr int kRampDecay = 3;
inline constexpr int kRampCap = 30;
inline constexpr double kKeyVectorRadius = 15;
inline constexpr double kScrollBandX = 200;
inline constexpr double kScrollBandY = 150;
inline constexpr double kCameraSlower = 3;  // camera speed = move speed - 3
inline constexpr double kBottomRoom = 10;   // the fish may sink this far below the screen
inline constexpr double kTopStrip = 73;     // the HUD bar: no steering touches there

// One steering input: each component in -1..1 (y downwards), or nullopt for an idle source.
struct Input {
  std::optional<double> joyX, joyY;
  bool idle() const { return !joyX && !joyY; }
};

// Key displacement to input: the joystick's formula on a radius of 15.
Input keyVector(double dx, double dy);

// Pointer steering (the "steering" setting "pointer", for mouse players): the fish swims
// toward the pointer at the stick's full deflection, and stops once the pointer is within
// the dead zone, or within one step (so it never swings across the pointer).
inline constexpr double kPointerDeadZone = 12;
// The input for a pointer at (dx, dy) from the fish's centre, for a fish moving speed a tick.
Input pointerVector(double dx, double dy, double speed);

// The four key ramps of the key tick.
struct KeyRamps {
  int left = 0, right = 0, up = 0, down = 0;
  // One tick with the held flags; the displacement it picks, or nullopt when none.
  std::optional<std::pair<double, double>> tick(bool l, bool r, bool u, bool d);
};

// The new facing (true = left) for a horizontal input, or nullopt when the fish keeps its way.
std::optional<bool> turnTarget(std::optional<double> h, bool isLeft);

// One movement step's world, in groupGame coordinates; camX, camY are groupGame's x, y.
struct Frame {
  double x = 0, y = 0;
  double camX = 0, camY = 0;
  double fishW = 0, fishH = 0;
  double bgW = 0, bgH = 0;
  double screenW = 800, screenH = 480;
};
struct StepResult {
  bool movedX = false, movedY = false;
};
StepResult moveFish(Frame& f, const Input& in, double speed);

// The camera's limits on one axis for a background of size bg on a screen of size screen.
double cameraLimit(double bg, double screen);

}  // namespace steering

class Steering : public std::enable_shared_from_this<Steering> {
 public:
  struct Hooks {
    std::weak_ptr<engine::DisplayObject> fish = {};
    std::weak_ptr<engine::Group> camera = {};
    std::weak_ptr<engine::DisplayObject> notice = {};
    double bgWidth = 0;
    double bgHeight = 0;
    std::function<double()> speed = {};
    std::function<std::pair<double, double>()> bodySize = {};  // absent: the fish's drawn box
    std::function<bool()> isLeft = {};
    std::function<void(bool faceLeft)> turn = {};
    std::function<void()> viaScene = {};
    std::function<double()> noticeHeight = {};  // absent: the notice object's height
    std::function<void()> placeNotice = {};     // absent: at fish x + 50, over the fish
  };

  static std::shared_ptr<Steering> create(Hooks hooks);

  // Called at the start of every run(), before the stick comes on. Start-up sets it once;
  // play knows nothing of who listens.
  static void setRunHook(std::function<void()> hook);
  ~Steering();

  void insertBgTouchOnGroup(const std::shared_ptr<engine::Group>& group);
  void insertJoystickOnGroup(const std::shared_ptr<engine::Group>& group);

  void run();     // steering live: joystick, key tick, keys, touch area
  void pause();   // joystick, key tick and keys off; the touch area stays
  void resume();  // back on, every flag cleared
  void stop();    // everything off
  void remove();  // off, and the joystick and touch area off the screen

  // The single steering entry: turn, then move (and poll viaScene).
  void fishControl(const steering::Input& in);
  void turnFish(std::optional<double> h);

  // The key tick and the joystick callback, one step each (the runtime calls them).
  void keyTick();
  void onJoystick(const Joystick& j);
  bool onKeyController(const keyController::Event& e);

  bool isJoystick = false, isController = false;
  bool isPointer = false;  // the "steering" setting is "pointer": the fish follows the mouse
  bool controllerLeft = false, controllerRight = false, controllerUp = false, controllerDown = false;
  steering::KeyRamps ramps;

  std::shared_ptr<Joystick> joystick;
  std::shared_ptr<engine::Rect> bgtouch;

 private:
  explicit Steering(Hooks hooks) : hooks_(std::move(hooks)) {}
  void build();
  void clearFlags();
  void keysOn();
  void keysOff();
  void touchAreaOn();
  void grabHeldTouch();
  void touchAreaOff();
  bool onBgTouch(engine::TouchEvent& e);
  steering::Input pointerInput() const;  // idle without a pointer
  void stopStick();

  Hooks hooks_;
  ListenerSlot keyTick_, bgTouch_;
  ListenerSlot keyEvents_;
  bool stopping_ = false;
};

}  // namespace game

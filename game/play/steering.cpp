// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/steering.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "game/play/run_input.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/settings_keys.h"
#include "game/support/lib_function.h"
#include "game/support/key_controller.h"

namespace game {

namespace steering {

Input keyVector(double dx, double dy) {
  auto o = stick::computeOutput(dx, dy, kKeyVectorRadius);
  return Input{o.joyX, o.joyY};
}

Input pointerVector(double dx, double dy, double speed) {
  double d = std::sqrt(dx * dx + dy * dy);
  // The dead zone of 12 also keeps d above 0 for the division. An offset of (30, 40) at speed 6
  // gives d 50 and (0.6, 0.8). Inside the zone the result is 0, 0 and not an empty Input, so
  // idle() is false and the key tick still counts as steering.
  if (!(d > std::max(kPointerDeadZone, speed))) return Input{0.0, 0.0};
  return Input{dx / d, dy / d};
}

std::optional<std::pair<double, double>> KeyRamps::tick(bool l, bool r, bool u, bool d) {
  auto step = [](int& ramp, bool held) {
    // A held key climbs by 1 a tick up to 30, a released one falls by 3 down to 0: from 10 it goes
    // 7, 4, 1, 0.
    ramp = held ? std::min(ramp + kRampStep, kRampCap) : std::max(ramp - kRampDecay, 0);
  };
  step(left, l);
  step(right, r);
  step(up, u);
  step(down, d);
  // With no key held the fish stops at once; the slow fall matters just while another key is down.
  if (!l && !r && !u && !d) left = right = up = down = 0;

  // Left wins over right, up over down.
  auto vertical = [this]() -> double {
    if (up > 0) return -up;
    if (down > 0) return down;
    return 0;
  };
  // A falling ramp still outranks the other side. Changing from left at 6 to right gives -3 on the
  // first tick, with left at 3, and +2 on the second, with left at 0.
  if (left > 0) return std::make_pair(static_cast<double>(-left), vertical());
  if (right > 0) return std::make_pair(static_cast<double>(right), vertical());
  if (up > 0) return std::make_pair(0.0, static_cast<double>(-up));
  if (down > 0) return std::make_pair(0.0, static_cast<double>(down));
  return std::nullopt;
}

std::optional<bool> turnTarget(std::optional<double> h, bool isLeft) {
  if (!h || *h == 0) return std::nullopt;
  // An answer comes just when the facing has to change, so the turn hook is not called again for a
  // fish already facing that way.
  if (*h > kTurnThreshold && isLeft) return false;
  if (*h < -kTurnThreshold && !isLeft) return true;
  return std::nullopt;
}

// Half the surplus, because the camera offset runs both ways from 0: a background of 1200 on a
// screen of 800 gives 200, so camX stays within -200 to 200.
double cameraLimit(double bg, double screen) {
  // A background no larger than the screen gives the camera nowhere to go.
  return std::max(0.0, (bg - screen) / 2);
}

namespace {

double clampTo(double v, double lo, double hi) {
  // The upper bound is applied first, so when lo is above hi, as for a fish wider than the screen,
  // the result is lo.
  v = std::min(v, hi);
  return std::max(v, lo);
}

}  // namespace

// Works on the caller's Frame in place, one axis at a time; an axis whose input is empty or below
// the threshold keeps both its position and its camera.
StepResult moveFish(Frame& f, const Input& in, double s) {
  StepResult r;
  if (in.joyX && std::abs(*in.joyX) >= kMoveThreshold) {
    const double jx = *in.joyX;
    // Positions are kept whole by rounding down, so from 100 a step of 2.5 ends at 102 to the
    // right and at 97 to the left.
    f.x = std::floor(f.x + jx * s);
    // Screen x is f.x + camX, hence the subtraction: with a screen of 800, a fish 100 wide and
    // camX -200, x may run from 250 to 950.
    f.x = clampTo(f.x, f.fishW / 2 - f.camX, f.screenW - f.fishW / 2 - f.camX);
    // The camera scrolls when the fish is inside the band and heading for that edge, so swimming
    // back toward the middle does not scroll.
    if ((f.x <= kScrollBandX - f.camX && jx < 0) || (f.x >= f.screenW - kScrollBandX - f.camX && jx > 0)) {
      const double lim = cameraLimit(f.bgW, f.screenW);
      // The camera moves against the fish: speed 8 at full right takes camX down by 5. The fish
      // was clamped with the old camX, so the room this opens counts from the next step.
      f.camX = clampTo(std::floor(f.camX - jx * (s - kCameraSlower)), -lim, lim);
    }
    // Tells that the input was strong enough, even when the clamp left the fish where it was.
    r.movedX = true;
  }
  if (in.joyY && std::abs(*in.joyY) >= kMoveThreshold) {
    const double jy = *in.joyY;
    f.y = std::floor(f.y + jy * s);
    f.y = clampTo(f.y, f.fishH / 2 - f.camY, f.screenH - f.fishH / 2 - f.camY + kBottomRoom);
    if ((f.y <= kScrollBandY - f.camY && jy < 0) || (f.y >= f.screenH - kScrollBandY - f.camY && jy > 0)) {
      const double lim = cameraLimit(f.bgH, f.screenH);
      f.camY = clampTo(std::floor(f.camY - jy * (s - kCameraSlower)), -lim, lim);
    }
    r.movedY = true;
  }
  return r;
}

}  // namespace steering

std::shared_ptr<Steering> Steering::create(Hooks hooks) {
  // The constructor is private, so make_shared cannot reach it. build() has to wait until a
  // shared_ptr owns the object, because weak_from_this() is empty before that.
  auto s = std::shared_ptr<Steering>(new Steering(std::move(hooks)));
  s->build();
  return s;
}

Steering::~Steering() = default;

void Steering::build() {
  std::weak_ptr<Steering> weak = weak_from_this();

  stick::Params p;
  p.outerImage = "";
  p.outerRadius = 75;
  p.outerAlpha = 0;
  p.innerImage = config().path.image + "joystickInner.png";
  p.innerAlpha = 0.6;
  p.innerWidth = 80;
  p.innerHeight = 80;
  p.backgroundImage = config().path.image + "joystickDial.png";
  p.background_x = 0;
  p.background_y = 0;
  p.backgroundAlpha = 0.6;
  p.backgroundWidth = 180;
  p.backgroundHeight = 180;
  p.position_x = 20;
  p.position_y = 340;
  p.ghost = 0;
  p.joystickAlpha = 0;
  p.joystickFade = true;
  p.joystickFadeDelay = 0;
  isPointer = runInput::pointerSteering(engine::rt().settings().getOr(settings::kSteering, "joystick") == "pointer");
  // Steering owns the joystick, so a strong pointer in its callback would form a cycle and neither
  // would be freed.
  p.onMove = [weak](Joystick& j) {
    if (auto self = weak.lock()) self->onJoystick(j);
  };
  joystick = stick::newJoystick(p);
  // The stick stays off until run() starts it.
  joystick->joystickStop();
  libFunction::keepScaled(joystick);

  // Everything but the HUD strip; unseen, but it takes the touches nothing else took.
  bgtouch = std::make_shared<engine::Rect>();
  bgtouch->x = kScreenW / 2.0;
  // The centre moves down by half the strip to match the reduced height: on a 480 screen the area
  // is 407 high around 276.5, so it covers 73 to 480.
  bgtouch->y = kScreenH / 2.0 + steering::kTopStrip / 2;
  bgtouch->setSize(kScreenW, kScreenH - steering::kTopStrip);
  bgtouch->alpha = 0;
  bgtouch->isHitTestable = true;
  bgtouch->name = "bgtouch";
}

void Steering::insertBgTouchOnGroup(const std::shared_ptr<engine::Group>& group) {
  if (group && bgtouch) group->insert(bgtouch);
}

void Steering::insertJoystickOnGroup(const std::shared_ptr<engine::Group>& group) {
  if (group && joystick) group->insert(joystick);
}

// The ramps are not touched here; the first key tick that finds no key held sets them to 0.
void Steering::clearFlags() {
  isJoystick = isController = false;
  controllerLeft = controllerRight = controllerUp = controllerDown = false;
}

void Steering::keysOn() {
  std::weak_ptr<Steering> weak = weak_from_this();
  // The isSet() checks make repeated calls harmless: a second frame listener would move the fish
  // twice a frame.
  if (!keyTick_.isSet()) {
    listenEnterFrame(keyTick_, [weak] {
      if (auto self = weak.lock()) self->keyTick();
    });
  }
  if (!keyEvents_.isSet()) {
    keyController::listen(keyEvents_, weak, &Steering::onKeyController);
  }
}

void Steering::keysOff() {
  keyTick_.remove();
  keyEvents_.remove();
}

void Steering::touchAreaOn() {
  if (bgTouch_.isSet() || !bgtouch) return;
  std::weak_ptr<Steering> weak = weak_from_this();
  listenTouch(bgTouch_, bgtouch, [weak](engine::TouchEvent& e) {
    auto self = weak.lock();
    return self ? self->onBgTouch(e) : false;
  });
}

void Steering::touchAreaOff() { bgTouch_.remove(); }

namespace {
std::function<void()>& runHook() {
  // One hook shared by all Steering objects, made on first use, so it can be set before any of
  // them exists.
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void Steering::setRunHook(std::function<void()> hook) { runHook() = std::move(hook); }

void Steering::run() {
  // --autoplay: the bot takes the stick the first time a fish can be steered.
  if (runHook()) runHook()();
  // The stick first, so that its callback runs before the key tick every tick.
  joystick->joystickStart();
  clearFlags();
  keysOn();
  touchAreaOn();
  // Has to come after joystickStart(), because it gives up when the stick is not started.
  grabHeldTouch();
}

// A finger held down while the fish could not be steered (through a death and the entrance
// after it) steers again at once: the stick takes it where it is now, as a new touch there.
void Steering::grabHeldTouch() {
  if (!joystick || !joystick->isStart || isPointer || !bgtouch) return;
  auto& in = engine::rt().input();
  for (const auto& t : in.heldTouches()) {
    const auto f = in.focus(t.id);
    // A touch nobody holds, or one held by the stick or the touch area, may steer; the first that
    // fits is taken and the rest are ignored.
    if (f && f != joystick->joystickTouch && f != bgtouch) continue;  // a button's press
    if (t.y < steering::kTopStrip) continue;                          // on the HUD bar
    joystick->grabTouch(t.x, t.y, t.id);
    return;
  }
}

void Steering::stopStick() {
  // The stick reports its idle state once more as it stops: that is no tick's steering.
  stopping_ = true;
  joystick->joystickStop();
  stopping_ = false;
}

// The touch area keeps listening, so a finger lifted during the pause is still released from the
// stick.
void Steering::pause() {
  stopStick();
  keysOff();
}

// Unlike run(), this neither calls the run hook nor picks up a finger already held down.
void Steering::resume() {
  joystick->joystickStart();
  clearFlags();
  keysOn();
}

void Steering::stop() {
  stopStick();
  keysOff();
  touchAreaOff();
}

void Steering::remove() {
  // stop() uses the joystick and the touch area, so it goes before they leave the screen.
  stop();
  if (joystick) joystick->removeSelf();
  if (bgtouch) bgtouch->removeSelf();
}

bool Steering::onBgTouch(engine::TouchEvent& e) {
  if (e.phase == engine::TouchPhase::Began) {
    if (joystick->isStart && !isPointer) joystick->grabTouch(e.x, e.y, e.id);
  } else if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
    // Not tied to isStart, unlike the grab above, so the stick can let go of a finger even while
    // it is stopped.
    joystick->releaseTouch(e.id);
  }
  return true;
}

bool Steering::onKeyController(const keyController::Event& e) {
  using keyController::Button;
  auto key = e.press();
  if (!key || !key->controller || !key->button) return false;
  const bool held = key->began;
  switch (*key->button) {
    case Button::Left: controllerLeft = held; break;
    case Button::Right: controllerRight = held; break;
    case Button::Up: controllerUp = held; break;
    case Button::Down: controllerDown = held; break;
    default: break;
  }
  // The event is reported as not consumed, so steering does not take the keys from other
  // listeners.
  return false;
}

void Steering::keyTick() {
  // The keys held go through the run's record (or come from it, replaying).
  const std::uint8_t held = runInput::keys(static_cast<std::uint8_t>(
      (controllerLeft ? runRecord::kKeyLeft : 0) | (controllerRight ? runRecord::kKeyRight : 0) |
      (controllerUp ? runRecord::kKeyUp : 0) | (controllerDown ? runRecord::kKeyDown : 0)));
  auto d = ramps.tick(held & runRecord::kKeyLeft, held & runRecord::kKeyRight, held & runRecord::kKeyUp,
                      held & runRecord::kKeyDown);
  steering::Input in = d ? steering::keyVector(d->first, d->second) : steering::Input{};
  isController = true;
  // The keys steer just while the stick is idle, and onJoystick() makes the matching test on
  // isController. The pointer gets its turn when the keys give nothing. An idle Input is still
  // passed on, because fishControl() also polls viaScene.
  if (!isJoystick) {
    if (in.idle() && isPointer) in = pointerInput();
    fishControl(in);
  }
  // Cleared after the step, so the stick may steer again from its next callback.
  if (in.idle()) isController = false;
}

steering::Input Steering::pointerInput() const {
  auto fish = hooks_.fish.lock();
  std::optional<double> px, py;
  if (auto at = engine::rt().input().pointer()) {
    px = at->x;
    py = at->y;
  }
  // Called before the check for a missing position, so ticks without a pointer pass through it
  // too.
  runInput::pointer(px, py);
  if (!fish || !px || !py) return {};
  engine::Point c = fish->localToContent(0, 0);
  return steering::pointerVector(*px - c.x, *py - c.y, hooks_.speed ? hooks_.speed() : 0);
}

void Steering::onJoystick(const Joystick& j) {
  std::optional<double> joyX = j.joyX, joyY = j.joyY;
  // Works on copies, since j is const; the report made while stopping is kept out of runInput.
  if (!stopping_) runInput::stick(joyX, joyY);
  isJoystick = true;
  if (!isController) fishControl(steering::Input{joyX, joyY});
  if (!joyX && !joyY) isJoystick = false;
}

void Steering::turnFish(std::optional<double> h) {
  if (!hooks_.isLeft || !hooks_.turn) return;
  if (auto t = steering::turnTarget(h, hooks_.isLeft())) hooks_.turn(*t);
}

void Steering::fishControl(const steering::Input& in) {
  // Turning comes before the move, so a body size read through the hook below belongs to the new
  // facing.
  turnFish(in.joyX);

  auto fish = hooks_.fish.lock();
  auto cam = hooks_.camera.lock();
  if (fish && cam) {
    steering::Frame f;
    f.x = fish->x;
    f.y = fish->y;
    f.camX = cam->x;
    f.camY = cam->y;
    if (hooks_.bodySize) {
      auto [w, h] = hooks_.bodySize();
      f.fishW = w;
      f.fishH = h;
    } else {
      auto b = fish->contentBounds();
      f.fishW = b.xMax - b.xMin;
      f.fishH = b.yMax - b.yMin;
    }
    f.bgW = hooks_.bgWidth;
    f.bgH = hooks_.bgHeight;
    f.screenW = kScreenW;
    f.screenH = kScreenH;
    // Without a speed hook the fish can turn but does not swim.
    const double speed = hooks_.speed ? hooks_.speed() : 0;
    auto r = steering::moveFish(f, in, speed);
    fish->x = f.x;
    fish->y = f.y;
    cam->x = f.camX;
    cam->y = f.camY;
    // A placeNotice hook takes over completely; the notice object is moved here just when there is
    // none.
    if (hooks_.placeNotice) {
      if (r.movedX || r.movedY) hooks_.placeNotice();
    } else if (auto notice = hooks_.notice.lock()) {
      if (r.movedX) notice->x = f.x + 50;
      if (r.movedY) {
        const double nh = hooks_.noticeHeight ? hooks_.noticeHeight() : notice->height();
        // Sets the notice's lower edge on the fish's upper edge: fish y 200, heights 40 and 60
        // give 150.
        notice->y = f.y - (nh / 2 + f.fishH / 2);
      }
    }
  }
  // Runs on every call, even with idle input or without a fish, and after the new positions are
  // written, so the hook sees them.
  if (hooks_.viaScene) hooks_.viaScene();
}

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/joystick.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/runtime.h"
#include "engine/core/tween.h"
#include "engine/display/image.h"
#include "engine/input/input.h"
#include "game/state/game_config.h"

namespace game {

namespace stick {

// Builds a touch stick and turns the finger's place into a direction. Touches move a faint touch
// knob; computeFromKnob passes its offset from the centre to computeOutput and stores the results,
// and placeInner draws the inner knob from them. On each frame the tick hands the stick to
// onMove_. Empty outputs mean idle, which placeInner draws as centred. joystickStop removes the
// tick and touch listeners, and joystickStart sets them up again.
double round(double value, int places) {
  const double f = std::pow(10.0, places);
  return std::floor(value * f + 0.5) / f;
}

Output computeOutput(double dx, double dy, double joyMax) {
  Output o;
  // Written as a negation so that NaN lands here too; the divisions below need a positive joyMax.
  if (!(joyMax > 0)) return o;  // a stick without travel gives no direction
  // The distance is capped but the direction kept. An offset of (30, -40) with joyMax 25 has
  // length 50, capped to 25: joyVector 1, joyX 0.6, joyY -0.8.
  double d = std::min(std::sqrt(dx * dx + dy * dy), joyMax);
  // Adding 90 makes up 0, right 90, down 180 and left 270. Up-left comes out as -45 and becomes
  // 315 on the next line. A knob exactly at the centre reads 90.
  double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi + 90.0;
  if (angle < 0) angle += 360.0;
  const double rad = angle * std::numbers::pi / 180.0;
  // Rounding removes the residue of sin and cos, so straight down gives a joyX of exactly 0 and
  // not some 1e-16.
  const double x = round(std::sin(rad) * d, 12);
  const double y = round(std::cos(rad) * d, 12);
  o.joyVector = d / joyMax;
  o.joyAngle = angle;
  o.joyX = x / joyMax;
  // The cosine is positive upwards while screen y grows downwards, hence the sign change.
  o.joyY = -y / joyMax;
  // -0 reads as 0 to everyone downstream.
  if (o.joyX == 0) o.joyX = 0;
  if (o.joyY == 0) o.joyY = 0;
  return o;
}

namespace {

bool blank(const std::optional<std::string>& s) { return !s || s->empty(); }

// NaN and infinity count as not given.
double orDefault(const std::optional<double>& v, double def) { return v && std::isfinite(*v) ? *v : def; }

}  // namespace

std::shared_ptr<Joystick> newJoystick(const Params& p, const std::shared_ptr<engine::Group>& parent) {
  auto j = std::shared_ptr<Joystick>(new Joystick());
  // Hit testing skips a transparent group's children unless the group lets them through:
  // the player's stick rests at opacity 0 and must still take a touch.
  j->isHitTestable = true;
  if (parent) parent->insert(j);

  const double outerRadius = orDefault(p.outerRadius, 60);
  double outerAlpha = orDefault(p.outerAlpha, 1);
  if (outerAlpha == 0) outerAlpha = 0.01;
  const double innerRadius = orDefault(p.innerRadius, 24);
  const double innerAlpha = orDefault(p.innerAlpha, 1);
  double ghost = orDefault(p.ghost, 0.01);
  if (ghost == 0) ghost = 0.01;

  // Background dial, centred on the ring's centre moved by its offsets.
  if (!blank(p.backgroundImage)) {
    std::shared_ptr<engine::Image> bg;
    // A size is used only when both numbers are given; one alone is ignored.
    if (p.backgroundWidth && p.backgroundHeight) {
      bg = engine::Image::create(j, *p.backgroundImage, *p.backgroundWidth, *p.backgroundHeight);
    } else {
      bg = engine::Image::create(j, *p.backgroundImage);
    }
    bg->x = orDefault(p.background_x, 0);
    bg->y = orDefault(p.background_y, 0);
    bg->alpha = orDefault(p.backgroundAlpha, 1);
    j->joystickBackground = bg;
  }

  // Outer ring: what a touch on the stick lands on.
  if (!blank(p.outerImage)) {
    j->joystickOuter = engine::Image::create(j, *p.outerImage);
  } else {
    auto c = engine::Circle::create(j, 0, 0, outerRadius);
    c->setFillColor(1, 1, 1, 1);
    j->joystickOuter = c;
  }
  j->joystickOuter->alpha = outerAlpha;
  j->joystickOuter->isHitTestable = true;  // touchable however faint the stick is drawn
  // The ring's position is the centre for all that follows: the touch knob, the inner knob and the
  // offsets are measured from it.
  j->joyCentreX = j->joystickOuter->x;
  j->joyCentreY = j->joystickOuter->y;

  // Inner knob image.
  if (!blank(p.innerImage)) {
    if (p.innerWidth && p.innerHeight) {
      j->joystickInner = engine::Image::create(j, *p.innerImage, *p.innerWidth, *p.innerHeight);
    } else {
      j->joystickInner = engine::Image::create(j, *p.innerImage);
    }
  } else {
    auto c = engine::Circle::create(j, j->joyCentreX, j->joyCentreY, innerRadius);
    c->setFillColor(0, 0, 0, 1);
    j->joystickInner = c;
  }
  j->joystickInner->alpha = innerAlpha;

  const double outerW = j->joystickOuter->width();
  const double innerW = j->joystickInner->width();
  const double ghostRadius = orDefault(p.ghostRadius, innerW / 2);
  const double joyMaxParam = orDefault(p.joyMax, outerW / 2);
  // Half the inner knob is taken off, also from a joyMax given as a parameter, so the knob stays
  // inside the ring. The default radii 60 and 24 leave 60 - 24 = 36 of travel.
  j->joyMax = joyMaxParam - innerW / 2;

  // Touch knob: a near-invisible circle that holds the finger.
  auto knob = std::make_shared<Joystick::Knob>();
  knob->radius = ghostRadius;
  knob->x = j->joyCentreX;
  knob->y = j->joyCentreY;
  knob->setFillColor(1, 1, 1, ghost);
  knob->alpha = 0.01;
  knob->isHitTestable = true;
  j->insert(knob);
  j->joystickTouch = knob;

  // Fading.
  const double joystickAlpha = orDefault(p.joystickAlpha, 1);
  j->alpha = joystickAlpha;
  j->fadeEffect = p.joystickFade;
  j->fadeEffectAlpha = joystickAlpha;
  j->fadeEffectDelay = orDefault(p.joystickFadeDelay, 2000);
  double fadeOut = orDefault(p.joystickAlphaFadeOut, 1);
  // fadeOutAlpha is the opacity while the stick is held. A value below the resting one would dim
  // the stick on touch, so 1 is used: resting 0.5 with 0.3 given becomes 1.
  if (fadeOut < joystickAlpha) fadeOut = 1;
  j->fadeOutAlpha = fadeOut;

  j->x = orDefault(p.position_x, 15);
  j->y = orDefault(p.position_y, kScreenH - 15 - j->joystickOuter->height());

  j->onMove_ = p.onMove;
  j->placeInner();
  j->setIdle();
  j->isStart = true;
  j->subscribeTick(true);
  j->listenTouches(true);
  return j;
}

}  // namespace stick

Joystick::~Joystick() = default;

void Joystick::setIdle() {
  // Emptied, not zeroed, so that onMove_ can tell an untouched stick from one held at its centre.
  joyX.reset();
  joyY.reset();
  joyVector.reset();
  joyAngle.reset();
}

void Joystick::computeFromKnob() {
  // The touch knob may follow the finger past the ring; only the outputs, and with them the inner
  // knob, are held to joyMax.
  auto o = stick::computeOutput(joystickTouch->x - joyCentreX, joystickTouch->y - joyCentreY, joyMax);
  joyX = o.joyX;
  joyY = o.joyY;
  joyVector = o.joyVector;
  joyAngle = o.joyAngle;
}

void Joystick::placeInner() {
  if (joyX && joyY) {
    // Lands on whole units, rounding down: 0.6 * 36 = 21.6 becomes 21, and -21.6 becomes -22.
    joystickInner->x = std::floor(joyCentreX + *joyX * joyMax);
    joystickInner->y = std::floor(joyCentreY + *joyY * joyMax);
  } else {
    joystickInner->x = std::floor(joyCentreX);
    joystickInner->y = std::floor(joyCentreY);
  }
}

void Joystick::fadeTo(double target, double time, double delay) {
  engine::TweenOptions o;
  // Callers work the time out from a difference of opacities, which can be negative.
  o.time = std::max(0.0, time);
  o.delay = std::max(0.0, delay);
  engine::TweenProps props;
  props.alpha = target;
  tween.set(engine::rt().tweens().to(shared_from_this(), props, o));
}

void Joystick::fadeIn() {
  // The time follows the distance left: from 0.4 to 1 takes 0.6 * 300 = 180 ms.
  if (fadeEffect) fadeTo(fadeOutAlpha, (fadeOutAlpha - alpha) * 300);
}

void Joystick::subscribeTick(bool on) {
  if (on) {
    if (tick_.isSet()) return;
    std::weak_ptr<Joystick> weak = std::static_pointer_cast<Joystick>(shared_from_this());
    listenEnterFrame(tick_, [weak] {
      auto self = weak.lock();
      if (self && self->isStart && self->onMove_) self->onMove_(*self);
    });
  } else {
    tick_.remove();
  }
}

void Joystick::listenTouches(bool on) {
  if (on) {
    std::weak_ptr<Joystick> weak = std::static_pointer_cast<Joystick>(shared_from_this());
    if (!outerTouch_.isSet()) {
      listenTouch(outerTouch_, joystickOuter, [weak](engine::TouchEvent& e) {
        auto self = weak.lock();
        return self ? self->onOuterTouch(e) : false;
      });
    }
    if (!knobTouch_.isSet()) {
      listenTouch(knobTouch_, joystickTouch, [weak](engine::TouchEvent& e) {
        auto self = weak.lock();
        return self ? self->onKnobTouch(e) : false;
      });
    }
  } else {
    outerTouch_.remove();
    knobTouch_.remove();
  }
}

bool Joystick::onOuterTouch(engine::TouchEvent& e) {
  // Later phases of this touch go to the knob, which takes the focus below.
  if (e.phase != engine::TouchPhase::Began) return false;
  fadeIn();
  auto p = contentToLocal(e.x, e.y);
  joystickTouch->x = p.x;
  joystickTouch->y = p.y;
  joystickTouch->alpha = 1;
  computeFromKnob();
  placeInner();
  touchId_ = e.id;
  engine::rt().input().setFocus(joystickTouch, e.id);
  joystickTouch->isFocus = true;
  // Makes the next knob event call gripKnob.
  joystickTouch->flag = false;
  return true;
}

bool Joystick::onKnobTouch(engine::TouchEvent& e) {
  auto& k = *joystickTouch;
  if (e.phase == engine::TouchPhase::Began) {
    // The touch started on the knob itself: the stick jumps under the finger.
    if (auto par = parent().lock()) {
      auto p = par->contentToLocal(e.x, e.y);
      x = p.x;
      y = p.y;
    }
    touchId_ = e.id;
    engine::rt().input().setFocus(joystickTouch, e.id);
    k.isFocus = true;
    // Must follow the move above, since the grip offset is measured in the stick's own
    // coordinates.
    gripKnob(e);
    return true;
  }
  // A touch that did not start on the stick is swallowed without moving it.
  if (!k.isFocus) return true;
  // The event that grips does not shift the knob. With the knob at 10 and the finger at 13 the
  // offset is 3 and the knob stays; a finger at 20 then puts it at 17.
  if (!k.flag) gripKnob(e);
  if (e.phase == engine::TouchPhase::Moved) {
    auto f = contentToLocal(e.x, e.y);
    k.x = f.x - k.x0;
    k.y = f.y - k.y0;
    computeFromKnob();
    placeInner();
  } else if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
    endTouch(e.id);
  }
  return true;
}

void Joystick::gripKnob(const engine::TouchEvent& e) {
  // The knob keeps its offset from the finger from here on, and the stick comes in.
  auto& k = *joystickTouch;
  auto f = contentToLocal(e.x, e.y);
  k.x0 = f.x - k.x;
  k.y0 = f.y - k.y;
  k.alpha = 1;
  fadeIn();
  k.flag = true;
}

void Joystick::endTouch(int touchId) {
  auto& k = *joystickTouch;
  k.x = joyCentreX;
  k.y = joyCentreY;
  // Cleared before placeInner, which centres the inner knob only when the outputs are empty.
  setIdle();
  placeInner();
  k.alpha = 0.01;
  if (fadeEffect) {
    // Only a stick that had come fully in waits before going back.
    const double delay = alpha >= 1 ? fadeEffectDelay : 0;
    fadeTo(fadeEffectAlpha, (fadeOutAlpha - fadeEffectAlpha) * 300, delay);
  }
  k.flag = false;
  engine::rt().input().releaseFocus(touchId);
  k.isFocus = false;
}

// Takes over a touch that is already down: the stick moves under the finger, and the next knob
// event grips it.
void Joystick::grabTouch(double canvasX, double canvasY, int touchId) {
  if (auto par = parent().lock()) {
    auto p = par->contentToLocal(canvasX, canvasY);
    x = p.x;
    y = p.y;
  } else {
    x = canvasX;
    y = canvasY;
  }
  touchId_ = touchId;
  engine::rt().input().setFocus(joystickTouch, touchId);
  joystickTouch->isFocus = true;
  joystickTouch->flag = false;
}

void Joystick::releaseTouch(int touchId) {
  // Gives up the focus only; knob and outputs keep their state, while endTouch centres and clears
  // them.
  engine::rt().input().releaseFocus(touchId);
  joystickTouch->isFocus = false;
}

void Joystick::joystickStop() {
  if (!isStart) return;
  engine::rt().input().releaseFocus(touchId_);
  joystickTouch->isFocus = false;
  joystickTouch->flag = false;
  joystickTouch->x = joyCentreX;
  joystickTouch->y = joyCentreY;
  joystickTouch->alpha = 0.01;
  listenTouches(false);
  setIdle();
  subscribeTick(false);
  if (onMove_) onMove_(*this);  // the owner sees the idle state once more
  placeInner();
  if (fadeEffect && alpha != fadeEffectAlpha) {
    // From 1 to 0.5 takes 250 ms. Below the resting opacity the time is negative, which fadeTo
    // raises to 0.
    fadeTo(fadeEffectAlpha, (alpha - fadeEffectAlpha) * 500);
  }
  isStart = false;
}

void Joystick::joystickStart() {
  if (isStart) return;
  // joystickStop has already centred the knob, so only the outputs and listeners need setting up.
  setIdle();
  subscribeTick(true);
  listenTouches(true);
  isStart = true;
}

}  // namespace game

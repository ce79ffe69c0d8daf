// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/boot_fish.h"

#include <cmath>

#include "engine/core/runtime.h"
#include "game/state/game_config.h"
#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/play/my_fish.h"
#include "game/play/play_rules.h"

namespace game {

using engine::rt;

// Creates a fish that wanders inside a box, flees or chases the player, and eats smaller fish. The
// fish stays idle until run(), which starts two cooperating clocks: the wander timer picks
// headings and speeds, and the per-tick step moves by them. A dash or the final swim-out hands the
// position to a tween while stepping is off, so the two do not fight over x and y. A bite passes
// from onCollision through shrinkPrey to finishPrey, which removes and replaces an eaten school
// fish. Timer and tween callbacks hold weak pointers and check them, because the fish may be gone
// when they fire.
std::shared_ptr<BootFish> BootFish::create(const levelData::LevelBootFish& record,
                                           const std::shared_ptr<PlayArea>& area, bool enterFromOutside,
                                           bool startProtected, bool canEat) {
  if (const char* lack = record.missing()) {
    logIncomplete("BootFish", lack);
    return nullptr;
  }
  const auto* row = classFish::get(*record.typeFish);
  int level = *record.levelFish;
  auto scale = row ? classFish::bootScale(row->type, level) : std::nullopt;
  if (!row || !scale || !area) {
    logIncomplete("BootFish", !row     ? "a typeFish the fish table lacks"
                              : !scale ? "a levelFish the fish has no size for"
                                       : "no play area");
    return nullptr;
  }
  auto f = std::make_shared<BootFish>();
  f->area_ = area;
  f->dataFish = record;
  f->row = row;
  f->physicName = row->physicName();
  f->size = *scale;
  f->startProtected_ = startProtected;
  f->canEat_ = canEat;
  f->tags->type = "fish";
  f->tags->name = "fish" + std::to_string(row->type);
  f->tags->groupIndex = record.groupIndex;
  f->tags->levelFish = level;
  f->speed = row->velocity;
  f->distanceRun_ = *record.distanceRun;
  f->distanceChase_ = *record.distanceChase;

  f->obj = libMovie::Anim::newAnim(f, row->framePaths(config().path.image));
  f->obj->xScale = f->size.x;
  f->obj->yScale = f->size.y;

  // The roaming box: the background plus half a fish on every side, fixed to the screen.
  double W = kScreenW, H = kScreenH, fw = f->fishW(), fh = f->fishH();
  // The box is centred on the screen. With an 800-wide screen, a 1000-wide background and a
  // 100-wide fish, left is -(200 + 100) / 2 = -150 and right is 950.
  f->left = -(area->bgW - W + fw) / 2;
  f->right = W + (area->bgW - W + fw) / 2;
  f->top = -(area->bgH - H + fh) / 2;
  f->bottom = H + (area->bgH - H + fh) / 2;
  int L = static_cast<int>(std::floor(f->left)), R = static_cast<int>(std::ceil(f->right));
  int khoang = config().khoangtrongX;
  double sx;
  if (enterFromOutside) {
    // Either side is equally likely, and the fish starts up to khoang points beyond that edge.
    sx = rnd(0, 1) == 0 ? rnd(L - khoang, L) : rnd(R, R + khoang);
  } else {
    sx = rnd(L, R);
  }
  double sy = rnd(static_cast<int>(std::floor(f->top)), static_cast<int>(std::ceil(f->bottom)));
  // The box is in screen units but the fish lives in the area, so the area's offset is taken off,
  // as step() does when it clamps.
  f->x = sx - area->x;
  f->y = sy - area->y;

  f->body = bodies().add(f->obj, fishPieces(f->physicName, f->size.x, f->size.y));
  // onCollision finds the prey by locking this owner and casting it; a body whose owner is no fish
  // is left alone.
  f->body->owner = f;
  // Body and fish share one set of tags, so a biter that sets hasEat through the body marks the
  // fish itself.
  f->body->tags = f->tags;
  f->body->filterGroup = -level;
  return f;
}

// Covers a fish dropped without removeFish(), which empties body and so prevents a second removal
// here.
BootFish::~BootFish() {
  if (body) bodies().remove(body);
}

// The per-tick step stays registered while the fish lives; subscribing and unsubscribing
// only switch it on and off, which costs nothing however many fish there are.
void BootFish::subscribe() {
  subscribed_ = true;
  rememberTick_ = true;
  // One listener is enough: while it is set, subscribing again only turns the flag back on.
  if (tick_.isSet()) return;
  std::weak_ptr<BootFish> weak = std::static_pointer_cast<BootFish>(shared_from_this());
  listenEnterFrame(tick_, [weak] {
    if (auto f = weak.lock(); f && f->subscribed_) f->step();
  });
}

// Leaves rememberTick_ alone, so callers that want the step to stay off through a later resume()
// must clear it too.
void BootFish::unsubscribe() { subscribed_ = false; }

// A new fish has empty pointX and pointY, so it does not drift until the first newHeading(), which
// comes within two seconds or when step() finds it outside the box.
void BootFish::run() {
  isSlew = false;
  isLeft = true;
  tags->isProtected = startProtected_;
  isInArea = false;
  tags->hasEat = false;
  playSwim();
  if (canEat_) listen(true);
  subscribe();
  scheduleWander(true);
}

void BootFish::scheduleWander(bool first) {
  int delay = first ? rnd(0, 2000) : rnd(500, 10000);
  if (const auto& v = dataFish.velocity) {
    double mn = v->min, mx = v->max;
    auto list = rules::speedList(mn, mx);
    // A range of no width skips the list and uses its minimum.
    speed = (mx - mn > 0) ? list[static_cast<size_t>(rnd(0, static_cast<int>(list.size()) - 1))] : mn;
  } else {
    speed = row->velocity;
  }
  std::weak_ptr<BootFish> weak = std::static_pointer_cast<BootFish>(shared_from_this());
  // Each firing takes a new heading and schedules the next one, so the chain lasts until tmr is
  // cancelled or the fish loses its picture.
  tmr.set(rt().timers().performWithDelay(delay, [weak](int) {
    auto f = weak.lock();
    if (!f || !f->obj) return;
    f->newHeading();
    f->scheduleWander(false);
  }));
}

// Uses the offset rolled on the previous call, then rolls the next one. An offset of (3, 4) has
// length 5 and gives pointX 0.3 and pointY 0.4. The first call sees (0, 0), which step() turns
// into a move ahead and upwards.
void BootFish::newHeading() {
  double px = pointPx - pointCenterX, py = pointPy - pointCenterY;
  double d = std::min(std::sqrt(px * px + py * py), 10.0);
  // Adding 90 makes 0 point up and 90 point right; negative results are wrapped into 0 to 360.
  double angle = std::atan2(py, px) * 180.0 / M_PI + 90;
  if (angle < 0) angle += 360;
  pointVector = d / 10;
  pointAngle = angle;
  pointX = std::sin(angle * M_PI / 180.0) * d / 10;
  pointY = -std::cos(angle * M_PI / 180.0) * d / 10;
  pointPx = rnd(-10, 10);
  pointPy = rnd(-10, 10);
}

// Turns only when the sign of h disagrees with the current facing. step() calls this every tick,
// so without that test the turn would restart each time.
void BootFish::face(std::optional<double> h) {
  if (!h || *h == 0 || !obj) return;
  bool faceLeft;
  if (*h > 0 && isLeft) {
    faceLeft = false;
  } else if (*h < 0 && !isLeft) {
    faceLeft = true;
  } else {
    return;
  }
  turn(faceLeft);
}

void BootFish::moveTo(double tx, double ty, double spd, std::function<void()> then) {
  // The longer axis sets the duration: 300 across and 100 down at speed 10 takes 300 * 100 / 10 =
  // 3000 ms. A speed of zero or less gives a duration of 0.
  double D = std::max(std::fabs(tx - x), std::fabs(ty - y));
  face(tx - x);
  std::weak_ptr<BootFish> weak = std::static_pointer_cast<BootFish>(shared_from_this());
  timer.set(rt().timers().performWithDelay(500, [weak](int) {
    auto f = weak.lock();
    if (!f || !f->obj) return;
    // Positive xScale is the left-facing picture; this sets the mirror to match isLeft half a
    // second into the move.
    f->obj->xScale = f->isLeft ? f->size.x : -f->size.x;
  }));
  tween.set(rt().tweens().to(shared_from_this(), {.x = tx, .y = ty},
                             {.time = spd > 0 ? D * 100 / spd : 0, .onComplete = [weak, then] {
                                auto f = weak.lock();
                                if (!f) return;
                                // Must come before then(), or a new move started there would be
                                // cancelled as well.
                                f->tween.cancel();  // done
                                if (then) then();
                              }}));
}

void BootFish::step() {
  auto area = area_.lock();
  if (!area || !obj) return;
  // Wander.
  double s = speed;
  // Only the sign of the heading counts here: at speed 5 the fish moves 2 points a tick on each
  // axis. A pointX of 0 keeps it going the way it faces, while a pointY of 0 moves it up.
  if (pointX) {
    if (*pointX > 0) {
      x += 0.4 * s;
    } else if (*pointX < 0) {
      x -= 0.4 * s;
    } else {
      x += isLeft ? -0.4 * s : 0.4 * s;
    }
  }
  if (pointY) y += *pointY > 0 ? 0.4 * s : -0.4 * s;
  double camX = area->x, camY = area->y;
  // The box is fixed to the screen, so its edges shift with the area's offset. A fish beyond an
  // edge is put on it and gets a new heading.
  if (x < left - camX) {
    x = left - camX;
    newHeading();
  } else if (x > right - camX) {
    x = right - camX;
    newHeading();
  }
  if (y < top - camY) {
    y = top - camY;
    newHeading();
  } else if (y > bottom - camY) {
    y = bottom - camY;
    newHeading();
  }
  face(pointX);

  // Hunting.
  if (area->myFish) {
    auto me = area->myFish;
    auto loc = me->getLocation();
    if (!loc) {
      unsubscribe();
      // With no player location, clearing this keeps resume() from starting the step again.
      rememberTick_ = false;
      return;
    }
    double dx = x - loc->x, dy = y - loc->y;
    // Half the fish's height comes off the centre distance: offsets of 30 and 40 with a height of
    // 20 give 50 - 10 = 40.
    double D = std::sqrt(dx * dx + dy * dy) - fishH() / 2;
    double run = distanceRun_, chase = distanceChase_;
    auto h = rules::hunt(levelFish(), me->levelFish(), D, run, chase, me->isProtected(), isInArea);
    std::weak_ptr<BootFish> weak = std::static_pointer_cast<BootFish>(shared_from_this());
    // Stepping and the wander timer are held until the tween arrives, since both would change the
    // course. Arrival turns them on again and clears isInArea, which hunt() is given on every
    // check.
    auto dash = [&](double tx, double ty, double spd) {
      isInArea = true;
      unsubscribe();
      tmr.pause();
      pointX = 0;
      pointY = 0;
      moveTo(tx, ty, spd, [weak] {
        auto f = weak.lock();
        if (!f || !f->obj) return;
        f->subscribe();
        f->tmr.resume();
        f->isInArea = false;
      });
    };
    double spdRun = row->speedRun.value_or(10);
    if (h == rules::Hunt::Flee) {
      // Flees by the full run distance on both axes: at x 100 with the player at 150 and run 200,
      // the target is -100. It may lie outside the box; the next step() brings the fish back.
      double tx = x < loc->x ? x - run : x + run;
      double ty = y < loc->y ? y - run : y + run;
      dash(tx, ty, spdRun);
    } else if (h == rules::Hunt::Chase) {
      // Aims at where the player is now and does not follow it during the dash.
      dash(loc->x, loc->y, spdRun + 0.5);
    } else if (h == rules::Hunt::Clear) {
      isInArea = false;
    }
  }
  // swimOut() removes the tick, so this happens once. It also replaces a dash begun just above; a
  // fish already dashing leaves after it arrives.
  if (levelRun().isWin) swimOut();
}

void BootFish::onCollision(BodyCollision& e) {
  if (e.phase != engine::ContactPhase::Began || !obj || !e.other || !e.other->alive) return;
  auto& ot = *e.other->tags;
  rules::Prey prey{ot.type, ot.levelFish, ot.hasEat, ot.isProtected};
  rules::Contact c{body ? body->pieceId(e.selfElement) : "", e.other->pieceId(e.otherElement), tags->groupIndex,
                   ot.groupIndex};
  if (!rules::bootEatsFish(levelFish(), prey, c)) return;
  auto ownerObj = e.other->owner.lock();
  auto preyBoot = std::dynamic_pointer_cast<BootFish>(ownerObj);
  auto preyMe = std::dynamic_pointer_cast<MyFish>(ownerObj);
  if (!preyBoot && !preyMe) return;
  auto area = area_.lock();

  classBootFish::eatSound(preyMe);
  // Marked before the shrink begins, so that later contacts pass the bite rule a prey already
  // taken.
  ot.hasEat = true;
  if (!isSlew && row->frameEat) {
    obj->stop();
    // The animation speed grows with the frame count: 7 frames give 0.7.
    obj->setSpeed(static_cast<double>(row->frameEat->size()) / 10.0);
    std::weak_ptr<BootFish> w = std::static_pointer_cast<BootFish>(shared_from_this());
    obj->play({.frame = *row->frameEat, .loop = 1, .onComplete = [w] {
                 if (auto f = w.lock(); f && f->obj) f->playSwim();
               }});
  }
  // The mouth is 10 points in from the front edge and 10 below the centre: at x 200 and width 100
  // it is at 160 facing left, 240 facing right.
  double mx = isLeft ? x - fishW() / 2 + 10 : x + fishW() / 2 - 10;
  double my = y + 10;
  // No further bites until the prey is finished; the callback given to shrinkPrey turns listening
  // on again.
  listen(false);
  std::shared_ptr<engine::Group> preyGroup =
      preyBoot ? std::static_pointer_cast<engine::Group>(preyBoot) : std::static_pointer_cast<engine::Group>(preyMe);
  std::shared_ptr<libMovie::Anim> preyObj = preyBoot ? preyBoot->obj : preyMe->obj;
  // Must precede shrinkPrey(), because stop() cancels tweenEat, the slot that will hold the
  // shrink.
  if (preyBoot) preyBoot->stop();
  if (preyMe) preyMe->stop();
  if (!preyObj) return;
  // The mouth point in the prey group's own coordinates.
  engine::Point target{mx - preyGroup->x, my - preyGroup->y};
  if (auto p = parent().lock()) {
    auto c2 = p->localToContent(mx, my);
    target = preyGroup->contentToLocal(c2.x, c2.y);
  }
  std::weak_ptr<BootFish> weakSelf = std::static_pointer_cast<BootFish>(shared_from_this());
  classBootFish::shrinkPrey(preyBoot, preyMe, target, area, [weakSelf] {
    // The biter may itself have been eaten meanwhile; removeFish() empties body, so it is not
    // switched on again.
    if (auto f = weakSelf.lock(); f && f->obj && f->body) f->listen(true);
  });
}

void classBootFish::eatSound(const std::shared_ptr<MyFish>& preyMe) {
  if (!preyMe) return;
  const int l = preyMe->levelFish();
  playAudio(l == 2 ? "eat2" : l == 3 ? "eat3" : "eat1", classControl::kChannelEat1, 0);
}

void classBootFish::shrinkPrey(const std::shared_ptr<BootFish>& preyBoot, const std::shared_ptr<MyFish>& preyMe,
                               engine::Point target, const std::weak_ptr<PlayArea>& area, std::function<void()> after) {
  // Exactly one prey must be given: without preyBoot, preyMe is dereferenced unchecked.
  const auto& preyObj = preyBoot ? preyBoot->obj : preyMe->obj;
  std::weak_ptr<BootFish> weakBoot = preyBoot;
  std::weak_ptr<MyFish> weakMe = preyMe;
  auto tw = rt().tweens().to(preyObj, {.x = target.x, .y = target.y, .xScale = 0.01, .yScale = 0.01, .alpha = 0.0},
                             {.time = 80, .onComplete = [weakBoot, weakMe, area, after] {
                                finishPrey(weakBoot, weakMe, area);
                                if (after) after();
                              }});
  // The prey holds the tween, so pausing or stopping a school fish also pauses or cancels its
  // shrinking.
  if (preyBoot) preyBoot->tweenEat.set(tw);
  if (preyMe) preyMe->tweenEat.set(tw);
}

void classBootFish::finishPrey(const std::weak_ptr<BootFish>& prey, const std::weak_ptr<MyFish>& player,
                               const std::weak_ptr<PlayArea>& area) {
  if (auto pb = prey.lock()) {
    pb->tweenEat.cancel();
    // Parent, record and id are read before removeFish() takes the fish out of its group, because
    // the replacement needs all three.
    auto parentG = pb->parent().lock();
    auto rec = pb->dataFish;
    int pid = pb->id;
    pb->removeFish();
    auto a = area.lock();
    // Until the win every eaten school fish comes back from beyond the edge.
    if (a && !levelRun().isWin) classBootFish::replace(rec, a, pid, parentG);
  } else if (auto pm = player.lock()) {
    pm->lose();
  }
}

void BootFish::swimOut() {
  if (!obj) return;
  auto area = area_.lock();
  if (!area) return;
  // Ends wandering, hunting and biting first; the swim animation is then restarted because stop()
  // halts it.
  stop();
  playSwim();
  int khoang = config().khoangtrongX;
  // Leaves by the side of the screen half it is in, khoang points past the box.
  double tx = (x + area->x > kScreenW / 2.0) ? right + khoang - area->x : left - khoang - area->x;
  std::weak_ptr<BootFish> weak = std::static_pointer_cast<BootFish>(shared_from_this());
  moveTo(tx, y, 20, [weak] {
    auto f = weak.lock();
    if (!f || !f->obj) return;
    f->obj->stop();
    f->alpha = 0;
  });
}

// A lasting stop: it drops the listener and clears rememberTick_, so resume() does not bring the
// step back. The fish stays in its group and keeps its body until removeFish().
void BootFish::stop() {
  if (!obj) return;
  tags->isProtected = true;
  obj->stop();
  listen(false);
  tween.cancel();
  tweenEat.cancel();
  timer.cancel();
  tmr.cancel();
  unsubscribe();
  rememberTick_ = false;
  tick_.remove();
  if (body) body->onCollision = nullptr;
}

void BootFish::pause() {
  if (!obj) return;
  tween.pause();
  tweenEat.pause();
  tmr.pause();
  // Including rememberTick_ lets a second pause() keep what the first one noted.
  bool had = subscribed_ || rememberTick_;
  unsubscribe();
  rememberTick_ = had;
}

void BootFish::resume() {
  if (!obj) return;
  tween.resume();
  tweenEat.resume();
  tmr.resume();
  if (rememberTick_ && !subscribed_) subscribe();
}

void BootFish::removeFish() {
  stop();
  if (body) bodies().remove(body);
  body.reset();
  removeSelf();
}

namespace classBootFish {

std::shared_ptr<BootFish> create(const levelData::LevelBootFish& record, const std::shared_ptr<PlayArea>& area,
                                 bool enterFromOutside, bool startProtected, bool canEat) {
  return BootFish::create(record, area, enterFromOutside, startProtected, canEat);
}

std::shared_ptr<BootFish> replace(const levelData::LevelBootFish& record, const std::shared_ptr<PlayArea>& area, int id,
                                  const std::shared_ptr<engine::Group>& parent) {
  auto f = BootFish::create(record, area, true, false, true);
  if (!f) return nullptr;
  f->id = id;
  if (id >= 1) {
    // Ids start at 1: id 3 goes in slot 2, and a shorter list is grown to 3. An id of 0 stays out
    // of the list.
    if (static_cast<int>(area->bootFish.size()) < id) area->bootFish.resize(static_cast<size_t>(id));
    area->bootFish[static_cast<size_t>(id - 1)] = f;
  }
  if (parent) parent->insert(f);
  f->run();
  return f;
}

}  // namespace classBootFish

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/shark.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "game/state/game_config.h"
#include "game/state/level_run.h"
#include "game/play/boot_fish.h"
#include "game/play/my_fish.h"
#include "game/play/play_rules.h"

namespace game {

using engine::rt;

namespace {

// A random whole number of milliseconds from timeRandom's min to max seconds.
int waitMs(const std::optional<levelData::Range>& timeRandom) {
  double a = timeRandom ? timeRandom->min : 0, b = timeRandom ? timeRandom->max : 0;
  // Seconds become whole milliseconds before the draw: a range of 1.5 to 3 draws from 1500 to
  // 3000. Reversed ends are swapped and negative ones raised to 0, so rnd() gets an ordered range
  // that starts at 0 or later.
  int lo = static_cast<int>(std::lround(a * 1000)), hi = static_cast<int>(std::lround(b * 1000));
  if (hi < lo) std::swap(lo, hi);
  return rnd(std::max(0, lo), std::max(0, hi));
}
}  // namespace

std::shared_ptr<Shark> classShark::create(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area) {
  return Shark::create(record, area);
}

std::shared_ptr<Shark> Shark::create(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area) {
  // The checks run in order and the first missing field wins, so a record that lacks several is
  // logged with one reason.
  const char* lack = !record.typeFish     ? "no typeFish"
                     : !record.timeRandom ? "no timeRandom"
                     : !record.velocity   ? "no velocity"
                     : !record.loop       ? "no loop"
                                          : nullptr;
  if (lack) {
    logIncomplete("FishLarge shark", lack);
    return nullptr;
  }
  const auto* row = classFish::get(*record.typeFish);
  // row is tested before row->sizeBoot, and a list of sizes must have an entry because front() is
  // read below.
  if (!row || row->sizeBoot.empty() || !area) {
    logIncomplete("FishLarge shark", !row    ? "a typeFish the fish table lacks"
                                     : !area ? "no play area"
                                             : "a typeFish with no sizes");
    return nullptr;
  }
  auto s = std::make_shared<Shark>();
  s->area_ = area;
  s->entry = record;
  s->row = row;
  s->physicName = row->physicName();
  s->size = row->sizeBoot.front();
  s->tags->type = "fish";
  s->tags->name = "fish" + std::to_string(row->type);
  s->tags->groupIndex = record.groupIndex;
  s->tags->levelFish = row->levelFish;

  s->obj = libMovie::Anim::newAnim(s, row->framePaths(config().path.image));
  s->obj->alpha = 0;
  s->warning = engine::Image::create(s, config().path.image + "img_warning.png");
  s->warning->xScale = s->warning->yScale = 0.7;
  s->warning->alpha = 0;

  // The resting side is drawn at random. A positive xScale belongs to swimming right, so a shark
  // resting on the left already faces the way it will go first.
  bool side1 = rnd(1, 2) == 1;
  s->isLeft = side1;
  s->obj->xScale = side1 ? s->size.x : -s->size.x;
  s->obj->yScale = s->size.y;
  s->obj->x = side1 ? s->leftBound() : s->rightBound();
  double h = s->sharkH();
  // Half the height is kept free at both edges. On a screen 480 high, a shark 100 high gets 50 to
  // 430. One 600 high gives top 300 and bottom 180, and the min and max below put that pair back
  // in order.
  int top = static_cast<int>(std::ceil(h / 2)), bottom = static_cast<int>(std::floor(kScreenH - h / 2));
  s->obj->y = rnd(std::min(top, bottom), std::max(top, bottom));

  s->body = bodies().add(s->obj, fishPieces(s->physicName, s->size.x, s->size.y));
  s->body->owner = s;
  s->body->tags = s->tags;
  return s;
}

Shark::~Shark() {
  // removeFish() resets body after removing it, so this runs just for a shark destroyed without
  // that call.
  if (body) bodies().remove(body);
}

double Shark::crossSpeed() const { return entry.velocity.value_or(0); }
double Shark::leaveMs() const { return entry.velocity.value_or(0) * 100; }

double Shark::sharkW() const { return obj ? obj->shownWidth(size.x) : 0; }
double Shark::sharkH() const { return obj ? obj->shownHeight(size.y) : 0; }

// Twice the shared margin beyond the swim width, so the shark rests well out of sight.
double Shark::leftBound() const {
  auto a = area_.lock();
  double bw = a ? a->bgW : kScreenW;
  // Half the background's surplus over the screen plus half the shark. With a background of 1200,
  // a screen of 800 and a shark 200 wide that is 300, so the bound is -300 less the double margin,
  // and the right one mirrors it at 1100 plus the margin.
  return -(bw - kScreenW + sharkW()) / 2 - 2 * config().khoangtrongX;
}
double Shark::rightBound() const {
  auto a = area_.lock();
  double bw = a ? a->bgW : kScreenW;
  return kScreenW + (bw - kScreenW + sharkW()) / 2 + 2 * config().khoangtrongX;
}

int Shark::recordLoop() const { return entry.loop.value_or(0); }

void Shark::playSwim() {
  if (!obj) return;
  obj->stop();
  obj->setSpeed(row->speedFrameSwim);
  obj->play({.frame = row->frameSwim, .loop = -1});
}

void Shark::stopFollow() { follow_.remove(); }

// The sign on the screen edge the shark comes in from, whatever the camera does meanwhile.
void Shark::placeSign() {
  auto a = area_.lock();
  if (!a || !warning) return;
  double half = warning->width() * std::fabs(warning->xScale) / 2;
  // isLeft is the heading by now, so a shark heading left gets its sign at the right edge.
  // Subtracting a->x turns the screen position into play-area units: with a half width of 30 and
  // a->x at -100, the right edge of an 800 screen gives 870, which shows at 770.
  warning->x = (isLeft ? kScreenW - half : half) - a->x;
}

void Shark::waitThenCross() {
  // The timer holds a weak pointer, so a pending wait does not keep a removed shark alive.
  std::weak_ptr<Shark> w = std::static_pointer_cast<Shark>(shared_from_this());
  state = State::Waiting;
  tmr.set(rt().timers().performWithDelay(waitMs(entry.timeRandom), [w](int) {
    if (auto s = w.lock()) s->cross();
  }));
}

// The crossing count is left as it is, so a second run() goes on counting from the earlier loop.
void Shark::run() {
  if (!obj) return;
  paused_ = false;
  obj->alpha = 0;
  waitThenCross();
  listen(true);
}

void Shark::cross() {
  auto a = area_.lock();
  if (!a || !obj || state == State::Stopped) return;
  // Once the level is won a due crossing turns into the swim off, with no warning and no count.
  if (levelRun().isWin) {
    swimOut();
    return;
  }
  playAudio("warning", classControl::kChannelWarning, 0);
  stopFollow();
  // Counted as the warning starts, not at the far side, so the test at the end of the crossing
  // already includes this one.
  loop += 1;
  playSwim();

  std::weak_ptr<engine::Image> ws = warning;
  // Shown at once, so that even the shortest warning is seen; then it blinks.
  warning->alpha = 0.7;
  warningTmr.set(rt().timers().performWithDelay(
      200,
      [ws](int count) {
        // Odd counts show the sign at full strength and even ones at 0.7.
        if (auto s = ws.lock()) s->alpha = count % 2 == 0 ? 0.7 : 1;
      },
      0));

  double camX = a->x, camY = a->y;
  // Until here isLeft names the resting side; from here it is the heading. targetX takes the
  // camera of this moment, so later scrolling does not move the end point.
  if (isLeft) {
    targetX = rightBound() - camX;
    obj->xScale = size.x;
    isLeft = false;
    // The collision pieces must be mirrored together with the picture, or the mouth piece would
    // stay at the tail end.
    bodies().setPieces(body, fishPieces(physicName, size.x, size.y));
  } else {
    targetX = leftBound() - camX;
    obj->xScale = -size.x;
    isLeft = true;
    bodies().setPieces(body, fishPieces(physicName, -size.x, size.y));
  }
  placeSign();
  double h = sharkH();
  int top = static_cast<int>(std::ceil(h / 2)), bottom = static_cast<int>(std::floor(kScreenH - h / 2));
  // Drawn in screen units, then shifted by camY into play-area units, so the shark crosses the
  // part of the level in view now.
  obj->y = rnd(std::min(top, bottom), std::max(top, bottom)) - camY;
  warning->y = obj->y;
  obj->alpha = 1;
  state = State::Warning;
  std::weak_ptr<Shark> w = std::static_pointer_cast<Shark>(shared_from_this());
  // The camera can scroll during the warning, so the sign is placed again on every frame until
  // stopFollow().
  listenEnterFrame(follow_, [w] {
    if (auto s = w.lock()) s->placeSign();
  });

  tween.cancel();
  // The warning lasts 100 to 1000 ms and uses the slot of the wait that has just fired, so pause()
  // and stop() cover both phases through tmr.
  tmr.set(rt().timers().performWithDelay(rnd(100, 1000), [w](int) {
    auto s = w.lock();
    if (!s || !s->obj) return;
    s->warningTmr.cancel();
    s->warning->alpha = 0;
    s->stopFollow();
    s->state = State::Crossing;
    double length = s->rightBound() - s->leftBound();
    double v = s->crossSpeed();
    // Bound to bound at velocity points per 100 ms: 1400 points at velocity 20 take 7000 ms. A
    // velocity of 0 or less gives time 0 instead of a division by zero.
    double time = v > 0 ? length * 100 / v : 0;
    s->tween.set(rt().tweens().to(s->obj, {.x = s->targetX}, {.time = time, .onComplete = [w] {
                                                                auto f = w.lock();
                                                                if (!f || !f->obj) return;
                                                                f->tween.cancel();
                                                                f->obj->stop();
                                                                f->obj->alpha = 0;
                                                                int want = f->recordLoop();
                                                                // A loop of 0 in the record means no limit. With 3,
                                                                // the third crossing ends in Finished; earlier ones
                                                                // go back to a fresh random wait.
                                                                if (want != 0 && f->loop >= want) {
                                                                  f->state = State::Finished;
                                                                  return;
                                                                }
                                                                f->waitThenCross();
                                                              }}));
  }));
}

void Shark::onCollision(BodyCollision& e) {
  if (e.phase != engine::ContactPhase::Began || !obj || !body || !e.other || !e.other->alive) return;
  auto& ot = *e.other->tags;
  rules::Prey prey{ot.type, ot.levelFish, ot.hasEat, ot.isProtected};
  rules::Contact c{body->pieceId(e.selfElement), e.other->pieceId(e.otherElement), tags->groupIndex, ot.groupIndex};
  if (!rules::bootEatsFish(tags->levelFish, prey, c)) return;
  auto ownerObj = e.other->owner.lock();
  auto preyBoot = std::dynamic_pointer_cast<BootFish>(ownerObj);
  auto preyMe = std::dynamic_pointer_cast<MyFish>(ownerObj);
  // Owners other than a BootFish or a MyFish are left alone, even if the rule allowed the contact.
  if (!preyBoot && !preyMe) return;
  std::shared_ptr<libMovie::Anim> preyObj = preyBoot ? preyBoot->obj : preyMe->obj;
  if (!preyObj) return;

  classBootFish::eatSound(preyMe);
  // Set before the shrinking starts, because the rule above reads hasEat on any further contact
  // with this prey.
  ot.hasEat = true;
  std::weak_ptr<Shark> w = std::static_pointer_cast<Shark>(shared_from_this());
  if (row->frameEat) {
    obj->stop();
    obj->setSpeed(1.2);
    obj->play({.frame = *row->frameEat, .loop = 1, .onComplete = [w] {
                 if (auto s = w.lock(); s && s->obj) s->playSwim();
               }});
  }
  // The mouth lies 10 points inside the leading edge: at x 400 and 200 wide it is 310 heading left
  // and 490 heading right.
  double mx = isLeft ? obj->x - sharkW() / 2 + 10 : obj->x + sharkW() / 2 - 10;
  double my = obj->y + 10;
  // Contacts are off while the prey shrinks, so the shark takes one fish at a time; the callback
  // below turns them on again.
  listen(false);
  if (preyBoot) preyBoot->stop();
  if (preyMe) preyMe->stop();

  // The mouth point in the prey body's parent units.
  engine::Point target{mx, my};
  if (auto pp = preyObj->parent().lock()) {
    // Shark and prey may have different parents, so the point goes through content coordinates.
    // Without a parent the untranslated point is used.
    auto cpt = localToContent(mx, my);
    target = pp->contentToLocal(cpt.x, cpt.y);
  }
  classBootFish::shrinkPrey(preyBoot, preyMe, target, area_, [w] {
    // A shark stopped or paused in the meantime must not start listening here; after a pause,
    // resume() does it.
    if (auto s = w.lock(); s && s->obj && s->body && s->state != State::Stopped && !s->paused_) s->listen(true);
  });
}

void Shark::swimOut() {
  auto a = area_.lock();
  if (!a || !obj) return;
  if (warning) warning->alpha = 0;
  // stop() clears the pending timers and the crossing, and leaves the state at Stopped, so Leaving
  // has to be set after it.
  stop();
  playSwim();
  state = State::Leaving;
  // The way out is the side isLeft names: the heading in mid-crossing, the resting side between
  // crossings.
  double target = (isLeft ? leftBound() : rightBound()) - a->x;
  std::weak_ptr<Shark> w = std::static_pointer_cast<Shark>(shared_from_this());
  tween.set(rt().tweens().to(obj, {.x = target}, {.time = leaveMs(), .onComplete = [w] {
                                                    auto s = w.lock();
                                                    if (!s || !s->obj) return;
                                                    s->tween.cancel();
                                                    s->obj->stop();
                                                    s->obj->alpha = 0;
                                                    if (s->warning) s->warning->alpha = 0;
                                                  }}));
}

// Cancels everything that could move the shark later but keeps obj and body, which removeFish() or
// the destructor lets go.
void Shark::stop() {
  state = State::Stopped;
  if (obj) {
    obj->alpha = 0;
    obj->stop();
  }
  if (warning) warning->alpha = 0;
  listen(false);
  tmr.cancel();
  tween.cancel();
  warningTmr.cancel();
  stopFollow();
  if (body) body->onCollision = nullptr;
}

void Shark::pause() {
  paused_ = true;
  if (obj) obj->stop();
  listen(false);
  // The slots are paused, not cancelled, so resume() can carry on the same wait, warning or
  // crossing.
  tmr.pause();
  tween.pause();
  warningTmr.pause();
}

void Shark::resume() {
  if (!paused_) return;
  paused_ = false;
  // The pause flag is already cleared, but a shark that was not started or has been stopped gets
  // no listener or timers back.
  if (state == State::Stopped || state == State::Built) return;
  // Only a shark on its way swims; one resting beyond the edge stays still.
  if (state == State::Warning || state == State::Crossing || state == State::Leaving) playSwim();
  listen(true);
  tmr.resume();
  tween.resume();
  warningTmr.resume();
}

void Shark::removeFish() {
  // stop() comes first because it still uses the body; the reset then keeps the destructor from
  // removing it twice.
  stop();
  if (body) bodies().remove(body);
  body.reset();
  removeSelf();
}

}  // namespace game

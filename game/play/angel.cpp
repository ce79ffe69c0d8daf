// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/angel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "game/state/game_config.h"
#include "game/state/level_run.h"
#include "game/play/my_fish.h"
#include "game/play/shark.h"

namespace game {

using engine::rt;

namespace {
// Runs one large fish that crosses the level dropping stars or bombs, and reports large fish as
// JSON. create() builds it hidden at a random side; run() waits a random time, then pass() tweens
// it across, and the end of a pass either finishes it or sets the timer for the next. Meanwhile
// dropStep() measures the way covered since dropMark and calls drop() when it is long enough.
// Callbacks hold weak pointers, so a pending one doesn't keep the angel alive. The maker installed
// at the end also remembers the play area that the dump reads.
int waitMs(const levelData::LevelActor& r) {
  double a = r.timeRandom ? r.timeRandom->min : 0, b = r.timeRandom ? r.timeRandom->max : 0;
  // The record gives seconds: min 1.5 and max 3 become 1500 and 3000 ms. Reversed limits are
  // swapped, negative ones are raised to 0, and without timeRandom both are 0.
  int lo = static_cast<int>(std::lround(a * 1000)), hi = static_cast<int>(std::lround(b * 1000));
  if (hi < lo) std::swap(lo, hi);
  return rnd(std::max(0, lo), std::max(0, hi));
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Angel

std::shared_ptr<Angel> classAngel::create(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area,
                                          bool bonus) {
  return Angel::create(record, area, bonus);
}

std::shared_ptr<Angel> Angel::create(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area,
                                     bool bonus) {
  // The record is taken as it is; only an angel that could not be drawn at all is left out.
  const auto* row = record.typeFish ? classFish::get(*record.typeFish) : nullptr;
  // sizeBoot must have an entry, because its first one becomes the size below.
  if (!row || row->sizeBoot.empty() || !area) {
    logIncomplete("tienca", !record.typeFish ? "no typeFish"
                            : !row           ? "a typeFish the fish table lacks"
                            : !area          ? "no play area"
                                             : "a typeFish with no sizes");
    return nullptr;
  }
  auto a = std::make_shared<Angel>();
  a->area_ = area;
  a->bonus_ = bonus;
  a->entry = record;
  a->row = row;
  a->physicName = row->physicName();
  a->size = row->sizeBoot.front();
  // isHoly() is an optional, so "== true" fails for an unset value as well as for false: an angel
  // without the field counts as a hazard here and for the Killer touch below.
  a->tags->type = a->isHoly() == true ? "fish" : "vatnguyhiem";
  a->tags->name = "fish" + std::to_string(row->type);
  a->tags->groupIndex = record.groupIndex;
  a->tags->levelFish = row->levelFish;

  a->obj = libMovie::Anim::newAnim(a, row->framePaths(config().path.image));
  a->obj->alpha = 0;
  bool side1 = rnd(1, 2) == 1;
  a->isLeft = side1;
  a->obj->xScale = side1 ? a->size.x : -a->size.x;
  a->obj->yScale = a->size.y;
  // The bounds read the shown width, so obj and size must be set before this line.
  a->obj->x = side1 ? a->leftBound() : a->rightBound();
  // passY() is a screen height; taking off the area's y turns it into the area's units.
  a->obj->y = a->passY() - area->y;
  a->body = bodies().add(a->obj, fishPieces(a->physicName, a->size.x, a->size.y));
  a->body->owner = a;
  // The body points at the angel's own tags, so a later change to them shows on both.
  a->body->tags = a->tags;
  // A hazard kills by touching the player's body, body piece on body piece.
  if (a->isHoly() != true) a->body->touch = Body::Touch::Killer;
  return a;
}

// Covers an angel that goes without removeFish(), which resets body and so leaves nothing to do
// here.
Angel::~Angel() {
  if (body) bodies().remove(body);
}

// Three answers matter: true is harmless, false is a hazard that sounds a warning before each
// pass, and unset lets the angel go on passing and dropping after the win.
std::optional<bool> Angel::isHoly() const { return entry.isHoly; }

double Angel::passY() const { return entry.y.value_or(140.0); }

double Angel::distanceDrop() const { return entry.distanceDrop.value_or(160.0); }

double Angel::crossSpeed() const { return entry.velocity.value_or(row->velocity); }
// The same number that is a speed in a pass is a duration here: a velocity of 20 gives 2000 ms,
// whatever the distance left to swim.
double Angel::leaveMs() const { return crossSpeed() * 100; }

double Angel::angelW() const { return obj ? obj->shownWidth(size.x) : 0; }
double Angel::angelH() const { return obj ? obj->shownHeight(size.y) : 0; }

// Half of what the background has beyond the screen, plus half the angel's width, plus the
// configured gap. With a background 200 wider than the screen, an angel 60 wide and a gap of 10,
// this is -(200 + 60) / 2 - 10 = -140, and the right bound is the screen width + 140. If the area
// is gone, the background counts as screen wide.
double Angel::leftBound() const {
  auto a = area_.lock();
  double bw = a ? a->bgW : kScreenW;
  return -(bw - kScreenW + angelW()) / 2 - config().khoangtrongX;
}
double Angel::rightBound() const {
  auto a = area_.lock();
  double bw = a ? a->bgW : kScreenW;
  return kScreenW + (bw - kScreenW + angelW()) / 2 + config().khoangtrongX;
}

// 0, also the default, means no limit: pass() then keeps setting up another pass.
int Angel::recordLoop() const { return entry.loop.value_or(0); }

// A removed bomb can still be locked while something holds it, so a live weak pointer alone isn't
// enough to count it.
int Angel::liveBombs() const {
  int n = 0;
  for (auto& w : bombs)
    if (auto b = w.lock(); b && !b->isRemoved()) ++n;
  return n;
}
int Angel::liveStars() const {
  int n = 0;
  for (auto& w : stars)
    if (auto s = w.lock(); s && !s->isRemoved()) ++n;
  return n;
}

void Angel::playSwim() {
  if (!obj) return;
  obj->stop();
  obj->setSpeed(row->speedFrameSwim);
  obj->play({.frame = row->frameSwim, .loop = -1});
}

// Begins with a wait, not a pass. The angel stays invisible until pass() shows it, though its swim
// animation already plays.
void Angel::run() {
  if (!obj) return;
  paused_ = false;
  obj->alpha = 0;
  playSwim();
  state = State::Waiting;
  std::weak_ptr<Angel> w = std::static_pointer_cast<Angel>(shared_from_this());
  tmr.set(rt().timers().performWithDelay(waitMs(entry), [w](int) {
    auto s = w.lock();
    if (!s) return;
    s->pass(s->crossSpeed());
    // onCollision() is first heard from here on, not during the opening wait.
    s->listen(true);
  }));
}

// Called by each pass. The mark is put at the present x, so the first drop comes a full
// distanceDrop() after the start and nothing carries over from the pass before.
void Angel::startDropping() {
  stopDropping();
  dropMark = obj->x;
  std::weak_ptr<Angel> w = std::static_pointer_cast<Angel>(shared_from_this());
  listenEnterFrame(dropTick_, [w] {
    if (auto s = w.lock()) s->dropStep();
  });
}

void Angel::stopDropping() { dropTick_.remove(); }

void Angel::dropStep() {
  if (!obj) return;
  // After the win only the bonus angel (no isHoly) goes on dropping.
  if (levelRun().isWin && isHoly().has_value()) {
    stopDropping();
    return;
  }
  double whole = std::floor(obj->x);
  // The absolute difference serves both directions. With the mark at -140 and a distance of 160, a
  // frame at x = 23.7 gives 23, which is 163 away: one drop, and the new mark is 23. The next one
  // is due at 183. A frame makes at most one drop, however far the angel moved.
  if (std::fabs(whole - dropMark) >= distanceDrop()) {
    dropMark = whole;
    drop();
  }
}

void Angel::drop() {
  if (!obj) return;
  int gi = tags->groupIndex;
  // Well below the background's bottom edge, in this group's units.
  double floorY = 1e9;
  if (auto a = area_.lock()) {
    // The point is worked out in the area's units, then taken through screen coordinates into this
    // group's, where the drops move. Without an area floorY stays at 1e9, far out of a drop's
    // reach.
    auto c = a->localToContent(0, kScreenH + (a->bgH - kScreenH) / 2 + 200);
    floorY = contentToLocal(c.x, c.y).y;
  }
  const std::string food = entry.food.value_or("");
  if (food == "star") {
    auto s = std::make_shared<AngelStar>();
    s->load(config().path.image + "img_star.png");
    s->name = "star";
    s->groupIndex = gi;
    s->score = entry.score.value_or(0);
    s->floorY = floorY;
    s->percent = entry.percent.value_or(0.0);
    s->x = obj->x;
    s->y = obj->y;
    insert(s);
    BodyPiece piece;
    // The radius comes from the loaded picture, so load() has to run first.
    piece.radius = s->width() / 2;
    s->body = bodies().add(s, {piece});
    s->body->owner = s;
    s->body->tags->type = "sanvat";
    s->body->tags->name = "star";
    s->body->tags->groupIndex = gi;
    std::weak_ptr<AngelStar> ws = s;
    s->body->onCollision = [ws](BodyCollision& e) {
      if (e.phase != engine::ContactPhase::Began || !e.other || e.other->tags->name != "linebottom") return;
      if (auto p = ws.lock()) p->sink();
    };
    s->startFalling();
    // The list holds weak pointers and doesn't keep the star alive; it serves counting, the dump
    // and removeFish().
    stars.push_back(s);
  } else if (food == "bom") {
    auto b = std::make_shared<Bomb>();
    std::vector<std::string> frames;
    // Frame 1 is the falling bomb; explode() plays frames 2 to 6.
    for (int i = 1; i <= 6; ++i) frames.push_back(config().path.image + "img_bom_" + std::to_string(i) + ".png");
    b->obj = libMovie::Anim::newAnim(b, frames);
    b->obj->stopAtFrame(1);
    b->groupIndex = gi;
    b->floorY = floorY;
    b->area = area_;
    b->x = obj->x;
    b->y = obj->y;
    b->xScale = b->yScale = 0.1;
    insert(b);
    BodyPiece piece;
    piece.radius = 32;
    b->body = bodies().add(b, {piece});
    b->body->owner = b;
    b->body->tags->type = "vatnguyhiem";
    b->body->tags->name = "bom";
    b->body->tags->groupIndex = gi;
    std::weak_ptr<Bomb> wb = b;
    b->body->onCollision = [wb](BodyCollision& e) {
      if (auto p = wb.lock()) p->onCollision(e);
    };
    // The bomb grows from a tenth to full size in its first 100 ms, while it already falls.
    rt().tweens().to(b, {.xScale = 1.0, .yScale = 1.0}, {.time = 100});
    b->startFalling();
    bombs.push_back(b);
  }
  // Counts each call made with a live obj, even when the record's food is neither "star" nor "bom"
  // and nothing was created.
  ++dropped;
  // Clears out entries whose object is gone, so the lists don't grow with each drop of an endless
  // angel.
  std::erase_if(stars, [](auto& w) { return w.expired(); });
  std::erase_if(bombs, [](auto& w) { return w.expired(); });
}

// Crosses once from the side where the angel rests to the other, flipping isLeft. A stopped angel
// is refused, and after the win one with isHoly set swims out instead.
void Angel::pass(double v) {  // v: points every 100 ms
  auto a = area_.lock();
  if (!a || !obj || state == State::Stopped) return;
  if (levelRun().isWin && isHoly().has_value()) {
    swimOut();
    return;
  }
  if (isHoly() == false) playAudio("warning", classControl::kChannelWarning, 0);
  // Counted at the start, so the end of the pass compares the passes made, this one included: with
  // a record loop of 2, the first end sees 1 and waits, the second sees 2 and finishes.
  loop += 1;
  playSwim();
  // The bounds are in screen units while obj moves inside the area, so the area's x is taken off
  // the target.
  double camX = a->x;
  double target;
  if (isLeft) {
    target = rightBound() - camX;
    obj->xScale = -size.x;
    isLeft = false;
    // The body's pieces are mirrored along with the picture; otherwise contacts would be tested
    // against a fish facing the other way.
    bodies().setPieces(body, fishPieces(physicName, -size.x, size.y));
  } else {
    target = leftBound() - camX;
    obj->xScale = size.x;
    isLeft = true;
    bodies().setPieces(body, fishPieces(physicName, size.x, size.y));
  }
  obj->y = passY() - a->y;
  obj->alpha = 1;
  state = State::Passing;
  startDropping();
  double length = rightBound() - leftBound();
  std::weak_ptr<Angel> w = std::static_pointer_cast<Angel>(shared_from_this());
  // A length of 960 at v = 24 takes 960 * 100 / 24 = 4000 ms. A v of 0 or less gives a time of 0
  // and avoids the division.
  tween.set(rt().tweens().to(obj, {.x = target}, {.time = v > 0 ? length * 100 / v : 0, .onComplete = [w, v] {
                                                    auto s = w.lock();
                                                    if (!s || !s->obj) return;
                                                    s->tween.cancel();
                                                    s->obj->alpha = 0;
                                                    s->obj->stop();
                                                    int want = s->recordLoop();
                                                    if (want != 0 && s->loop >= want) {
                                                      s->stopDropping();
                                                      s->state = State::Finished;
                                                      // Only the bonus angel ends the bonus phase; a hazard that finishes its passes
                                                      // during play must not cut a later bonus phase short.
                                                      auto area = s->area_.lock();
                                                      if (s->bonus_ && area && !area->upReward) setViaScene(true);
                                                      return;
                                                    }
                                                    s->state = State::Waiting;
                                                    // Dropping is still on during this wait, but x
                                                    // stands still, so at most one last drop can follow.
                                                    // The speed v is handed on unchanged to the next
                                                    // pass.
                                                    s->tmr.set(
                                                        rt().timers().performWithDelay(waitMs(s->entry), [w, v](int) {
                                                          auto f = w.lock();
                                                          if (!f) return;
                                                          f->stopDropping();
                                                          f->pass(v);
                                                        }));
                                                  }}));
}

void Angel::onCollision(BodyCollision& e) {
  if (e.phase != engine::ContactPhase::Began || !body || !e.other || !e.other->alive || isHoly() == true) return;
  auto& ot = *e.other->tags;
  if (ot.type != "fish" || ot.groupIndex != tags->groupIndex) return;
  // Both fish must touch with their piece "2"; contacts between other pieces are ignored.
  if (body->pieceId(e.selfElement) != "2" || e.other->pieceId(e.otherElement) != "2") return;
  auto me = std::dynamic_pointer_cast<MyFish>(e.other->owner.lock());
  if (!me || me->isProtected() || me->hasEat()) return;
  // Set before the shrink begins, so that another contact within its 100 ms doesn't kill the
  // player again. The life is lost only when shrinkPlayer() ends in lose().
  me->tags->hasEat = true;
  me->stop();
  shrinkPlayer(me, 100, area_);
}

// Ends the current pass and heads for the bound on the side isLeft names, which is the way the
// angel was already going.
void Angel::swimOut() {
  auto a = area_.lock();
  if (!a || !obj) return;
  // Must come before the new state and tween: stop() sets Stopped and cancels the tween slot.
  stop();
  playSwim();
  state = State::Leaving;
  double target = (isLeft ? leftBound() : rightBound()) - a->x;
  std::weak_ptr<Angel> w = std::static_pointer_cast<Angel>(shared_from_this());
  tween.set(rt().tweens().to(obj, {.x = target}, {.time = leaveMs(), .onComplete = [w] {
                                                    auto s = w.lock();
                                                    if (!s || !s->obj) return;
                                                    s->tmr.cancel();
                                                    s->tween.cancel();
                                                    s->obj->stop();
                                                    s->obj->alpha = 0;
                                                  }}));
}

// Stars and bombs already dropped are left to fall; only removeFish() takes them away.
void Angel::stop() {
  state = State::Stopped;
  if (obj) {
    obj->alpha = 0;
    obj->stop();
  }
  tmr.cancel();
  tween.cancel();
  stopDropping();
  dropRemembered_ = false;
  listen(false);
}

void Angel::pause() {
  // A second pause would find dropping already off and overwrite dropRemembered_ with false, so it
  // is turned away.
  if (paused_) return;
  paused_ = true;
  if (obj) obj->stop();
  tmr.pause();
  tween.pause();
  // Has to be read before stopDropping(), which clears what isDropping() looks at.
  dropRemembered_ = isDropping();
  stopDropping();
}

void Angel::resume() {
  if (!paused_) return;
  paused_ = false;
  // An angel not yet run, or stopped, has nothing to take up again, so only the flag is cleared.
  if (state == State::Built || state == State::Stopped) return;
  playSwim();
  tween.resume();
  tmr.resume();
  if (dropRemembered_ && obj) {
    // Keeps the mark it had: the next drop comes where it would have.
    std::weak_ptr<Angel> w = std::static_pointer_cast<Angel>(shared_from_this());
    // startDropping() would move the mark. Paused at x = 100 with the mark at 23 and a distance of
    // 160, the next drop stays due at 183 and doesn't slip to 260.
    listenEnterFrame(dropTick_, [w] {
      if (auto s = w.lock()) s->dropStep();
    });
  }
  dropRemembered_ = false;
}

void Angel::removeFish() {
  stop();
  for (auto& w : stars)
    if (auto s = w.lock()) s->removePickup();
  for (auto& w : bombs)
    if (auto b = w.lock()) b->removeBomb();
  stars.clear();
  bombs.clear();
  if (body) bodies().remove(body);
  // Reset so that the destructor doesn't remove the body a second time.
  body.reset();
  removeSelf();
}

// ---------------------------------------------------------------------------------------
// The level's makers and the dump

namespace {

// Weak, so remembering the area for the dump doesn't keep a finished level alive.
std::weak_ptr<PlayArea>& lastArea() {
  static std::weak_ptr<PlayArea> a;
  return a;
}

const char* stateName(Shark::State s) {
  switch (s) {
    case Shark::State::Built: return "built";
    case Shark::State::Waiting: return "waiting";
    case Shark::State::Warning: return "warning";
    case Shark::State::Crossing: return "crossing";
    case Shark::State::Finished: return "finished";
    case Shark::State::Leaving: return "leaving";
    case Shark::State::Stopped: return "stopped";
  }
  return "";
}
const char* stateName(Angel::State s) {
  switch (s) {
    case Angel::State::Built: return "built";
    case Angel::State::Waiting: return "waiting";
    case Angel::State::Passing: return "passing";
    case Angel::State::Finished: return "finished";
    case Angel::State::Leaving: return "leaving";
    case Angel::State::Stopped: return "stopped";
  }
  return "";
}

nlohmann::json angelJson(const Angel& a) {
  nlohmann::json j = {{"kind", a.isBonus() ? "bonus" : "angel"},
                      {"state", stateName(a.state)},
                      {"typeFish", a.row ? a.row->type : 0},
                      {"type", a.tags->type},
                      {"loop", a.loop},
                      {"isLeft", a.isLeft},
                      {"x", a.obj ? a.obj->x : 0},
                      {"y", a.obj ? a.obj->y : 0},
                      {"alpha", a.obj ? a.obj->alpha : 0},
                      {"bombs", a.liveBombs()},
                      {"stars", a.liveStars()}};
  // The key is left out when the record doesn't set it, so the dump tells unset from false.
  if (auto h = a.isHoly()) j["isHoly"] = *h;
  nlohmann::json drops = nlohmann::json::array();
  for (auto& w : a.stars)
    if (auto s = w.lock(); s && !s->isRemoved())
      drops.push_back({{"food", "star"},
                       {"x", s->x},
                       {"y", s->y},
                       {"falling", s->isFalling()},
                       {"body", s->body && s->body->alive}});
  for (auto& w : a.bombs)
    if (auto b = w.lock(); b && !b->isRemoved())
      drops.push_back({{"food", "bom"},
                       {"x", b->x},
                       {"y", b->y},
                       {"hasHit", b->hasHit},
                       {"isConllision", b->isConllision},
                       {"frame", b->obj ? b->obj->currentFrame() : 0}});
  j["drops"] = drops;
  return j;
}

}  // namespace

std::shared_ptr<PlayArea> largeFishArea() { return lastArea().lock(); }

// Without an area the result is JSON null. The bombs and stars totals include those of the bonus
// angel, but "angels" and "list" cover FishLarge alone.
nlohmann::json dumpLarge(const std::shared_ptr<PlayArea>& area) {
  if (!area) return nullptr;
  int sharks = 0, angels = 0, bombs = 0, stars = 0;
  nlohmann::json list = nlohmann::json::array();
  for (auto& lf : area->FishLarge) {
    if (auto s = std::dynamic_pointer_cast<Shark>(lf)) {
      ++sharks;
      list.push_back({{"kind", "shark"},
                      {"state", stateName(s->state)},
                      {"loop", s->loop},
                      {"isLeft", s->isLeft},
                      {"x", s->obj ? s->obj->x : 0},
                      {"y", s->obj ? s->obj->y : 0},
                      {"alpha", s->obj ? s->obj->alpha : 0},
                      {"targetX", s->targetX},
                      {"warning",
                       {{"x", s->warning ? s->warning->x : 0},
                        {"y", s->warning ? s->warning->y : 0},
                        {"alpha", s->warning ? s->warning->alpha : 0}}}});
    } else if (auto a = std::dynamic_pointer_cast<Angel>(lf)) {
      ++angels;
      bombs += a->liveBombs();
      stars += a->liveStars();
      list.push_back(angelJson(*a));
    }
  }
  nlohmann::json bonus = nullptr;
  if (auto a = std::dynamic_pointer_cast<Angel>(area->bonusAngel)) {
    bombs += a->liveBombs();
    stars += a->liveStars();
    bonus = angelJson(*a);
  }
  return {{"sharks", sharks}, {"angels", angels}, {"bonusAngel", area->bonusAngel != nullptr},
          {"bombs", bombs},   {"stars", stars},   {"list", list},
          {"bonus", bonus}};
}

void installLargeFish() {
  setLargeFishMaker([](const levelData::LevelActor& entry, const std::shared_ptr<PlayArea>& area,
                       bool bonus) -> std::shared_ptr<LargeFish> {
    // Remembered before the type is looked at, so the dump finds the area even if no fish is made.
    lastArea() = area;
    // A shark entry marked as bonus matches neither line and yields null.
    if (entry.type == "shark" && !bonus) return classShark::create(entry, area);
    if (entry.type == "tienca") return classAngel::create(entry, area, bonus);
    return nullptr;
  });
  // Added again each time: a fresh runtime starts without it.
  rt().dumpProviders().add("large", [] { return dumpLarge(lastArea().lock()); });
}

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/my_fish.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/runtime.h"
#include "game/state/daily_run.h"
#include "game/state/replay_watch.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/save_data.h"
#include "game/play/boot_fish.h"
#include "game/play/bubble_emitter.h"
#include "game/play/hud.h"
#include "game/play/pickup.h"
#include "game/play/sanvat_emitter.h"

namespace game {

using engine::rt;

namespace {

// Goes from the object's parent to content coordinates and from there into the area's own space.
// With no parent or no area the raw x and y come back unconverted.
engine::Point toArea(const std::shared_ptr<engine::DisplayObject>& o, const std::shared_ptr<PlayArea>& area) {
  auto p = o->parent().lock();
  if (!p || !area) return {o->x, o->y};
  auto c = p->localToContent(o->x, o->y);
  return area->contentToLocal(c.x, c.y);
}
// Call it while the object still sits in its group: once it has no parent, the raw x and y come
// back instead of a screen position. That is why the eating callbacks read it before they remove
// the prey or the pickup.
engine::Point toScreen(const std::shared_ptr<engine::DisplayObject>& o) {
  auto p = o->parent().lock();
  if (!p) return {o->x, o->y};
  return p->localToContent(o->x, o->y);
}
}  // namespace

std::shared_ptr<MyFish> classMyFish::create(const levelData::LevelMyFish& record,
                                            const std::shared_ptr<PlayArea>& area) {
  return MyFish::create(record, area);
}

// Returns null, after logging the reason, for an incomplete record, a null area, or a fish type
// that is unknown or has no player sizes. A fish that is returned is still invisible, has no
// collision body and has its steering stopped; run() brings it into play.
std::shared_ptr<MyFish> MyFish::create(const levelData::LevelMyFish& record, const std::shared_ptr<PlayArea>& area) {
  // missing() vouches for typeFish, levelFish and muctieu, which are dereferenced below without
  // another check.
  if (const char* lack = record.missing(); lack || !area) {
    logIncomplete("MyFish", lack ? lack : "no play area");
    return nullptr;
  }
  const auto* row = classFish::get(*record.typeFish);
  if (!row || !row->sizePlayer) {
    logIncomplete("MyFish", !row ? "a typeFish the fish table lacks" : "a typeFish with no player sizes");
    return nullptr;
  }
  auto f = std::make_shared<MyFish>();
  f->area_ = area;
  f->row = row;
  f->physicName = row->physicName();
  f->bands = {(*record.muctieu)[0], (*record.muctieu)[1], (*record.muctieu)[2]};
  f->moveSpeed = options().moveSpeed;

  // The eaten-count table and the notice pictures: the distinct sizes of the level's school
  // fish, ascending, and for each the distinct types in record order.
  std::map<int, std::vector<int>> kinds;
  if (area->levelRecord) {
    for (const auto& e : area->levelRecord->BootFish) {
      if (!e.levelFish || !e.typeFish) continue;
      int l = *e.levelFish, t = *e.typeFish;
      // The map sorts the sizes, while the search keeps types in record order without repeats.
      // Entries (size 2, type 5), (1, 3), (2, 5), (2, 4) give size 1: 3 and size 2: 5, 4.
      auto& v = kinds[l];
      if (std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
    }
  }
  // Zero rows are made up front, so the table run() hands to setEatFish already lists each kind
  // before one is eaten.
  for (auto& [l, types] : kinds)
    for (int t : types) f->eatCount[l][t] = 0;

  f->obj = libMovie::Anim::newAnim(f, row->framePaths(config().path.image));
  f->obj->alpha = 0;
  f->tags->type = "fish";
  f->tags->name = "MyFish";
  f->tags->groupIndex = record.groupIndex;

  f->groupNotice = engine::Group::create(f);
  f->groupNotice->alpha = 0;
  f->noticeBoard = engine::Image::create(f->groupNotice, config().path.image + "notice.png");
  double bw = f->noticeBoard->width();
  for (auto& [l, types] : kinds) {
    for (int t : types) {
      const auto* r = classFish::get(t);
      // A type the fish table lacks gets no picture but keeps its row in eatCount.
      if (!r) continue;
      auto pic = engine::Image::create(f->groupNotice, r->stillPath(config().path.image));
      if (pic->width() > 0) {
        // Fits the picture to the board's width less 30, with one scale for both axes to keep its
        // proportions. A board 150 wide and a picture 60 wide give 120 / 60 = 2. The width test
        // above it prevents a division by zero.
        double s = (bw - 30) / pic->width();
        pic->xScale = pic->yScale = s;
      }
      pic->y = -8;
      pic->alpha = 0;
      f->fishInNotice[l].push_back({pic, false});
    }
  }

  // Comes after obj is made, so that the starting size also reaches the picture's scale.
  f->setLevelFish(*record.levelFish);
  f->stageLevelFish = f->levelFish();
  f->fishShow.reset();

  // The steering belongs to the fish, so its callbacks hold the fish weakly; a shared pointer in
  // them would form a cycle and the fish would never be freed. The callbacks that return a value
  // have a fallback for when the fish is gone.
  std::weak_ptr<MyFish> w = f;
  f->steering = Steering::create({
      .fish = f->obj,
      .camera = area,
      .notice = f->groupNotice,
      .bgWidth = area->bgW,
      .bgHeight = area->bgH,
      .speed =
          [w] {
            auto s = w.lock();
            return s ? s->moveSpeed : 0.0;
          },
      .bodySize = [w]() -> std::pair<double, double> {
        auto s = w.lock();
        if (!s) return {0, 0};
        return {s->fishW(), s->fishH()};
      },
      .isLeft =
          [w] {
            auto s = w.lock();
            return s ? s->isLeft : true;
          },
      .turn =
          [w](bool faceLeft) {
            if (auto s = w.lock()) s->turn(faceLeft);
          },
      .viaScene =
          [w] {
            if (auto s = w.lock()) s->viaScene();
          },
      .noticeHeight =
          [w] {
            auto s = w.lock();
            return s && s->noticeBoard ? s->noticeBoard->height() : 0.0;
          },
      .placeNotice =
          [w] {
            if (auto s = w.lock()) s->placeNotice();
          },
  });
  // Input stays off until the entry glide in run() ends and starts the steering.
  f->steering->stop();
  return f;
}

MyFish::~MyFish() {
  if (body) bodies().remove(body);
}

// The point is in the coordinates of the fish's own group, not of the screen.
std::optional<engine::Point> MyFish::getLocation() const {
  if (!obj) return std::nullopt;
  return engine::Point{obj->x, obj->y};
}

// Clamps the level to 1..3 and picks the matching player size, then rescales the picture. The
// collision pieces are left as they were, so a real change of size must be followed by
// rebuildBody(), as in checkGrowth(). Clearing noticeIsShow lets the next showNotice() raise the
// board again.
void MyFish::setLevelFish(int level) {
  level = std::clamp(level, 1, 3);
  tags->levelFish = level;
  size = (*row->sizePlayer)[static_cast<size_t>(level - 1)];
  if (obj) {
    // A positive xScale faces left and a negative one right; the same sign convention is used for
    // the collision pieces.
    obj->xScale = isLeft ? size.x : -size.x;
    obj->yScale = size.y;
  }
  noticeIsShow = false;
}

// Prepares a new life: facing left, protected, and with all notice pictures unrevealed so that
// they can be shown again. Size, moveSpeed and eatCount are left alone and so carry over from the
// life before. The -60 rotation is turned back to 0 by the glide in run().
void MyFish::resetData() {
  isSlew = false;
  isLeft = true;
  tags->hasEat = false;
  tags->isProtected = true;
  if (obj) obj->rotation = -60;
  channel = classControl::kChannelEat1;
  noticeIsShow = false;
  fishShow.reset();
  for (auto& [l, pics] : fishInNotice)
    for (auto& p : pics) {
      p.img->alpha = 0;
      p.revealed = false;
    }
}

// The first call registers a body; later calls swap its pieces and keep the same body, with its
// owner and tags. Set size and isLeft before calling, as the pieces are built from them. After
// removeFish() the body is null, so the next life registers a new one.
void MyFish::rebuildBody() {
  if (!obj) return;
  auto pieces = fishPieces(physicName, isLeft ? size.x : -size.x, size.y);
  if (body) {
    bodies().setPieces(body, std::move(pieces));
  } else {
    body = bodies().add(obj, std::move(pieces));
    body->touch = Body::Touch::Player;
    body->owner = std::static_pointer_cast<engine::DisplayObject>(shared_from_this());
    // The tags object is shared, not copied: a later change to isProtected or levelFish is seen
    // through the body at once.
    body->tags = tags;
  }
  obj->xScale = isLeft ? size.x : -size.x;
}

// Starts the first life and each one after a loss. resetData() has to precede rebuildBody(),
// because it sets isLeft, which decides the direction of the pieces. The fish glides in for one
// second, and control and collisions begin when the glide completes.
void MyFish::run() {
  auto area = area_.lock();
  if (!area || !obj) return;
  resetData();
  setEatFish(eatCount);
  rebuildBody();
  alpha = 1;
  // Subtracting the area's offset cancels its scroll, so the glide starts 50 right of the screen's
  // centre at the top edge wherever the area stands.
  obj->x = kScreenW / 2.0 + 50 - area->x;
  obj->y = -area->y;
  obj->alpha = 1;
  keepInLevel(area_, rt().tweens().to(area, {.y = 0.0}, {.time = 800}));
  std::weak_ptr<MyFish> w = std::static_pointer_cast<MyFish>(shared_from_this());
  objTween.set(rt().tweens().to(obj, {.x = kScreenW / 2.0, .y = kScreenH / 2.0, .rotation = 0.0},
                                {.time = 1000, .easing = engine::Easing::OutQuad, .onComplete = [w] {
                                   auto s = w.lock();
                                   if (!s || !s->obj) return;
                                   s->objTween.cancel();
                                   // Cleared at the end of the glide and not at its start, since
                                   // resume() takes a cleared flag as leave to restart the
                                   // steering.
                                   s->stopped_ = false;
                                   s->steering->run();
                                   s->listen(true);
                                   // Protection lasts 15 ticks of 200 ms, three seconds after the
                                   // glide. Even ticks dim the fish to 0.8 and odd ticks restore
                                   // it, which makes it blink; tick 15 drops the protection and
                                   // leaves it at full alpha.
                                   s->tmr.set(rt().timers().performWithDelay(
                                       200,
                                       [w](int count) {
                                         auto f = w.lock();
                                         if (!f || !f->obj) return;
                                         f->obj->alpha = count % 2 == 0 ? 0.8 : 1;
                                         if (count >= 15) {
                                           f->tags->isProtected = false;
                                           f->obj->alpha = 1;
                                           f->tmr.cancel();
                                         }
                                       },
                                       15));
                                   keepInLevel(s->area_, s->tmr.get());
                                   if (!s->noticeIsShow) {
                                     s->placeNotice();
                                     s->showNotice(s->levelFish());
                                   }
                                 }}));
  keepInLevel(area_, objTween.get());  // a glide begun under the pause holds with it
  playSwim();
}

// Works in content coordinates, so that the limits are those of the screen, and converts back to
// the group's coordinates at the end. The board goes above the fish and 50 to the right, or below
// when there is no room above.
void MyFish::placeNotice() {
  if (!groupNotice || !obj) return;
  const double bw = noticeBoard ? noticeBoard->width() : 0, bh = noticeBoard ? noticeBoard->height() : 0;
  // Half of each height makes the board's edge meet the fish's: a board 100 high and a fish 60
  // high give 50 + 30 = 80 between centres.
  const double gap = bh / 2 + fishH() / 2;
  const double top = steering::kTopStrip;
  // groupNotice and the fish's frames share this group's coordinates.
  auto c = localToContent(obj->x + 50, obj->y - gap);
  const bool under = c.y - bh / 2 < top;
  if (under) c = localToContent(obj->x + 50, obj->y + gap);
  // Under the fish the board is turned over, so that its tip still points at the fish.
  if (noticeBoard) noticeBoard->yScale = under ? -1 : 1;
  // The pictures are not children of the board and do not turn over with it, so their offset is
  // switched by hand to stay centred on its face.
  for (auto& [l, pics] : fishInNotice)
    for (auto& p : pics) p.img->y = under ? 8 : -8;
  // std::clamp needs its lower bound not to exceed the upper one. The inner std::max guarantees
  // that even for a board larger than the screen.
  c.x = std::clamp(c.x, bw / 2, std::max(bw / 2, kScreenW - bw / 2));
  c.y = std::clamp(c.y, top + bh / 2, std::max(top + bh / 2, kScreenH - bh / 2));
  auto l = contentToLocal(c.x, c.y);
  groupNotice->x = l.x;
  groupNotice->y = l.y;
}

// Reveals one picture of the given size, then calls itself through a two-second timer for the
// next. Three pictures take six seconds in all, after which the board is hidden. Without an
// argument it uses the fish's current size.
void MyFish::showNotice(std::optional<int> levelOpt) {
  int L = levelOpt.value_or(levelFish());
  auto it = fishInNotice.find(L);
  if (it != fishInNotice.end() && !it->second.empty()) {
    if (!noticeIsShow) {
      noticeIsShow = true;
      groupNotice->alpha = 1;
    }
    auto& pics = it->second;
    size_t idx = pics.size();
    for (size_t i = 0; i < pics.size(); ++i)
      if (!pics[i].revealed) {
        idx = i;
        break;
      }
    if (idx == pics.size()) return;
    // The pictures share one spot on the board, so the one shown before must be hidden first. It
    // may belong to another size, which is why fishShow keeps the size along with the index.
    if (fishShow) {
      auto& prev = fishInNotice[fishShow->first];
      if (static_cast<size_t>(fishShow->second) < prev.size())
        prev[static_cast<size_t>(fishShow->second)].img->alpha = 0;
    }
    placeNotice();  // the fish may have grown or moved near an edge since the last picture
    pics[idx].img->alpha = 1;
    pics[idx].revealed = true;
    fishShow = std::pair{L, static_cast<int>(idx)};
    std::weak_ptr<MyFish> w = std::static_pointer_cast<MyFish>(shared_from_this());
    bool last = idx + 1 == pics.size();
    // Setting noticeTmr here keeps the sequence on a single handle, which stop() can cancel and
    // pause() can hold.
    noticeTmr.set(rt().timers().performWithDelay(2000, [w, L, idx, last](int) {
      auto s = w.lock();
      if (!s || !s->groupNotice) return;
      if (last) {
        s->fishInNotice[L][idx].img->alpha = 0;
        s->groupNotice->alpha = 0;
        s->noticeIsShow = false;
        s->noticeTmr.cancel();
      } else {
        s->showNotice(L);
      }
    }));
    return;
  }
  if (fishInNotice.empty()) return;
  // No pictures exist for size L, so the smallest size is used if it lies below L: with sizes 1
  // and 2, L = 3 shows size 1. With sizes 2 and 3, L = 1 shows nothing. The inequality test stops
  // the call from repeating itself.
  int smallest = fishInNotice.begin()->first;
  if (smallest <= L && smallest != L) showNotice(smallest);
}

// Handles the start of a contact with a school fish or a pickup. Effects on score, growth and
// lives wait in the callback given to swallow(), which runs when the food has shrunk into the
// mouth.
void MyFish::onCollision(BodyCollision& e) {
  if (e.phase != engine::ContactPhase::Began || !e.other || !e.other->alive || !body) return;
  auto& ot = *e.other->tags;
  rules::Contact c{body->pieceId(e.selfElement), e.other->pieceId(e.otherElement), tags->groupIndex, ot.groupIndex};
  // Both pieces must be in the same group, and the player's piece must be the one with id "1";
  // touches by its other pieces do not eat.
  if (c.myGroup != c.otherGroup || c.myFixture != "1") return;
  auto area = area_.lock();
  auto ownerObj = e.other->owner.lock();
  std::weak_ptr<MyFish> w = std::static_pointer_cast<MyFish>(shared_from_this());

  if (ot.type == "fish") {
    rules::Prey prey{ot.type, ot.levelFish, ot.hasEat, ot.isProtected};
    if (!rules::playerEatsFish(levelFish(), prey, c)) return;
    auto boot = std::dynamic_pointer_cast<BootFish>(ownerObj);
    if (!boot) return;  // sharks and angels are never eaten
    // Set before the shrink begins, because the flag is part of the Prey record that the eating
    // rule receives on a further contact.
    boot->tags->hasEat = true;
    boot->stop();
    std::weak_ptr<BootFish> wb = boot;
    std::weak_ptr<PlayArea> wa = area;
    // Both fish are held weakly, since either may be gone when the shrink ends; nothing is counted
    // in that case.
    swallow(boot, boot->levelFish(), "", [w, wb, wa] {
      auto s = w.lock();
      auto b = wb.lock();
      if (!s || !b) return;
      int l = b->levelFish();
      int type = b->row->type;
      s->eatCount[l][type] += 1;
      setEatFish(s->eatCount);
      double percent = b->dataFish.percent.value_or(0);
      int score = b->dataFish.score.value_or(0);
      // Growth is added before setBar() reads it, and checkGrowth() comes last so that it judges
      // the new value.
      addGrowth(percent);
      setTotalScore(progress().totalscore + score);
      addScoreCurrent(score);
      classControl::setBar(levelRun().muctieu);
      auto sp = toScreen(b);
      classControl::addScore(score, sp.x, sp.y);
      auto parentG = b->parent().lock();
      // The record, id and parent group are taken before removeFish(), because the replacement
      // below is made from them.
      auto rec = b->dataFish;
      int id = b->id;
      b->removeFish();
      // A school fish is replaced until the level is won. The win itself is set by checkGrowth()
      // below, so the fish that brings it about still gets a replacement.
      if (!levelRun().isWin) {
        if (auto a = wa.lock()) classBootFish::replace(rec, a, id, parentG);
      }
      s->checkGrowth();
    });
    return;
  }
  if (ot.type == "sanvat") {
    auto pick = std::dynamic_pointer_cast<Pickup>(ownerObj);
    if (!pick || pick->isRemoved()) return;
    std::weak_ptr<Pickup> wp = pick;
    swallow(pick, 0, pick->name, [w, wp] {
      auto s = w.lock();
      auto p = wp.lock();
      if (!s || !p) return;
      p->stop();
      auto sp = toScreen(p);
      // A star adds growth and score and can therefore trigger a new size or the win. A 1up adds
      // one life and leaves the bar alone.
      if (p->name == "star") {
        addGrowth(p->percent);
        classControl::setBar(levelRun().muctieu);
        setTotalScore(progress().totalscore + p->score);
        addScoreCurrent(p->score);
        classControl::addScore(p->score, sp.x, sp.y);
        countStarEaten();
        s->checkGrowth();
      } else if (p->name == "1up") {
        setLives(progress().lifeFish + 1);
        countLifeEaten();
        classControl::addLifeFish(1, sp.x, sp.y);
      }
      p->removePickup();
    });
  }
}

// Returns at once; `done` runs when the 80 ms shrink completes. Collisions are switched off for
// the length of the bite, so one piece of food is taken at a time. Pickups pass foodLevel 0 and
// their name, school fish their size and an empty name.
void MyFish::swallow(const std::shared_ptr<engine::DisplayObject>& food, int foodLevel, const std::string& foodName,
                     std::function<void()> done) {
  auto area = area_.lock();
  // Bites alternate between two channels, so that a quick second bite does not have to share the
  // first one's channel.
  channel = channel == classControl::kChannelEat1 ? classControl::kChannelEat2 : classControl::kChannelEat1;
  std::string snd = foodLevel == 2       ? "eat2"
                    : foodLevel == 3     ? "eat3"
                    : foodName == "star" ? "eatstar"
                    : foodName == "1up"  ? "eat1Up"
                                         : "eat1";
  playAudio(snd, channel, 0);
  // A fish in the middle of a turn skips the bite animation, while the sound and the shrink go on.
  // The speed follows the frame count: 6 frames give 0.6.
  if (!isSlew && row->frameEat && obj) {
    obj->stop();
    obj->setSpeed(static_cast<double>(row->frameEat->size()) / 10.0);
    std::weak_ptr<MyFish> w = std::static_pointer_cast<MyFish>(shared_from_this());
    obj->play({.frame = *row->frameEat, .loop = 1, .onComplete = [w] {
                 if (auto s = w.lock(); s && s->obj) s->playSwim();
               }});
  }
  // The mouth lies 10 inside the front edge and 10 below the centre. For a fish 120 wide at x =
  // 400 that is 350 when facing left and 450 when facing right.
  double mx = isLeft ? obj->x - fishW() / 2 + 10 : obj->x + fishW() / 2 - 10;
  double my = obj->y + 10;
  listen(false);

  // Bubbles out of the bite, in the play area above everything in it.
  if (area) {
    auto fp = toArea(food, area);
    int n = rnd(4, 5);
    static const double scales[] = {0.2, 0.25, 0.3};
    for (int i = 1; i <= n; ++i) {
      BotnuocParams p;
      // Each bubble starts 10 further ahead of the fish than the one before: facing left, the
      // third is 30 to the left of the food.
      p.x = isLeft ? fp.x - 10 * i : fp.x + 10 * i;
      p.y = rnd(static_cast<int>(fp.y) - 10, static_cast<int>(fp.y) + 20);
      p.scale = scales[rnd(0, 2)];
      p.kc = rnd(20, 50);
      p.time = rnd(450, 550);
      p.alphaObj = 0.9;
      p.hide = false;
      p.j = 0;
      classSanvat::newBotnuoc(area, p);
    }
  }

  // Shrink the food into the mouth.
  engine::Point target{mx, my};
  // The tween moves the food in its own parent's coordinates, so the mouth position is converted
  // from the fish's group to that parent.
  if (auto fpar = food->parent().lock()) {
    auto c = localToContent(mx, my);
    target = fpar->contentToLocal(c.x, c.y);
  }
  std::weak_ptr<MyFish> w = std::static_pointer_cast<MyFish>(shared_from_this());
  auto tw = rt().tweens().to(food, {.x = target.x, .y = target.y, .xScale = 0.01, .yScale = 0.01, .alpha = 0.0},
                             {.time = 80, .onComplete = [w, done] {
                                if (done) done();
                              }});
  // The mouth opens again after the bite whatever became of the food: a tween on food that
  // vanished mid-bite (a pickup reaching the top line) never completes.
  keepInLevel(area_, rt().timers().performWithDelay(80, [w](int) {
    // A fish stopped or stripped of its body during the bite must not start eating again, hence
    // the tests on body and stopped_. The test on listening_ avoids switching on what is already
    // on.
    if (auto s = w.lock(); s && s->body && s->obj && !s->stopped_ && !s->listening_) s->listen(true);
  }));
  if (auto b = std::dynamic_pointer_cast<BootFish>(food)) {
    b->tweenEat.set(tw);
  } else {
    keepInLevel(area_, tw);  // a pickup's shrink holds with the pause like the rest
  }
}

// Called after each gain of growth. A win takes precedence and returns before any growth is
// applied; otherwise the fish takes the size given by the rule.
void MyFish::checkGrowth() {
  auto r = rules::checkGrowth(levelRun().muctieu, bands, levelFish(), levelRun().isWin);
  if (r.wins) {
    setWin(true);
    win();
    return;
  }
  if (!r.grows) return;
  playAudio("tangtruong", classControl::kChannelGrowth, 0);
  // The size has to be set first, because rebuildBody() scales the collision pieces from it.
  setLevelFish(r.level);
  rebuildBody();
  moveSpeed += 1;
  // A size with no school fish to show leaves stageLevelFish at its earlier value and raises no
  // notice.
  if (fishInNotice.count(r.level)) {
    stageLevelFish = r.level;
    showNotice(r.level);
  }
}

// The lives are tested before one is taken off, so lifeFish counts the spares: with 1 left the
// fish dies, the count falls to 0 and play goes on; with 0 left the game is over.
void MyFish::lose() {
  tweenEat.cancel();
  removeFish();
  if (progress().lifeFish > 0) {
    die();
  } else {
    gameOver();
  }
}

void MyFish::die() {
  decreaseVolume(levelClock(area_), classControl::kChannelMusic);
  playAudio("sorry", classControl::kChannelJingle, 0);
  setLives(progress().lifeFish - 1);
  countLifeLost();
  std::weak_ptr<MyFish> w = std::static_pointer_cast<MyFish>(shared_from_this());
  classControl::showFail([w] {
    auto me = w.lock();
    if (!me) return;
    keepInLevel(me->area_, rt().timers().performWithDelay(1500, [w](int) {
      auto s = w.lock();
      if (!s) return;
      classControl::setLifeFish();
      s->resetFish();
    }));
  });
}

// Keeps the size and speed already gained; only the bar is recomputed, from the size and the
// growth bands. run() reads the area's offset for its starting point, so it waits until the scroll
// has ended and the fail message is hidden.
void MyFish::resetFish() {
  auto area = area_.lock();
  if (!area) return;
  setMuctieu(rules::respawnBar(levelFish(), bands));
  classControl::setBar(levelRun().muctieu);
  std::weak_ptr<MyFish> w = std::static_pointer_cast<MyFish>(shared_from_this());
  keepInLevel(area_, rt().tweens().to(area, {.x = 0.0, .y = (area->bgH - kScreenH) / 2},
                                      {.time = 1500, .onComplete = [w] {
                                         auto me = w.lock();
                                         if (!me) return;
                                         playAudio("ingame", classControl::kChannelMusic, -1);
                                         increaseVolume(levelClock(me->area_), classControl::kChannelMusic);
                                         classControl::hideFail([w] {
                                           auto s = w.lock();
                                           if (!s) return;
                                           s->run();
                                           s->setLevelFish(s->levelFish());
                                         });
                                       }}));
}

// Outside a daily run or a replay, the save keeps the current level but puts score and lives back
// to their defaults. The popup follows two seconds later.
void MyFish::gameOver() {
  setGameOver(true);
  setPlaygame(false);
  // The day's reef keeps its hands off the campaign's save.
  if (!dailyRun().active && !watchingReplay())
    saveData({{"levelCurrent", progress().levelCurrent},
              {"totalScore", config().totalscoreDefault},
              {"lifeFish", config().lifeFishDefault}});
  decreaseVolume(levelClock(area_), classControl::kChannelMusic);
  playAudio("gameover", classControl::kChannelJingle, 0);
  keepInLevel(area_, rt().timers().performWithDelay(2000, [](int) { classControl::showPopupGameover(); }));
}

// Protects the fish at once, then hands out the end-of-level rewards after two seconds. With
// neither a 1up nor a bonus angel to wait for, it sets the flag that lets viaScene() begin the
// exit.
void MyFish::win() {
  tags->isProtected = true;
  std::weak_ptr<MyFish> w = std::static_pointer_cast<MyFish>(shared_from_this());
  std::weak_ptr<PlayArea> wa = area_;
  keepInLevel(area_, rt().timers().performWithDelay(2000, [w, wa](int) {
    auto s = w.lock();
    auto a = wa.lock();
    if (!s || !a) return;
    bool any = false;
    // The strict comparison also keeps loop at 1 or more, which matters because 0 means no limit.
    // With a default of 3 lives and 1 left, loop is 2.
    if (progress().lifeFish < config().lifeFishDefault) {
      const levelData::LevelActor rec = {.type = "1up",
                                         .groupIndex = 1,
                                         .timeRandom = levelData::Range{3, 8},
                                         .velocity = 14,
                                         .loop = config().lifeFishDefault - progress().lifeFish};
      a->upReward = classSanvat::createUpReward(rec, a);
      if (a->upReward) {
        if (a->groupFish) a->groupFish->insert(a->upReward);
        a->upReward->play();
        any = true;
      }
    }
    if (a->bonusAngel) {
      // The track changes in the fade's completion callback, so the old music is already down when
      // the angel's starts and fades in.
      decreaseVolume(a->clock.get(), classControl::kChannelMusic, [wa] {
        playAudio("angel", classControl::kChannelMusic, -1);
        increaseVolume(levelClock(wa), classControl::kChannelMusic);
      });
      a->bonusAngel->run();
      any = true;
    }
    if (!any) setViaScene(true);
  }));
}

// The steering calls this through its viaScene callback. It acts when the level is won and the
// exit flag is set, and clears the flag before starting the timer, so repeated calls do not start
// a second exit.
void MyFish::viaScene() {
  if (!levelRun().isWin || !levelRun().isViaScene) return;
  setViaScene(false);
  std::weak_ptr<MyFish> w = std::static_pointer_cast<MyFish>(shared_from_this());
  std::weak_ptr<PlayArea> wa = area_;
  keepInLevel(area_, rt().timers().performWithDelay(1000, [w, wa](int) {
    if (!w.lock()) return;
    classControl::setPauseEnabled(false);
    setPlaygame(false);
    decreaseVolume(levelClock(wa), classControl::kChannelMusic);
    playAudio("complete", classControl::kChannelJingle, 0);
    // From here each step starts the next: win message, half a second, message hidden, swim off to
    // the right, final popup. The weak pointers are locked again at the swim, as the level may
    // have gone by then.
    classControl::showWin([w, wa] {
      keepInLevel(wa, rt().timers().performWithDelay(500, [w, wa](int) {
        classControl::hideWin([w, wa] {
          auto s = w.lock();
          auto a = wa.lock();
          if (!s || !a || !s->obj) return;
          s->stop();
          s->playSwim();
          // Aims half a fish's width past the right edge of a background centred on the screen,
          // less the area's scroll. With a screen 800 wide, a background of 1200, a fish of 100
          // and area x at -200: 800 + 250 + 200 = 1250.
          double target = kScreenW + (a->bgW - kScreenW + s->fishW()) / 2 - a->x;
          s->steering->turnFish(target - s->obj->x);
          // After the 400 ms allowed for the turn, the fish is set to face right at full width,
          // whatever state the turn left it in.
          keepInLevel(wa, rt().timers().performWithDelay(400, [w](int) {
            auto f = w.lock();
            if (!f || !f->obj) return;
            f->isLeft = false;
            f->obj->xScale = -f->size.x;
          }));
          double dist = std::fabs(target - s->obj->x);
          // Dividing by 0.3 gives a constant speed of 0.3 points per millisecond: 600 points take
          // 2000 ms.
          keepInLevel(wa, rt().tweens().to(s->obj, {.x = target}, {.time = dist / 0.3, .onComplete = [] {
                                                                     classControl::showPopupPerpect();
                                                                   }}));
        });
      }));
    });
  }));
}

// Cancelling the glide also drops its completion, which would have switched steering and
// collisions on. stopped_ is set even when the body is gone, so a later resume() does not return
// the keys.
void MyFish::stop() {
  stopped_ = true;
  objTween.cancel();
  if (body && obj) {
    obj->stop();
    listen(false);
    tmr.cancel();
    tweenEat.cancel();
    tags->isProtected = true;
    if (groupNotice) groupNotice->alpha = 0;
    noticeTmr.cancel();
    body->onCollision = nullptr;
  }
  if (steering) steering->stop();
}

// Holds the fish's own timers and tweens; resume() is its counterpart. Both do nothing once
// removeFish() has dropped the body.
void MyFish::pause() {
  if (!body) return;
  // The entry glide holds too: ending under the popup would hand the fish its keys there.
  objTween.pause();
  if (steering) steering->pause();
  tmr.pause();
  noticeTmr.pause();
  tweenEat.pause();
}

void MyFish::resume() {
  if (!body) return;
  objTween.resume();
  // Only a fish that was being steered gets its keys back: one still gliding in gets them
  // when the glide ends, one that was stopped (eaten, hit) never.
  if (steering && !stopped_) steering->resume();
  tmr.resume();
  noticeTmr.resume();
  tweenEat.resume();
}

// Takes the fish out of collisions and hides its group, but keeps the object for a later run(). A
// second call returns at once. Resetting the pointer is what makes rebuildBody() register a new
// body.
void MyFish::removeFish() {
  if (!body) return;
  if (obj) obj->stop();
  listen(false);
  bodies().remove(body);
  body.reset();
  alpha = 0;
}

// Releases the steering alone; the body is handled by removeFish() or the destructor.
void MyFish::remove() {
  if (steering) steering->remove();
}

void MyFish::insertBgTouchOnGroup(const std::shared_ptr<engine::Group>& g) {
  if (steering) steering->insertBgTouchOnGroup(g);
}
void MyFish::insertJoystickOnGroup(const std::shared_ptr<engine::Group>& g) {
  if (steering) steering->insertJoystickOnGroup(g);
}

}  // namespace game

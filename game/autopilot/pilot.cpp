// SPDX-License-Identifier: GPL-3.0-or-later
// The autopilot's eyes (the play area of the current scene) and hand (a finger on the
// floating joystick).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "game/state/game_config.h"
#include "game/state/level_run.h"
#include "game/state/screen_flags.h"
#include "game/state/settings_keys.h"
#include "game/play/boot_fish.h"
#include "game/play/my_fish.h"
#include "game/play/pickup.h"
#include "game/play/play_kit.h"
#include "game/autopilot/autopilot.h"

namespace game::autopilot {

namespace {

// Plays the current level by turning snapshots of it into touches of a made-up finger. On each
// frame Pilot::step finds the play area, logs the run's progress and, while the joystick can be
// steered, moves the finger to match the last direction from decide(). Every kThinkEvery such
// steps it asks collectWorld for a new snapshot and decides again. The pilot, the probe list and
// the cached play area are static state shared by these functions, and install, uninstall and
// reset control the pilot's life.
std::vector<Probe>& probes() {
  static std::vector<Probe> p;
  return p;
}

bool shown(const engine::DisplayObject& o) { return o.isVisible && o.alpha > 0 && !o.isRemoved(); }

// Depth first, returning the first play area met. The isGroup test must come before the
// static_cast to Group.
std::shared_ptr<PlayArea> findArea(const std::shared_ptr<engine::DisplayObject>& o) {
  if (!o) return nullptr;
  if (auto a = std::dynamic_pointer_cast<PlayArea>(o)) return a;
  if (!o->isGroup()) return nullptr;
  for (const auto& c : static_cast<engine::Group&>(*o).children()) {
    if (auto a = findArea(c)) return a;
  }
  return nullptr;
}

// Fills w.things from the display tree. Each kind of object it knows ends the descent, so the
// parts a fish is drawn from are not visited as things of their own.
struct Collector {
  World& w;
  int myLevel;
  const engine::DisplayObject& area;
  engine::Point local(const engine::Point& canvas) const { return area.contentToLocal(canvas.x, canvas.y); }
  // Takes the object's own origin as its centre, going through canvas coordinates into the play
  // area's.
  engine::Point centre(const engine::DisplayObject& o) const { return local(o.localToContent(0, 0)); }
  // Content bounds are in canvas coordinates already, so only the second conversion is needed.
  engine::Point centre(const engine::Bounds& b) const { return local({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2}); }
  void visit(const std::shared_ptr<engine::DisplayObject>& o) {
    // A hidden object hides its whole subtree from the bot as well.
    if (!o || !shown(*o)) return;
    if (auto b = std::dynamic_pointer_cast<BootFish>(o)) {
      fish(*b);
      return;
    }
    if (auto p = std::dynamic_pointer_cast<Pickup>(o)) {
      pickup(*p);
      return;
    }
    if (auto l = std::dynamic_pointer_cast<LargeFish>(o)) {
      large(*l);
      return;
    }
    // The player is no thing to chase or flee; collectWorld reads it separately.
    if (std::dynamic_pointer_cast<MyFish>(o)) return;
    if (o->isGroup())
      for (const auto& c : static_cast<engine::Group&>(*o).children()) visit(c);
  }
  void fish(const BootFish& b) {
    if (!b.obj || !b.body || b.hasEat() || !shown(*b.obj)) return;
    Thing t;
    auto c = centre(*b.obj);
    t.x = c.x;
    t.y = c.y;
    t.w = b.fishW();
    t.h = b.fishH();
    t.key = &b;
    // Equal levels count as prey: at level 2 a level 2 fish is food and a level 3 fish a threat.
    if (b.levelFish() > myLevel) {
      t.kind = Thing::Kind::Threat;
      t.what = "fish";
      // It dashes at the fish it sees near, but no faster than it swims: keeping clear of
      // its body as it moves is enough.
      t.danger = 25;
    } else {
      // Tested for prey only, so a bigger fish stays a threat while it is protected.
      if (b.isProtected()) return;
      t.kind = Thing::Kind::Prey;
      t.value = b.dataFish.percent.value_or(1);
    }
    w.things.push_back(t);
  }
  void pickup(const Pickup& p) {
    if (!p.body || !p.body->alive) return;
    auto bb = p.contentBounds();
    Thing t;
    t.kind = Thing::Kind::Pickup;
    t.what = "pickup";
    auto c = centre(bb);
    t.x = c.x;
    t.y = c.y;
    t.w = bb.width();
    t.h = bb.height();
    // Extra lives are worth a detour; stars by what they add to the bar.
    t.value = p.name == "1up" ? 4 : std::max(1.0, p.percent);
    t.key = &p;
    w.things.push_back(t);
  }
  // A first, coarse entry. probeLargeFish runs after the walk, erases the entries of the large
  // fish it knows and adds finer ones, so the wide margin below lasts only for those it does not
  // handle.
  void large(const LargeFish& l) {
    auto bb = l.contentBounds();
    if (bb.width() <= 0) return;
    Thing t;
    t.kind = Thing::Kind::Threat;
    auto c = centre(bb);
    t.x = c.x;
    t.y = c.y;
    t.w = bb.width();
    t.h = bb.height();
    t.danger = 150;  // unknown hunters: keep well clear
    // Must be the LargeFish address, since probeLargeFish erases by comparing with it.
    t.key = &l;
    w.things.push_back(t);
  }
};

// Weak, so the cache does not keep the area of a finished level alive.
std::weak_ptr<PlayArea>& cachedArea() {
  static std::weak_ptr<PlayArea> a;
  return a;
}

// Searches the tree again only when the cached area is gone or off the stage. A failed search
// caches null, so the next call tries again.
std::shared_ptr<PlayArea> currentArea() {
  auto a = cachedArea().lock();
  if (a && a->isOnStage()) return a;
  auto scene = engine::rt().scenes().current();
  a = scene ? findArea(scene->view()) : nullptr;
  cachedArea() = a;
  return a;
}

std::shared_ptr<MyFish> player(const std::shared_ptr<PlayArea>& area) { return area ? area->myFish : nullptr; }

// ----- the finger --------------------------------------------------------------------------

struct Pilot {
  engine::ListenerId tick = 0;
  Memory memory;
  bool holding = false;
  engine::Point finger;
  int tickCount = 0;
  // Kept between decisions, so the steps in between go on steering the same way. Empty means the
  // stick's centre.
  std::optional<engine::Point> dir;
  // The snapshot of the last decision, kept because a death is noticed only after it has happened.
  World lastWorld;
  int deathsSeen = 0;
  // The run's course as the HUD shows it, logged for the level check: the first bite, each
  // growth, every life lost and the win.
  bool bitten = false, won = false;
  int sizeSeen = 0;
  std::weak_ptr<PlayArea> courseArea;

  // Harmless to call when nothing is held. The touch ends where the finger last was.
  void let_go() {
    if (!holding) return;
    holding = false;
    engine::rt().input().touch(engine::TouchPhase::Ended, finger.x, finger.y, kTouchId);
  }

  // What was near the fish when it lost a life, for traces.
  void traceDeath() {
    char buf[200];
    const auto& w = lastWorld;
    std::snprintf(buf, sizeof buf, "autopilot: died at %.0f,%.0f size %d %gx%g", w.x, w.y, w.levelFish, w.w, w.h);
    engine::log(buf);
    for (const auto& t : w.things) {
      if (t.kind != Thing::Kind::Threat) continue;
      const double d = std::hypot(t.x - w.x, t.y - w.y);
      if (d > 300) continue;
      std::snprintf(buf, sizeof buf, "autopilot:   %s at %.0f,%.0f %gx%g danger %.0f dist %.0f", t.what, t.x, t.y, t.w,
                    t.h, t.danger, d);
      engine::log(buf);
    }
  }

  // Events without a number log 0: a first bite at clock 5200 gives "autopilot: course 5200 bite
  // 0".
  void note(const char* what, int n = 0) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "autopilot: course %lld %s %d", static_cast<long long>(engine::rt().clock().now()),
                  what, n);
    engine::log(buf);
  }

  void watchCourse(const std::shared_ptr<PlayArea>& area, const std::shared_ptr<MyFish>& me) {
    if (courseArea.lock() != area) {  // a new level run
      courseArea = area;
      bitten = won = false;
      sizeSeen = 0;
      // Start from the run's present count, so lives lost before this area was seen are not logged
      // as new.
      deathsSeen = levelRun().dieFish;
    }
    if (!area) return;
    const auto& run = levelRun();
    // The count may also drop; then it is only taken over as the new base, with nothing logged.
    if (run.dieFish != deathsSeen) {
      if (run.dieFish > deathsSeen) {
        note("died", run.dieFish);
        if (std::getenv("REEFBITE_AUTOPILOT_TRACE")) traceDeath();
      }
      deathsSeen = run.dieFish;
    }
    if (!run.isPlaygame && !run.isWin) return;
    if (!bitten && run.muctieu > 0) {
      bitten = true;
      note("bite");
    }
    // sizeSeen starts at 0, so the starting size is logged too, not just later growth.
    if (me && me->levelFish() > sizeSeen) {
      sizeSeen = me->levelFish();
      note("size", sizeSeen);
    }
    if (run.isWin && !won) {
      won = true;
      note("win");
    }
  }

  void step() {
    auto area = currentArea();
    // Comes before the steering test, so that a death or a win is still logged while the stick is
    // out of use.
    watchCourse(area, player(area));
    auto me = player(area);
    std::shared_ptr<Joystick> stick = me && me->steering ? me->steering->joystick : nullptr;
    const bool canSteer = stick && stick->isStart && engine::rt().scenes().overlayId().empty() &&
                          !engine::rt().input().blocked() && !screenFlags().isPause;
    if (!canSteer) {
      let_go();
      // A pause or an overlay keeps the target and the bans; they are dropped only when no play
      // area is left.
      if (!area) memory = Memory{};
      return;
    }
    // Counts only steps on which the fish can be steered, deciding on counts 0, 2, 4 and so on.
    if (tickCount++ % kThinkEvery == 0) {
      World w = collectWorld();
      dir = decide(w, memory);
      lastWorld = w;
      // The count has been raised by now, so with decisions on every second step this holds at 1,
      // 11, 21: every fifth decision.
      if (std::getenv("REEFBITE_AUTOPILOT_TRACE") && tickCount % 10 == 1) {
        int prey = 0, thr = 0, pk = 0, reach = 0;
        for (auto& t : w.things) {
          if (t.kind == Thing::Kind::Prey) ++prey;
          if (t.kind == Thing::Kind::Threat) ++thr;
          if (t.kind == Thing::Kind::Pickup) ++pk;
          if (w.background && w.background->contains(t.x, t.y)) ++reach;
        }
        double tx = 0, ty = 0;
        for (auto& t : w.things)
          if (t.key == memory.target) {
            tx = t.x;
            ty = t.y;
          }
        char buf[500];
        std::snprintf(buf, sizeof buf,
                      "autopilot: me %.0f,%.0f %gx%g prey %d thr %d pk %d inbg %d bg %.0f,%.0f,%.0f,%.0f dir %s "
                      "%.2f,%.2f tgt %p at %.0f,%.0f aim %.0f,%.0f flee %.2f,%.2f bar %.1f",
                      w.x, w.y, w.w, w.h, prey, thr, pk, reach, w.background ? w.background->xMin : 0,
                      w.background ? w.background->yMin : 0, w.background ? w.background->xMax : 0,
                      w.background ? w.background->yMax : 0, dir ? "y" : "n", dir ? dir->x : 0, dir ? dir->y : 0,
                      memory.target, tx, ty, memory.aim.x, memory.aim.y, memory.flee.x, memory.flee.y,
                      levelRun().muctieu);
        engine::log(buf);
      }
    }

    if (!holding) {
      // Below the HUD strip, in the middle of the play area: the touch area takes it.
      finger = {kScreenW / 2.0, kScreenH / 2.0 + 60};
      engine::rt().input().touch(engine::TouchPhase::Began, finger.x, finger.y, kTouchId);
      engine::rt().input().touch(engine::TouchPhase::Moved, finger.x, finger.y, kTouchId);  // the stick anchors
      // The press counts only if the joystick's touch area took it. Otherwise the touch is ended
      // at once and the next step tries again.
      holding = stick->joystickTouch && stick->joystickTouch->isFocus;
      if (!holding) {
        engine::rt().input().touch(engine::TouchPhase::Ended, finger.x, finger.y, kTouchId);
        return;
      }
    }
    // The knob follows the finger from where it anchored; the output is its offset from
    // the stick's centre, so aim from the centre.
    auto centre = stick->localToContent(stick->joyCentreX, stick->joyCentreY);
    // A unit direction aims 20% beyond joyMax: with joyMax 50 the reach is 60, and (0.6, 0.8)
    // gives an offset of (36, 48) before scaling. The half-length vector decide() returns for
    // drifting gives only 30, inside joyMax.
    const double reach = stick->joyMax * 1.2;
    // Without a direction the finger goes to the centre and stays down, so holding still does not
    // release the stick.
    double tx = centre.x, ty = centre.y;
    if (dir) {
      tx += dir->x * reach * stick->xScale;
      ty += dir->y * reach * stick->yScale;
    }
    // Sends a move only when the finger's place really changes.
    if (std::abs(tx - finger.x) > 1e-9 || std::abs(ty - finger.y) > 1e-9) {
      finger = {tx, ty};
      engine::rt().input().touch(engine::TouchPhase::Moved, finger.x, finger.y, kTouchId);
    }
    if (!stick->joystickTouch->isFocus) holding = false;  // someone took the stick away
  }
};

std::unique_ptr<Pilot>& pilot() {
  static std::unique_ptr<Pilot> p;
  return p;
}

}  // namespace

// Without a play area, a player or its drawn object the result is a default World, whose steerable
// is false, so decide() returns no direction.
World collectWorld() {
  World w;
  auto area = currentArea();
  auto me = player(area);
  if (!area || !me || !me->obj) return w;
  Collector col{w, me->levelFish(), *area};
  auto c = col.centre(*me->obj);
  w.x = c.x;
  w.y = c.y;
  w.w = me->fishW();
  w.h = me->fishH();
  w.levelFish = me->levelFish();
  w.speed = me->moveSpeed;
  w.isLeft = me->isLeft;
  w.isProtected = levelRun().isWin;
  w.steerable = me->steering && me->steering->joystick && me->steering->joystick->isStart && !me->hasEat();
  auto corner = [&](double x, double y) { return col.local({x, y}); };
  // The screen's corners are converted anew for each snapshot, because the area's coordinates stay
  // put while the camera moves.
  auto s0 = corner(0, 0), s1 = corner(kScreenW, kScreenH);
  w.screen = engine::Bounds{s0.x, s0.y, s1.x, s1.y};
  // Left empty when there is no background; decide() then keeps the fish within the screen bounds.
  if (area->background) {
    auto b = area->background->contentBounds();
    auto b0 = corner(b.xMin, b.yMin), b1 = corner(b.xMax, b.yMax);
    w.background = engine::Bounds{b0.x, b0.y, b1.x, b1.y};
  }
  col.visit(area);
  // Needs the background set and the walk done: it uses the level's edges for shark rows and
  // replaces entries the walk added. Added probes come last and see the full list.
  probeLargeFish(w);
  for (auto& p : probes()) p(w);
  return w;
}

void addProbe(Probe p) { probes().push_back(std::move(p)); }
void clearProbes() { probes().clear(); }

void install() {
  if (pilot()) return;
  pilot() = std::make_unique<Pilot>();
  // Looks the pilot up on every frame instead of capturing it, so a call after its removal does
  // nothing.
  pilot()->tick = engine::rt().addEnterFrame([] {
    if (pilot()) pilot()->step();
  });
  // Outlives the pilot, so reinstalling it does not repeat the message.
  static bool said = false;
  if (!std::exchange(said, true)) engine::log("autopilot: on");
}

// The finger is lifted and the listener removed while the pilot still exists, as both need its
// fields. Probes stay registered, unlike in reset().
void uninstall() {
  if (!pilot()) return;
  pilot()->let_go();
  engine::rt().removeEnterFrame(pilot()->tick);
  pilot().reset();
  cachedArea().reset();
}

bool isInstalled() { return pilot() != nullptr; }

void reset() {
  if (pilot()) engine::rt().removeEnterFrame(pilot()->tick);
  pilot().reset();
  cachedArea().reset();
  probes().clear();
}

void installIfRequested() {
  // With the setting off this returns before uninstall(), so a bot installed by other means keeps
  // running.
  if (!engine::rt().settings().getBool(settings::kAutoplay)) return;
  // Each time the fish can be steered the bot starts afresh and moves after everything the
  // level has set going: another try at a level then meets the same bot as the first.
  uninstall();
  // Creates a new pilot only because the old one was just removed; install() alone would keep it,
  // with its memory.
  install();
}

}  // namespace game::autopilot

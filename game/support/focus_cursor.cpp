// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/focus_cursor.h"

#include "engine/core/runtime.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/support/lib_function.h"
#include "game/support/audio_channels.h"

namespace game {

using engine::rt;

namespace {

// Keeps one pointer on the stage with three press rings, and beside it a record of the screen,
// index and item last reported as focused, for the state dump. Callers get the pointer from
// cursorObject, which builds it when none is on the stage. setPosition goes through show, which
// starts the idle timer that ends in hide. getIndexButton reads whether the pointer is shown, so a
// hidden pointer also holds the focus still.
struct Focus {
  std::string screen;
  std::optional<int> index;
  std::string item;
};

// The cursor of this run and the focus it last reported; resetFocusCursor puts both back.
struct CursorRecord {
  std::shared_ptr<FocusCursor> cursor;
  Focus focus;
};
CursorRecord cursorRecord;

}  // namespace

std::shared_ptr<FocusCursor> FocusCursor::create() {
  auto c = std::make_shared<FocusCursor>();
  c->name = "_Cursor";
  const std::string& img = config().path.image;
  for (Ring* r : {&c->circle1, &c->circle2, &c->circle3}) {
    r->image = engine::Image::create(c, img + "round.png", 70, 70);
    r->dxScale = displayScale().dx;
    r->dyScale = displayScale().dy;
    r->image->xScale = r->dxScale;
    r->image->yScale = r->dyScale;
    r->image->alpha = 0;
  }
  c->cursor = engine::Image::create(c, img + "cursor.png", 40, 54);
  libFunction::keepScaled(c->cursor);
  // The rings take their stretch at each pulse.
  std::weak_ptr<FocusCursor> weak = c;
  // The weak pointer keeps the callback from owning the cursor. Only the stored base scales change
  // here; effectPress applies them to the images.
  libFunction::onScaleChange(c, [weak] {
    auto me = weak.lock();
    if (!me) return;
    for (Ring* r : {&me->circle1, &me->circle2, &me->circle3}) {
      r->dxScale = displayScale().dx;
      r->dyScale = displayScale().dy;
    }
  });
  c->cursor->anchorX = 0;
  c->cursor->anchorY = 0;
  c->cursor->x = 0;
  c->cursor->y = 0;
  c->cursor->alpha = 0;
  rt().stage()->insert(c);
  return c;
}

void FocusCursor::startIdleTimer() {
  std::weak_ptr<FocusCursor> weak = std::static_pointer_cast<FocusCursor>(shared_from_this());
  tmr.set(rt().timers().performWithDelay(kIdleMs, [weak](int) {
    if (auto me = weak.lock()) me->hide();
  }));
}

void FocusCursor::show(double x, double y) {
  toFront();
  // Compares with where the pointer is now, not where it is heading: halfway through a glide the
  // same target still counts as a move and plays "select".
  const bool there = cursor->x == x && cursor->y == y;
  classControl::playAudio(there ? "click2" : "select", classControl::kChannelCursor);
  // A hidden pointer is placed at once and fades in. One already shown keeps its place, so that
  // setPosition can glide it from there.
  if (!isShow) {
    cursor->x = x;
    cursor->y = y;
    fade_.set(rt().tweens().to(cursor, {.alpha = 1}, {.time = kFadeInMs}));
    isShow = true;
  }
  for (Ring* r : {&circle1, &circle2, &circle3}) r->image->alpha = 0;
  startIdleTimer();
}

void FocusCursor::setPosition(double x, double y, bool jump) {
  // Goes first, because show picks its sound by comparing the target with the pointer's old place.
  show(x, y);
  // An older glide left running would keep pulling the pointer towards its former target.
  rt().tweens().cancelTag(kMoveTag);
  if (jump) {
    cursor->x = x;
    cursor->y = y;
    return;
  }
  rt().tweens().to(cursor, {.x = x, .y = y}, {.time = kMoveMs, .tag = kMoveTag});
}

void FocusCursor::hide() {
  if (!isShow) return;
  // A fade-in still running would bring the pointer back after it was hidden.
  fade_.cancel();
  cursor->alpha = 0;
  isShow = false;
}

void FocusCursor::removeTimer() { tmr.cancel(); }

void FocusCursor::effectPress(std::function<void()> done) {
  // A pointer still fading in gets no rings, and done is not called.
  if (cursor->alpha < 1) return;
  struct Step {
    Ring* ring;
    double scale, delay, time;
  };
  // Each ring fades for 300 ms after growing, so circle3 ends last: 100 delay + 300 growth + 300
  // fade puts done about 700 ms after the press.
  const Step steps[] = {{&circle1, 1.4, 0, 200}, {&circle2, 1.2, 50, 250}, {&circle3, 1.0, 100, 300}};
  for (const Step& s : steps) {
    auto img = s.ring->image;
    // Tweens of a quick earlier press would otherwise go on changing the ring that starts again
    // here.
    rt().tweens().cancelFor(img.get());
    img->x = cursor->x;
    img->y = cursor->y;
    // With a base scale of 1.5, circle1 grows from 0.45 to 2.1 (1.4 * 1.5).
    img->xScale = 0.3 * s.ring->dxScale;
    img->yScale = 0.3 * s.ring->dyScale;
    img->alpha = 1;
    const double bx = s.ring->dxScale, by = s.ring->dyScale;
    const bool last = s.ring == &circle3;
    std::weak_ptr<engine::Image> weak = img;
    // Only circle3 carries done, so one press runs it at most once.
    auto finish = last ? done : std::function<void()>{};
    rt().tweens().to(img, {.xScale = s.scale * bx, .yScale = s.scale * by},
                     {.time = s.time, .delay = s.delay, .onComplete = [weak, bx, by, last, finish] {
                        auto ring = weak.lock();
                        if (!ring) return;
                        rt().tweens().to(ring, {.alpha = 0}, {.time = 300, .onComplete = [weak, bx, by, last, finish] {
                                                                auto r = weak.lock();
                                                                if (!r) return;
                                                                // The last ring grew to 1.0 times its base and needs
                                                                // no reset; the other two go back to theirs once
                                                                // transparent.
                                                                if (last) {
                                                                  if (finish) finish();
                                                                } else {
                                                                  r->xScale = bx;
                                                                  r->yScale = by;
                                                                }
                                                              }});
                      }});
  }
}

std::shared_ptr<FocusCursor> createCursor() {
  if (!cursorRecord.cursor || !cursorRecord.cursor->isOnStage()) cursorRecord.cursor = FocusCursor::create();
  return cursorRecord.cursor;
}

std::shared_ptr<FocusCursor> cursorObject() { return createCursor(); }

// True from the start of the fade-in, when effectPress still refuses to draw rings.
bool cursorShown() { return cursorRecord.cursor && cursorRecord.cursor->isOnStage() && cursorRecord.cursor->isShow; }

void hideCursor() {
  if (cursorRecord.cursor) cursorRecord.cursor->hide();
}

void reportFocus(const std::string& screen, std::optional<int> index, const std::string& item) {
  cursorRecord.focus = {screen, index, item};
}

void clearFocus(const std::string& screen) {
  // A screen that closes after the next one has reported must not wipe the newer focus.
  if (cursorRecord.focus.screen == screen) cursorRecord.focus = {};
}

nlohmann::json dumpCursor() {
  nlohmann::json j;
  const bool alive = cursorRecord.cursor && cursorRecord.cursor->isOnStage();
  j["shown"] = alive && cursorRecord.cursor->isShow;
  // Null means no cursor on the stage; a cursor that is merely hidden still gives its last place.
  j["x"] = alive ? nlohmann::json(cursorRecord.cursor->cursor->x) : nlohmann::json(nullptr);
  j["y"] = alive ? nlohmann::json(cursorRecord.cursor->cursor->y) : nlohmann::json(nullptr);
  j["alpha"] = alive ? nlohmann::json(cursorRecord.cursor->cursor->alpha) : nlohmann::json(nullptr);
  j["screen"] = cursorRecord.focus.screen.empty() ? nlohmann::json(nullptr) : nlohmann::json(cursorRecord.focus.screen);
  j["index"] = cursorRecord.focus.index ? nlohmann::json(*cursorRecord.focus.index) : nlohmann::json(nullptr);
  j["item"] = cursorRecord.focus.item.empty() ? nlohmann::json(nullptr) : nlohmann::json(cursorRecord.focus.item);
  return j;
}

void resetFocusCursor() { cursorRecord = {}; }

void registerCursorDump() {
  rt().dumpProviders().add("cursor", [] { return dumpCursor(); });
}

namespace classControl {

int getIndexButton(int current, int count, const std::string& direction, bool clamp) {
  // Positions count from 1. An empty list has nowhere to go, so current comes back unchanged.
  if (!cursorShown() || count < 1) return current;
  if (direction == "next") {
    if (current >= count) return clamp ? count : 1;
    return current < 1 ? 1 : current + 1;
  }
  if (current <= 1) return clamp ? 1 : count;
  // A position outside the list is pulled back in: with 5 controls, 9 steps back to 5, and "next"
  // from 0 gives 1.
  return current > count ? count : current - 1;
}

}  // namespace classControl

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
// The focus cursor: the stepping rule, showing and hiding, the glide, the press rings.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/state/global.h"
#include "game/support/focus_cursor.h"
#include "game/startup/startup.h"

using engine::rt;
using game::classControl::getIndexButton;

namespace {

// Drives the focus cursor through simulated time. SetUp resets the runtime and the game and puts a
// new cursor in c; the tests then show, hide, move or press it, let advance tick the clock, and
// read the position, alpha and scale it has reached. getIndexButton is handed no cursor, yet its
// answer depends on whether the one in c is shown, so the order of calls matters.
class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt().reset();
    // An already open display is kept, so the headless one is opened just once while it stays
    // open.
    if (!rt().display().isOpen()) rt().display().openHeadless();
    game::startup::resetGame();
    rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    c = game::createCursor();
  }
  void TearDown() override { rt().reset(); }
  static void advance(double ms) {
    // Whole ticks are run, so the clock may pass the target by part of one. The 1e-6 keeps a
    // rounding error in the summed times from costing an extra tick.
    double target = rt().clock().now() + ms;
    while (rt().clock().now() + 1e-6 < target) rt().tick();
  }
  std::shared_ptr<game::FocusCursor> c;
};

}  // namespace

TEST_F(CursorTest, StepsWrapOrClampAndStandStillWhileHidden) {
  struct Case {
    int current, count;
    const char* dir;
    bool clamp;
    int expect;
  };
  // Positions count from 1: "next" from 4 of 4 wraps to 1, or stays at 4 with clamp.
  const Case shownCases[] = {
      {1, 4, "next", false, 2}, {4, 4, "next", false, 1}, {4, 4, "next", true, 4},  {3, 4, "prev", false, 2},
      {1, 4, "prev", false, 4}, {1, 4, "prev", true, 1},  {2, 4, "back", false, 1},  // anything but "next" goes back
      {1, 1, "next", false, 1}, {1, 1, "prev", false, 1},
  };
  // hidden: the press only brings the cursor back
  EXPECT_EQ(getIndexButton(2, 4, "next", false), 2);
  // Shown, this press would wrap to 1, so getting 4 proves that no step was taken.
  EXPECT_EQ(getIndexButton(4, 4, "next", false), 4);
  c->show(10, 10);
  for (const auto& k : shownCases)
    EXPECT_EQ(getIndexButton(k.current, k.count, k.dir, k.clamp), k.expect)
        << k.current << "/" << k.count << " " << k.dir << (k.clamp ? " clamp" : "");
}

TEST_F(CursorTest, ShowFadesInAndHidesItselfAfterFiveIdleSeconds) {
  EXPECT_FALSE(game::cursorShown());
  c->show(100, 200);
  EXPECT_TRUE(c->isShow);
  EXPECT_EQ(c->cursor->x, 100);
  EXPECT_EQ(c->cursor->y, 200);
  EXPECT_LT(c->cursor->alpha, 1);
  advance(200);
  EXPECT_EQ(c->cursor->alpha, 1);
  // the cursor is the front-most thing on the stage
  EXPECT_EQ(rt().stage()->children().back(), c);
  advance(4000);
  c->show(100, 200);  // every show restarts the idle time
  // This is 8000 ms after the first show but only 4000 after the second; the 1100 below make it
  // 5100 and pass the limit.
  advance(4000);
  EXPECT_TRUE(c->isShow);
  advance(1100);
  EXPECT_FALSE(c->isShow);
  EXPECT_EQ(c->cursor->alpha, 0);
}

TEST_F(CursorTest, HidingWhileItFadesInKeepsItHidden) {
  c->show(50, 50);
  // One tick leaves the fade half done, so a fade that hide failed to stop would raise alpha again
  // during the 300 ms.
  rt().tick();
  c->hide();
  advance(300);
  EXPECT_FALSE(c->isShow);
  EXPECT_EQ(c->cursor->alpha, 0);
}

TEST_F(CursorTest, ASecondMoveWithin100msGoesStraightToTheSecondTarget) {
  c->setPosition(100, 100, true);
  advance(200);
  c->setPosition(300, 100);
  advance(50);
  // The glide to (300, 100) is still under way here. The new one must replace it, or the two would
  // pull y to different ends.
  c->setPosition(300, 400);
  advance(40);
  EXPECT_GT(c->cursor->y, 100);
  EXPECT_LT(c->cursor->y, 400);
  advance(150);
  EXPECT_DOUBLE_EQ(c->cursor->x, 300);
  EXPECT_DOUBLE_EQ(c->cursor->y, 400);
  c->setPosition(20, 30, true);
  EXPECT_EQ(c->cursor->x, 20);
  EXPECT_EQ(c->cursor->y, 30);
}

TEST_F(CursorTest, RemoveTimerKeepsThePointerUp) {
  c->show(1, 1);
  c->removeTimer();
  advance(7000);
  EXPECT_TRUE(c->isShow);
}

TEST_F(CursorTest, PressRingsOnlyWhenFullyShownAndThenComplete) {
  int done = 0;
  c->show(100, 100);
  // This press is dropped, not queued: a second later its callback has not run and no ring is
  // visible.
  c->effectPress([&] { ++done; });  // still fading in
  advance(1000);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(c->circle1.image->alpha, 0);

  c->effectPress([&] { ++done; });
  EXPECT_EQ(c->circle1.image->alpha, 1);
  EXPECT_EQ(c->circle1.image->x, 100);
  EXPECT_DOUBLE_EQ(c->circle2.image->xScale, 0.3 * c->circle2.dxScale);
  advance(250);
  EXPECT_DOUBLE_EQ(c->circle1.image->xScale, 1.4 * c->circle1.dxScale);
  EXPECT_EQ(done, 0);
  advance(500);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(c->circle3.image->alpha, 0);
  EXPECT_DOUBLE_EQ(c->circle1.image->xScale, c->circle1.dxScale);  // back to its base scale
}

TEST_F(CursorTest, TheDumpShowsVisibilityAndTheReportedFocus) {
  game::reportFocus("menu", 3, "start");
  c->show(5, 6);
  auto j = game::dumpCursor();
  EXPECT_EQ(j["shown"], true);
  EXPECT_EQ(j["x"], 5);
  EXPECT_EQ(j["screen"], "menu");
  EXPECT_EQ(j["index"], 3);
  game::clearFocus("popup");  // someone else's report stays
  EXPECT_EQ(game::dumpCursor()["index"], 3);
  game::clearFocus("menu");
  EXPECT_TRUE(game::dumpCursor()["index"].is_null());
}

TEST_F(CursorTest, ARuntimeResetGetsANewCursorOnTheStage) {
  // c still holds the old cursor, so its address cannot be reused and the comparison below is
  // meaningful.
  rt().reset();
  auto again = game::createCursor();
  EXPECT_NE(again, c);
  EXPECT_TRUE(again->isOnStage());
  EXPECT_EQ(game::cursorObject(), again);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The shark: its crossings and their count, what it eats, the warning sign pinned to the
// screen edge, the win, pause, and the records it refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "test_shark_fixture.h"
#include "game/state/game_config.h"
#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/play/boot_fish.h"
#include "game/play/shark.h"

using game::Shark;

namespace {

// The range {1, 1} leaves nothing to chance: the wait before each pass is one second, which the
// timings in these tests rely on. A loop of 0 means no end.
game::levelData::LevelActor sharkRecord(int loop, double velocity = 400) {
  return {.type = "shark",
          .typeFish = 10,
          .groupIndex = 1,
          .timeRandom = game::levelData::Range{1, 1},
          .velocity = velocity,
          .loop = loop};
}

class SharkTest : public LargeFishTest {
 protected:
  std::shared_ptr<Shark> shark(const game::levelData::LevelActor& rec) {
    auto s = game::classShark::create(rec, area_);
    EXPECT_TRUE(s);
    // EXPECT_TRUE reports a failure but lets the test run on, so a null shark must be kept out of
    // the group.
    if (s) area_->groupFish->insert(s);
    return s;
  }
};

TEST_F(SharkTest, CrossesAsOftenAsItsLoopSaysAndZeroMeansWithoutEnd) {
  struct Case {
    int loop;
    int minCrossings, maxCrossings;
  };
  // The run below lasts 20 s at 30 ticks a second. With a pass taking at most about 2.8 s, the
  // endless shark makes some seven, well over the minimum of 4.
  for (Case c : {Case{2, 2, 2}, Case{1, 1, 1}, Case{0, 4, 1000}}) {
    SCOPED_TRACE(c.loop);
    // Each case gets a fresh world by calling SetUp and TearDown by hand. Googletest calls them
    // around the whole test as well, so both must bear being run twice in a row.
    SetUp();
    auto s = shark(sharkRecord(c.loop));
    bool startLeft = s->isLeft;
    double startX = s->obj->x;
    s->run();
    int announced = 0;
    Shark::State last = s->state;
    // Each pass waits 1 s, warns up to 1 s and crosses in about 0.8 s.
    for (int i = 0; i < 30 * 20; ++i) {
      engine::rt().tick();
      // A warning lasts many ticks, so only the change into the state is counted.
      if (s->state == Shark::State::Warning && last != Shark::State::Warning) ++announced;
      last = s->state;
    }
    EXPECT_GE(s->loop, c.minCrossings);
    EXPECT_LE(s->loop, c.maxCrossings);
    EXPECT_EQ(announced, s->loop);
    // The warning sound is not loaded in this test, and each attempt to play it leaves a log line.
    // Counting those lines shows one sound per crossing.
    EXPECT_EQ(logged("audio: warning is not loaded"), s->loop);
    if (c.loop == 2) {
      // There and back: it rests where it started, hidden, and nothing more is scheduled.
      EXPECT_EQ(s->state, Shark::State::Finished);
      // Two passes flip the side twice, which brings it back to the first.
      EXPECT_EQ(s->isLeft, startLeft);
      EXPECT_NEAR(s->obj->x, startX, 1e-6);
      EXPECT_EQ(s->obj->alpha, 0);
      EXPECT_FALSE(s->tmr && s->tmr->isActive());
      wait(20000);
      EXPECT_EQ(s->loop, 2);
    }
    TearDown();
  }
}

TEST_F(SharkTest, CrossesTheWholeSwimWidthAtItsSpeedHeadingTheWayItFaces) {
  auto s = shark(sharkRecord(1, 100));
  // Side and position are set together, since the side decides where the pass ends. At rest isLeft
  // is the side it waits on; once it crosses, the flag tells the way it heads.
  s->isLeft = true;  // resting on the left
  s->obj->x = s->leftBound();
  s->run();
  ASSERT_TRUE(waitFor([&] { return s->state == Shark::State::Crossing; }, 3000));
  EXPECT_FALSE(s->isLeft);       // heading right
  EXPECT_GT(s->obj->xScale, 0);  // type 10 is drawn facing right
  EXPECT_EQ(s->obj->alpha, 1);
  EXPECT_NEAR(s->targetX, s->rightBound(), 1e-6);
  double length = s->rightBound() - s->leftBound();
  EXPECT_NEAR(length, area_->bgW + s->sharkW() + 800, 1e-6);
  // length * 100 / velocity milliseconds for the crossing.
  double ms = length * 100 / 100;
  wait(ms - 200);
  EXPECT_EQ(s->state, Shark::State::Crossing);
  wait(300);
  EXPECT_EQ(s->state, Shark::State::Finished);
  EXPECT_NEAR(s->obj->x, s->rightBound(), 1e-6);
  // Its row lies on the visible screen.
  EXPECT_GE(s->obj->y, s->sharkH() / 2 - 1);
  EXPECT_LE(s->obj->y, game::kScreenH - s->sharkH() / 2 + 1);
}

TEST_F(SharkTest, EatsAnUnprotectedPlayerOfAnySizeButNeverAProtectedOne) {
  struct Case {
    int size;
    bool isProtected;
    std::string mine, its;
    bool eaten;
  };
  // The first two cases show that size does not matter, the third that protection does. The last
  // two show that a bite needs the shark's "1" fixture on the player's "2": body on body or mouth
  // on mouth does nothing.
  for (Case c : {Case{3, false, "1", "2", true}, Case{1, false, "1", "2", true}, Case{3, true, "1", "2", false},
                 Case{3, false, "2", "2", false}, Case{3, false, "1", "1", false}}) {
    SCOPED_TRACE(std::to_string(c.size) + (c.isProtected ? " protected " : " ") + c.mine + c.its);
    SetUp();
    auto me = player(c.size, c.isProtected);
    auto s = shark(sharkRecord(0));
    s->run();
    int lives = game::progress().lifeFish;
    auto e = contact(s->body, c.mine, me->body, c.its);
    // The handler is called directly with a made-up contact, so the test does not depend on the
    // two bodies really meeting.
    s->onCollision(e);
    EXPECT_EQ(me->hasEat(), c.eaten);
    // hasEat is set at once, but the body and the life go a little later, so those are checked
    // after a wait.
    wait(200);
    EXPECT_EQ(me->body == nullptr, c.eaten);
    EXPECT_EQ(game::progress().lifeFish, c.eaten ? lives - 1 : lives);
    EXPECT_EQ(game::levelRun().dieFish, c.eaten ? 1 : 0);
    TearDown();
  }
}

TEST_F(SharkTest, TheLastLifeEatenEndsTheGame) {
  auto me = player(2, false);
  auto s = shark(sharkRecord(0));
  s->run();
  // With no life in reserve the bite ends the game, and dieFish stays 0, unlike the 1 counted when
  // a life could be taken.
  game::setLives(0);
  auto e = contact(s->body, "1", me->body, "2");
  s->onCollision(e);
  wait(200);
  EXPECT_TRUE(game::levelRun().isGameOver);
  EXPECT_EQ(game::levelRun().dieFish, 0);
}

TEST_F(SharkTest, AnEatenSchoolFishIsReplacedUntilTheWin) {
  const game::levelData::LevelBootFish rec = {
      .typeFish = 6, .levelFish = 3, .score = 1, .percent = 1, .distanceRun = 0, .distanceChase = 0};
  for (bool won : {false, true}) {
    SCOPED_TRACE(won);
    SetUp();
    auto f = game::classBootFish::create(rec, area_);
    ASSERT_TRUE(f);
    // Ids are one-based places in bootFish: fish 1 sits at index 0, and its replacement must take
    // over both the id and the place.
    f->id = 1;
    area_->bootFish = {f};
    area_->groupFish->insert(f);
    auto s = shark(sharkRecord(0));
    s->run();
    game::setWin(won);
    auto e = contact(s->body, "1", f->body, "2");
    s->onCollision(e);
    EXPECT_TRUE(f->hasEat());
    // No second bite while it swallows.
    EXPECT_FALSE(s->body->onCollision);
    wait(200);
    EXPECT_TRUE(f->isRemoved());
    ASSERT_EQ(area_->bootFish.size(), 1u);
    if (won) {
      // After the win the list still holds the eaten fish, already removed, so an entry in
      // bootFish is not proof of a living fish.
      EXPECT_EQ(area_->bootFish[0], f);
    } else {
      ASSERT_NE(area_->bootFish[0], f);
      EXPECT_EQ(area_->bootFish[0]->id, 1);
      EXPECT_FALSE(area_->bootFish[0]->isRemoved());
    }
    EXPECT_TRUE(s->body->onCollision);
    TearDown();
  }
}

TEST_F(SharkTest, TheWarningSignKeepsItsScreenEdgeWhileTheCameraMoves) {
  for (bool restsLeft : {true, false}) {
    SCOPED_TRACE(restsLeft);
    SetUp();
    auto s = shark(sharkRecord(0, 50));
    s->isLeft = restsLeft;
    s->run();
    // Calling cross directly skips the one-second wait and goes straight to the warning.
    s->cross();
    ASSERT_EQ(s->state, Shark::State::Warning);
    EXPECT_GT(s->warning->alpha, 0);
    // The sign is shown at 0.7 of its width, so one 100 wide would have its centre 35 from the
    // screen edge.
    double half = s->warning->width() * 0.7 / 2;
    // Coming in from the left it warns on the left edge, and the other way round.
    double edge = restsLeft ? half : game::kScreenW - half;
    int ticks = 0;
    // 40 ticks are about 1.3 s, more than the longest warning. The cap keeps a shark stuck in this
    // state from hanging the test; the state check after the loop then fails.
    while (s->state == Shark::State::Warning && ticks < 40) {
      area_->x -= 7;  // the camera scrolls
      area_->y += 3;
      engine::rt().tick();
      ++ticks;
      // The tick may have ended the warning, and then the sign is hidden and no longer follows the
      // camera.
      if (s->state != Shark::State::Warning) break;
      // The sign's x is relative to the area, so adding the area's own x gives its place on the
      // screen. As the area moves by -7, the sign has to move by +7.
      EXPECT_NEAR(s->warning->x + area_->x, edge, 1e-6);
      EXPECT_TRUE(s->isFollowing());
    }
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(s->state, Shark::State::Crossing);
    EXPECT_EQ(s->warning->alpha, 0);
    EXPECT_FALSE(s->isFollowing());
    TearDown();
  }
}

TEST_F(SharkTest, AfterTheWinTheNextCrossingDoesNotHappen) {
  auto s = shark(sharkRecord(0));
  s->run();
  // The win comes during the wait before the first pass. 3 s is enough for that wait to run out,
  // so a crossing that ignored the win would show up.
  game::setWin(true);
  wait(3000);
  EXPECT_EQ(s->loop, 0);
  EXPECT_EQ(s->obj->alpha, 0);
  EXPECT_EQ(s->warning->alpha, 0);
  EXPECT_EQ(logged("audio: warning is not loaded"), 0);
  wait(10000);
  EXPECT_EQ(s->loop, 0);
}

TEST_F(SharkTest, PauseHoldsTheCrossingAndTheSharkStopsBiting) {
  // The low velocity makes the crossing long enough to be still under way after both 300 ms waits.
  auto s = shark(sharkRecord(0, 60));
  s->run();
  ASSERT_TRUE(waitFor([&] { return s->state == Shark::State::Crossing; }, 3000));
  wait(300);
  s->pause();
  double x = s->obj->x;
  EXPECT_FALSE(s->body->onCollision);
  wait(2000);
  // Exact equality is meant: a held crossing must not creep at all.
  EXPECT_EQ(s->obj->x, x);
  s->resume();
  EXPECT_TRUE(s->body->onCollision);
  wait(300);
  EXPECT_NE(s->obj->x, x);
  s->stop();
  EXPECT_EQ(s->obj->alpha, 0);
  EXPECT_FALSE(s->body->onCollision);
  x = s->obj->x;
  wait(5000);
  EXPECT_EQ(s->obj->x, x);
  EXPECT_EQ(s->state, Shark::State::Stopped);
}

TEST_F(SharkTest, ARecordMissingAnyKeyYieldsNoShark) {
  using Actor = game::levelData::LevelActor;
  // Each entry clears one optional field of an otherwise complete record, so a refusal can be put
  // down to that key.
  const std::pair<const char*, void (*)(Actor&)> missing[] = {
      {"typeFish", [](Actor& a) { a.typeFish.reset(); }},
      {"timeRandom", [](Actor& a) { a.timeRandom.reset(); }},
      {"velocity", [](Actor& a) { a.velocity.reset(); }},
      {"loop", [](Actor& a) { a.loop.reset(); }},
  };
  for (const auto& [key, erase] : missing) {
    SCOPED_TRACE(key);
    log_.clear();
    auto rec = sharkRecord(2);
    erase(rec);
    EXPECT_FALSE(game::classShark::create(rec, area_));
    EXPECT_EQ(logged("Thông báo"), 1);
    EXPECT_EQ(logged("Thông tin cung cấp chưa đầy đủ"), 1);
    EXPECT_EQ(logged(std::string("FishLarge shark: no ") + key), 1);
  }
  log_.clear();
  // The same record left whole is accepted without a notice, which ties the refusals above to the
  // erased keys.
  EXPECT_TRUE(game::classShark::create(sharkRecord(2), area_));
  EXPECT_EQ(logged("Thông báo"), 0);
}

}  // namespace

namespace {

TEST_F(SharkTest, EveryLargeFishOfTheLevelTableIsBuiltAndTheRampRises) {
  // The maker has to be installed before it is fetched and called below.
  game::installLargeFish();
  const auto& maker = game::largeFishMaker();
  ASSERT_TRUE(maker);
  size_t before = 0;
  for (int n = 1; n <= game::levelCount(); ++n) {
    SCOPED_TRACE(n);
    const auto* rec = game::levelData::get(n);
    ASSERT_TRUE(rec);
    const auto& large = rec->FishLarge;
    if (n < 8) {
      EXPECT_TRUE(large.empty());
    }
    for (const auto& e : large) {
      log_.clear();
      // The last argument is false for a level's own large fish and true for the bonus taken from
      // a Sanvat list further down.
      EXPECT_TRUE(maker(e, area_, false)) << e.type << " " << e.typeFish.value_or(0);
      EXPECT_EQ(logged("Thông báo"), 0);
    }
    // A milestone has at least as many large fish as the level before it.
    if (n == 12 || n == 21 || n == 32 || n == 44) {
      EXPECT_GE(large.size(), before);
    }
    // Updated on every level, so a milestone is compared with the level right before it: 12 with
    // 11, not with the milestone before.
    before = large.size();
  }
  // The bonus angel of a Sanvat list is built as one.
  for (const auto& e : game::levelData::get(2)->Sanvat) {
    if (e.type == "tienca") {
      EXPECT_TRUE(maker(e, area_, true));
    }
  }
}

}  // namespace

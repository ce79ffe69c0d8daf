// SPDX-License-Identifier: GPL-3.0-or-later
// Angel fish: passes and drops, stars that fall and are eaten, bombs that explode on the
// player's body piece only, holy and hazard kinds, and the bonus angel after the win.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "test_shark_fixture.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/play/angel.h"
#include "game/play/pickup.h"
#include "game/play/sanvat_emitter.h"

using game::Angel;

namespace {

// Drives an angel fish through its passes in a simulated level and checks what it drops, whom it
// hurts and how it ends. The record built here fixes the figures later asserted: 15 points, 2
// percent, height 120, a drop every 140 points. Tests either call run and wait on the state, or
// call drop directly and hand made-up contacts to the collision handlers, so the outcome needs no
// real meeting of bodies. Score, lives and the win flag sit in shared game state, which is why
// tests that loop over cases set up and tear down around each one.
game::levelData::LevelActor angelRecord(const std::string& food, std::optional<bool> holy, int loop = 1,
                                        double velocity = 300) {
  return {.type = "tienca",
          .typeFish = 12,
          .groupIndex = 1,
          .timeRandom = game::levelData::Range{1, 1},
          .velocity = velocity,
          .loop = loop,
          .score = 15,
          .percent = 2,
          .food = food,
          .y = 120,
          .distanceDrop = 140,
          .isHoly = holy};
}

class AngelTest : public LargeFishTest {
 protected:
  // Puts the angel into the area's fish group as well as returning it. A failed creation is only
  // recorded, because a function that returns a value cannot use the ASSERT macros, so callers
  // would still receive a null pointer.
  std::shared_ptr<Angel> angel(const game::levelData::LevelActor& rec, bool bonus = false) {
    auto a = game::classAngel::create(rec, area_, bonus);
    EXPECT_TRUE(a);
    if (a) area_->groupFish->insert(a);
    return a;
  }
  // A bomb of the angel, dropped next to the player.
  std::shared_ptr<game::Bomb> bombBy(const std::shared_ptr<Angel>& a) {
    // Drops at once, without a pass being under way. The angel keeps only weak pointers to its
    // bombs, so the newest is locked and may come back null.
    a->drop();
    if (a->bombs.empty()) return nullptr;
    return a->bombs.back().lock();
  }
  // Makes a static body tagged as a level line. Tests pass it to a collision handler themselves,
  // so where it lies does not matter; the name tells the handler which line was met.
  std::shared_ptr<game::Body> line(const std::string& name) {
    auto o = engine::Group::create(area_);
    auto b = game::bodies().add(o, {game::BodyPiece{{0, 0, 10, 0}, std::nullopt, ""}});
    b->isStatic = true;
    b->tags->type = "line";
    b->tags->name = name;
    lines_.push_back(o);
    return b;
  }
  // Shared pointers to the groups, so that a line's owner outlives the call that made it.
  std::vector<std::shared_ptr<engine::Group>> lines_;
};

TEST_F(AngelTest, DropsEveryDistanceDropPointsAtItsHeightFromBoundToBound) {
  auto a = angel(angelRecord("star", true, 1, 30));
  double from = a->obj->x;
  game::bodies().pause();  // the stars stay where they were dropped
  a->run();
  ASSERT_TRUE(waitFor([&] { return a->state == Angel::State::Finished; }, 120000));
  ASSERT_GE(a->stars.size(), 5u);
  double prev = from;
  double perTick = 30.0 / 3;  // a speed of 30 travels 10 points a tick
  for (auto& w : a->stars) {
    auto s = w.lock();
    ASSERT_TRUE(s);
    double gap = std::fabs(s->x - prev);
    EXPECT_GE(gap, 140 - 1);
    // The drop falls on a tick, so a gap may overshoot 140 by up to one tick of travel: 140 to 150
    // points, with 1 more on either side as tolerance.
    EXPECT_LE(gap, 140 + perTick + 1);
    prev = s->x;
  }
  // None beyond the far bound.
  double length = a->rightBound() - a->leftBound();
  // Only whole distances count. A pass of 1000 points would give 7 stars, the last at 980, and
  // nothing for the remaining 20.
  EXPECT_EQ(static_cast<int>(a->stars.size()), static_cast<int>(std::floor(length / 140)));
  // The record's height is in outer coordinates while the object's is relative to the area, hence
  // the subtraction.
  EXPECT_NEAR(a->obj->y, 120 - area_->y, 1e-6);
  EXPECT_FALSE(a->isDropping());
}

TEST_F(AngelTest, ARecordWithoutYCrossesAt140OnEveryPass) {
  auto rec = angelRecord("star", true, 2);
  // Both values are optional; with them reset the angel must fall back to a height of 140 and a
  // spacing of 160.
  rec.y.reset();
  rec.distanceDrop.reset();
  auto a = angel(rec);
  a->run();
  for (int pass = 1; pass <= 2; ++pass) {
    // The loop counter starts at 1 for the first pass. Waiting for the state too keeps the height
    // from being read between two passes.
    ASSERT_TRUE(waitFor([&] { return a->loop == pass && a->state == Angel::State::Passing; }, 10000));
    EXPECT_NEAR(a->obj->y + area_->y, 140, 1e-6);
    EXPECT_EQ(a->distanceDrop(), 160);
  }
}

TEST_F(AngelTest, StarsFallUnderGravityFreezeWithThePhysicsAndGoAtTheBottomLine) {
  auto a = angel(angelRecord("star", true));
  a->obj->x = 300;
  a->drop();
  ASSERT_EQ(a->stars.size(), 1u);
  auto s = a->stars[0].lock();
  EXPECT_EQ(s->type, "sanvat");
  EXPECT_EQ(s->name, "star");
  EXPECT_EQ(s->score, 15);
  double y0 = s->y;
  wait(1000);
  // Half of 8 m/s² x 30 points x 0.8 over one second: about 96 points.
  EXPECT_NEAR(s->y - y0, 96, 8);
  game::bodies().pause();
  // Exact equality is meant here and below: a paused body world must not move the star even by a
  // fraction.
  double y1 = s->y;
  wait(500);
  EXPECT_EQ(s->y, y1);
  game::bodies().start();
  auto bottom = line("linebottom");
  // The contact is made by hand, so the test does not depend on the star falling as far as a line.
  game::BodyCollision e{engine::ContactPhase::Began, s->body, bottom, 1, 1};
  s->body->onCollision(e);
  // Falling ends within the handler, but the star itself goes later, during the wait below.
  EXPECT_FALSE(s->isFalling());
  wait(300);
  EXPECT_TRUE(s->isRemoved());
}

TEST_F(AngelTest, AStarDroppedBeyondTheBottomLinesReachIsGoneBelowTheBackground) {
  auto a = angel(angelRecord("star", true));
  a->obj->x = -5000;  // past the end of any bottom line
  a->drop();
  auto s = a->stars.at(0).lock();
  // At the 192 points/s² used above, six seconds of free fall cover about 3456 points.
  wait(6000);
  EXPECT_TRUE(s->isRemoved());
  // The local pointer still holds the star, so the count must go by its removal and not by an
  // expired weak pointer.
  EXPECT_EQ(a->liveStars(), 0);
}

TEST_F(AngelTest, AStarBittenAsItReachesTheBottomStillCountsAndThePlayerEatsOn) {
  auto me = player(1, false);
  me->run();
  wait(1100);  // the entry glide: then it listens
  auto a = angel(angelRecord("star", true));
  a->drop();
  a->drop();
  auto s1 = a->stars.at(0).lock();
  auto s2 = a->stars.at(1).lock();
  // Piece "1" is the player's mouth and piece "2" its body, in this and the other contacts.
  auto bite = contact(me->body, "1", s1->body, "");
  me->onCollision(bite);
  // The bottom line meets it during the swallow.
  auto bottom = line("linebottom");
  // Sent before any time passes, so the swallow has begun but not ended. The line must neither
  // cancel the points nor leave the player deaf to further bites.
  game::BodyCollision e{engine::ContactPhase::Began, s1->body, bottom, 1, 1};
  s1->body->onCollision(e);
  wait(300);
  EXPECT_TRUE(s1->isRemoved());
  EXPECT_EQ(game::progress().totalscore, 15);
  // Listening again: the next star is eaten too.
  ASSERT_TRUE(me->body->onCollision);
  auto bite2 = contact(me->body, "1", s2->body, "");
  me->onCollision(bite2);
  wait(300);
  EXPECT_EQ(game::progress().totalscore, 30);
}

TEST_F(AngelTest, ThePlayerEatsADroppedStarForItsPointsAndGrowth) {
  auto me = player(1, false);
  me->run();
  wait(1100);  // the entry glide: then it listens
  auto a = angel(angelRecord("star", true));
  a->drop();
  auto s = a->stars.at(0).lock();
  // Without this the star would drop away from the mouth before the body world could report the
  // contact.
  s->stopFalling();
  holdAtMouth(*me, *s);  // the body world finds the bite
  wait(200);
  EXPECT_TRUE(s->isRemoved());
  EXPECT_EQ(game::progress().totalscore, 15);
  // The goal grows by the record's percent, 2, separately from the 15 points.
  EXPECT_EQ(game::levelRun().muctieu, 2);
}

// The star's 80 ms shrink into the mouth holds with the level's clock.
TEST_F(AngelTest, AStarBeingSwallowedHoldsWhileThePauseIsOn) {
  auto me = player(1, false);
  me->run();
  wait(1100);  // the entry glide: then it listens
  auto a = angel(angelRecord("star", true));
  a->drop();
  auto s = a->stars.at(0).lock();
  s->stopFalling();
  holdAtMouth(*me, *s);  // bitten on the next step
  // Half of the 80 ms shrink, so the pause below catches the star between full size and gone.
  wait(40);
  ASSERT_FALSE(me->body->onCollision) << "the bite has begun: the player stops listening while it swallows";
  area_->clock->pauseAll();
  // Read after the pause, so any later change would mean the shrink had ignored the clock.
  const double scale = s->xScale;
  wait(500);
  EXPECT_FALSE(s->isRemoved());
  EXPECT_EQ(s->xScale, scale);
  // Points are credited when the swallow ends, not at the bite, so none may appear during the
  // pause.
  EXPECT_EQ(game::progress().totalscore, 0);
  area_->clock->resumeAll();
  wait(200);
  EXPECT_TRUE(s->isRemoved());
  EXPECT_EQ(game::progress().totalscore, 15);
}

TEST_F(AngelTest, ABombOnTheMouthOnlyDoesNothingOnTheBodyItExplodesAndCostsALife) {
  struct Case {
    std::string playerPiece;
    bool isProtected;
    bool hits;
  };
  for (Case c : {Case{"1", false, false}, Case{"2", false, true}, Case{"2", true, false}}) {
    SCOPED_TRACE(c.playerPiece + (c.isProtected ? " protected" : ""));
    // Each case needs fresh lives and a living player. The framework also runs its own SetUp and
    // TearDown around the whole test, so both must bear being repeated.
    SetUp();
    auto me = player(2, c.isProtected);
    auto a = angel(angelRecord("bom", true));
    auto b = bombBy(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->body->tags->type, "vatnguyhiem");
    EXPECT_EQ(b->body->tags->name, "bom");
    EXPECT_NEAR(b->xScale, 0.1, 1e-9);  // grows in
    // Read before the contact, since the loss is judged against it: one fewer after a hit,
    // unchanged otherwise.
    int lives = game::progress().lifeFish;
    auto e = contact(b->body, "", me->body, c.playerPiece);
    b->body->onCollision(e);
    // Stopped at once: untouchable, no longer steered.
    EXPECT_EQ(me->hasEat(), c.hits);
    if (c.hits) {
      EXPECT_TRUE(me->isProtected());
    }
    // Long enough for the explosion to begin but not to finish; the next checks look at this
    // middle stage.
    wait(50);
    EXPECT_EQ(b->isConllision, c.hits);
    if (c.hits) {
      EXPECT_TRUE(me->body);  // still there while the bomb goes off
      EXPECT_FALSE(b->isRemoved());
      EXPECT_GE(b->obj->currentFrame(), 2);
    }
    wait(500);
    EXPECT_EQ(b->isRemoved(), c.hits);
    // The player loses its body only after the explosion, and only in the case that hits.
    EXPECT_EQ(me->body == nullptr, c.hits);
    EXPECT_EQ(game::progress().lifeFish, c.hits ? lives - 1 : lives);
    if (!c.hits) {
      EXPECT_FALSE(me->hasEat());
    }
    TearDown();
  }
}

TEST_F(AngelTest, ABombThatHitIsNotLostAtTheBottomLineAndOneThatMissedIs) {
  for (bool hit : {true, false}) {
    SCOPED_TRACE(hit);
    SetUp();
    auto me = player(1, false);
    auto a = angel(angelRecord("bom", true));
    auto b = bombBy(a);
    // The hit must come before the line: the bomb then belongs to its explosion, and the line may
    // no longer remove it.
    if (hit) {
      auto e = contact(b->body, "", me->body, "2");
      b->body->onCollision(e);
    }
    auto bottom = line("linebottom");
    game::BodyCollision e{engine::ContactPhase::Began, b->body, bottom, 1, 1};
    b->body->onCollision(e);
    // Checked without waiting, because a bomb that missed is removed inside the handler itself.
    EXPECT_EQ(b->isRemoved(), !hit);
    wait(500);
    // Proves that the explosion ran to its end after the line contact and cost exactly one life.
    EXPECT_EQ(game::levelRun().dieFish, hit ? 1 : 0);
    TearDown();
  }
}

TEST_F(AngelTest, OnlyAnAngelThatIsNotHolyKillsOnBodyContact) {
  struct Case {
    std::optional<bool> holy;
    bool kills;
    int warnings;  // one "warning" per pass for a declared hazard only
  };
  // An absent flag is a case of its own: the angel kills like a declared hazard but gives no
  // warning.
  for (Case c : {Case{true, false, 0}, Case{false, true, 1}, Case{std::nullopt, true, 0}}) {
    SCOPED_TRACE(c.holy ? (*c.holy ? "holy" : "hazard") : "absent");
    SetUp();
    auto me = player(3, false);
    auto a = angel(angelRecord("star", c.holy));
    // An empty optional compares unequal to true, so the absent case expects the hazard tag as
    // well.
    EXPECT_EQ(a->tags->type, c.holy == true ? "fish" : "vatnguyhiem");
    EXPECT_EQ(a->tags->levelFish, 4);  // never food for the player
    a->run();
    ASSERT_TRUE(waitFor([&] { return a->state == Angel::State::Passing; }, 3000));
    // No sound is loaded in the test, so each attempt to play the warning leaves a log line that
    // can be counted.
    EXPECT_EQ(logged("audio: warning is not loaded"), c.warnings);
    auto e = contact(a->body, "2", me->body, "2");
    a->onCollision(e);
    // Its mouth means nothing: only body on body.
    wait(300);
    EXPECT_EQ(me->body == nullptr, c.kills);
    EXPECT_EQ(game::levelRun().dieFish, c.kills ? 1 : 0);
    // The player's bite on it does nothing either.
    if (!c.kills) {
      auto bite = contact(me->body, "1", a->body, "2");
      me->onCollision(bite);
      wait(200);
      EXPECT_FALSE(a->isRemoved());
      EXPECT_EQ(game::progress().totalscore, 0);
    }
    TearDown();
  }
}

TEST_F(AngelTest, TheBonusAngelDropsAfterTheWinAndEndsTheBonusPhaseUnlessLivesAreRising) {
  for (bool upReward : {false, true}) {
    SCOPED_TRACE(upReward);
    SetUp();
    auto rec = angelRecord("star", std::nullopt, 1, 300);
    auto a = angel(rec, true);
    area_->bonusAngel = a;
    // Its mere presence tells the angel that lives are still being added, so it must leave the end
    // of the bonus phase to others.
    if (upReward) area_->upReward = std::make_shared<game::SanvatEmitter>();
    // Set before the run: unlike a level angel, the bonus one must pass and drop although the
    // level is won.
    game::setWin(true);
    a->run();
    ASSERT_TRUE(waitFor([&] { return a->state == Angel::State::Passing; }, 3000));
    EXPECT_EQ(a->obj->alpha, 1);
    // Waits for any change of state, so that an ending other than Finished fails the next check
    // instead of timing out.
    ASSERT_TRUE(waitFor([&] { return a->state != Angel::State::Passing; }, 30000));
    EXPECT_EQ(a->state, Angel::State::Finished);
    EXPECT_GE(a->dropped, 5);
    EXPECT_EQ(game::levelRun().isViaScene, !upReward);
    EXPECT_EQ(a->obj->alpha, 0);
    TearDown();
  }
}

TEST_F(AngelTest, AfterTheWinALevelAngelStopsDroppingAndLeavesInsteadOfPassing) {
  auto a = angel(angelRecord("bom", false, 0, 100));
  a->run();
  ASSERT_TRUE(waitFor([&] { return a->state == Angel::State::Passing; }, 3000));
  wait(1500);
  // Taken just before the win; the count must stay at this value from then on.
  int dropped = a->dropped;
  EXPECT_GT(dropped, 0);
  game::setWin(true);
  wait(500);
  EXPECT_FALSE(a->isDropping());
  EXPECT_EQ(a->dropped, dropped);
  ASSERT_TRUE(waitFor([&] { return a->state != Angel::State::Passing; }, 60000));
  wait(3000);
  // Three seconds after leaving, the counter still reads 1, so no second pass has begun.
  EXPECT_EQ(a->loop, 1);
  EXPECT_EQ(a->obj->alpha, 0);
  // A level angel that finishes never ends the bonus phase.
  EXPECT_FALSE(game::levelRun().isViaScene);
}

TEST_F(AngelTest, PauseFreezesThePassAndTheDropsAndResumeCarriesOn) {
  auto a = angel(angelRecord("star", true, 0, 100));
  a->run();
  ASSERT_TRUE(waitFor([&] { return a->state == Angel::State::Passing; }, 3000));
  wait(2000);
  a->pause();
  // Stars move with the body world, not with the angel, so each is paused, and later resumed,
  // separately.
  game::bodies().pause();
  double x = a->obj->x;
  int n = a->dropped;
  wait(3000);
  EXPECT_EQ(a->obj->x, x);
  EXPECT_EQ(a->dropped, n);
  EXPECT_FALSE(a->isDropping());
  a->resume();
  game::bodies().start();
  // Dropping must be armed again as soon as resume returns, before any tick.
  EXPECT_TRUE(a->isDropping());
  wait(3000);
  EXPECT_NE(a->obj->x, x);
  EXPECT_GT(a->dropped, n);
}

}  // namespace

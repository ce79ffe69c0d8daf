// SPDX-License-Identifier: GPL-3.0-or-later
// Frame animation: the tick rule, its timing table, and play / stop / stopAtFrame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "game/support/lib_function.h"
#include "game/support/anim.h"

using game::libMovie::Anim;
using game::libMovie::PlayOptions;

namespace {

// Checks frame animations by advancing the runtime one tick at a time and noting which frame is
// visible. Most tests create an animation, start it with play options and turn the recorded frames
// into runs, that is, how many ticks each frame stayed. The runtime and the log sink are global,
// so the fixture resets both around every test and collects log lines for the tests on bad
// arguments.
class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::rt().reset();
    engine::setLogSink([this](const std::string& l) { log_.push_back(l); });
  }
  void TearDown() override {
    engine::setLogSink(nullptr);
    engine::rt().reset();
  }
  // Frames need no pictures for the rule: missing files draw nothing.
  std::shared_ptr<Anim> anim(int n) {
    // No parent group: the caller's pointer is what keeps the animation, so it must be held while
    // ticks are run.
    return Anim::newAnim(nullptr, game::libFunction::createPathImage("images/test_frame_.png", n));
  }
  static int visibleCount(const Anim& a) {
    int v = 0;
    for (const auto& f : a.frames()) v += f->isVisible ? 1 : 0;
    return v;
  }
  // The frame shown after each of `ticks` ticks (index 0: right after play).
  static std::vector<int> record(const std::shared_ptr<Anim>& a, int ticks) {
    // The result has one entry more than the ticks, since the frame shown before the first tick is
    // recorded too.
    std::vector<int> shown{a->currentFrame()};
    for (int i = 0; i < ticks; ++i) {
      engine::rt().tick();
      EXPECT_EQ(visibleCount(*a), 1) << "exactly one frame is visible";
      // Frame numbers start at 1 and the vector at 0, hence the minus one.
      EXPECT_TRUE(a->frames()[static_cast<size_t>(a->currentFrame() - 1)]->isVisible);
      shown.push_back(a->currentFrame());
    }
    return shown;
  }
  // How many ticks each frame stayed, in showing order, leaving out the last (cut) run.
  static std::vector<int> runs(const std::vector<int>& shown) {
    // Shown frames 3, 3, 5, 5, 5, 7 give 2 and 3. The run of 7 is left out because recording may
    // have stopped in the middle of it.
    std::vector<int> out;
    int count = 1;
    for (size_t i = 1; i < shown.size(); ++i) {
      if (shown[i] == shown[i - 1]) {
        ++count;
      } else {
        out.push_back(count);
        count = 1;
      }
    }
    return out;
  }
  // Matches part of a line, so callers need not know the prefix or the rest of the message.
  bool logged(const std::string& line) const {
    for (const auto& l : log_)
      if (l.find(line) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> log_;
};

TEST_F(MovieTest, NewAnimShowsFrameOneAndWaits) {
  auto a = anim(4);
  EXPECT_EQ(a->numFrames(), 4);
  EXPECT_EQ(a->currentFrame(), 1);
  EXPECT_EQ(visibleCount(*a), 1);
  EXPECT_TRUE(a->frames()[0]->isVisible);
  EXPECT_FALSE(a->isPlaying());
  // Ticks without a play call must not move the animation.
  engine::rt().tick();
  EXPECT_EQ(a->currentFrame(), 1);
}

TEST_F(MovieTest, FrameListStopsAtFirstEmptyName) {
  // The empty name ends the list, so the fourth picture is not taken although its name is valid.
  auto a = Anim::newAnim(nullptr, {"images/a1.png", "images/a2.png", "", "images/a4.png"});
  EXPECT_EQ(a->numFrames(), 2);
}

TEST_F(MovieTest, GivenSizeAppliesToEveryFrame) {
  auto a = Anim::newAnim(nullptr, {"images/a1.png", "images/a2.png"}, std::pair{40.0, 30.0});
  for (const auto& f : a->frames()) {
    EXPECT_DOUBLE_EQ(f->width(), 40);
    EXPECT_DOUBLE_EQ(f->height(), 30);
  }
}

// Ticks each frame is shown, by speed.
TEST_F(MovieTest, TimingTable) {
  struct Row {
    double speed;
    std::vector<int> allowed;
  };
  // The shorter count is one divided by the speed, rounded up: 0.4 gives 2.5 and so 3 ticks. A
  // speed above 1 still shows every frame for one tick and skips none.
  const std::vector<Row> table = {
      {1, {1}},   {1.1, {1}}, {1.2, {1}}, {0.8, {2}},    {0.7, {2}},
      {0.6, {2}}, {0.5, {2}}, {0.4, {3}}, {0.2, {5, 6}}, {0.1, {10, 11}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE("speed " + std::to_string(row.speed));
    auto a = anim(30);
    a->setSpeed(row.speed);
    a->play({.loop = -1});
    // Even at 0.1, with up to 11 ticks a frame, 600 ticks give more than 50 runs, well over the 20
    // required.
    auto r = runs(record(a, 600));
    ASSERT_GE(r.size(), 20u);
    std::map<int, int> seen;
    for (int n : r) {
      EXPECT_NE(std::find(row.allowed.begin(), row.allowed.end(), n), row.allowed.end()) << n << " ticks";
      ++seen[n];
    }
    // The shorter count is the rule; the longer one only the accumulation's rounding.
    EXPECT_GT(seen[row.allowed.front()], 0);
    a->removeSelf();
  }
}

TEST_F(MovieTest, AccumulationGivesSixTicksToFrameOneAtSpeedPointTwo) {
  auto a = anim(5);
  a->setSpeed(0.2);
  a->play({.loop = -1});
  // Forty ticks are ample for the two complete runs needed, 6 and 5 ticks long.
  auto r = runs(record(a, 40));
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0], 6);  // 1 + 0.2 five times stays just below 2
  EXPECT_EQ(r[1], 5);
}

TEST_F(MovieTest, FiveFrameListOnceAtHalfSpeed) {
  auto a = anim(10);
  // Set away from 1 so that the end of the play can be seen to restore full opacity when no alpha
  // option is given.
  a->alpha = 0.3;
  a->setSpeed(0.5);
  int completed = 0;
  std::vector<int> shownAtEnd;
  a->play({.frame = {3, 5, 7, 8, 9}, .loop = 1, .onComplete = [&] {
             ++completed;
             // Records the frame as the callback sees it: the animation has already gone back to
             // the first of its list, 3, and not to frame 1.
             shownAtEnd.push_back(a->currentFrame());
           }});
  // Five frames at two ticks each take 10 ticks, so after 9 the last frame is still showing and
  // nothing has completed.
  auto shown = record(a, 9);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(shown, (std::vector<int>{3, 3, 5, 5, 7, 7, 8, 8, 9, 9}));
  engine::rt().tick();  // the 10th tick after the call
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(shownAtEnd, std::vector<int>{3});
  EXPECT_EQ(a->currentFrame(), 3);
  EXPECT_TRUE(a->frames()[2]->isVisible);
  EXPECT_EQ(visibleCount(*a), 1);
  EXPECT_DOUBLE_EQ(a->alpha, 1);
  EXPECT_FALSE(a->isPlaying());
  // Further ticks must neither repeat the callback nor move the frame.
  for (int i = 0; i < 30; ++i) engine::rt().tick();
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(a->currentFrame(), 3);
}

TEST_F(MovieTest, EndOptionsRemoveAndOpacity) {
  auto parent = engine::Group::create(nullptr);
  auto a = Anim::newAnim(parent, game::libFunction::createPathImage("images/img_bom_.png", 6));
  a->play({.frame = {1, 2, 3, 4, 5}, .loop = 2, .remove = true, .alpha = 0.4});
  // Two passes of five frames take 10 ticks at the default speed. After 9 the first pass is
  // counted and the animation is still in its parent.
  for (int i = 0; i < 9; ++i) engine::rt().tick();
  EXPECT_EQ(a->passesDone(), 1);
  EXPECT_EQ(parent->indexOf(a.get()), 0);
  engine::rt().tick();
  // An index of -1 means it is no longer a child. The local pointer keeps the object alive, so its
  // opacity can still be read.
  EXPECT_EQ(parent->indexOf(a.get()), -1);
  EXPECT_DOUBLE_EQ(a->alpha, 0.4);
}

TEST_F(MovieTest, EndlessPlaysNeverComplete) {
  // Both values mean endless; 100 ticks over three frames make more than 30 passes without a
  // callback.
  for (int loop : {-1, 0}) {
    auto a = anim(3);
    int completed = 0;
    a->play({.loop = loop, .onComplete = [&] { ++completed; }});
    for (int i = 0; i < 100; ++i) engine::rt().tick();
    EXPECT_EQ(completed, 0) << "loop " << loop;
    EXPECT_TRUE(a->isPlaying());
  }
}

TEST_F(MovieTest, PlayWhilePlayingRestartsAndDropsTheOldCallback) {
  auto a = anim(8);
  int first = 0, second = 0;
  a->play({.frame = {1, 2, 3}, .loop = 1, .onComplete = [&] { ++first; }});
  engine::rt().tick();
  engine::rt().tick();
  // One tick short of completing, the closest point at which the first callback could still slip
  // through.
  EXPECT_EQ(a->currentFrame(), 3);
  a->play({.frame = {6, 7}, .loop = 1, .onComplete = [&] { ++second; }});
  EXPECT_EQ(a->currentFrame(), 6);
  EXPECT_EQ(visibleCount(*a), 1);
  // Two ticks finish the new list. The old callback must stay silent, both at the restart and at
  // this completion.
  engine::rt().tick();
  EXPECT_EQ(a->currentFrame(), 7);
  engine::rt().tick();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(MovieTest, SpeedCarriesOverToTheNextPlay) {
  auto a = anim(6);
  a->setSpeed(0.5);
  a->play({.loop = 1});
  // Stops the first play partway. The second must start its count afresh, or its first run would
  // not last the 2 ticks that half speed gives.
  for (int i = 0; i < 3; ++i) engine::rt().tick();
  a->play({.loop = -1});
  auto r = runs(record(a, 20));
  for (int n : r) EXPECT_EQ(n, 2);
}

TEST_F(MovieTest, FishSwimmingCycleReturnsToItsFirstFrame) {
  auto a = anim(27);
  std::vector<int> cycle;
  // Fourteen frames, 2 to 15, so index 13 shows the last one and index 14 must wrap to 2, the
  // first of the list, not to frame 1.
  for (int f = 2; f <= 15; ++f) cycle.push_back(f);
  a->play({.frame = cycle, .loop = -1});
  auto shown = record(a, 15);
  EXPECT_EQ(shown.front(), 2);
  EXPECT_EQ(shown[13], 15);
  EXPECT_EQ(shown[14], 2);
}

TEST_F(MovieTest, StopKeepsTheFrameAndStopsTicking) {
  auto a = anim(5);
  a->play({.loop = -1});
  engine::rt().tick();
  a->stop();
  // Read after stop, so the check shows that later ticks leave it alone, whichever frame it was.
  const int f = a->currentFrame();
  for (int i = 0; i < 5; ++i) engine::rt().tick();
  EXPECT_EQ(a->currentFrame(), f);
  EXPECT_TRUE(a->frames()[static_cast<size_t>(f - 1)]->isVisible);
}

TEST_F(MovieTest, StopAtFrameShowsThatFrame) {
  auto a = anim(6);
  a->play({.loop = -1});
  a->stopAtFrame(6);
  EXPECT_EQ(a->currentFrame(), 6);
  EXPECT_EQ(visibleCount(*a), 1);
  EXPECT_FALSE(a->isPlaying());
  // A tick after the jump proves that the endless play has really ended and does not carry on from
  // frame 6.
  engine::rt().tick();
  EXPECT_EQ(a->currentFrame(), 6);
}

TEST_F(MovieTest, StopAtFrameWithABadArgumentChangesNothing) {
  struct Case {
    // A JSON value, so that the wrong type can be passed as well as a number out of range.
    nlohmann::json k;
    const char* line;
  };
  // 7 lies beyond the six frames. The string "3" is refused although it spells a valid frame, and
  // null is refused as a non-number too.
  for (const auto& c :
       {Case{7, "Error: not Frame"}, Case{"3", "Error: not numner"}, Case{nullptr, "Error: not numner"}}) {
    auto a = anim(6);
    a->play({.loop = -1});
    engine::rt().tick();
    // Drops what earlier steps and cases logged, so the lines found below come from this call.
    log_.clear();
    a->stopAtFrame(c.k);
    EXPECT_TRUE(logged("At movievexa:stopAtFrame"));
    EXPECT_TRUE(logged(c.line)) << c.k.dump();
    EXPECT_TRUE(a->isPlaying());
    engine::rt().tick();
    // Frame 2 was showing before the bad call; the tick after it leads to 3, so neither the
    // position nor the play was disturbed.
    EXPECT_EQ(a->currentFrame(), 3);
  }
}

TEST_F(MovieTest, RemovedAnimationStopsTickingAndADeadOneIsHarmless) {
  auto a = anim(4);
  a->play({.loop = -1});
  a->removeSelf();
  engine::rt().tick();
  // Checked after a tick, by which time the removed animation must have stopped playing.
  EXPECT_FALSE(a->isPlaying());

  auto b = anim(4);
  b->play({.loop = -1});
  b->removeSelf();
  b.reset();  // the last owner lets go while its tick is registered
  // Nothing is asserted here: the test passes if the ticks get by the destroyed animation without
  // a crash.
  for (int i = 0; i < 3; ++i) engine::rt().tick();
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbox: timer and tween lists, display-object helpers, JSON files, the scale
// factors from the display, small list helpers and the event guard.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/system/files.h"
#include "game/state/display_scale.h"
#include "game/state/global.h"
#include "game/support/lib_function.h"

namespace fs = std::filesystem;
namespace lf = game::libFunction;
using nlohmann::json;

namespace {

// Gives each test a reset runtime and game globals, a scratch folder with separate places for
// documents and resources, and a log sink that collects lines for logged(). Time moves only when a
// test calls ticks().
class LibFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::rt().reset();
    game::resetGlobal();
    // The process id and the test's name keep the folders of tests running side by side apart.
    dir_ = fs::temp_directory_path() / ("reefbite_libfunction_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    ASSERT_TRUE(engine::rt().files().setDocumentsDir((dir_ / "docs").string()));
    fs::create_directories(dir_ / "res");
    engine::rt().files().setResourceDir((dir_ / "res").string());
    // The sink holds a pointer to this fixture, so TearDown must take it out before the fixture is
    // destroyed. It does so first, which also keeps lines logged during the resets out of log_.
    engine::setLogSink([this](const std::string& l) { log_.push_back(l); });
  }
  void TearDown() override {
    engine::setLogSink(nullptr);
    game::resetGlobal();
    engine::rt().reset();
    fs::remove_all(dir_);
  }
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) engine::rt().tick();
  }
  // The timer keeps a reference to n, so the caller's counter must live as long as the timer can
  // still fire.
  lf::TimerPtr counter(int& n, double ms = 100, int iterations = 0) {
    return engine::rt().timers().performWithDelay(
        ms, [&n](int) { ++n; }, iterations);
  }
  // Compares whole lines, so a message with anything added before or after does not count.
  bool logged(const std::string& line) const {
    for (const auto& l : log_)
      if (l == line) return true;
    return false;
  }
  fs::path dir_;
  std::vector<std::string> log_;
};

TEST_F(LibFunctionTest, SingleTimersAndAbsentHandles) {
  int n = 0;
  auto t = counter(n, 100, 1);
  ticks(4);
  EXPECT_EQ(n, 1);
  lf::pauseTimer(t);  // already fired: nothing to pause
  EXPECT_FALSE(t->isPaused());
  lf::pauseTimer(nullptr);
  lf::resumeTimer(nullptr);

  int m = 0;
  auto u = counter(m, 100, 0);
  // Paused before the first tick, the timer misses ten ticks. After the resume, three ticks bring
  // one firing and not several, so the paused time is not made up.
  lf::pauseTimer(u);
  ticks(10);
  EXPECT_EQ(m, 0);
  lf::resumeTimer(u);
  ticks(3);
  EXPECT_EQ(m, 1);
  // The helper returns null, so assigning its result cancels the timer and clears the handle in
  // one step.
  u = lf::removeTimer(u);
  EXPECT_EQ(u, nullptr);
  EXPECT_EQ(lf::removeTimer(nullptr), nullptr);
  ticks(10);
  EXPECT_EQ(m, 1);

  // A null among the handles must not stop the rest from being cancelled: if either timer
  // survived, the ten ticks below would raise m above 1.
  std::vector<lf::TimerPtr> list{counter(m), nullptr, counter(m)};
  list = lf::removeArrayTimer(list);
  EXPECT_TRUE(list.empty());
  ticks(10);
  EXPECT_EQ(m, 1);
}

TEST_F(LibFunctionTest, SingleTweensAndAbsentHandles) {
  auto r1 = engine::Rect::create(nullptr, 0, 0, 10, 10);
  auto t = engine::rt().tweens().to(r1, {.y = 100}, {.time = 300});
  // The tween is paused before any tick, so y must still be at its starting 0 after twenty.
  lf::pauseTransition(t);
  ticks(20);
  EXPECT_DOUBLE_EQ(r1->y, 0);
  lf::resumeTransition(t);
  t = lf::removeTransition(t);
  EXPECT_EQ(t, nullptr);
  lf::pauseTransition(nullptr);
}

TEST_F(LibFunctionTest, RemoveObjectToleratesAbsentAndRemovedObjects) {
  auto parent = engine::Group::create(nullptr);
  auto r = engine::Rect::create(parent, 0, 0, 5, 5);
  auto cleared = lf::removeObject(r);
  EXPECT_EQ(cleared, nullptr);
  EXPECT_EQ(parent->numChildren(), 0);
  // r still points to the object, which no longer has a parent; removing it again must do nothing.
  lf::removeObject(r);  // twice
  lf::removeObject(std::shared_ptr<engine::Rect>{});
}

TEST_F(LibFunctionTest, SetImageTakesTheOldObjectsPlace) {
  auto parent = engine::Group::create(nullptr);
  // A rectangle on each side puts the old image at index 1 of three. A replacement simply added at
  // the end would land at index 2 and fail the check below.
  engine::Rect::create(parent, 0, 0, 5, 5);
  auto old = engine::Image::create(parent, "images/titlegame_en.png");
  engine::Rect::create(parent, 0, 0, 5, 5);
  old->x = 120;
  old->y = 80;
  old->anchorX = 0;
  old->xScale = 0.5;
  old->yScale = -1;
  auto img = lf::setImage(old, "images/titlegame_vn.png");
  ASSERT_TRUE(img);
  // Still three children: the old image left the group when the new one took its place.
  EXPECT_EQ(parent->numChildren(), 3);
  EXPECT_EQ(parent->indexOf(img.get()), 1);
  EXPECT_EQ(parent->indexOf(old.get()), -1);
  EXPECT_EQ(img->path(), "images/titlegame_vn.png");
  EXPECT_DOUBLE_EQ(img->x, 120);
  EXPECT_DOUBLE_EQ(img->y, 80);
  EXPECT_DOUBLE_EQ(img->anchorX, 0);
  // anchorY was never set on the old image, so 0.5 is the default, while the changed anchorX is
  // carried over. The negative yScale also has to keep its sign.
  EXPECT_DOUBLE_EQ(img->anchorY, 0.5);
  EXPECT_DOUBLE_EQ(img->xScale, 0.5);
  EXPECT_DOUBLE_EQ(img->yScale, -1);
  EXPECT_EQ(lf::setImage(nullptr, "images/x.png"), nullptr);
}

TEST_F(LibFunctionTest, RecordsRoundTripThroughTheDocumentsFolder) {
  const json rec = {{"language", "vn"}, {"levelOpen", 7}, {"volumeMusic", 0.25}};
  EXPECT_TRUE(lf::saveTableToFile(rec, "data.txt"));
  auto back = lf::getTableFromFile("data.txt");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, rec);
  // The second save has another shape, an array over an object, so merging or appending would show
  // in the next line.
  EXPECT_TRUE(lf::saveTableToFile(json::array({1, 2}), "data.txt"));  // replaces
  EXPECT_EQ(*lf::getTableFromFile("data.txt"), json::array({1, 2}));
  EXPECT_TRUE(lf::fileIsExist("data.txt", lf::Folder::Documents));
  // Without a folder argument the resource folder is searched, so a saved document of the same
  // name is not found there.
  EXPECT_FALSE(lf::fileIsExist("data.txt"));  // not a resource
}

TEST_F(LibFunctionTest, UnreadableFilesGiveNothing) {
  EXPECT_FALSE(lf::getTableFromFile("score1.sys"));
  EXPECT_TRUE(logged("score1.sys file not found"));

  // The JSON breaks off after the colon. The file exists but cannot be parsed, so the result is
  // empty as for a missing file, but the log must not call it missing.
  std::ofstream(dir_ / "docs" / "ads.sys") << "{ \"a\": ";
  log_.clear();
  EXPECT_FALSE(lf::getTableFromFile("ads.sys"));
  EXPECT_FALSE(logged("ads.sys file not found"));

  // Bytes that are not UTF-8 cannot be written as JSON: false, never a throw.
  EXPECT_FALSE(lf::saveTableToFile({{"name", std::string("\xC3")}}, "bad.sys"));
  // A name that climbs out of the documents folder is refused with false.
  EXPECT_FALSE(lf::saveTableToFile({{"a", 1}}, "../outside.txt"));
}

TEST_F(LibFunctionTest, FileIsExistNeedsAName) {
  std::ofstream(dir_ / "res" / "present.txt") << "x";
  EXPECT_TRUE(lf::fileIsExist("present.txt"));
  EXPECT_FALSE(lf::fileIsExist("absent.txt"));
  EXPECT_FALSE(lf::fileIsExist(std::nullopt));
  EXPECT_TRUE(logged("fileName is missing"));
}

TEST_F(LibFunctionTest, ScaleFactorsFollowTheDisplay) {
  struct Case {
    int w, h;
    double dx, dy;
  };
  // Width is measured against 800 and height against 480, and each factor is the smaller ratio
  // divided by that axis's own. For 1280x720 the ratios are 1.6 and 1.5, so dx is 1.5 / 1.6 =
  // 0.9375 and dy is 1. Equal ratios, as at 1600x960, give 1 and 1.
  for (const auto& c : {Case{800, 480, 1, 1}, Case{1600, 960, 1, 1}, Case{1600, 480, 0.5, 1}, Case{800, 960, 1, 0.5},
                        Case{1280, 720, 0.9375, 1}}) {
    engine::rt().display().setPixelSize(c.w, c.h);
    auto [dx, dy] = lf::getScale();
    EXPECT_DOUBLE_EQ(dx, c.dx) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(dy, c.dy) << c.w << "x" << c.h;
    lf::publishDisplayScale();
    EXPECT_DOUBLE_EQ(game::displayScale().dx, c.dx);
    EXPECT_DOUBLE_EQ(game::displayScale().dy, c.dy);
  }
  // Leaves the published factors at 1 and 1 instead of those of the last case.
  engine::rt().display().setPixelSize(800, 480);
  lf::publishDisplayScale();
}

TEST_F(LibFunctionTest, GeometryAndListHelpers) {
  // This is the sum of the absolute values, 3 + 4 = 7, not the straight line, which would be 5.
  EXPECT_DOUBLE_EQ(lf::distance(3, -4), 7);
  EXPECT_DOUBLE_EQ(lf::lengthTwoPoint(std::pair{0.0, 0.0}, std::pair{3.0, 4.0}), 5);
  // The differences are 3 and 4 again, so the straight line is 5; points and pairs are both
  // accepted.
  EXPECT_DOUBLE_EQ(lf::lengthTwoPoint(engine::Point{1, 1}, engine::Point{4, 5}), 5);

  const json list = json::array({{{"id", 4}}, {{"name", "x"}}, {{"id", "7"}}, {{"id", 7}}});
  // Positions count from 1, and an entry without an id still takes one. The number 7 is found at 4
  // and the text "7" at 3, so types are not converted.
  EXPECT_EQ(lf::getPosElementTableById(list, 7), 4);
  EXPECT_EQ(lf::getPosElementTableById(list, "7"), 3);
  EXPECT_EQ(lf::getPosElementTableById(list, 5), std::nullopt);
  EXPECT_EQ(lf::getPosElementTableById(json("text"), 4), std::nullopt);

  EXPECT_TRUE(lf::checkExistElement(json::array({1, "a", 3}), "a"));
  EXPECT_FALSE(lf::checkExistElement(json::array({1, 3}), 2));
  EXPECT_FALSE(lf::checkExistElement(json(nullptr), 2));
  // A lone value is not a list, so nothing is found in it even when it equals the value sought.
  EXPECT_FALSE(lf::checkExistElement(json(5), 5));
  EXPECT_TRUE(lf::checkExistElement(std::vector<int>{6, 9, 12}, 9));
}

TEST_F(LibFunctionTest, EventGuardRegistersOnce) {
  auto& events = engine::rt().events();
  // The counters are declared outside the inner block, so they outlive the holder and the handlers
  // that write to them.
  int first = 0, second = 0;
  {
    lf::EventHandlers holder;
    EXPECT_TRUE(lf::addEventListener("keyController", &holder, [&](const engine::Event&) {
      ++first;
      return false;
    }));
    // The same event and holder are already registered, so this returns false and the first
    // handler stays; the dispatch below therefore raises only first.
    EXPECT_FALSE(lf::addEventListener("keyController", &holder, [&](const engine::Event&) {
      ++second;
      return false;
    }));
    EXPECT_EQ(events.listenerCount("keyController"), 1u);
    events.dispatch({"keyController", {}});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    EXPECT_TRUE(lf::removeEventListener("keyController", &holder));
    // The result tells whether anything was registered, so a second removal gives false. After it
    // the holder is free to register for the event again.
    EXPECT_FALSE(lf::removeEventListener("keyController", &holder));
    EXPECT_EQ(events.listenerCount("keyController"), 0u);
    EXPECT_TRUE(lf::addEventListener("keyController", &holder, [&](const engine::Event&) {
      ++second;
      return false;
    }));
    events.dispatch({"keyController", {}});
    EXPECT_EQ(second, 1);
    // With no holder to keep the handler, the registration is refused.
    EXPECT_FALSE(lf::addEventListener("keyController", nullptr, [](const engine::Event&) { return false; }));
  }
  // The holder is gone: so is its handler.
  EXPECT_EQ(events.listenerCount("keyController"), 0u);
}

}  // namespace

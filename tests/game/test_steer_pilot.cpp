// SPDX-License-Identifier: GPL-3.0-or-later
// The autopilot on the frame loop with a real player fish: --autoplay takes the stick when
// steering starts, the finger goes through the touch area and the floating joystick (so no
// key map is needed), the fish reaches and eats its prey, keeps clear of a hunter while it
// still blinks, and the finger lets go when the level is paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/screen_flags.h"
#include "game/support/key_controller.h"
#include "game/play/boot_fish.h"
#include "game/play/my_fish.h"
#include "game/play/play_kit.h"
#include "game/autopilot/autopilot.h"
#include "game/startup/startup.h"

namespace {

class PondScene : public engine::Scene {
 public:
  std::shared_ptr<game::PlayArea> area;
  std::shared_ptr<game::MyFish> fish;
  std::shared_ptr<game::BootFish> prey;

  void create(const nlohmann::json&) override {
    auto root = engine::Group::create(view());
    area = game::PlayArea::create(root);
    area->bgW = 1280;
    area->bgH = 768;
    area->groupFish = engine::Group::create(area);
    fish = game::MyFish::create({.typeFish = 8, .levelFish = 1, .muctieu = std::array<double, 3>{25, 40, 35}}, area);
    if (!fish) return;
    area->myFish = fish;
    area->groupFish->insert(fish);
    prey = game::BootFish::create(
        {.typeFish = 6, .levelFish = 1, .score = 1, .percent = 1, .distanceRun = 0, .distanceChase = 0}, area, false);
    if (prey) {
      area->bootFish.push_back(prey);
      area->groupFish->insert(prey);
    }
    fish->insertBgTouchOnGroup(root);
    root->insert(area);
    fish->insertJoystickOnGroup(root);
  }
};

class AutopilotPlays : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(std::string(REEFBITE_RESOURCE_DIR) + "/images"))
        << "no generated images in " << REEFBITE_RESOURCE_DIR;
    engine::rt().reset();
    game::startup::resetGame();  // a first start: no key map at all
    engine::rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    engine::rt().settings().set("autoplay", "true");
    game::startup::installAutopilot();
    engine::rt().scenes().registerScene("scripts.pond", [] { return std::make_shared<PondScene>(); });
    engine::rt().scenes().gotoScene("scripts.pond");
    engine::rt().tick();
    scene = std::dynamic_pointer_cast<PondScene>(engine::rt().scenes().current());
    ASSERT_TRUE(scene && scene->fish && scene->prey);
    game::bodies().start();
  }
  void TearDown() override {
    game::autopilot::uninstall();
    game::bodies().clear();
    engine::rt().reset();
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) engine::rt().tick();
  }
  bool fingerDown() {
    auto f = engine::rt().input().focus(game::autopilot::kTouchId);
    return f && f == scene->fish->steering->joystick->joystickTouch;
  }

  std::shared_ptr<PondScene> scene;
};

TEST_F(AutopilotPlays, TakesTheStickAndEatsThePrey) {
  // The prey waits off to the right, a little low.
  scene->prey->x = 700;
  scene->prey->y = 320;
  EXPECT_FALSE(game::autopilot::isInstalled());
  scene->fish->run();
  ticks(40);  // the entry glide ends: steering starts, and the bot with it
  ASSERT_TRUE(game::autopilot::isInstalled());
  EXPECT_FALSE(game::keyController::getStageSetup());

  const double x0 = scene->fish->obj->x;
  bool held = false;
  for (int i = 0; i < 300 && game::levelRun().muctieu == 0; ++i) {
    engine::rt().tick();
    held = held || fingerDown();
  }
  EXPECT_TRUE(held);
  EXPECT_GT(scene->fish->obj->x, x0);
  EXPECT_FALSE(scene->fish->isLeft);  // it turned towards the prey
  EXPECT_DOUBLE_EQ(game::levelRun().muctieu, 1);
}

TEST_F(AutopilotPlays, KeepsClearOfAHunterWhileStillBlinking) {
  // The blink after the entry ends when it ends: a fish that waited inside a hunter for it
  // would be eaten then. The bot backs away from the hunter while the blink still lasts,
  // and leaves alone the prey beyond it.
  auto hunter = game::BootFish::create(
      {.typeFish = 1, .levelFish = 2, .score = 1, .percent = 1, .distanceRun = 0, .distanceChase = 0}, scene->area,
      false);
  ASSERT_TRUE(hunter);
  scene->area->bootFish.push_back(hunter);
  scene->area->groupFish->insert(hunter);
  scene->fish->run();
  ticks(40);
  ASSERT_TRUE(scene->fish->isProtected());
  // Side by side, their bodies just apart.
  hunter->x = scene->fish->obj->x + (scene->fish->fishW() + hunter->fishW()) / 2 + 2;
  hunter->y = scene->fish->obj->y;
  auto gap = [&] {
    return std::max(std::abs(scene->fish->obj->x - hunter->x) - (scene->fish->fishW() + hunter->fishW()) / 2,
                    std::abs(scene->fish->obj->y - hunter->y) - (scene->fish->fishH() + hunter->fishH()) / 2);
  };
  scene->prey->x = hunter->x + 200;
  scene->prey->y = hunter->y;
  ASSERT_LT(gap(), 5);
  double closest = gap();
  for (int i = 0; i < 40; ++i) {
    engine::rt().tick();
    closest = std::min(closest, gap());
  }
  EXPECT_TRUE(scene->fish->isProtected());  // still blinking
  EXPECT_GT(closest, 0);
  EXPECT_GT(gap(), 20);
}

TEST_F(AutopilotPlays, LetsGoWhileTheLevelIsPaused) {
  scene->prey->x = 700;
  scene->prey->y = 240;
  scene->fish->run();
  ticks(45);
  ASSERT_TRUE(fingerDown());
  scene->fish->pause();  // an overlay opened: the stick stops
  game::setPause(true);
  ticks(2);
  EXPECT_FALSE(engine::rt().input().focus(game::autopilot::kTouchId));
  const double x = scene->fish->obj->x;
  ticks(10);
  EXPECT_EQ(scene->fish->obj->x, x);

  game::setPause(false);
  scene->fish->resume();
  ticks(3);
  EXPECT_TRUE(fingerDown());
}

}  // namespace

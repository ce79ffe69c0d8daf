// SPDX-License-Identifier: GPL-3.0-or-later
// The first loading scene: the percentage and its batches, the saved progress read or
// created half-way, the volumes, the key map and the ads fetch at the end, and the choice
// of the next scene.
#include "test_menu_fixture.h"

#include "game/state/loaded_assets.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"
#include "game/play/my_fish.h"
#include "game/play/steering.h"
#include "game/scenes/level.h"
#include "game/scenes/load.h"
#include "game/autopilot/autopilot.h"

namespace screensb {
namespace {

using LoadTest = GameTest;

TEST_F(LoadTest, FirstStartCreatesTheDefaultRecordAndGoesToTheKeySetup) {
  startGame();
  wait(100);
  EXPECT_EQ(rt().scenes().currentId(), "scripts.load");
  EXPECT_EQ(script("expect texts.0 Loading...0%\n"), 0);
  EXPECT_TRUE(game::loadedAssets().audio.empty());
  // 500 ms before the counter starts, then 1 % every 50 ms: nothing is read before 50 %.
  auto untilText = [](const std::string& t) {
    for (int i = 0; i < 300; ++i) {
      auto texts = engine::visibleTexts();
      if (!texts.empty() && texts.front() == t) return true;
      rt().tick();
    }
    return false;
  };
  const double t0 = rt().clock().now();
  ASSERT_TRUE(untilText("Loading...49%"));
  EXPECT_NEAR(rt().clock().now() - t0, 400 + 49 * 50, 70);
  EXPECT_FALSE(fs::exists(docs_ / "data.txt"));
  ASSERT_TRUE(untilText("Loading...50%"));
  ASSERT_TRUE(fs::exists(docs_ / "data.txt"));
  EXPECT_EQ(logsContaining("Luu thanh cong"), 1);
  auto rec = dataFile();
  EXPECT_EQ(rec, savedRecord(1, 0, true));
  EXPECT_FALSE(game::keyController::getStageSetup());
  EXPECT_EQ(game::adsCalls::counts().getData, 0);

  // The rest of the counter, the fetch, 50 ms, and the fade: no key map and a gamepad
  // player, so the key setup comes next.
  ASSERT_TRUE(until("scripts.setupkey", 4000));
  EXPECT_EQ(game::adsCalls::counts().getData, 1);
  for (const auto& name : game::menuSounds()) EXPECT_EQ(game::loadedAssets().audio.count(name), 1u) << name;
  EXPECT_EQ(script("expect audio.1.volume 0\nexpect audio.2.volume 1\nexpect audio.20.volume 1\n"), 0);
  EXPECT_FALSE(rt().scenes().isLoaded("scripts.load"));  // removed by the next scene
  shot("first_start_setupkey_en");
}

TEST_F(LoadTest, PercentCountsOneAStepAndEverySoundIsLoadedByTheEnd) {
  startGame();
  wait(500 + 25 * 50 + 10);
  EXPECT_EQ(script("expect texts.0 Loading...25%\n"), 0);
  auto load = std::dynamic_pointer_cast<game::LoadScene>(rt().scenes().current());
  ASSERT_TRUE(load);
  const int n = load->batches.n;
  EXPECT_GE(n, 4);
  EXPECT_LE(n, 7);
  EXPECT_EQ(load->batches.step, 100 / n);
  EXPECT_EQ(load->batches.perBatch, (9 + n - 1) / n);
  // The batches done so far: one per multiple of the step, perBatch sounds each.
  EXPECT_EQ(load->loaded, std::min(9, (25 / load->batches.step) * load->batches.perBatch));
  shot("load_25");
  wait(75 * 50);
  EXPECT_EQ(load->loaded, 9);
}

TEST_F(LoadTest, NextSceneFollowsTheKeyMapAndTheGamepadSetting) {
  struct Case {
    const char* what;
    bool storedMap;
    bool isGamepad;
    const char* scene;
  };
  const std::string map = R"([{"name":"left","keyName":"a"},{"name":"right","keyName":"d"},)"
                          R"({"name":"up","keyName":"w"},{"name":"down","keyName":"s"},)"
                          R"({"name":"select","keyName":"space"},{"name":"back","keyName":"back"}])";
  for (const auto& c :
       {Case{"no map, gamepad", false, true, "scripts.setupkey"}, Case{"no map, touch", false, false, "scripts.menu"},
        Case{"stored map, gamepad", true, true, "scripts.menu"}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(docs_);
    fs::create_directories(docs_);
    fresh();
    writeData(savedRecord(1, 0, c.isGamepad));
    if (c.storedMap) std::ofstream(docs_ / "key_setup.sys") << map;
    startGame();
    ASSERT_TRUE(until(c.scene, 9000));
    // The key setup is where an incomplete map gets its keys.
    EXPECT_EQ(game::keyController::getStageSetup(), std::string(c.scene) == "scripts.menu");
    // No default list over a stored map.
    if (c.storedMap) {
      EXPECT_EQ(game::keyController::state().key_setup.front().keyName, "a");
    }
    if (!c.storedMap && !c.isGamepad) {
      EXPECT_EQ(game::keyController::state().key_setup.front().keyName, "left");
      EXPECT_FALSE(fs::exists(docs_ / "key_setup.sys"));  // installed, not stored
    }
  }
}

TEST_F(LoadTest, LevelFlagGoesPastTheMenusIntoTheLevel) {
  writeData(savedRecord(9, 0, true));
  rt().settings().set(game::settings::kLevel, "7");
  startGame();
  ASSERT_TRUE(until("scripts.loadgame", 9000));
  EXPECT_EQ(game::progress().level, 7);
  EXPECT_TRUE(game::keyController::getStageSetup());  // the keys work in the level
  ASSERT_TRUE(until("scripts.level", 9000));
  EXPECT_EQ(game::progress().level, 7);
}

// A game started twice in one process (a test after a test) plays the second time as it did
// the first: the autopilot of the first run, whose runtime is gone, must not stand in for a
// new one that never steps.
TEST_F(LoadTest, ASecondStartInTheSameProcessIsSteeredByANewAutopilot) {
  writeData(savedRecord(9, 0, true));
  auto fingerOnTheStick = [] {
    for (double end = rt().clock().now() + 8000; rt().clock().now() < end; rt().tick()) {
      auto area = game::currentPlayArea();
      auto fish = area ? area->myFish : nullptr;
      if (!fish || !fish->steering || !fish->steering->joystick) continue;
      auto f = rt().input().focus(game::autopilot::kTouchId);
      if (f && f == fish->steering->joystick->joystickTouch) return true;
    }
    return false;
  };
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (run == 2) fresh();
    rt().settings().set(game::settings::kLevel, "1");
    rt().settings().set(game::settings::kAutoplay, "true");
    startGame();
    ASSERT_TRUE(until("scripts.level", 20000));
    EXPECT_TRUE(fingerOnTheStick());
    EXPECT_TRUE(game::autopilot::isInstalled());
  }
}

TEST_F(LoadTest, BackIsLeftToThePlatformWhileLoadingAndAnUnreadableFileIsKept) {
  std::ofstream(docs_ / "data.txt") << "{not json";
  startGame();
  wait(600);
  EXPECT_FALSE(rt().input().key(engine::KeyPhase::Down, "back"));  // not shown: the platform decides
  rt().input().key(engine::KeyPhase::Up, "back");
  wait(3000);
  EXPECT_FALSE(game::screenFlags().isShowScene);
  // Defaults kept and the file left as it was.
  std::ifstream in(docs_ / "data.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{not json");
  EXPECT_EQ(game::progress().level, 1);
  ASSERT_TRUE(until("scripts.setupkey", 4000));
}

}  // namespace
}  // namespace screensb

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the game's screen fixtures share: a fresh headless runtime, a scratch folder a test,
// the log lines, the virtual clock, a finger, and the keys as the game has them after
// start-up. A logical button is pressed through the raw key the live key map binds to it,
// so the key controller builds the event the screens hear, as it does for a player.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "game/state/game_config.h"
#include "game/support/key_controller.h"
#include "game/startup/startup.h"

namespace gametest {

namespace fs = std::filesystem;

class Fixture : public ::testing::Test {
 protected:
  // A clean process: runtime, shared state and key controller gone, the headless window
  // at the game's size.
  static void freshRuntime() {
    engine::rt().reset();
    if (!engine::rt().display().isOpen()) engine::rt().display().openHeadless();
    engine::rt().display().setPixelSize(800, 480);
    game::startup::resetGame();
  }
  // An empty folder for this test under the build tree: prefix, suite and test name.
  static fs::path scratchDir(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir =
        fs::path(REEFBITE_BINARY_DIR) / "test-tmp" / (prefix + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
  }
  // Every log line from here on lands in logs.
  void captureLogs() {
    logs.clear();
    engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
  }
  int logsContaining(const std::string& s) const {
    int n = 0;
    for (auto& l : logs) n += l.find(s) != std::string::npos;
    return n;
  }

  static void ticks(int n) {
    for (int i = 0; i < n; ++i) engine::rt().tick();
  }
  static void advance(double ms) {
    const double target = engine::rt().clock().now() + ms;
    while (engine::rt().clock().now() + 1e-6 < target) engine::rt().tick();
  }
  // A finger down and up on a point.
  static void tap(double x, double y) {
    engine::rt().input().touch(engine::TouchPhase::Began, x, y);
    engine::rt().tick();
    engine::rt().input().touch(engine::TouchPhase::Ended, x, y);
    engine::rt().tick();
  }

  // The keys as start-up leaves them when no key setup was saved and no gamepad is in use:
  // the back key hook, then the key controller on the default keys.
  static void useGameKeys() {
    game::startup::installBackKeyHook();
    game::keyController::setupKey(game::config().key_controller);
    if (!game::keyController::getStageSetup()) game::keyController::setKeyDefault(game::config().key_controller);
  }
  // The raw key the live map binds to a logical button.
  static std::string rawKeyOf(const std::string& button) {
    for (const auto& r : game::keyController::state().key_setup)
      if (r.name == button && r.keyName) return *r.keyName;
    ADD_FAILURE() << "no key bound to the button " << button;
    return {};
  }
  // A logical button going down ("began") or up ("ended"), by the raw key bound to it.
  static void key(const std::string& button, const std::string& phase) {
    ASSERT_TRUE(phase == "began" || phase == "ended") << phase;
    const std::string raw = rawKeyOf(button);
    if (raw.empty()) return;
    engine::rt().input().key(phase == "began" ? engine::KeyPhase::Down : engine::KeyPhase::Up, raw);
  }
  static void press(const std::string& button) {
    key(button, "began");
    engine::rt().tick();
    key(button, "ended");
    engine::rt().tick();
  }

  std::vector<std::string> logs;
};

}  // namespace gametest

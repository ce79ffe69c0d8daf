// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole game started in the test process, as the binary starts it: the start-up
// sequence with every screen registered, the real loading scene first. Helpers drive the
// virtual clock, keys, touches and the driver's own script lines, and read the dump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/driver/script.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/global.h"
#include "game/state/save_data.h"
#include "game/state/screen_flags.h"
#include "game/support/focus_cursor.h"
#include "game/support/key_controller.h"
#include "game/play/pickup.h"
#include "game/play/play_kit.h"
#include "game/play/shape.h"
#include "game/services/ads_manager.h"
#include "game/scenes/ads_calls.h"
#include "game/scenes/map.h"
#include "game/scenes/menu.h"
#include "game/scenes/popup.h"
#include "game/scenes/register_popup.h"
#include "game/scenes/register_screens.h"
#include "game/startup/startup.h"
#include "test_helpers.h"

namespace screensb {

namespace fs = std::filesystem;
using engine::rt;

class GameTest : public gametest::Fixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(fs::path(REEFBITE_RESOURCE_DIR) / "bitfont" / "arial.json"))
        << "no generated resources in " << REEFBITE_RESOURCE_DIR;
    docs_ = fs::temp_directory_path() / ("reefbite_screensb_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(docs_);
    fs::create_directories(docs_);
    fresh();
  }
  void TearDown() override {
    rt().reset();
    game::startup::resetGame();
    engine::setLogSink(nullptr);
    fs::remove_all(docs_);
  }

  // A clean process: runtime, shared state, key controller, counters. The documents folder
  // stays (a restart keeps data.txt).
  void fresh() {
    freshRuntime();
    ASSERT_TRUE(rt().files().setDocumentsDir(docs_.string()));
    rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    game::shape::setResourceDir(REEFBITE_RESOURCE_DIR);
    rt().random().seed(3);
    captureLogs();
    engine::registerEngineDumpProviders();
    // Nothing listens there: the ads fetch fails at once instead of waiting on a server.
    rt().settings().set(game::settings::kAdsServer, "http://127.0.0.1:9/adsmanager");
    game::resetAdsManager();
  }

  // The start-up sequence, which registers every screen, as the game starts.
  void startGame() { game::startup::start(); }
  // A restart of the game: a new process with the same documents folder.
  void restart() {
    fresh();
    startGame();
  }

  void writeData(const nlohmann::json& j) const { std::ofstream(docs_ / "data.txt") << j.dump(); }
  nlohmann::json dataFile() const {
    std::ifstream in(docs_ / "data.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str(), nullptr, false);
  }
  static nlohmann::json savedRecord(int levelOpen, int levelCurrent = 0, bool isGamepad = false) {
    return {{"language", "en"},   {"levelOpen", levelOpen}, {"levelCurrent", levelCurrent},
            {"totalScore", 0},    {"lifeFish", 3},          {"moveSpeed", 9},
            {"volumeMusic", 0.5}, {"volumeSound", 1},       {"isGamepad", isGamepad}};
  }

  static void wait(double ms) { advance(ms); }
  // Ticks until the scene is current (and its entry effect has ended); false after ms.
  static bool until(const std::string& scene, double ms = 20000) {
    const double end = rt().clock().now() + ms;
    while (rt().clock().now() < end) {
      if (rt().scenes().currentId() == scene && !rt().scenes().isTransitioning() && game::screenFlags().isShowScene)
        return true;
      rt().tick();
    }
    return rt().scenes().currentId() == scene;
  }
  static bool untilOverlay(const std::string& id, double ms = 5000) {
    const double end = rt().clock().now() + ms;
    while (rt().clock().now() < end) {
      if (rt().scenes().overlayId() == id) return true;
      rt().tick();
    }
    return false;
  }
  // Runs driver lines against the running game; 0 when every expect held.
  static int script(const std::string& text) {
    auto parsed = engine::parseScript(text);
    EXPECT_FALSE(parsed.error) << (parsed.error ? parsed.error->message : "");
    if (parsed.error) return 2;
    engine::ScriptRunner runner;
    return runner.run(parsed.commands);
  }
  static nlohmann::json dump(const std::string& name) { return rt().dumpProviders().get(name); }

  // Here keys are raw, by the key's own name ("center" is the default select), held down,
  // then released, as a keyboard gives them; start-up has set the key map up itself.
  static void keyDown(const std::string& name) { rt().input().key(engine::KeyPhase::Down, name); }
  static void keyUp(const std::string& name) { rt().input().key(engine::KeyPhase::Up, name); }
  static void press(const std::string& name, double holdMs = 0) {
    keyDown(name);
    rt().tick();
    if (holdMs > 0) wait(holdMs);
    keyUp(name);
    rt().tick();
  }

  // To the menu through loading, with a stored record that skips the key setup.
  void toMenu(const nlohmann::json& record) {
    writeData(record);
    startGame();
    ASSERT_TRUE(until(game::kMenuScene));
  }

  std::shared_ptr<game::MenuScene> menu() const { return game::currentMenu(); }
  std::shared_ptr<game::MapScene> map() const {
    return std::dynamic_pointer_cast<game::MapScene>(rt().scenes().get(game::kMapScene));
  }

  // Pictures for people to look at, in the build folder.
  static void shot(const std::string& name) {
    fs::create_directories(fs::path(REEFBITE_BINARY_DIR) / "screens_b_shots");
    rt().display().screenshot((fs::path(REEFBITE_BINARY_DIR) / "screens_b_shots" / (name + ".png")).string());
  }
  fs::path docs_;
};

}  // namespace screensb

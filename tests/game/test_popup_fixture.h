// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh runtime with the game's resources, the popup scene and its kinds, a host scene
// beneath that pauses and resumes as the level and the menu do, and stand-ins for the
// scenes the popups go to, with the game's keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/state/global.h"
#include "game/state/save_data.h"
#include "game/state/screen_flags.h"
#include "game/support/focus_cursor.h"
#include "game/support/key_controller.h"
#include "game/scenes/popup.h"
#include "game/scenes/register_popup.h"
#include "game/startup/startup.h"
#include "test_helpers.h"

namespace popuptest {

namespace fs = std::filesystem;
using engine::rt;

// What the scenes beneath a popup do when it begins and ends (the level and the menu).
class HostScene : public engine::Scene {
 public:
  static inline int began = 0, ended = 0, resumed = 0;
  void overlayBegan(const std::string&, const nlohmann::json&) override {
    ++began;
    if (game::screenFlags().isPause) return;
    game::setPause(true);
    game::setShowing(true);
  }
  void overlayEnded(const std::string&) override {
    ++ended;
    if (game::screenFlags().isPause) return;
    game::setBack(false);
    game::setPopupName(std::nullopt);
    game::setShowing(false);
    ++resumed;
  }
};

// A scene the popup moves the game to; remembers the parameters it was entered with.
class TargetScene : public engine::Scene {
 public:
  static inline std::vector<std::pair<std::string, nlohmann::json>> entered;
  void didShow(const nlohmann::json& params) override { entered.push_back({id(), params}); }
};

class PopupTest : public gametest::Fixture {
 protected:
  void SetUp() override {
    freshRuntime();
    dir_ = scratchDir("popup");
    ASSERT_TRUE(rt().files().setDocumentsDir(dir_.string()));
    rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    game::setSaveFiles(nullptr);
    game::startup::loadFonts();
    captureLogs();
    useGameKeys();
    HostScene::began = HostScene::ended = HostScene::resumed = 0;
    TargetScene::entered.clear();
    game::registerPopupScenes();
    auto& sc = rt().scenes();
    sc.registerScene("test.host", [] { return std::make_shared<HostScene>(); });
    for (const char* id : {"scripts.menu", "scripts.map", "scripts.reset", "scripts.loadgame"})
      sc.registerScene(id, [] { return std::make_shared<TargetScene>(); });
    sc.gotoScene("test.host");
    game::setNameFile("test.host");
    game::setShowScene(true);
  }
  void TearDown() override {
    rt().reset();
    engine::setLogSink(nullptr);
    game::startup::resetGame();
    fs::remove_all(dir_);
  }

  // Opens a popup and waits until it has slid home and takes keys.
  std::shared_ptr<game::PopupScene> open(const std::string& kind, const std::string& comefrom = "level",
                                         const std::optional<std::string>& feature = std::nullopt) {
    game::openPopup(kind, comefrom, feature);
    advance(600);
    return game::currentPopup();
  }
  static std::string kindOnScreen() {
    auto p = game::currentPopup();
    return p ? p->kind : std::string();
  }

  static engine::Point buttonCentre(const std::string& name) {
    auto p = game::currentPopup();
    auto b = p->buttons.at(name)->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  }
  void tapButton(const std::string& name) {
    auto pt = buttonCentre(name);
    tap(pt.x, pt.y);
  }

  nlohmann::json dataFile() const {
    std::ifstream in(dir_ / "data.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str(), nullptr, false);
  }
  void writeData(const nlohmann::json& j) const { std::ofstream(dir_ / "data.txt") << j.dump(); }
  fs::path dir_;
};

}  // namespace popuptest

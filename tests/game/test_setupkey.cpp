// SPDX-License-Identifier: GPL-3.0-or-later
// The key setup scene driven by raw keys through the key controller, as a player would.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/options.h"
#include "game/state/save_data.h"
#include "game/state/screen_flags.h"
#include "game/support/bmf_font.h"
#include "game/support/key_controller.h"
#include "game/scenes/load.h"
#include "game/scenes/register_keys.h"
#include "game/scenes/setup_key.h"
#include "game/startup/startup.h"
#include "test_helpers.h"

namespace {

namespace fs = std::filesystem;
using engine::rt;

class StandIn : public engine::Scene {
 public:
  static inline std::vector<nlohmann::json> entered;
  void didShow(const nlohmann::json& params) override {
    entered.push_back(params);
    if (params.is_object() && params.contains("nameFile")) rt().scenes().removeScene(params["nameFile"]);
  }
};

class SetupKeyTest : public gametest::Fixture {
 protected:
  void SetUp() override {
    freshRuntime();
    dir_ = scratchDir("setupkey");
    ASSERT_TRUE(rt().files().setDocumentsDir(dir_.string()));
    rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    game::setSaveFiles(nullptr);
    ASSERT_TRUE(game::startup::loadFonts());
    captureLogs();
    StandIn::entered.clear();
    game::registerKeyScenes();
    rt().scenes().registerScene("test.host", [] { return std::make_shared<StandIn>(); });
    rt().scenes().registerScene("scripts.menu", [] { return std::make_shared<StandIn>(); });
    game::startup::installBackKeyHook();
  }
  void TearDown() override {
    rt().reset();
    engine::setLogSink(nullptr);
    game::startup::resetGame();
    fs::remove_all(dir_);
  }

  // Start-up's part: the key map read (none unless a test wrote one), then the scene.
  void enter() {
    game::keyController::setupKey(game::config().key_controller);
    rt().scenes().gotoScene("test.host");
    rt().scenes().gotoScene(game::kSetupKeyScene,
                            {.effect = "fade", .time = 400, .params = {{"nameFile", "test.host"}}});
    advance(500);
    ASSERT_EQ(rt().scenes().currentId(), game::kSetupKeyScene);
    ASSERT_TRUE(game::screenFlags().isShowScene);
  }

  // Raw keys with their codes, as the assignment needs them.
  static void down(const std::string& k, int code = 0) {
    rt().input().key(engine::KeyPhase::Down, k, code);
    rt().tick();
  }
  static void up(const std::string& k, int code = 0) {
    rt().input().key(engine::KeyPhase::Up, k, code);
    rt().tick();
  }
  static void pressKey(const std::string& k, int code = 0) {
    down(k, code);
    up(k, code);
  }
  static nlohmann::json scene() { return rt().dumpProviders().get("setupkey"); }
  static std::string prompt() { return scene().value("prompt", ""); }
  static std::string colour() { return scene().value("promptColor", ""); }
  static nlohmann::json bigLine() { return scene()["bigLine"]; }

  // Any key to begin, then one key per button (codes 101...).
  void assign(const std::vector<std::string>& keys) {
    pressKey("x");
    for (size_t i = 0; i < keys.size(); ++i) pressKey(keys[i], 101 + static_cast<int>(i));
  }

  std::optional<std::string> file(const std::string& name) const {
    std::ifstream in(dir_ / name);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
};

TEST_F(SetupKeyTest, FullAssignmentWithWarningsThenConfirm) {
  enter();
  EXPECT_EQ(prompt(), "Press any key to config keys for gamepad");
  EXPECT_FALSE(scene()["armed"]);
  pressKey("x");  // any key, released: armed
  EXPECT_TRUE(scene()["armed"]);
  EXPECT_EQ(prompt(), "Press a key to config LEFT button");
  EXPECT_EQ(colour(), "white");

  pressKey("a", 1);
  // The press of a new key shows it in the big line; its release asks for the next button.
  down("d", 2);
  EXPECT_EQ(bigLine(), "d");
  up("d", 2);
  EXPECT_TRUE(bigLine().is_null());
  EXPECT_EQ(prompt(), "Press a key to config UP button");

  // A key already used: red warning on the press, the same button again on the release.
  down("a");
  EXPECT_EQ(prompt(), "This key was early used for button LEFT");
  EXPECT_EQ(colour(), "red");
  up("a");
  EXPECT_EQ(prompt(), "Press a key to config UP button");
  EXPECT_EQ(colour(), "white");

  // The platform back key is never assigned, and a first press only shows the toast.
  down("back");
  EXPECT_EQ(prompt(), "This key is not allowed to use");
  EXPECT_EQ(colour(), "red");
  EXPECT_TRUE(scene()["toast"]);
  EXPECT_FALSE(rt().exitRequested());
  up("back");
  EXPECT_EQ(prompt(), "Press a key to config UP button");

  for (auto [k, c] : std::vector<std::pair<std::string, int>>{{"w", 3}, {"s", 4}, {"j", 5}}) pressKey(k, c);
  EXPECT_EQ(prompt(), "Press a key to config BACK button");
  pressKey("k", 6);
  EXPECT_EQ(prompt(), "Press SELECT to finish or press BACK to reconfigure");
  EXPECT_EQ(colour(), "red");
  EXPECT_EQ(bigLine(), "Complete");
  EXPECT_FALSE(game::keyController::getStageSetup());
  EXPECT_FALSE(file("key_setup.sys"));

  // The other assigned buttons do nothing here; the one given to SELECT confirms.
  pressKey("a");
  EXPECT_EQ(rt().scenes().currentId(), game::kSetupKeyScene);
  pressKey("j");
  advance(600);
  EXPECT_EQ(rt().scenes().currentId(), "scripts.menu");
  ASSERT_FALSE(StandIn::entered.empty());
  EXPECT_EQ(StandIn::entered.back()["nameFile"], game::kSetupKeyScene);
  EXPECT_FALSE(rt().scenes().isLoaded(game::kSetupKeyScene));
  EXPECT_TRUE(game::options().isGamepad);
  auto data = nlohmann::json::parse(file("data.txt").value_or("{}"));
  EXPECT_EQ(data["isGamepad"], true);

  auto saved = file("key_setup.sys");
  ASSERT_TRUE(saved);
  auto map = nlohmann::json::parse(*saved);
  ASSERT_EQ(map.size(), 6u);
  const std::vector<std::pair<std::string, std::string>> expect = {{"left", "a"}, {"right", "d"},  {"up", "w"},
                                                                   {"down", "s"}, {"select", "j"}, {"back", "k"}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(map[i]["name"], expect[i].first);
    EXPECT_EQ(map[i]["keyName"], expect[i].second);
    EXPECT_EQ(map[i]["keyCode"], static_cast<int>(i) + 1);
  }

  // The next start reads that map: complete, so the game goes to the menu, and the keys work.
  game::keyController::reset();
  game::keyController::setupKey(game::config().key_controller);
  EXPECT_TRUE(game::keyController::getStageSetup());
  EXPECT_EQ(game::LoadScene::chooseNext(), "scripts.menu");
  std::vector<std::string> seen;
  game::ListenerSlot listener;
  listener.set(game::keyController::listen([&](const game::keyController::Event& e) {
                 if (auto k = e.press())
                   seen.push_back(std::string(nameOf(*k->button)) + (k->began ? ":began" : ":ended"));
                 return false;
               }),
               game::keyController::unlisten);
  pressKey("w");
  EXPECT_EQ(seen, (std::vector<std::string>{"up:began", "up:ended"}));
}

TEST_F(SetupKeyTest, ConfirmingWithTheAssignedBackStartsOver) {
  enter();
  assign({"a", "d", "w", "s", "j", "k"});
  pressKey("k");
  EXPECT_EQ(prompt(), "Press a key to config LEFT button");
  EXPECT_EQ(colour(), "white");
  EXPECT_TRUE(bigLine().is_null());
  EXPECT_EQ(rt().scenes().currentId(), game::kSetupKeyScene);
  // Every button is free again: the old "a" can now be UP.
  pressKey("1");
  pressKey("2");
  pressKey("a");
  EXPECT_EQ(prompt(), "Press a key to config DOWN button");
}

TEST_F(SetupKeyTest, HoldingAnyKeyFiveSecondsStartsOver) {
  struct Case {
    std::vector<std::string> assigned;
    std::string held;  // at the final question only the six assigned keys count
  };
  for (const auto& c : std::vector<Case>{{{"a", "d"}, "q"}, {{"a", "d", "w", "s", "j", "k"}, "a"}}) {
    SCOPED_TRACE(c.assigned.size());
    enter();
    assign(c.assigned);
    down(c.held);
    advance(4900);
    EXPECT_TRUE(scene()["armed"]);
    advance(200);
    EXPECT_FALSE(scene()["armed"]);
    EXPECT_EQ(prompt(), "Press a key to config LEFT button");
    EXPECT_EQ(colour(), "white");
    EXPECT_TRUE(bigLine().is_null());
    EXPECT_FALSE(game::keyController::state().isStartSetup);
    // The release of the held key arms the scene again, from LEFT.
    up(c.held);
    EXPECT_TRUE(scene()["armed"]);
    pressKey("a");
    EXPECT_EQ(prompt(), "Press a key to config RIGHT button");
    rt().scenes().gotoScene("test.host", {.params = {{"nameFile", game::kSetupKeyScene}}});
    advance(600);
  }
  // A key let go in time starts nothing over.
  enter();
  assign({"a"});
  down("q");
  advance(4000);
  up("q");
  advance(2000);
  EXPECT_TRUE(scene()["armed"]);
  EXPECT_EQ(prompt(), "Press a key to config UP button");
}

TEST_F(SetupKeyTest, TouchAnywhereChoosesTouchPlay) {
  struct Case {
    std::string where;
    bool onPlayNow;
    double x, y;
  };
  for (const auto& c : std::vector<Case>{{"background", false, 120, 300}, {"play now", true, 0, 0}}) {
    SCOPED_TRACE(c.where);
    fs::remove(dir_ / "data.txt");
    game::setGamepad(true);
    enter();
    pressKey("x");
    pressKey("a");  // half-way through an assignment
    double x = c.x, y = c.y;
    if (c.onPlayNow) {
      auto b = game::currentSetupKey()->btnPlay->contentBounds();
      x = (b.xMin + b.xMax) / 2;
      y = (b.yMin + b.yMax) / 2;
      EXPECT_NEAR(b.xMax, 780, 1.0);  // right-aligned at W - 20
    }
    rt().input().touch(engine::TouchPhase::Began, x, y);
    rt().tick();
    rt().input().touch(engine::TouchPhase::Ended, x, y);
    advance(600);
    EXPECT_EQ(rt().scenes().currentId(), "scripts.menu");
    EXPECT_FALSE(game::options().isGamepad);
    auto data = nlohmann::json::parse(file("data.txt").value_or("{}"));
    EXPECT_EQ(data["isGamepad"], false);
    EXPECT_FALSE(file("key_setup.sys"));
    // The default map: the remote's arrows, centre and back still work.
    EXPECT_TRUE(game::keyController::getStageSetup());
    const auto& map = game::keyController::state().key_setup;
    ASSERT_EQ(map.size(), 6u);
    EXPECT_EQ(map[4].keyName, std::optional<std::string>("center"));
    EXPECT_EQ(map[0].keyName, std::optional<std::string>("left"));
    // The next start: no key map, but touch play is saved, so the menu with the defaults.
    game::resetGlobal();
    game::loadSaveDataAtStart();
    EXPECT_FALSE(game::options().isGamepad);
    game::keyController::reset();
    game::keyController::setupKey(game::config().key_controller);
    EXPECT_FALSE(game::keyController::getStageSetup());
    EXPECT_EQ(game::LoadScene::chooseNext(), "scripts.menu");
    EXPECT_TRUE(game::keyController::getStageSetup());
  }
}

TEST_F(SetupKeyTest, TouchPlayKeepsAMapConfirmedEarlier) {
  const std::string earlier =
      R"([{"name":"left","keyName":"a","keyCode":1},{"name":"right","keyName":"d","keyCode":2},)"
      R"({"name":"up","keyName":"w","keyCode":3},{"name":"down","keyName":"s","keyCode":4},)"
      R"({"name":"select","keyName":"j","keyCode":5},{"name":"back","keyName":"k","keyCode":6}])";
  std::ofstream(dir_ / "key_setup.sys") << earlier;
  enter();  // from the menu, as holding a key there does
  rt().input().touch(engine::TouchPhase::Began, 300, 400);
  rt().tick();
  rt().input().touch(engine::TouchPhase::Ended, 300, 400);
  advance(600);
  EXPECT_EQ(file("key_setup.sys"), earlier);
  game::keyController::reset();
  game::keyController::setupKey(game::config().key_controller);
  EXPECT_EQ(game::keyController::state().key_setup[0].keyName, std::optional<std::string>("a"));
}

TEST_F(SetupKeyTest, KeyPressedBeforeTheSceneDoesNotArmIt) {
  game::keyController::setupKey(game::config().key_controller);
  rt().scenes().gotoScene("test.host");
  down("m");  // held in the menu to get here
  rt().scenes().gotoScene(game::kSetupKeyScene, {.effect = "fade", .time = 400, .params = {{"nameFile", "test.host"}}});
  advance(500);
  up("m");
  EXPECT_FALSE(scene()["armed"]);
  EXPECT_EQ(prompt(), "Press any key to config keys for gamepad");
  pressKey("m");
  EXPECT_TRUE(scene()["armed"]);
}

TEST_F(SetupKeyTest, BackTwiceEndsTheGameWithinTheToast) {
  enter();
  pressKey("back");
  EXPECT_TRUE(scene()["toast"]);
  auto s = game::currentSetupKey();
  advance(400);
  EXPECT_NEAR(s->alertBack->alpha, 1, 1e-6);
  // The bar fits the text.
  EXPECT_NEAR(s->alertBar->width(), s->alertText->width() * s->alertText->xScale + 40, 1e-6);
  advance(1600);  // faded in, stayed, now fading out: no longer counts
  EXPECT_FALSE(scene()["toast"]);
  advance(500);
  EXPECT_NEAR(s->alertBack->alpha, 0, 1e-6);
  EXPECT_FALSE(rt().exitRequested());
  pressKey("back");
  advance(1000);
  EXPECT_FALSE(rt().exitRequested());
  pressKey("back");
  EXPECT_TRUE(rt().exitRequested());
}

TEST_F(SetupKeyTest, PromptsInVietnamese) {
  game::setLanguage("vn");
  enter();
  auto s = game::currentSetupKey();
  EXPECT_EQ(s->title->text(), "Cấu hình phím");
  EXPECT_EQ(s->btnPlay->text(), "Chơi ngay");
  EXPECT_EQ(prompt(), "Bấm phím bắt kỳ để cấu hình phím cho gamepad");
  const fs::path out = fs::path(REEFBITE_BINARY_DIR) / "screenshots";
  fs::create_directories(out);
  rt().display().screenshot((out / "keys_setup_vn.png").string());
  assign({"a"});
  EXPECT_EQ(prompt(), "Bấm một phím để cấu hình cho nút RIGHT");
  down("a");
  EXPECT_EQ(prompt(), "Phím này đã được sử dụng cho nút LEFT");
  up("a");
  assign({});  // "x" for RIGHT
  for (const char* k : {"w", "s", "j", "k"}) pressKey(k);
  EXPECT_EQ(prompt(), "Bấm nút SELECT để hoàn thành hoặc bấm nút BACK để cấu hình lại");
  EXPECT_EQ(bigLine(), "Hoàn thành");
  // The long question stays whole on the canvas.
  auto pb = s->textSetupkey->contentBounds();
  EXPECT_GE(pb.xMin, 0);
  EXPECT_LE(pb.xMax, 800);
  pressKey("back");
  advance(450);
  rt().display().screenshot((out / "keys_setup_vn_final.png").string());
}

TEST_F(SetupKeyTest, MapWrittenOnAFullDiskLeavesTheOldFileWhole) {
  const std::string earlier =
      R"([{"name":"left","keyName":"a","keyCode":1},{"name":"right","keyName":"d","keyCode":2},)"
      R"({"name":"up","keyName":"w","keyCode":3},{"name":"down","keyName":"s","keyCode":4},)"
      R"({"name":"select","keyName":"j","keyCode":5},{"name":"back","keyName":"k","keyCode":6}])";
  std::ofstream(dir_ / "key_setup.sys") << earlier;
  enter();
  assign({"1", "2", "3", "4", "5", "6"});
  // No room for more than a few bytes in any file from now on.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  pressKey("5");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  advance(600);
  EXPECT_EQ(file("key_setup.sys"), earlier);
  EXPECT_FALSE(fs::exists(dir_ / "key_setup.sys.tmp"));
  // The game goes on with the new map for this run.
  EXPECT_EQ(rt().scenes().currentId(), "scripts.menu");
  EXPECT_TRUE(game::keyController::getStageSetup());
  EXPECT_EQ(game::keyController::state().key_setup[0].keyName, std::optional<std::string>("1"));
}

}  // namespace

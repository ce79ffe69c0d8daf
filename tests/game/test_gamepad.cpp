// SPDX-License-Identifier: GPL-3.0-or-later
// A TV-box player with a gamepad, through SDL itself: a virtual pad with a controller mapping
// is plugged into SDL on the dummy video driver, its buttons, d-pad (a hat) and stick are
// set on the device, and the events reach the game the way a real pad's do: SDL's event
// queue, the window loop, the key controller, the scenes. The pad is plugged in and out
// while the game runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/driver/app.h"
#include "engine/driver/script.h"
#include "engine/input/touch.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/save_data.h"
#include "game/state/screen_flags.h"
#include "game/support/key_controller.h"
#include "game/play/shape.h"
#include "game/services/ads_manager.h"
#include "game/scenes/ads_calls.h"
#include "game/startup/startup.h"

namespace {

namespace fs = std::filesystem;
using engine::rt;
using nlohmann::json;

// The pad's layout on the device and the mapping that tells SDL what each part is.
enum PadButton { kA = 0, kB = 1, kX = 2, kStart = 5 };
constexpr const char* kPadName = "Reefbite Test Pad";
constexpr const char* kPadMapping =
    ",Reefbite Test Pad,a:b0,b:b1,x:b2,y:b3,back:b4,start:b5,leftshoulder:b6,rightshoulder:b7,"
    "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1,";

// One virtual pad. plug() attaches it (SDL announces a new device), unplug() detaches it.
class Pad {
 public:
  ~Pad() { unplug(); }
  bool plug() {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 2;
    d.nbuttons = 8;
    d.nhats = 1;
    d.vendor_id = 0x1209;
    d.product_id = 0x0001;
    d.name = kPadName;
    int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0) return false;
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // Before the game opens the device, so the game sees it through this mapping.
    if (SDL_GameControllerAddMapping((guid + std::string(kPadMapping)).c_str()) < 0) return false;
    joy_ = SDL_JoystickOpen(index);
    return joy_ != nullptr;
  }
  void unplug() {
    if (!joy_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joy_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(joy_);
    joy_ = nullptr;
  }
  bool plugged() const { return joy_ != nullptr; }
  void button(int b, bool down) { SDL_JoystickSetVirtualButton(joy_, b, down ? 1 : 0); }
  void hat(Uint8 v) { SDL_JoystickSetVirtualHat(joy_, 0, v); }
  void stick(Sint16 x, Sint16 y) {
    SDL_JoystickSetVirtualAxis(joy_, 0, x);
    SDL_JoystickSetVirtualAxis(joy_, 1, y);
  }

 private:
  SDL_Joystick* joy_ = nullptr;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(fs::path(REEFBITE_RESOURCE_DIR) / "bitfont" / "arial.json"))
        << "no generated resources in " << REEFBITE_RESOURCE_DIR;
    // The dummy video driver never gives its window the keyboard focus, and SDL drops pad
    // events for an application without it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    docs_ = fs::path(REEFBITE_BINARY_DIR) / "test-tmp" /
            ("gamepad_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(::getpid()));
    fs::remove_all(docs_);
    fs::create_directories(docs_);

    rt().reset();
    game::startup::resetGame();
    engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
    cfg_ = game::startup::appConfig(REEFBITE_RESOURCE_DIR);
    for (const auto& [k, v] : cfg_.defaults) rt().settings().setDefault(k, v);
    // Nothing listens there: the start-up fetch and the score requests fail at once.
    rt().settings().set(game::settings::kAdsServer, "http://127.0.0.1:9/adsmanager");
    rt().settings().set(game::settings::kScoreServer, "http://127.0.0.1:9");
    ASSERT_TRUE(rt().files().setDocumentsDir(docs_.string()));
    rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    game::shape::setResourceDir(REEFBITE_RESOURCE_DIR);
    rt().random().fixSeed(1);
    ASSERT_TRUE(rt().display().openWindow("Reefbite", 1280, 768, false)) << SDL_GetError();
    rt().setHeadless(false);
    engine::registerEngineDumpProviders();
    game::resetAdsManager();
    cfg_.onStart();
    rt().flushDeferred();
    loop_ = std::make_unique<engine::WindowLoop>(cfg_);
  }
  void TearDown() override {
    loop_.reset();
    pad.unplug();
    rt().reset();
    rt().display().close();
    game::startup::resetGame();
    engine::setLogSink(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    fs::remove_all(docs_);
  }

  // One frame of the window loop on the virtual clock: SDL's queue (where the pad's changes
  // turn into events), then one tick. The window is drawn twice a second of game time only:
  // the software renderer costs more than everything else here and no assertion looks at it.
  void step() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) loop_->handle(ev);
    rt().tick();
    if (++frames_ % 15 == 0) rt().display().render();
  }
  void wait(double ms) {
    const double end = rt().clock().now() + ms;
    while (rt().clock().now() + 1e-6 < end) step();
  }
  bool until(const std::function<bool()>& done, double ms = 20000) {
    const double end = rt().clock().now() + ms;
    while (rt().clock().now() < end) {
      if (done()) return true;
      step();
    }
    return done();
  }
  // The scene is current, its entry effect over and the scene shown.
  bool untilScene(const std::string& id, double ms = 20000) {
    return until(
        [&] {
          return rt().scenes().currentId() == id && !rt().scenes().isTransitioning() && game::screenFlags().isShowScene;
        },
        ms);
  }
  static json field(const std::string& path) { return engine::ScriptRunner().field(path); }

  // A press as a thumb makes it: down for a few frames, then up.
  void press(int b) {
    pad.button(b, true);
    wait(100);
    pad.button(b, false);
    wait(100);
  }
  void dpad(Uint8 dir) {
    pad.hat(dir);
    wait(100);
    pad.hat(SDL_HAT_CENTERED);
    wait(100);
  }
  void flick(Sint16 x, Sint16 y) {
    pad.stick(x, y);
    wait(100);
    pad.stick(0, 0);
    wait(100);
  }

  json keyFile() const { return json::parse(slurp(docs_ / "key_setup.sys"), nullptr, false); }
  json dataFile() const { return json::parse(slurp(docs_ / "data.txt"), nullptr, false); }
  int logsContaining(const std::string& s) const {
    int n = 0;
    for (const auto& l : logs) n += l.find(s) != std::string::npos;
    return n;
  }

  // The key map a pad player ends up with: the d-pad for the arrows, A to select, B back.
  void writePadKeyMap() const {
    const int base = engine::kGamepadCodeBase;
    json m =
        json::array({{{"name", "left"}, {"keyName", "left"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_DPAD_LEFT}},
                     {{"name", "right"}, {"keyName", "right"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_DPAD_RIGHT}},
                     {{"name", "up"}, {"keyName", "up"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_DPAD_UP}},
                     {{"name", "down"}, {"keyName", "down"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_DPAD_DOWN}},
                     {{"name", "select"}, {"keyName", "buttonA"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_A}},
                     {{"name", "back"}, {"keyName", "buttonB"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_B}}});
    std::ofstream(docs_ / "key_setup.sys") << m.dump();
  }

  fs::path docs_;
  engine::AppConfig cfg_;
  std::unique_ptr<engine::WindowLoop> loop_;
  Pad pad;
  std::vector<std::string> logs;
  long frames_ = 0;
};

// First start: no key map, so key setup. The pad is plugged in while the screen is up; any
// button arms it, the d-pad and the stick give the arrows (a d-pad direction used twice is
// refused), A and B become select and back, A confirms. The map is kept in key_setup.sys
// with the pad's own codes and the menu opens in gamepad mode.
TEST_F(GamepadTest, KeySetupWithThePad) {
  ASSERT_TRUE(untilScene("scripts.setupkey"));
  wait(600);
  ASSERT_TRUE(pad.plug()) << SDL_GetError();
  wait(100);
  EXPECT_EQ(logsContaining(std::string("gamepad connected: ") + kPadName), 1);
  EXPECT_EQ(field("setupkey.armed"), false);

  press(kX);
  EXPECT_EQ(field("setupkey.armed"), true);
  EXPECT_EQ(field("setupkey.prompt"), "Press a key to config LEFT button");

  pad.hat(SDL_HAT_LEFT);
  wait(100);
  EXPECT_EQ(field("setupkey.bigLine"), "left");
  pad.hat(SDL_HAT_CENTERED);
  wait(100);
  EXPECT_EQ(field("setupkey.prompt"), "Press a key to config RIGHT button");
  flick(32767, 0);  // the stick pushed right
  EXPECT_EQ(field("setupkey.prompt"), "Press a key to config UP button");

  pad.hat(SDL_HAT_LEFT);  // taken by LEFT
  wait(100);
  EXPECT_EQ(field("setupkey.prompt"), "This key was early used for button LEFT");
  EXPECT_EQ(field("setupkey.promptColor"), "red");
  pad.hat(SDL_HAT_CENTERED);
  wait(100);
  EXPECT_EQ(field("setupkey.prompt"), "Press a key to config UP button");

  dpad(SDL_HAT_UP);
  flick(0, 32767);  // the stick pulled down
  press(kA);
  EXPECT_EQ(field("setupkey.prompt"), "Press a key to config BACK button");
  press(kB);
  EXPECT_EQ(field("setupkey.prompt"), "Press SELECT to finish or press BACK to reconfigure");
  press(kA);
  ASSERT_TRUE(untilScene("scripts.menu", 3000));

  const int base = engine::kGamepadCodeBase;
  const json want =
      json::array({{{"name", "left"}, {"keyName", "left"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_DPAD_LEFT}},
                   {{"name", "right"}, {"keyName", "right"}, {"keyCode", base + 101}},  // the stick's own code
                   {{"name", "up"}, {"keyName", "up"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_DPAD_UP}},
                   {{"name", "down"}, {"keyName", "down"}, {"keyCode", base + 103}},
                   {{"name", "select"}, {"keyName", "buttonA"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_A}},
                   {{"name", "back"}, {"keyName", "buttonB"}, {"keyCode", base + SDL_CONTROLLER_BUTTON_B}}});
  EXPECT_EQ(keyFile(), want);
  EXPECT_EQ(dataFile().value("isGamepad", false), true);
  EXPECT_EQ(field("global.isGamepad"), true);
}

// A stored pad map and the pad plugged in at start: the menu is walked with the stick and
// the d-pad, B opens the quit popup and A answers it, A on "play" starts level 1. In play
// the stick steers; the pad is pulled out while the stick is held (the fish must not swim
// on by itself), the game goes on, and the pad plugged in again steers and pauses.
TEST_F(GamepadTest, MenuAndPlayAcrossAnUnplug) {
  writePadKeyMap();
  ASSERT_TRUE(pad.plug()) << SDL_GetError();
  ASSERT_TRUE(untilScene("scripts.menu"));
  wait(1200);
  EXPECT_EQ(logsContaining(std::string("gamepad connected: ") + kPadName), 1);

  flick(32767, 0);
  EXPECT_EQ(field("cursor.item"), "play");
  dpad(SDL_HAT_RIGHT);
  EXPECT_EQ(field("cursor.item"), "leaderboard");
  EXPECT_EQ(field("cursor.shown"), true);

  press(kB);
  wait(700);
  EXPECT_EQ(field("popup.kind"), "quit");
  dpad(SDL_HAT_RIGHT);
  dpad(SDL_HAT_RIGHT);
  press(kA);  // "no"
  wait(700);
  EXPECT_EQ(field("overlay"), nullptr);
  EXPECT_EQ(field("global.isExit"), false);

  // Back on "play", however the cursor came back after the popup.
  for (int i = 0; i < 5 && !(field("cursor.item") == "play" && field("cursor.shown") == true); ++i) dpad(SDL_HAT_RIGHT);
  ASSERT_EQ(field("cursor.item"), "play");
  press(kA);
  ASSERT_TRUE(untilScene("scripts.level", 15000));
  ASSERT_TRUE(until([] { return field("global.isPlaygame") == true; }));
  wait(1500);  // the entry glide

  const double x0 = field("player.x").get<double>();
  pad.stick(32767, 0);
  wait(1000);
  const double x1 = field("player.x").get<double>();
  EXPECT_GT(x1, x0 + 50) << "the stick steers";

  pad.unplug();  // the stick still pushed right
  wait(300);
  EXPECT_EQ(logsContaining("gamepad disconnected"), 1);
  const double x2 = field("player.x").get<double>();
  wait(1000);
  EXPECT_EQ(field("player.x").get<double>(), x2) << "a pulled-out pad holds no key";
  EXPECT_EQ(field("scene"), "scripts.level");
  EXPECT_EQ(field("global.isPause"), false);

  ASSERT_TRUE(pad.plug()) << SDL_GetError();
  wait(100);
  EXPECT_EQ(logsContaining(std::string("gamepad connected: ") + kPadName), 2);
  pad.hat(SDL_HAT_LEFT);
  wait(1000);
  pad.hat(SDL_HAT_CENTERED);
  wait(300);
  const double x3 = field("player.x").get<double>();
  EXPECT_LT(x3, x2 - 50) << "the pad plugged in again steers";

  // The stick held right while the thumb also taps the d-pad's right: one direction held
  // all along, so the fish swims on after the tap.
  pad.stick(32767, 0);
  wait(500);
  dpad(SDL_HAT_RIGHT);
  const double x4 = field("player.x").get<double>();
  wait(500);
  EXPECT_GT(field("player.x").get<double>(), x4 + 20) << "the stick still holds right";
  pad.stick(0, 0);
  wait(300);
  const double x5 = field("player.x").get<double>();
  wait(500);
  EXPECT_EQ(field("player.x").get<double>(), x5) << "nothing holds right";
  EXPECT_GT(x5, x3);

  press(kB);
  wait(700);
  EXPECT_EQ(field("popup.kind"), "pause");
  EXPECT_EQ(field("global.isPause"), true);
  press(kB);
  wait(700);
  EXPECT_EQ(field("overlay"), nullptr);
  EXPECT_EQ(field("global.isPause"), false);
}

// Two pads on one box, both steering the one fish: the first is pulled out while both hold
// right, and the second one's right still holds.
TEST_F(GamepadTest, SecondPadHoldsOnWhenTheFirstIsPulled) {
  rt().settings().set(game::settings::kLevel, "1");
  Pad second;
  ASSERT_TRUE(pad.plug()) << SDL_GetError();
  ASSERT_TRUE(second.plug()) << SDL_GetError();
  ASSERT_TRUE(untilScene("scripts.level"));
  ASSERT_TRUE(until([] { return field("global.isPlaygame") == true; }));
  wait(1500);
  EXPECT_EQ(logsContaining(std::string("gamepad connected: ") + kPadName), 2);

  pad.stick(32767, 0);
  second.hat(SDL_HAT_RIGHT);
  wait(500);
  pad.unplug();
  wait(100);
  const double x0 = field("player.x").get<double>();
  wait(500);
  EXPECT_GT(field("player.x").get<double>(), x0 + 20) << "the second pad still holds right";
  second.hat(SDL_HAT_CENTERED);
  wait(300);
  const double x1 = field("player.x").get<double>();
  wait(500);
  EXPECT_EQ(field("player.x").get<double>(), x1);
}

}  // namespace

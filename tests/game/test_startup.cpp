// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the game's flags, the sequence that builds global and opens the first scene,
// the back-key hook, the dump's global field, and the interim loading scene's hand-over
// to a level asked for with --level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <SDL2/SDL.h>

#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/driver/app.h"
#include "engine/driver/script.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"
#include "game/support/bmf_font.h"
#include "game/startup/startup.h"

namespace fs = std::filesystem;
namespace su = game::startup;

namespace {

// Checks start-up by running the real engine and game one tick at a time. The tests share the
// state behind engine::rt() and the game's accessors, so the fixture resets both before and after
// each test and gives it an empty documents directory of its own. A test prepares settings, files
// or scenes first, then calls start() or the hook installer, lets time pass with wait(), and reads
// the result through the accessors or as expect lines run by script(). The scene declared here
// counts back presses and answers them as the test chooses, so both outcomes of the hook can be
// seen.
class BackScene : public engine::Scene {
 public:
  explicit BackScene(std::shared_ptr<int> presses, bool handles) : presses_(std::move(presses)), handles_(handles) {}
  bool backPressed() override {
    ++*presses_;
    return handles_;
  }

 private:
  // Shared with the test because the scene manager builds the scene from a factory and the test
  // never holds it. Two scenes may add to the same count.
  std::shared_ptr<int> presses_;
  bool handles_;
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::rt().reset();
    game::startup::resetGame();
    // The process id and the test's name keep runs side by side out of each other's files.
    dir_ = fs::temp_directory_path() / ("reefbite_startup_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A data.txt left here by an earlier run would be read as saved progress, and the test would
    // no longer see a first start.
    fs::remove_all(dir_);
    // The directory was just removed, and one test writes data.txt into it without making it, so
    // this call has to leave it in place.
    ASSERT_TRUE(engine::rt().files().setDocumentsDir(dir_.string()));
    engine::rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    engine::registerEngineDumpProviders();
  }
  void TearDown() override {
    // Undoes the sizes some tests set. At 800 by 480 both display factors are 1.
    engine::rt().display().setPixelSize(800, 480);
    game::startup::resetGame();
    engine::rt().reset();
    fs::remove_all(dir_);
  }
  // Turns the time into a whole number of ticks, rounded to the nearest, so no error builds up
  // over a long wait. It does not sleep.
  static void wait(double ms) {
    const auto n = static_cast<int>(ms / engine::kTickMs + 0.5);
    for (int i = 0; i < n; ++i) engine::rt().tick();
  }
  // Runs driver lines against the running game; 0 when every expect held.
  static int script(const std::string& text) {
    // A parse error fails the test without ending it: the commands that did parse still run.
    auto parsed = engine::parseScript(text);
    EXPECT_FALSE(parsed.error) << (parsed.error ? parsed.error->message : "");
    engine::ScriptRunner runner;
    return runner.run(parsed.commands);
  }
  // One generated font file stands for the whole generated set.
  bool fontsPresent() const { return fs::exists(fs::path(REEFBITE_RESOURCE_DIR) / "bitfont" / "arial.json"); }
  fs::path dir_;
};

TEST_F(StartupTest, FlagsOfTheGame) {
  auto cfg = su::appConfig();
  EXPECT_EQ(cfg.version, game::version);
  EXPECT_FALSE(cfg.backExitsWhenUnhandled);
  auto parsed = engine::parseFlags({"--level", "12", "--autoplay", "--score-server", "http://127.0.0.1:9/",
                                    "--ads-server", "http://127.0.0.1:9/adsmanager", "--ads", "house"},
                                   cfg);
  ASSERT_TRUE(parsed.error.empty()) << parsed.error;
  EXPECT_EQ(parsed.values[game::settings::kLevel], "12");
  // The flag takes no value on the command line and is stored as the text "true".
  EXPECT_EQ(parsed.values[game::settings::kAutoplay], "true");
  EXPECT_EQ(parsed.values[game::settings::kScoreServer], "http://127.0.0.1:9/");
  EXPECT_EQ(parsed.values[game::settings::kAdsServer], "http://127.0.0.1:9/adsmanager");
  EXPECT_EQ(parsed.values[game::settings::kAds], "house");
  // A flag that needs a value is an error when it comes last with nothing after it.
  EXPECT_FALSE(engine::parseFlags({"--level"}, cfg).error.empty());
  EXPECT_NE(engine::helpText(cfg).find("--score-server"), std::string::npos);
}

// The window's icon is the one the asset tools draw; a file that cannot be read changes nothing.
TEST_F(StartupTest, WindowIconIsTheGeneratedIcon) {
  auto cfg = su::appConfig();
  ASSERT_FALSE(cfg.windowIcon.empty());
  auto& disp = engine::rt().display();
  ASSERT_TRUE(disp.openHeadless());
  EXPECT_FALSE(disp.setWindowIcon(engine::rt().files().resourcePath(cfg.windowIcon))) << "no window, no icon";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ASSERT_TRUE(disp.openWindow("icon", 640, 384, false)) << SDL_GetError();
  EXPECT_TRUE(disp.setWindowIcon(engine::rt().files().resourcePath(cfg.windowIcon)));
  EXPECT_FALSE(disp.setWindowIcon((dir_ / "no_such_icon.png").string()));
  // The window goes before the video subsystem it depends on; the quit below balances the init
  // above.
  disp.close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(StartupTest, StartBuildsGlobalAndOpensTheLoadingScene) {
  ASSERT_TRUE(fontsPresent()) << "no generated resources in " << REEFBITE_RESOURCE_DIR;
  auto& settings = engine::rt().settings();
  // Has to be set before start(), which leads to the score address checked further down.
  settings.set(game::settings::kScoreServer, "http://scores.test:8080/");
  engine::rt().display().setPixelSize(1600, 480);
  game::setLevel(17);  // start-up begins from the initial values
  su::start();
  wait(100);
  EXPECT_EQ(engine::rt().scenes().currentId(), "scripts.load");
  auto texts = engine::visibleTexts();
  ASSERT_FALSE(texts.empty());
  // rfind from position 0 is a prefix test, so whatever follows the word may change with progress.
  EXPECT_EQ(texts.front().rfind("Loading...", 0), 0u) << texts.front();
  EXPECT_EQ(script("expect scene scripts.load\n"
                   "expect global.level 1\n"
                   "expect global.language en\n"
                   "expect global.bmf.arial true\n"
                   "expect global.isShowScene false\n"
                   "expect global.popupName null\n"
                   "expect global.khoangtrongX 200\n"
                   "expect global.key_controller.4.keyName center\n"),
            0);
  wait(3500);  // past 50 %: the saved progress is read or created
  // The setting's trailing slash is not doubled when the path is joined on.
  EXPECT_EQ(game::config().url, "http://scores.test:8080/api/brinovo/sendscore.php");
  EXPECT_TRUE(game::loadedAssets().bmf.arial && game::loadedAssets().bmf.uvn_dalat &&
              game::loadedAssets().bmf.uvn_dalat2);
  EXPECT_EQ(game::loadedAssets().bmf.arial->path, "bitfont/arial");
  EXPECT_EQ(game::progress().level, 1);
  // The factor is 800 over the pixel width: 800 / 1600 = 0.5. The height gives 480 / 480 = 1.
  EXPECT_DOUBLE_EQ(game::displayScale().dx, 0.5);
  EXPECT_DOUBLE_EQ(game::displayScale().dy, 1);
  EXPECT_TRUE(fs::exists(dir_ / "data.txt"));     // first start writes the default record
  EXPECT_FALSE(game::screenFlags().isShowScene);  // the loading scene never marks itself shown

  // A resized window publishes new factors.
  engine::rt().display().setPixelSize(800, 960);
  // 800 / 800 = 1 and 480 / 960 = 0.5. No tick runs in between, so the factors change within the
  // resize call itself.
  EXPECT_DOUBLE_EQ(game::displayScale().dx, 1);
  EXPECT_DOUBLE_EQ(game::displayScale().dy, 0.5);
}

TEST_F(StartupTest, MissingFontsLeaveTheGameRunning) {
  // Points at a directory that was never made, replacing the one from SetUp. The font stays null
  // and the loading scene opens all the same.
  engine::rt().files().setResourceDir((dir_ / "nothing").string());
  su::start();
  wait(100);
  EXPECT_EQ(engine::rt().scenes().currentId(), "scripts.load");
  EXPECT_EQ(game::loadedAssets().bmf.arial, nullptr);
}

TEST_F(StartupTest, BackGoesToTheCurrentSceneOnlyOnceItIsShown) {
  auto presses = std::make_shared<int>(0);
  auto& scenes = engine::rt().scenes();
  scenes.registerScene("test.handles", [presses] { return std::make_shared<BackScene>(presses, true); });
  scenes.registerScene("test.ignores", [presses] { return std::make_shared<BackScene>(presses, false); });
  scenes.registerScene("test.overlay", [] { return std::make_shared<engine::Scene>(); });
  su::installBackKeyHook();
  auto& input = engine::rt().input();

  scenes.gotoScene("test.handles");
  wait(100);
  // The test sets the flag by hand so that the result does not hang on when a scene's entrance
  // ends.
  game::setShowScene(false);  // still entering
  EXPECT_FALSE(input.key(engine::KeyPhase::Down, "back"));
  EXPECT_EQ(*presses, 0);

  game::setShowScene(true);
  EXPECT_TRUE(input.key(engine::KeyPhase::Down, "back"));
  EXPECT_EQ(*presses, 1);
  // Only the press of "back" reaches the scene: its release and other keys leave the count at 1.
  EXPECT_FALSE(input.key(engine::KeyPhase::Up, "back"));
  EXPECT_FALSE(input.key(engine::KeyPhase::Down, "deleteBack"));
  EXPECT_FALSE(input.key(engine::KeyPhase::Down, "center"));
  EXPECT_EQ(*presses, 1);

  // An overlay is not the current scene: the scene beneath answers.
  scenes.showOverlay("test.overlay", {.isModal = true, .effect = "", .time = 0, .params = {}});
  wait(100);
  EXPECT_TRUE(input.key(engine::KeyPhase::Down, "back"));
  EXPECT_EQ(*presses, 2);
  scenes.hideOverlay();
  wait(100);

  // A scene that does not handle it: unhandled, and the game goes on.
  scenes.gotoScene("test.ignores");
  wait(100);
  game::setShowScene(true);
  // The scene is asked, so the count rises to 3, and its refusal comes back as the result of the
  // key event.
  EXPECT_FALSE(input.key(engine::KeyPhase::Down, "back"));
  EXPECT_EQ(*presses, 3);
  EXPECT_FALSE(engine::rt().exitRequested());

  su::installBackKeyHook();  // installing again keeps one hook
  EXPECT_FALSE(input.key(engine::KeyPhase::Down, "back"));
  // A second hook would have asked the scene twice and made this 5.
  EXPECT_EQ(*presses, 4);
}

TEST_F(StartupTest, LevelFlagGoesStraightIntoTheLevel) {
  struct Case {
    const char* level;
    const char* scene;
    int globalLevel;
  };
  // A level the game does not have is ignored: the first start goes on to key setup.
  for (const auto& c :
       {Case{"7", "scripts.level", 7}, Case{"99", "scripts.setupkey", 1}, Case{"zero", "scripts.setupkey", 1}}) {
    SCOPED_TRACE(std::string("--level ") + c.level);
    // Each case must be a first start of its own, so the fixture's set-up is repeated. A data.txt
    // from the case before could change which scene follows.
    engine::rt().reset();
    game::startup::resetGame();
    fs::remove_all(dir_);
    ASSERT_TRUE(engine::rt().files().setDocumentsDir(dir_.string()));
    engine::rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    engine::registerEngineDumpProviders();
    // Comes after the reset and before start(), which acts on it. The value is text, so "zero"
    // gets this far and is turned down later.
    engine::rt().settings().set(game::settings::kLevel, c.level);
    su::start();
    // Loading, the level loading scene's counter, its fade.
    wait(14000);
    EXPECT_EQ(engine::rt().scenes().currentId(), c.scene);
    // 7 is taken over as it is; 99 and "zero" leave the initial 1.
    EXPECT_EQ(game::progress().level, c.globalLevel);
    EXPECT_EQ(game::loadedAssets().audio.count("touch"), 1u);  // the menu sounds are loaded
  }
}

TEST_F(StartupTest, SavedSettingsAreReadBeforeTheLevel) {
  // The temporary stream closes at the end of this statement, so the record is on disk before
  // start() runs.
  std::ofstream(dir_ / "data.txt")
      << R"({"language":"vn","levelOpen":9,"levelCurrent":0,"totalScore":0,)"
         R"("lifeFish":3,"moveSpeed":12,"volumeMusic":0.25,"volumeSound":0.5,"isGamepad":false})";
  su::start();
  wait(4000);  // past 50 %
  EXPECT_EQ(game::options().language, "vn");
  // The level comes from levelOpen, not from levelCurrent, which is 0 in the record.
  EXPECT_EQ(game::progress().level, 9);
  EXPECT_EQ(game::options().moveSpeed, 12);
  EXPECT_FALSE(game::options().isGamepad);
  // Channels 2 and 20 carry the saved volumeSound of 0.5. Channel 1 is expected at 0 here, not at
  // the saved volumeMusic of 0.25.
  EXPECT_EQ(script("expect audio.1.volume 0\nexpect audio.2.volume 0.5\nexpect audio.20.volume 0.5\n"), 0);
}

}  // namespace

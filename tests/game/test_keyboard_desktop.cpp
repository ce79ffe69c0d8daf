// SPDX-License-Identifier: GPL-3.0-or-later
// The name box typed into from a real keyboard: an X screen of the test's own (Xvfb), the
// engine's window on it, and xdotool pressing keys as a person at the desk would. Nothing
// stands in between: X key events, SDL's text input, the window loop, the key controller.
// (Letters outside the screen's key map, which xdotool maps for a moment only, are typed
// through SDL's queue in the window loop's own test.)
#include <chrono>
#include <cstdlib>

#include "engine/driver/app.h"
#include "test_keyboard_fixture.h"
#include "tests/common/xvfb.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define REEFBITE_LSAN 1
#endif
#endif

namespace keystest {
namespace {

struct LeakCheckPause {
#ifdef REEFBITE_LSAN
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
#endif
};

using testsupport::runTool;

class DesktopKeysTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    screen_ = std::make_unique<testsupport::Xvfb>(1280, 768);
    ASSERT_TRUE(screen_->ok()) << screen_->error();
    ::setenv("DISPLAY", screen_->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_TRUE(rt().display().openWindow("Reefbite desk", 800, 480, false)) << SDL_GetError();
    rt().display().setPixelSize(800, 480);
    rt().setHeadless(false);
    loop_ = std::make_unique<engine::WindowLoop>(cfg_);
    // Keys go where the pointer is (no window manager): onto the window.
    ASSERT_EQ(xdotool({"mousemove", "400", "240"}), 0);
  }
  void TearDown() override {
    loop_.reset();
    rt().display().close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    KeysTest::TearDown();
    screen_.reset();
  }
  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::string out;
    const int rc = runTool(args, &out);
    EXPECT_EQ(rc, 0) << out;
    return rc;
  }
  // Frames of the window loop until done() or 10 s have passed.
  bool framesUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      loop_->frame();
      if (done()) return true;
      SDL_Delay(5);
    }
    return false;
  }

  // SDL opens the X libraries itself and closes them again at the end, so what they keep for
  // good cannot be named for the leak checker's suppressions: this test is left out of its
  // count (the same keyboard code is counted in the headless keyboard tests).
  LeakCheckPause pause_;
  engine::AppConfig cfg_;
  std::unique_ptr<testsupport::Xvfb> screen_;
  std::unique_ptr<engine::WindowLoop> loop_;
};

TEST_F(DesktopKeysTest, TypingAtTheDeskFillsTheNameBoxAndReturnIsOk) {
  makeKeyboard();
  std::vector<std::string> statuses;
  box->addUserInputListener([&](const game::UserInputEvent& e) {
    statuses.push_back(e.data.value("status", "") + (e.data.value("submit", false) ? " submit" : ""));
  });
  // Before the box has the keyboard, typing goes nowhere and SDL takes no text.
  xdotool({"type", "--delay", "20", "early"});
  for (int i = 0; i < 20; ++i) {
    loop_->frame();
    SDL_Delay(5);
  }
  EXPECT_FALSE(SDL_IsTextInputActive());
  EXPECT_EQ(kb->getBuffer(), "");

  open();
  loop_->frame();
  EXPECT_TRUE(SDL_IsTextInputActive());
  xdotool({"type", "--delay", "20", "Desk Playerr"});
  ASSERT_TRUE(framesUntil([&] { return kb->getBuffer() == "Desk Playerr"; })) << kb->getBuffer();
  xdotool({"key", "BackSpace"});
  ASSERT_TRUE(framesUntil([&] { return kb->getBuffer() == "Desk Player"; })) << kb->getBuffer();
  EXPECT_EQ(box->getText(), "Desk Player");

  xdotool({"key", "Return"});
  ASSERT_TRUE(framesUntil([&] { return !kb->isShow; }));
  EXPECT_EQ(statuses, (std::vector<std::string>{"show", "hide submit"}));
  EXPECT_EQ(box->getText(), "Desk Player");
  loop_->frame();
  EXPECT_FALSE(SDL_IsTextInputActive()) << "the box let the keyboard go";
}

}  // namespace
}  // namespace keystest

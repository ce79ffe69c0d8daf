// SPDX-License-Identifier: GPL-3.0-or-later
// The window loop's event handling, on SDL's dummy video driver: mouse and keys become
// touches and key events in canvas terms, F11 / Alt+Enter toggle full screen.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/driver/app.h"
#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

// Opens a real SDL window for each test and builds SDL events by hand. The tests pass these
// straight to WindowLoop::handle, so no event queue or input device is involved.
class WindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The video subsystem has to be up before a window can be opened. If either step fails, the
    // test body is skipped and SDL's error text is printed.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_TRUE(rt().display().openWindow("test", 1280, 768, false)) << SDL_GetError();
    rt().setHeadless(false);
  }
  void TearDown() override {
    // The window is closed before the base teardown, the reverse of the order in SetUp.
    rt().display().close();
    EngineTest::TearDown();
  }
  static SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the coordinates must go into the member that matches the type. A
    // motion event leaves its button state at 0, so a drag is known from the button-down event
    // before it.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  }
  static SDL_Event keyEv(Uint32 type, SDL_Keycode k, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }
  // A test that needs other settings changes them before it builds its WindowLoop.
  AppConfig cfg;
};

TEST_F(WindowTest, StretchedCanvasAndMouseTouches) {
  EXPECT_EQ(rt().display().pixelWidth(), 1280);
  EXPECT_EQ(rt().display().getScale().dxScale, 1);
  std::vector<std::string> got;
  rt().input().addStageTouchListener([&](TouchEvent& e) {
    got.push_back(std::string(engine::toText(e.phase)) + " " + std::to_string(int(e.x)) + "," +
                  std::to_string(int(e.y)));
    return true;
  });
  WindowLoop loop(cfg);
  loop.handle(mouse(SDL_MOUSEMOTION, 10, 10));  // no button held: no touch
  // The 1280x768 window shows an 800x480 canvas, a factor of 1.6 both ways: 640 / 1.6 = 400 and
  // 384 / 1.6 = 240. The far corner becomes 800,480.
  loop.handle(mouse(SDL_MOUSEBUTTONDOWN, 640, 384));
  loop.handle(mouse(SDL_MOUSEMOTION, 1280, 768));
  loop.handle(mouse(SDL_MOUSEBUTTONUP, 320, 192));
  EXPECT_EQ(got, (std::vector<std::string>{"began 400,240", "moved 800,480", "ended 200,120"}));
  // The pointer follows the mouse with or without a button, and is gone when it leaves.
  loop.handle(mouse(SDL_MOUSEMOTION, 128, 384));
  ASSERT_TRUE(rt().input().pointer());
  EXPECT_EQ(rt().input().pointer()->x, 80);
  EXPECT_EQ(rt().input().pointer()->y, 240);
  EXPECT_EQ(got.size(), 3u);  // no touch without a button
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  loop.handle(leave);
  EXPECT_FALSE(rt().input().pointer());
}

TEST_F(WindowTest, KeysAndFullScreen) {
  std::vector<std::string> keys;
  rt().input().addKeyListener([&](const KeyEvent& e) {
    keys.push_back(e.keyName + ":" + engine::toText(e.phase) + ":" + e.device);
    // Returning false leaves the key unhandled. Even so, the Escape presses below do not end the
    // app under the default settings, as the last check shows.
    return false;
  });
  WindowLoop loop(cfg);
  loop.handle(keyEv(SDL_KEYDOWN, SDLK_ESCAPE));
  loop.handle(keyEv(SDL_KEYDOWN, SDLK_ESCAPE, 0, true));  // auto-repeat is dropped
  loop.handle(keyEv(SDL_KEYUP, SDLK_ESCAPE));
  // Return alone arrives as "center"; with Alt held, further down, it toggles full screen instead.
  loop.handle(keyEv(SDL_KEYDOWN, SDLK_RETURN));
  EXPECT_EQ(keys, (std::vector<std::string>{"back:down:keyboard", "back:up:keyboard", "center:down:keyboard"}));
  keys.clear();
  // The toggles are judged against the state at the start: F11 must change it and Alt+Enter must
  // bring it back.
  bool before = rt().display().isFullscreen();
  loop.handle(keyEv(SDL_KEYDOWN, SDLK_F11));
  loop.handle(keyEv(SDL_KEYUP, SDLK_F11));
  EXPECT_NE(rt().display().isFullscreen(), before);
  loop.handle(keyEv(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT));
  EXPECT_EQ(rt().display().isFullscreen(), before);
  EXPECT_TRUE(keys.empty());  // the window keeps these for itself
  EXPECT_FALSE(rt().exitRequested());
}

TEST_F(WindowTest, UnhandledBackEndsTheAppOnlyWhenAsked) {
  cfg.backExitsWhenUnhandled = true;
  WindowLoop loop(cfg);
  // Returning true marks the key as handled, which keeps Escape from ending the app. Once this
  // listener is removed, the key going down is enough to request the exit, without waiting for its
  // release.
  ListenerId id = rt().input().addKeyListener([](const KeyEvent&) { return true; });
  loop.handle(keyEv(SDL_KEYDOWN, SDLK_ESCAPE));
  loop.handle(keyEv(SDL_KEYUP, SDLK_ESCAPE));
  EXPECT_FALSE(rt().exitRequested());
  rt().input().removeKeyListener(id);
  loop.handle(keyEv(SDL_KEYDOWN, SDLK_ESCAPE));
  EXPECT_TRUE(rt().exitRequested());
}

TEST_F(WindowTest, GamepadButtonsAndStick) {
  std::vector<std::string> keys;
  rt().input().addKeyListener([&](const KeyEvent& e) {
    keys.push_back(e.keyName + ":" + engine::toText(e.phase));
    // Checked inside the listener, so each key event of the test must name the gamepad, those made
    // from the stick included.
    EXPECT_EQ(e.device, "gamepad");
    return false;
  });
  WindowLoop loop(cfg);
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  loop.handle(b);
  b.type = SDL_CONTROLLERBUTTONUP;
  loop.handle(b);
  SDL_Event a{};
  a.type = SDL_CONTROLLERAXISMOTION;
  a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  // The stick acts as a pair of keys. -30000 presses left, and -31000 sends nothing more because
  // left is already down. 0 releases it, 30000 presses right, and 2000 is close enough to the
  // centre to count as a release, so five readings give four events.
  for (Sint16 v : {-30000, -31000, 0, 30000, 2000}) {
    a.caxis.value = v;
    loop.handle(a);
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{"buttonA:down", "buttonA:up", "left:down", "left:up", "right:down", "right:up"}));
}

TEST_F(WindowTest, FocusChangesBecomeSystemEvents) {
  std::vector<std::string> types;
  rt().events().add("system", [&](const Event& e) {
    types.push_back(e.data.value("type", ""));
    return false;
  });
  WindowLoop loop(cfg);
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  loop.handle(w);
  EXPECT_TRUE(audio().isAppAway());  // the sounds hold while the app is away
  loop.handle(w);                    // lost again: nothing new
  w.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  loop.handle(w);
  EXPECT_FALSE(audio().isAppAway());
  EXPECT_EQ(types, (std::vector<std::string>{"applicationSuspend", "applicationResume"}));
}

// Typed text comes through SDL's own queue only while the game takes text: the loop turns
// SDL's text input on and off to match, and SDL drops typed text while it is off.
TEST_F(WindowTest, TypedTextOnlyWhileTheGameTakesText) {
  std::vector<std::string> got;
  rt().input().addTextListener([&](const std::string& t) {
    got.push_back(t);
    return true;
  });
  auto type = [](const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
  };
  WindowLoop loop(cfg);
  loop.frame();
  EXPECT_FALSE(SDL_IsTextInputActive()) << "no text field has the focus";
  type("lost");
  loop.frame();
  rt().input().setTextInput(true);
  loop.frame();
  EXPECT_TRUE(SDL_IsTextInputActive());
  type("C\xc3\xa1");  // "Cá"
  type(" ph\xe1\xbb\x87");
  loop.frame();
  rt().input().setTextInput(false);
  loop.frame();
  EXPECT_FALSE(SDL_IsTextInputActive());
  type("late");
  loop.frame();
  EXPECT_EQ(got, (std::vector<std::string>{"C\xc3\xa1", " ph\xe1\xbb\x87"}));
}

// A hitch shows in the log: each second's line names its longest frame, whatever filled it.
TEST_F(WindowTest, TheFrameLogNamesEachSecondsLongestFrame) {
  std::vector<std::string> lines;
  setLogSink([&](const std::string& l) {
    if (l.rfind("frames: ", 0) == 0) lines.push_back(l);
  });
  rt().display().setFrameCounter(false, true);
  rt().display().render();
  SDL_Delay(150);  // a frame held up by something heavy
  rt().display().render();
  const Uint64 start = SDL_GetTicks64();
  while (lines.empty() && SDL_GetTicks64() - start < 10000) {
    SDL_Delay(20);
    rt().display().render();
  }
  setLogSink(nullptr);
  ASSERT_FALSE(lines.empty());
  const auto at = lines[0].find(", worst ");
  ASSERT_NE(at, std::string::npos) << lines[0];
  int worst = -1;
  ASSERT_EQ(std::sscanf(lines[0].c_str() + at, ", worst %d ms", &worst), 1) << lines[0];
  EXPECT_GE(worst, 150) << lines[0];
}

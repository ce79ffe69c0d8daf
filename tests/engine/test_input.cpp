// SPDX-License-Identifier: GPL-3.0-or-later
// Touch dispatch: hit testing order, consumption, visibility rules, focus, taps, modality;
// key events.
#include <gtest/gtest.h>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

// Feeds made-up touches and keys to the input system and checks who hears them and in what order.
// The box helper makes rects whose listeners append "name:phase" to the shared seen list, so
// comparing that list checks the recipients and their order in one step. A touch goes to the
// topmost listening object under the point and on to those behind it until one consumes it, then
// to the stage listeners; focus and a modal root override that path. The value returned by touch
// or key tells whether the event was taken.
class InputTest : public EngineTest {
 protected:
  // A 100 x 100 rect centred at (x, y) that records touches into `log` and returns `consume`.
  std::shared_ptr<Rect> box(const std::shared_ptr<Group>& parent, const std::string& name, double x, double y,
                            bool consume = true) {
    auto r = Rect::create(parent, x, y, 100, 100);
    r->name = name;
    // Name and consume are captured by value because the listener lives on after this call
    // returns; seen is reached through the fixture.
    r->addTouchListener([this, name, consume](TouchEvent& e) {
      seen.push_back(name + ":" + engine::toText(e.phase));
      return consume;
    });
    return r;
  }
  std::vector<std::string> seen;
};

TEST_F(InputTest, TopmostFirstAndConsumedStops) {
  auto g = Group::create(nullptr);
  box(g, "back", 100, 100);
  box(g, "front", 120, 120, false);  // overlaps, drawn later, does not consume
  bool stageSaw = false;
  // The assignment both sets the flag and, being true, consumes the touch.
  rt().input().addStageTouchListener([&](TouchEvent&) { return stageSaw = true; });
  // The boxes span 50..150 and 70..170, so (110, 110) lies in both. The result is true because the
  // one behind consumed it.
  EXPECT_TRUE(rt().input().touch(engine::TouchPhase::Began, 110, 110));
  EXPECT_EQ(seen, (std::vector<std::string>{"front:began", "back:began"}));
  EXPECT_FALSE(stageSaw);
  seen.clear();
  EXPECT_TRUE(rt().input().touch(engine::TouchPhase::Began, 500, 400));  // nothing there: the stage listener
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(stageSaw);
}

TEST_F(InputTest, ObjectsWithoutListenersDoNotBlock) {
  box(nullptr, "under", 100, 100);
  Rect::create(nullptr, 100, 100, 300, 300);  // covers it, listens to nothing
  // The larger rect is on top but has no listener, so hit testing passes through it.
  rt().input().touch(engine::TouchPhase::Began, 100, 100);
  EXPECT_EQ(seen, (std::vector<std::string>{"under:began"}));
}

TEST_F(InputTest, VisibilityAlphaAndHitTestable) {
  auto r = box(nullptr, "r", 100, 100);
  // By default an object must be visible with an alpha above 0, and 0.01 is enough. isHitTestable
  // lifts both conditions, so a hidden or fully transparent object can still serve as a touch
  // area.
  struct Case {
    bool visible;
    double alpha;
    bool hitTestable;
    bool hit;
  } cases[] = {{true, 1, false, true},   {true, 0, false, false}, {true, 0, true, true},
               {false, 1, false, false}, {false, 1, true, true},  {true, 0.01, false, true}};
  for (auto& c : cases) {
    // Starts each case with an empty list, so that a hit from the case before cannot count for
    // this one.
    seen.clear();
    r->isVisible = c.visible;
    r->alpha = c.alpha;
    r->isHitTestable = c.hitTestable;
    rt().input().touch(engine::TouchPhase::Began, 100, 100);
    EXPECT_EQ(!seen.empty(), c.hit) << c.visible << " " << c.alpha << " " << c.hitTestable;
  }
}

TEST_F(InputTest, HiddenGroupHidesItsChildren) {
  auto g = Group::create(nullptr);
  box(g, "child", 100, 100);
  // The child itself stays visible and opaque; a hidden ancestor is enough to keep touches from
  // it.
  g->alpha = 0;
  rt().input().touch(engine::TouchPhase::Began, 100, 100);
  EXPECT_TRUE(seen.empty());
  // Restored so that the second half tests isVisible alone.
  g->alpha = 1;
  g->isVisible = false;
  rt().input().touch(engine::TouchPhase::Began, 100, 100);
  EXPECT_TRUE(seen.empty());
}

TEST_F(InputTest, GroupListenerHearsTouchesOnItsChildren) {
  auto g = Group::create(nullptr);
  // A group has no shape of its own: this listener-less child gives it the touch area 75..125 on
  // both axes.
  Rect::create(g, 100, 100, 50, 50);
  int groupTouches = 0;
  g->addTouchListener([&](TouchEvent& e) {
    // The target is the object whose listener runs, not the child under the finger.
    EXPECT_EQ(e.target, g.get());
    ++groupTouches;
    return true;
  });
  rt().input().touch(engine::TouchPhase::Began, 100, 100);
  rt().input().touch(engine::TouchPhase::Began, 300, 300);  // outside every child
  EXPECT_EQ(groupTouches, 1);
}

TEST_F(InputTest, RotatedAndScaledObjectsHitByTheirShape) {
  auto r = box(nullptr, "r", 200, 200);
  // After the turn the shape covers 190..210 by 100..300. (200, 290) is inside; (290, 200) would
  // hit only the unrotated box.
  r->setSize(200, 20);
  r->rotation = 90;  // now 20 wide, 200 tall
  rt().input().touch(engine::TouchPhase::Began, 200, 290);
  rt().input().touch(engine::TouchPhase::Began, 290, 200);
  EXPECT_EQ(seen, (std::vector<std::string>{"r:began"}));
  seen.clear();
  auto c = Circle::create(nullptr, 500, 300, 50);
  int circle = 0;
  // Counts and consumes in one expression, since the incremented count is above 0.
  c->addTouchListener([&](TouchEvent&) { return ++circle > 0; });
  // 40 and 40 from the centre is a distance of about 56.6, beyond the radius of 50; 30 and 30 is
  // about 42.4, within it.
  rt().input().touch(engine::TouchPhase::Began, 540, 340);  // in the box, outside the circle
  rt().input().touch(engine::TouchPhase::Began, 530, 330);
  EXPECT_EQ(circle, 1);
}

TEST_F(InputTest, FocusSendsTheRestOfTheTouchToItsObject) {
  // Does not consume, so that the second listener added to the same object below gets the event as
  // well.
  auto a = box(nullptr, "a", 100, 100, false);
  auto b = box(nullptr, "b", 400, 100);
  a->addTouchListener([&](TouchEvent& e) {
    // Focus is set for one touch id, and only at its start; from then on the position no longer
    // decides who hears that touch.
    if (e.phase == engine::TouchPhase::Began) rt().input().setFocus(a, e.id);
    return true;
  });
  rt().input().touch(engine::TouchPhase::Began, 100, 100);
  rt().input().touch(engine::TouchPhase::Moved, 400, 100);  // over b, but a has the focus
  rt().input().touch(engine::TouchPhase::Ended, 400, 100);
  rt().input().touch(engine::TouchPhase::Began, 400, 100);  // focus ended with the touch
  EXPECT_EQ(seen, (std::vector<std::string>{"a:began", "a:moved", "a:ended", "b:began"}));
  // Focus on a removed object lets go.
  seen.clear();
  rt().input().setFocus(b, 0);
  b->removeSelf();
  // The test's own pointer goes too, so the focus is left naming an object that is out of the tree
  // and no longer held here. The next touch must fall back to normal hit testing, which finds a.
  b.reset();
  rt().input().touch(engine::TouchPhase::Moved, 100, 100);
  EXPECT_EQ(seen, (std::vector<std::string>{"a:moved"}));
}

TEST_F(InputTest, TapsAreShortTouches) {
  auto r = Rect::create(nullptr, 100, 100, 100, 100);
  int taps = 0;
  r->addTapListener([&](TapEvent& t) {
    EXPECT_EQ(t.target, r.get());
    return ++taps > 0;
  });
  rt().input().touch(engine::TouchPhase::Began, 100, 100);
  // The finger drifted by (4, 3), a distance of 5, which still counts as a tap.
  rt().input().touch(engine::TouchPhase::Ended, 104, 103);
  EXPECT_EQ(taps, 1);
  rt().input().touch(engine::TouchPhase::Began, 100, 100);
  // 30 units is beyond the tap limit. What counts is how far the touch strayed at any time, not
  // where it ended.
  rt().input().touch(engine::TouchPhase::Moved, 130, 100);
  rt().input().touch(engine::TouchPhase::Ended, 100, 100);  // came back, but it moved too far: a drag
  EXPECT_EQ(taps, 1);
}

TEST_F(InputTest, ModalRootTakesEveryTouch) {
  box(nullptr, "beneath", 100, 100);
  auto overlay = Group::create(nullptr);
  box(overlay, "dialog", 400, 240);
  bool stage = false;
  rt().input().addStageTouchListener([&](TouchEvent&) { return stage = true; });
  rt().input().setModalRoot(overlay);
  // True although no listener ran: a touch outside the modal root is swallowed, not passed to the
  // box beneath or to the stage listener.
  EXPECT_TRUE(rt().input().touch(engine::TouchPhase::Began, 100, 100));
  EXPECT_TRUE(rt().input().touch(engine::TouchPhase::Began, 400, 240));
  EXPECT_EQ(seen, (std::vector<std::string>{"dialog:began"}));
  EXPECT_FALSE(stage);
  // A null root ends the modal state, and the box beneath hears touches again.
  rt().input().setModalRoot(nullptr);
  rt().input().touch(engine::TouchPhase::Began, 100, 100);
  EXPECT_EQ(seen.back(), "beneath:began");
}

TEST_F(InputTest, RemovingObjectsFromTheirOwnListenerIsSafe) {
  auto g = Group::create(nullptr);
  auto top = Rect::create(g, 100, 100, 50, 50);
  auto under = Rect::create(g, 100, 100, 50, 50);
  // Both rects lie in the same place and this one was created later, so it has to be moved behind
  // for top to hear the touch first.
  under->toBack();
  int underCount = 0;
  top->addTouchListener([&](TouchEvent&) {
    // Empties the group while the touch is still being handed out, so dispatch cannot rely on the
    // child list staying as it was.
    g->removeAll();
    // With the tree's reference gone as well, neither the group nor the test holds the rect whose
    // listener is running; dispatch must keep it alive until the call returns.
    top.reset();
    // Not consumed, so the touch would go on to the rect behind; only its removal keeps it from
    // hearing it.
    return false;
  });
  under->addTouchListener([&](TouchEvent&) { return ++underCount > 0; });
  rt().input().touch(engine::TouchPhase::Began, 100, 100);
  EXPECT_EQ(underCount, 0);  // taken off the screen by the listener above it
  EXPECT_EQ(g->numChildren(), 0);
}

TEST_F(InputTest, EveryKeyListenerHearsEveryKey) {
  std::vector<std::string> heard;
  rt().input().addKeyListener([&](const KeyEvent& e) {
    heard.push_back("hook:" + e.keyName + ":" + engine::toText(e.phase));
    // Consumes "back" only. Unlike a touch, a consumed key still reaches the listeners added
    // later.
    return e.keyName == "back";
  });
  rt().input().addKeyListener([&](const KeyEvent& e) {
    heard.push_back("controller:" + e.keyName);
    return false;
  });
  // One listener that consumes is enough for true, even though the one after it returned false.
  EXPECT_TRUE(rt().input().key(engine::KeyPhase::Down, "back"));
  EXPECT_FALSE(rt().input().key(engine::KeyPhase::Up, "left"));
  EXPECT_EQ(heard, (std::vector<std::string>{"hook:back:down", "controller:back", "hook:left:up", "controller:left"}));
}

TEST(KeyNames, AsTheGameKnowsThem) {
  // Several codes may share a name: Return and the keypad's Enter both give "center". Escape gives
  // "back", the name the key test above uses.
  struct Case {
    int code;
    const char* name;
  } keys[] = {{SDLK_LEFT, "left"},     {SDLK_RIGHT, "right"},
              {SDLK_UP, "up"},         {SDLK_DOWN, "down"},
              {SDLK_RETURN, "center"}, {SDLK_KP_ENTER, "center"},
              {SDLK_ESCAPE, "back"},   {SDLK_BACKSPACE, "deleteBack"},
              {SDLK_a, "a"},           {SDLK_z, "z"},
              {SDLK_0, "0"},           {SDLK_9, "9"},
              {SDLK_SPACE, "space"},   {SDLK_TAB, "tab"}};
  for (auto& k : keys) EXPECT_EQ(keyNameForKeycode(k.code), k.name) << k.code;
  // The direction pad shares its names with the arrow keys, so one handler serves both. The pad's
  // Back button is "buttonSelect", which keeps it apart from "back" on the keyboard.
  struct Pad {
    int button;
    const char* name;
  } pads[] = {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left"},
              {SDL_CONTROLLER_BUTTON_DPAD_UP, "up"},
              {SDL_CONTROLLER_BUTTON_A, "buttonA"},
              {SDL_CONTROLLER_BUTTON_B, "buttonB"},
              {SDL_CONTROLLER_BUTTON_X, "buttonX"},
              {SDL_CONTROLLER_BUTTON_Y, "buttonY"},
              {SDL_CONTROLLER_BUTTON_START, "buttonStart"},
              {SDL_CONTROLLER_BUTTON_BACK, "buttonSelect"},
              {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "leftShoulderButton1"},
              {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "rightShoulderButton1"}};
  for (auto& p : pads) EXPECT_EQ(keyNameForGamepadButton(p.button), p.name) << p.button;
}

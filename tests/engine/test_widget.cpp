// SPDX-License-Identifier: GPL-3.0-or-later
// Button and scrolling list.
#include <gtest/gtest.h>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

// Feeds touches in canvas units to a button and a scrolling list, and checks the events, pressed
// state and scroll position that result. The fixture writes the button pictures to a temporary
// folder and makes it the resource folder, which has to happen before a button loads them by
// relative path. Buttons made by the helper report into one shared list of phases, so a test that
// checks a second gesture clears it first. Touches act at once, while a timed scroll needs the
// clock advanced.
class WidgetTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto dir = tempDir("widget");
    std::filesystem::create_directories(dir + "/images");
    ASSERT_TRUE(writePng(dir + "/images/btn.png", 100, 40, 0, 0, 255));
    ASSERT_TRUE(writePng(dir + "/images/btn_over.png", 100, 40, 0, 0, 128));
    rt().files().setResourceDir(dir);
  }
  // The handler keeps a pointer to the fixture and records texts such as "play:began". Touches at
  // 200,100 and 210,100 land on this button; 500,400 and 600,100 miss it.
  std::shared_ptr<Button> button() {
    return Button::create(
        nullptr, {.defaultFile = "images/btn.png",
                  .overFile = "images/btn_over.png",
                  .name = "play",
                  .onEvent = [this](ButtonEvent& e) { phases.push_back(e.name + ":" + engine::toText(e.phase)); },
                  .x = 200,
                  .y = 100});
  }
  std::vector<std::string> phases;
};

TEST_F(WidgetTest, ButtonTouchPhasesAndPressedPicture) {
  auto b = button();
  rt().input().touch(engine::TouchPhase::Began, 200, 100);
  EXPECT_TRUE(b->isPressed());
  rt().input().touch(engine::TouchPhase::Moved, 500, 400);  // dragged off: the button keeps the touch
  EXPECT_FALSE(b->isPressed());
  rt().input().touch(engine::TouchPhase::Moved, 210, 100);
  EXPECT_TRUE(b->isPressed());
  rt().input().touch(engine::TouchPhase::Ended, 210, 100);
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(phases, (std::vector<std::string>{"play:began", "play:moved", "play:moved", "play:ended"}));
  phases.clear();
  rt().input().touch(engine::TouchPhase::Began, 200, 100);
  // A release off the button arrives as cancelled, so a handler that acts only on ended ignores
  // it.
  rt().input().touch(engine::TouchPhase::Ended, 600, 100);  // let go elsewhere: no press
  EXPECT_EQ(phases, (std::vector<std::string>{"play:began", "play:cancelled"}));
}

TEST_F(WidgetTest, DisabledButtonTakesNoPresses) {
  auto b = button();
  bool behind = false;
  auto under = Rect::create(nullptr, 200, 100, 300, 300);
  under->toBack();
  // Sets the flag and takes the touch in one expression. The flag staying false shows that a
  // disabled button still blocks what lies behind it.
  under->addTouchListener([&](TouchEvent&) { return behind = true; });
  b->setEnabled(false);
  rt().input().touch(engine::TouchPhase::Began, 200, 100);
  rt().input().touch(engine::TouchPhase::Ended, 200, 100);
  // press skips the touch route, so the disabled state has to be respected there as well.
  b->press(TouchPhase::Ended);
  EXPECT_TRUE(phases.empty());
  EXPECT_FALSE(behind);
  b->setEnabled(true);
  b->press(TouchPhase::Began);
  EXPECT_TRUE(b->isPressed());
  b->press(TouchPhase::Ended);
  EXPECT_EQ(phases, (std::vector<std::string>{"play:began", "play:ended"}));
}

TEST_F(WidgetTest, HandlerMayRemoveItsButton) {
  std::shared_ptr<Button> b;
  b = Button::create(nullptr, {.defaultFile = "images/btn.png",
                               .onEvent =
                                   [&](ButtonEvent& e) {
                                     if (e.phase == engine::TouchPhase::Ended) {
                                       b->removeSelf();
                                       // Drops the test's handle while the handler is still
                                       // running, so the code delivering the event cannot count on
                                       // that handle to keep the button alive.
                                       b.reset();
                                     }
                                   },
                               .x = 200,
                               .y = 100});
  rt().input().touch(engine::TouchPhase::Began, 200, 100);
  rt().input().touch(engine::TouchPhase::Ended, 200, 100);
  EXPECT_EQ(b, nullptr);
  rt().input().touch(engine::TouchPhase::Began, 200, 100);  // nothing left there
}

TEST_F(WidgetTest, ScrollListRendersRowsAndClampsDrags) {
  std::vector<int> rendered;
  auto list = ScrollList::create(
      nullptr,
      {.x = 100, .y = 100, .width = 300, .height = 200, .rowHeight = 50, .onRowRender = [&](Group& row, int i) {
         rendered.push_back(i);
         // Placed in the row's own coordinates: 150,25 is the middle of a 300 by 50 row.
         Text::create(row.self(), "row " + std::to_string(i), 150, 25, "", 16);
       }});
  for (int i = 0; i < 10; ++i) list->insertRow();
  // Each row is rendered although only four fit in the box, so onRowRender does not wait for a row
  // to scroll into view.
  EXPECT_EQ(rendered.size(), 10u);
  // Ten rows of 50 make 500, and the box shows 200, so the lowest position is 200 - 500 = -300.
  // Scrolling down the list makes scrollY more negative.
  EXPECT_EQ(list->minScrollY(), -300);
  rt().input().touch(engine::TouchPhase::Began, 250, 250);
  rt().input().touch(engine::TouchPhase::Moved, 250, 150);
  EXPECT_EQ(list->scrollY(), -100);
  // The finger is now 1150 above where it began, far past the 300 there is to scroll.
  rt().input().touch(engine::TouchPhase::Moved, 250, -900);
  EXPECT_EQ(list->scrollY(), -300);  // clamped at the end
  rt().input().touch(engine::TouchPhase::Ended, 250, -900);
  list->scrollBy(1000);
  EXPECT_EQ(list->scrollY(), 0);  // and at the top
  list->scrollToY(-120, 300);
  // The scroll is given 300 ms, so 400 ms lets it finish. scrollToTop below takes effect without
  // any time passing.
  advance(400);
  EXPECT_NEAR(list->scrollY(), -120, 1e-9);
  list->scrollToTop();
  EXPECT_EQ(list->scrollY(), 0);
  // Rows outside the box are clipped: a touch below it misses the list.
  bool stage = false;
  rt().input().addStageTouchListener([&](TouchEvent&) { return stage = true; });
  // The box ends at y = 300. At scroll 0 the row with index 5 would cover 350 to 400, so without
  // clipping it could catch this touch before the stage.
  rt().input().touch(engine::TouchPhase::Began, 250, 350);
  EXPECT_TRUE(stage);
  list->deleteAllRows();
  EXPECT_EQ(list->rowCount(), 0);
}

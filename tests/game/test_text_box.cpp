// SPDX-License-Identifier: GPL-3.0-or-later
// The text box and the keyboard's text cursor in it.
#include "test_keyboard_fixture.h"

#include "engine/driver/script.h"

namespace keystest {
namespace {

// Left and right edges of the box's visible text area, in canvas coordinates.
std::pair<double, double> areaEdges(const game::TextBox& b) {
  auto c = b.container->contentBounds();
  return {c.xMin, c.xMax};
}

// A box asked for without a keyboard comes back as null, so callers must create the keyboard first
// and check the result.
TEST_F(KeysTest, NewTextBoxNeedsAKeyboard) {
  EXPECT_EQ(game::newTextBox({.width = 200}), nullptr);
  makeKeyboard();
  EXPECT_DOUBLE_EQ(box->bg->width(), 400);
  // The visible area is 20 units narrower than the 400-unit background, and the text object's own
  // box is held to the same 380.
  EXPECT_DOUBLE_EQ(box->container->width(), 380);
  EXPECT_DOUBLE_EQ(box->text->widthBox, 380);
  EXPECT_EQ(box->text->type_text, "bitfont");
  EXPECT_EQ(box->getText(), "");
  // With only a keyboard given, the box falls back to system text instead of a bitmap font, and
  // its container still gets a usable width of 80.
  auto sys = game::newTextBox({.keyboard = kb});
  ASSERT_TRUE(sys);
  EXPECT_EQ(sys->text->type_text, "text");
  EXPECT_DOUBLE_EQ(sys->container->width(), 80);
}

TEST_F(KeysTest, PasswordBoxShowsStarsAndKeepsTheText) {
  makeKeyboard("password");
  open();
  typeKeys({"a", "b", "c"});
  EXPECT_EQ(box->getText(), "abc");
  EXPECT_EQ(box->text->bmf->text(), "***");
  // The mask counts letters, not bytes: this word takes more than four bytes in UTF-8 but must
  // show exactly four stars.
  box->setText("tiễn");
  EXPECT_EQ(box->text->bmf->text(), "****");
  // What the dump lists is the mask, never the password.
  bool seenMask = false;
  for (const auto& s : engine::visibleTexts()) {
    EXPECT_EQ(s.find("tiễn"), std::string::npos);
    seenMask = seenMask || s == "****";
  }
  EXPECT_TRUE(seenMask);
  // Emptying the buffer first means the two stars below can only come from the two keys typed
  // next; the dump masks them just as the box does.
  kb->clearBuffer();
  typeKeys({"p", "w"});
  EXPECT_EQ(kb->dump()["buffer"], "**");
}

TEST_F(KeysTest, EmptyBoxShowsABlinkingCursorAtTheLeftEdge) {
  makeKeyboard();
  open();
  auto cur = kb->textCursor();
  ASSERT_TRUE(cur);
  // The cursor is a child of the container, so it belongs to one box at a time and has to be
  // re-parented when the focus moves to another.
  EXPECT_EQ(cur->parent().lock(), std::static_pointer_cast<engine::Group>(box->container));
  auto [left, right] = areaEdges(*box);
  auto cb = cur->contentBounds();
  EXPECT_NEAR(cb.xMin, left, 2.0);
  // Blinks every 250 ms.
  std::vector<bool> states;
  // Sampling once per blink period puts each sample in the opposite phase to the one before, so
  // every neighbouring pair must differ.
  for (int i = 0; i < 4; ++i) {
    advance(250);
    states.push_back(cur->isVisible);
  }
  EXPECT_NE(states[0], states[1]);
  EXPECT_NE(states[1], states[2]);
  EXPECT_NE(states[2], states[3]);
  // Pressed key: steady; released: blinking again.
  auto k = keyOf("a")->centre();
  // Began without Ended keeps the key held. The cursor is then checked on every frame, because
  // samples taken 250 ms apart could miss a short flicker.
  rt().input().touch(engine::TouchPhase::Began, k.x, k.y);
  for (int i = 0; i < 20; ++i) {
    rt().tick();
    ASSERT_TRUE(cur->isVisible);
  }
  // The phase at which blinking restarts is not pinned down here, so one change among three
  // samples is enough, unlike the strict alternation demanded above.
  rt().input().touch(engine::TouchPhase::Ended, k.x, k.y);
  std::vector<bool> after;
  for (int i = 0; i < 3; ++i) {
    advance(250);
    after.push_back(cur->isVisible);
  }
  EXPECT_TRUE(after[0] != after[1] || after[1] != after[2]);
  // After typing, it stands at the text's right end.
  auto tb = box->text->bmf->contentBounds();
  EXPECT_NEAR(cur->contentBounds().xMin, tb.xMax, 8.0);
}

TEST_F(KeysTest, LongTextKeepsItsEndAndTheCursorInView) {
  makeKeyboard();
  open();
  // Thirty wide letters overflow the 380-unit area; the check that the text begins left of the
  // area proves that they do.
  for (int i = 0; i < 30; ++i) tapKey("w");
  ASSERT_EQ(box->getText(), std::string(30, 'w'));
  auto [left, right] = areaEdges(*box);
  auto tb = box->text->bmf->contentBounds();
  auto cb = kb->textCursor()->contentBounds();
  EXPECT_LT(tb.xMin, left);            // the start is clipped
  EXPECT_LE(cb.xMax, right + 1e-6);    // the cursor stays in view
  EXPECT_NEAR(cb.xMax, right, 2.0);    // at the right edge
  EXPECT_NEAR(tb.xMax, cb.xMin, 8.0);  // right after the text
  // Back to short text: anchored at the left again.
  kb->clearBuffer();
  typeKeys({"a"});
  EXPECT_NEAR(box->text->bmf->contentBounds().xMin, left, 2.0);
  // Without the keyboard, setText alone right-anchors a long text at the area's edge.
  kb->hide();
  advance(300);
  // No cursor has to fit after the text now, so the text's own end lands on the right edge, where
  // the cursor stood before.
  box->setText(std::string(40, 'm'));
  EXPECT_NEAR(box->text->bmf->contentBounds().xMax, right, 2.0);
}

// Both ways in, a tap and setFocus(), must be refused while the box is disabled. Each is repeated
// after enabling, which shows that the earlier refusal came from the disabled state and not from a
// missed tap.
TEST_F(KeysTest, DisabledBoxDoesNotOpenTheKeyboard) {
  makeKeyboard();
  auto b = box->bg->contentBounds();
  const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  box->setEnabled(false);
  tap(cx, cy);
  advance(300);
  EXPECT_FALSE(kb->isShow);
  box->setFocus();
  advance(300);
  EXPECT_FALSE(kb->isShow);
  box->setEnabled(true);
  tap(cx, cy);
  advance(300);
  EXPECT_TRUE(kb->isShow);
  // The tap has left the keyboard open. It must be hidden again, or the last check would pass even
  // if setFocus() did nothing.
  kb->hide();
  advance(300);
  box->setFocus();
  advance(300);
  EXPECT_TRUE(kb->isShow);
}

TEST_F(KeysTest, UserInputEventsAreResentByTheBox) {
  makeKeyboard();
  std::vector<std::pair<std::string, game::TextBox*>> seen;
  // The field is set before any event fires, so the listener can show that e.target is this very
  // box with its attached values, not a copy.
  box->fields["yOffset"] = 120;
  box->addUserInputListener([&](const game::UserInputEvent& e) {
    seen.push_back({e.data.value("status", ""), e.target});
    EXPECT_EQ(e.target->fields["yOffset"], 120);
    EXPECT_EQ(e.data["name"], "userInput");
  });
  open();
  tapKey("done");
  advance(300);
  // Exactly two events: the "done" key closes the keyboard and adds no event of its own. The
  // assertion also guards the indexing below.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "show");
  EXPECT_EQ(seen[1].first, "hide");
  EXPECT_EQ(seen[0].second, box.get());
}

TEST_F(KeysTest, SecondBoxTakesOverAndTheFirstKeepsItsText) {
  makeKeyboard();
  // No bitmap font is asked for, so this box uses system text. That difference forces the keyboard
  // to replace its cursor when the focus changes.
  auto other = game::newTextBox({.keyboard = kb, .width = 300, .height = 40});
  other->x = 400;
  other->y = 60;
  open();
  typeKeys({"a", "b"});
  other->setFocus();
  advance(300);
  EXPECT_EQ(box->getText(), "ab");
  // The buffer now mirrors the new, empty box. If "ab" were still in it, the next key would give
  // "abz" there.
  EXPECT_EQ(kb->getBuffer(), "");
  EXPECT_EQ(kb->input, other->text);
  typeKeys({"z"});
  EXPECT_EQ(other->getText(), "z");
  EXPECT_EQ(box->getText(), "ab");
  // The cursor changed kind with the box (system text now).
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::Text>(kb->textCursor()));
  EXPECT_EQ(kb->textCursor()->parent().lock(), std::static_pointer_cast<engine::Group>(other->container));
}

TEST_F(KeysTest, ColoursOfTheBox) {
  makeKeyboard();
  // One argument sets red only. The components left out differ by call: green stays 1 for the
  // background but becomes 0 for the text, and alpha is 1 in both.
  box->setBackgroundColor(0.5);
  auto c = box->bg->fillColor();
  EXPECT_DOUBLE_EQ(c.r, 0.5);
  EXPECT_DOUBLE_EQ(c.g, 1);
  EXPECT_DOUBLE_EQ(c.a, 1);
  box->setTextColor(1);
  EXPECT_DOUBLE_EQ(box->text->color.r, 1);
  EXPECT_DOUBLE_EQ(box->text->color.g, 0);
  EXPECT_DOUBLE_EQ(box->text->color.a, 1);
  open();
  // The cursor takes the box's colour.
  auto cur = std::dynamic_pointer_cast<game::libBmf::BmfText>(kb->textCursor());
  ASSERT_TRUE(cur && cur->textColor());
  EXPECT_DOUBLE_EQ(cur->textColor()->r, 1);
  EXPECT_DOUBLE_EQ(cur->textColor()->g, 0);
  auto hidden = game::newTextBox({.keyboard = kb, .hideBackground = true});
  // A hidden background is almost transparent rather than fully so: its alpha is 0.005, not 0.
  EXPECT_DOUBLE_EQ(hidden->bg->alpha, 0.005);
}

}  // namespace
}  // namespace keystest

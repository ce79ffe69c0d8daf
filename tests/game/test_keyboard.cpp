// SPDX-License-Identifier: GPL-3.0-or-later
// The on-screen keyboard: layouts, tone composition, shift, backspace timing, touch and
// key-controller handling, show and hide.
#include "test_keyboard_fixture.h"

#include <cmath>

#include "game/state/loaded_assets.h"
#include "game/support/keyboard_tones.h"
#include "game/support/utf8.h"

namespace keystest {
namespace {

using game::applyTone;
namespace utf8 = game::utf8;

// ---------------------------------------------------------------------------------------
// Text rules without a keyboard on screen

TEST(KeyboardText, ToneRewritesTheLastVowelOfTheLastWord) {
  struct Case {
    std::string buffer;
    int sign;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"an", game::keySign::UP, "án"},      {"tiên", game::keySign::WAVE, "tiễn"},
      {"viêt", game::keySign::DOT, "việt"}, {"á", game::keySign::UP, "á"},      // the same tone twice changes nothing
      {"á", game::keySign::DOWN, "à"},                                          // a toned vowel takes the new tone
      {"a ", game::keySign::UP, "a "},                                          // a blank first: nothing
      {"ba b", game::keySign::UP, "ba b"},                                      // a word without a vowel stays
      {"", game::keySign::HOOK, ""},        {"ƯA", game::keySign::HOOK, "ƯẢ"},  // capitals keep their case
      {"Ơn", game::keySign::DOT, "Ợn"},     {"ă", game::keySign::UP, "ắ"},
  };
  for (const auto& c : cases) EXPECT_EQ(applyTone(c.buffer, c.sign), c.expected) << c.buffer << " + " << c.sign;
}

TEST(KeyboardText, MalformedTextIsNeverSplitOrReadPast) {
  // Truncated leads and stray continuation bytes are characters of their own.
  const std::string truncated3 = "a\xE1\xBA";  // a, then two bytes of a three-byte letter
  const std::string stray = "\x80\x80";
  const std::string truncatedEnd = "ta\xC3";

  EXPECT_EQ(utf8::chars(truncated3), (std::vector<std::string>{"a", "\xE1\xBA"}));
  EXPECT_EQ(utf8::dropLast(truncated3), "a");
  EXPECT_EQ(utf8::mask(truncated3), "**");
  EXPECT_EQ(utf8::dropLast(stray), "\x80");
  EXPECT_EQ(utf8::mask(stray), "**");
  EXPECT_EQ(utf8::dropLast("tiễn"), "tiễ");
  EXPECT_EQ(utf8::dropLast("ễ"), "");
  EXPECT_EQ(utf8::dropLast(""), "");
  EXPECT_EQ(utf8::mask("tiễn"), "****");
  // A lead byte followed by ASCII owns none of it.
  EXPECT_EQ(utf8::chars("\xE1"
                        "ab"),
            (std::vector<std::string>{"\xE1", "a", "b"}));
  // Tone marking walks back over the broken character to the vowel and keeps every byte.
  EXPECT_EQ(applyTone(truncatedEnd, game::keySign::UP), "tá\xC3");
  EXPECT_EQ(applyTone(truncated3, game::keySign::UP), "á\xE1\xBA");
  EXPECT_EQ(applyTone(stray, game::keySign::UP), stray);
  // Four-byte characters stay whole too.
  EXPECT_EQ(utf8::dropLast("a\xF0\x9F\x90\x9F"), "a");
}

TEST(KeyboardText, CaseChangesOnlyAsciiAndTheSevenPartners) {
  EXPECT_EQ(utf8::upper("ăâêơôưđ abc"), "ĂÂÊƠÔƯĐ ABC");
  EXPECT_EQ(utf8::lower("ĂÂÊƠÔƯĐ ABC"), "ăâêơôưđ abc");
  EXPECT_EQ(utf8::upper("áẫự"), "áẫự");  // toned vowels never change case
  EXPECT_EQ(utf8::lower("ÁẪỰ"), "ÁẪỰ");
}

TEST(KeyboardText, ToneTableRowsHoldTwentyFourLettersInOneColumnOrder) {
  const auto& t = game::keyboard_tones::table();
  for (int col = 0; col < game::keyboard_tones::kLetters; ++col) {
    // Every form of a letter finds its column, and the capital sits twelve further on.
    for (int row = 1; row <= game::keyboard_tones::kRows; ++row) {
      auto l = game::keyboard_tones::letterAt(row, col);
      EXPECT_EQ(game::keyboard_tones::column(l), col) << l;
    }
    if (col < 12) {
      EXPECT_EQ(utf8::upper(t[0][static_cast<size_t>(col)]), t[0][static_cast<size_t>(col + 12)]);
    }
  }
}

TEST(KeyboardLayouts, RowsFillTheCanvasAsDefined) {
  const auto& k = game::keyboards();
  ASSERT_EQ(k.size(), 5u);
  auto rowWidth = [](const game::KeyRow& r) {
    double w = 0;
    for (const auto& d : r) w += d.wp;
    return w;
  };
  struct Expect {
    std::string name;
    std::vector<size_t> keys;
    std::vector<double> widths;
  };
  const std::vector<Expect> expected = {
      {"alpha1", {10, 9, 9, 6}, {100, 90, 100, 100}},    {"alpha2", {10, 11, 10, 9, 6}, {91, 100, 91, 100, 100}},
      {"symbol1", {10, 10, 9, 5}, {100, 100, 100, 100}}, {"symbol2", {10, 10, 9, 5}, {100, 100, 100, 100}},
      {"number", {4, 4, 4, 4}, {100, 100, 100, 100}},
  };
  for (const auto& e : expected) {
    const auto& layout = k.at(e.name);
    ASSERT_EQ(layout.size(), e.keys.size()) << e.name;
    for (size_t r = 0; r < layout.size(); ++r) {
      EXPECT_EQ(layout[r].size(), e.keys[r]) << e.name << " row " << r + 1;
      EXPECT_NEAR(rowWidth(layout[r]), e.widths[r], 1e-6) << e.name << " row " << r + 1;
    }
  }
}

// ---------------------------------------------------------------------------------------
// On screen

TEST_F(KeysTest, GeometryMatchesTheCanvas) {
  makeKeyboard();
  open();
  EXPECT_TRUE(kb->isShow);
  EXPECT_DOUBLE_EQ(kb->backgroundHeight(), 225);
  EXPECT_DOUBLE_EQ(kb->backgroundTop(), 255);
  // Four rows share the key area; rows are centred.
  auto q = kb->key(1, 1), a = kb->key(2, 1), done = kb->key(4, 6);
  ASSERT_TRUE(q && a && done);
  auto bq = q->area->contentBounds();
  EXPECT_NEAR(bq.xMin, 0, 1e-6);
  EXPECT_NEAR(bq.yMin, 258, 1e-6);
  EXPECT_NEAR(bq.height(), 219.0 / 4, 1e-6);
  EXPECT_NEAR(a->area->contentBounds().xMin, 40, 1e-6);
  EXPECT_NEAR(done->area->contentBounds().xMax, 800, 1e-6);
  EXPECT_NEAR(q->face->contentBounds().width(), 80 - 6, 1e-6);
}

TEST_F(KeysTest, TypingToneKeysComposesVietnamese) {
  makeKeyboard();
  open();
  tapKey("ENG");
  ASSERT_EQ(kb->layoutOnScreen(), "alpha2");
  struct Case {
    std::vector<std::string> keys;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"a", "n", "ACUTE"}, "án"},    {{"a", "dấu cách", "ACUTE"}, "a "}, {{"t", "i", "ê", "n", "TILDE"}, "tiễn"},
      {{"a", "ACUTE", "ACUTE"}, "á"}, {{"a", "ACUTE", "GRAVE"}, "à"},     {{"v", "i", "ê", "t", "DOTBELOW"}, "việt"},
  };
  for (const auto& c : cases) {
    kb->clearBuffer();
    typeKeys(c.keys);
    EXPECT_EQ(kb->getBuffer(), c.expected);
    EXPECT_EQ(box->getText(), c.expected);
  }
}

TEST_F(KeysTest, ShiftUpperCasesMultiByteLettersButNeverToneMarks) {
  makeKeyboard();
  open();
  tapKey("ENG");
  typeKeys({"ă", "ACUTE"});
  tapKey("↑");
  EXPECT_TRUE(kb->isShifted);
  EXPECT_EQ(keyOf("ư")->shownLabel, "Ư");
  EXPECT_EQ(keyOf("đ")->shownLabel, "Đ");
  EXPECT_EQ(keyOf("ACUTE")->shownLabel, "ˊ");
  EXPECT_EQ(keyOf("↑")->shownLabel, "↑");
  EXPECT_NEAR(keyOf("ư")->labelSize, 60, 1e-9);  // upper-cased labels step down
  typeKeys({"ư", "đ", "a"});
  EXPECT_EQ(kb->getBuffer(), "ắƯĐA");
  // The shift key shows its state.
  auto sh = keyOf("↑")->face->fillColor();
  EXPECT_NEAR(sh.g, 200 / 255.0, 1e-9);
  tapKey("↑");
  EXPECT_FALSE(kb->isShifted);
  EXPECT_EQ(keyOf("ư")->shownLabel, "ư");
  EXPECT_NEAR(keyOf("ư")->labelSize, 75, 1e-9);
  EXPECT_NEAR(keyOf("↑")->face->fillColor().g, 75 / 255.0, 1e-9);
}

TEST_F(KeysTest, LanguageKeyAndSymbolPagesFollowTheKeyboardLanguage) {
  makeKeyboard();
  open();
  EXPECT_EQ(keyOf("ENG")->shownLabel, "ENG");
  tapKey(".?123");
  EXPECT_EQ(kb->layoutOnScreen(), "symbol1");
  EXPECT_TRUE(kb->findKey("del") && kb->findKey("space") && kb->findKey("done"));
  tapKey("ABC");
  EXPECT_EQ(kb->layoutOnScreen(), "alpha1");
  tapKey("ENG");
  EXPECT_EQ(kb->language, "vi");
  EXPECT_EQ(kb->layoutOnScreen(), "alpha2");
  EXPECT_TRUE(kb->findKey("VIE"));
  tapKey(".?123");
  EXPECT_TRUE(kb->findKey("xóa") && kb->findKey("dấu cách") && kb->findKey("xong"));
  EXPECT_FALSE(kb->findKey("del"));
  tapKey("→");
  EXPECT_EQ(kb->layoutOnScreen(), "symbol2");
  EXPECT_TRUE(kb->findKey("xóa"));
  tapKey("€");
  tapKey("←");
  EXPECT_EQ(kb->layoutOnScreen(), "symbol1");
  tapKey("ABC");
  EXPECT_EQ(kb->layoutOnScreen(), "alpha2");
  EXPECT_EQ(kb->getBuffer(), "€");
}

TEST_F(KeysTest, BackspaceTapRemovesOneAndHoldingRepeats) {
  makeKeyboard();
  open();
  kb->setBuffer("abcdefghijklmnopqrst");
  tapKey("del");
  EXPECT_EQ(kb->getBuffer(), "abcdefghijklmnopqrs");
  EXPECT_EQ(box->getText(), "abcdefghijklmnopqrs");

  // Held: nothing before 160 + 70 ms, then one every 70 ms.
  auto del = keyOf("del");
  auto c = del->centre();
  const double t0 = rt().clock().now();
  rt().input().touch(engine::TouchPhase::Began, c.x, c.y);
  advance(200);
  EXPECT_EQ(utf8::length(kb->getBuffer()), 19u);
  while (utf8::length(kb->getBuffer()) == 19u && rt().clock().now() - t0 < 1000) rt().tick();
  const double first = rt().clock().now() - t0;
  EXPECT_GE(first, 230 - 1e-6);
  EXPECT_LT(first, 230 + 40);
  advance(1000 - first);
  const double held = rt().clock().now() - t0;
  const auto removed = 19 - utf8::length(kb->getBuffer());
  EXPECT_NEAR(static_cast<double>(removed), 1 + std::floor((held - 230) / 70), 1.0);
  // The release after a repeat removes nothing more.
  const auto before = kb->getBuffer();
  rt().input().touch(engine::TouchPhase::Ended, c.x, c.y);
  advance(300);
  EXPECT_EQ(kb->getBuffer(), before);
}

TEST_F(KeysTest, SlidingOffBackspaceStopsAtOnce) {
  makeKeyboard();
  open();
  kb->setBuffer("abcdefghij");
  auto c = keyOf("del")->centre();
  rt().input().touch(engine::TouchPhase::Began, c.x, c.y);
  advance(400);
  const auto held = kb->getBuffer();
  EXPECT_LT(held.size(), 10u);
  rt().input().touch(engine::TouchPhase::Moved, c.x, c.y - 80);  // up onto the row above
  advance(500);
  EXPECT_EQ(kb->getBuffer(), held);
  rt().input().touch(engine::TouchPhase::Ended, c.x, c.y - 80);
  advance(100);
  EXPECT_EQ(kb->getBuffer(), held);
  // Sliding off a letter types nothing either.
  auto k = keyOf("z")->centre();
  rt().input().touch(engine::TouchPhase::Began, k.x, k.y);
  rt().tick();
  EXPECT_TRUE(kb->previewShown());
  rt().input().touch(engine::TouchPhase::Moved, k.x + 200, k.y);
  EXPECT_FALSE(kb->previewShown());
  rt().input().touch(engine::TouchPhase::Ended, k.x, k.y);  // back over it: the press was cancelled
  rt().tick();
  EXPECT_EQ(kb->getBuffer(), held);
}

TEST_F(KeysTest, BackspaceOnAnEmptyBufferDoesNothing) {
  makeKeyboard();
  open();
  int releases = 0;
  kb->subscribe([&](const nlohmann::json& e) {
    if (e.value("phase", "") == "release") ++releases;
  });
  tapKey("del");
  auto c = keyOf("del")->centre();
  rt().input().touch(engine::TouchPhase::Began, c.x, c.y);
  advance(1000);
  rt().input().touch(engine::TouchPhase::Ended, c.x, c.y);
  rt().tick();
  EXPECT_EQ(kb->getBuffer(), "");
  EXPECT_EQ(box->getText(), "");
  EXPECT_EQ(releases, 2);
}

TEST_F(KeysTest, KeyEventsReportPressAndWhatTheReleaseDid) {
  makeKeyboard();
  open();
  std::vector<nlohmann::json> events;
  auto id = kb->subscribe([&](const nlohmann::json& e) { events.push_back(e); });
  tapKey("q");
  tapKey("↑");
  tapKey("ENG");
  tapKey("ACUTE");
  tapKey("xóa");
  ASSERT_EQ(events.size(), 10u);
  for (size_t i = 0; i < events.size(); i += 2) {
    EXPECT_EQ(events[i]["phase"], "press");
    EXPECT_EQ(events[i + 1]["phase"], "release");
    EXPECT_EQ(events[i + 1]["name"], "keyEvent");
  }
  EXPECT_EQ(events[1]["key"], "q");
  EXPECT_EQ(events[3]["action"], "alpha1");
  EXPECT_EQ(events[5]["action"], "language");
  EXPECT_EQ(events[7]["sign"], game::keySign::UP);
  EXPECT_EQ(events[9]["action"], "backspace");
  kb->unsubscribe(id);
  tapKey("a");
  EXPECT_EQ(events.size(), 10u);
}

TEST_F(KeysTest, PreviewStandsOnThePressedKeyInsideTheCanvas) {
  makeKeyboard();
  open();
  auto q = keyOf("q");
  auto c = q->centre();
  rt().input().touch(engine::TouchPhase::Began, c.x, c.y);
  rt().tick();
  ASSERT_TRUE(kb->previewShown());
  auto pb = kb->preview()->contentBounds();
  auto kbnd = q->area->contentBounds();
  EXPECT_NEAR(pb.yMax, kbnd.yMin, 1e-6);  // stands on the key's top edge
  EXPECT_NEAR(pb.xMin, 0, 1e-6);          // moved inward at the left edge
  EXPECT_NEAR(pb.width(), q->w * 1.25, 1e-6);
  rt().input().touch(engine::TouchPhase::Ended, c.x, c.y);
  rt().tick();
  EXPECT_FALSE(kb->previewShown());
  // Keys with an action or an input of their own show none.
  auto sp = keyOf("space")->centre();
  rt().input().touch(engine::TouchPhase::Began, sp.x, sp.y);
  rt().tick();
  EXPECT_FALSE(kb->previewShown());
  rt().input().touch(engine::TouchPhase::Ended, sp.x, sp.y);
  rt().tick();
  EXPECT_EQ(kb->getBuffer(), "q ");
}

TEST_F(KeysTest, NumberInputGetsTheNumberPadWithoutPreview) {
  makeKeyboard("number");
  open();
  EXPECT_EQ(kb->layoutOnScreen(), "number");
  EXPECT_EQ(kb->numRowKey, 4);
  auto k = keyOf("7")->centre();
  rt().input().touch(engine::TouchPhase::Began, k.x, k.y);
  rt().tick();
  EXPECT_FALSE(kb->previewShown());
  rt().input().touch(engine::TouchPhase::Ended, k.x, k.y);
  rt().tick();
  typeKeys({"0", "space", "-", "del"});
  EXPECT_EQ(kb->getBuffer(), "70 ");
}

TEST_F(KeysTest, DoneHidesAndTheBoxKeepsItsTextForLaterEditing) {
  makeKeyboard();
  open();
  typeKeys({"h", "i"});
  tapKey("done");
  advance(300);
  EXPECT_FALSE(kb->isShow);
  EXPECT_FALSE(kb->input);
  EXPECT_EQ(box->getText(), "hi");
  EXPECT_FALSE(kb->textCursorVisible());
  // Touching the box again continues with that text.
  auto b = box->bg->contentBounds();
  tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  advance(300);
  EXPECT_TRUE(kb->isShow);
  EXPECT_EQ(kb->getBuffer(), "hi");
  tapKey("m");
  EXPECT_EQ(box->getText(), "him");
}

TEST_F(KeysTest, TouchNobodyTakesHidesTheKeyboard) {
  makeKeyboard();
  open();
  // Between the keys: swallowed, the keyboard stays.
  tap(400, 256);
  advance(300);
  EXPECT_TRUE(kb->isShow);
  // Above it, on nothing: hidden.
  tap(100, 30);
  advance(300);
  EXPECT_FALSE(kb->isShow);
  EXPECT_FALSE(kb->view->isVisible);
}

TEST_F(KeysTest, ShowAndHideAnimate) {
  bool shown = false, hidden = false;
  kb = game::keyboardFactory::create({.bmfFont = game::loadedAssets().bmf.arial,
                                      .bmfSize = 75,
                                      .onShow = [&] { shown = true; },
                                      .onHide = [&] { hidden = true; },
                                      .keyControllerOk = "select"});
  box = game::newTextBox({.keyboard = kb, .width = 400, .height = 55, .bmfFont = game::loadedAssets().bmf.arial});
  EXPECT_DOUBLE_EQ(kb->view->y, 240);
  EXPECT_DOUBLE_EQ(kb->view->alpha, 0);
  box->setFocus();
  advance(100);
  EXPECT_FALSE(kb->isShow);
  EXPECT_GT(kb->view->y, 0);
  advance(200);
  EXPECT_TRUE(kb->isShow);
  EXPECT_TRUE(shown);
  EXPECT_DOUBLE_EQ(kb->view->y, 0);
  EXPECT_DOUBLE_EQ(kb->view->alpha, 1);
  kb->hide();
  EXPECT_FALSE(kb->isShow);  // from the start of hiding
  advance(250);
  EXPECT_TRUE(hidden);
  EXPECT_DOUBLE_EQ(kb->view->y, 240);
  EXPECT_DOUBLE_EQ(kb->view->alpha, 0);
}

// ---------------------------------------------------------------------------------------
// Key-controller navigation

TEST_F(KeysTest, UpAndDownTakeTheNearestKeyOfTheNextRow) {
  makeKeyboard();
  open();
  struct Case {
    int row, index;
    std::string dir;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {1, 10, "down", "l"},    // from "p"
      {3, 9, "down", "done"},  // from "del"
      {1, 1, "up", "q"},       // clamped at the top
      {4, 6, "down", "done"},  // and at the bottom
      {2, 1, "up", "w"},       // "a" sits between "q" and "w": the right-most wins
      {4, 3, "up", "v"},       // "space" (centre 360) between "c" 320 and "v" 400: the right-most
  };
  for (const auto& c : cases) {
    press("right");  // something highlighted
    kb->currentRowKey = c.row;
    kb->currentKeyInRow = c.index;
    press(c.dir);
    auto h = kb->highlightedKey();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->def.label, c.expected) << "from " << c.row << "," << c.index << " " << c.dir;
  }
}

TEST_F(KeysTest, HoldingRightRunsThroughEveryKeyAndStopsAtTheLast) {
  makeKeyboard();
  open();
  key("right", "began");
  EXPECT_EQ(kb->highlightedKey()->def.label, "q");  // the first arrow highlights key 1
  int moves = 0;
  std::pair<int, int> last{1, 1};
  for (int i = 0; i < 200; ++i) {
    rt().tick();
    std::pair<int, int> now{kb->currentRowKey, *kb->currentKeyInRow};
    if (now != last) ++moves;
    last = now;
  }
  key("right", "ended");
  // 10 + 9 + 9 + 6 keys: 33 steps from "q" to "done", and it stays there.
  EXPECT_EQ(moves, 33);
  EXPECT_EQ(kb->highlightedKey()->def.label, "done");
  // The key left behind gets its colour back; the highlighted one is grey 155.
  EXPECT_NEAR(kb->key(1, 1)->face->fillColor().r, 75 / 255.0, 1e-9);
  EXPECT_NEAR(kb->highlightedKey()->face->fillColor().r, 155 / 255.0, 1e-9);
  // Left wraps to the end of the row above.
  kb->currentRowKey = 2;
  kb->currentKeyInRow = 1;
  press("left");
  EXPECT_EQ(kb->highlightedKey()->def.label, "p");
}

TEST_F(KeysTest, ArrowRepeatWaits250ThenSteps120) {
  makeKeyboard();
  open();
  const double t0 = rt().clock().now();
  key("right", "began");
  std::vector<double> at;
  int lastIdx = *kb->currentKeyInRow;
  while (rt().clock().now() - t0 < 700) {
    rt().tick();
    if (*kb->currentKeyInRow != lastIdx) at.push_back(rt().clock().now() - t0);
    lastIdx = *kb->currentKeyInRow;
  }
  key("right", "ended");
  ASSERT_GE(at.size(), 4u);
  EXPECT_GE(at[0], 250 - 1e-6);
  EXPECT_LT(at[0], 250 + 34);
  EXPECT_NEAR(at[1] - at[0], 120, 34);
  EXPECT_NEAR(at[3] - at[0], 360, 34);
  const int stopped = *kb->currentKeyInRow;
  advance(500);
  EXPECT_EQ(*kb->currentKeyInRow, stopped);
}

TEST_F(KeysTest, SelectPressesTheHighlightedKey) {
  makeKeyboard();
  open();
  press("down");  // highlights "q"
  press("right");
  ASSERT_EQ(kb->highlightedKey()->def.label, "w");
  key("select", "began");
  rt().tick();
  EXPECT_NEAR(kb->highlightedKey()->face->fillColor().b, 240 / 255.0, 1e-9);  // pressed look
  key("right", "began");                                                      // ignored while select is held
  key("right", "ended");
  EXPECT_EQ(kb->highlightedKey()->def.label, "w");
  key("select", "ended");
  rt().tick();
  EXPECT_EQ(kb->getBuffer(), "w");
  EXPECT_NEAR(kb->highlightedKey()->face->fillColor().r, 155 / 255.0, 1e-9);
  // Held select on "del" repeats like a held finger.
  kb->setBuffer("abcdef");
  kb->currentRowKey = 3;
  kb->currentKeyInRow = 8;
  press("right");
  ASSERT_EQ(kb->highlightedKey()->def.label, "del");
  key("select", "began");
  advance(400);
  key("select", "ended");
  EXPECT_LT(kb->getBuffer().size(), 6u);
  // Keys outside the map act by their name; "select1" (the default) is nothing here.
  press("back");
  advance(300);
  EXPECT_FALSE(kb->isShow);
  EXPECT_EQ(box->getText(), kb->getBuffer());
}

TEST_F(KeysTest, ShowingTwiceStillReactsOncePerTouchAndKey) {
  makeKeyboard();
  open();
  box->setFocus();  // a second touch on the box
  advance(300);
  box->setFocus();
  advance(300);
  tapKey("a");
  EXPECT_EQ(kb->getBuffer(), "a");
  press("right");
  press("right");
  EXPECT_EQ(kb->highlightedKey()->def.label, "w");
}

TEST_F(KeysTest, DumpShowsStateLayoutBufferAndHighlight) {
  EXPECT_EQ(game::dumpKeyboard()["shown"], false);  // before the loading scene made it
  kb = game::createKeyBoard();
  EXPECT_EQ(game::Key_board(), kb);
  EXPECT_EQ(game::createKeyBoard(), kb);  // made once
  box = game::newTextBox({.keyboard = kb,
                          .width = 400,
                          .height = 55,
                          .bmfFont = game::loadedAssets().bmf.arial,
                          .bmfSize = 70,
                          .base = 4});
  EXPECT_EQ(game::dumpKeyboard()["shown"], false);
  open();
  tapKey("x");
  press("right");
  auto d = game::dumpKeyboard();
  EXPECT_EQ(d["shown"], true);
  EXPECT_EQ(d["layout"], "alpha1");
  EXPECT_EQ(d["buffer"], "x");
  EXPECT_EQ(d["highlighted"], "q");
}

namespace keystest {
namespace {

// Every layout drawn over a box, shift off and on, for people to look at; and every label
// drawn in full (a character the font lacks would leave a key blank).
TEST_F(KeysTest, EveryLayoutDrawsAllItsLabels) {
  const fs::path out = fs::path(REEFBITE_BINARY_DIR) / "screenshots";
  fs::create_directories(out);
  makeKeyboard();
  open();
  typeKeys({"h", "i"});
  auto shoot = [&](const std::string& name) {
    advance(100);
    const auto file = out / ("keys_keyboard_" + name + ".png");
    rt().display().screenshot(file.string());
    EXPECT_TRUE(fs::exists(file)) << file;
    for (const auto& row : kb->rows())
      for (const auto& k : row) {
        size_t drawn = 0;
        for (const auto& g : k->bmfLabel->letter()) drawn += g->charKey != "32";
        size_t wanted = 0;
        for (const auto& c : utf8::chars(k->shownLabel)) wanted += c != " ";
        EXPECT_EQ(drawn, wanted) << name << ": key \"" << k->shownLabel << "\"";
      }
  };
  shoot("alpha1");
  tapKey("↑");
  shoot("alpha1_shift");
  tapKey("↑");
  tapKey(".?123");
  shoot("symbol1");
  tapKey("→");
  shoot("symbol2");
  tapKey("ABC");
  tapKey("ENG");
  tapKey("ê");
  shoot("alpha2");
  tapKey("↑");
  shoot("alpha2_shift");
  tapKey("↑");
  tapKey(".?123");
  shoot("symbol1_vi");
  // A key held: its preview above it.
  auto c = keyOf("@")->centre();
  rt().input().touch(engine::TouchPhase::Began, c.x, c.y);
  shoot("symbol1_preview");
  rt().input().touch(engine::TouchPhase::Ended, c.x, c.y);
  kb->hide();
  advance(300);
  box.reset();
  makeKeyboard("number");
  open();
  shoot("number");
}

}  // namespace
}  // namespace keystest

namespace keystest {
namespace {

TEST_F(KeysTest, InsideAModalPopupTheKeysStillTakeTouches) {
  rt().scenes().registerScene("test.base", [] { return std::make_shared<engine::Scene>(); });
  rt().scenes().registerScene("test.popup", [] { return std::make_shared<engine::Scene>(); });
  rt().scenes().gotoScene("test.base");
  ASSERT_TRUE(rt().scenes().showOverlay("test.popup", {.isModal = true, .effect = "", .time = 0}));
  makeKeyboard();
  rt().scenes().overlay()->view()->insert(box);
  open();
  EXPECT_EQ(kb->view->parent().lock(), rt().scenes().overlay()->view());
  tapKey("o");
  tapKey("k");
  EXPECT_EQ(box->getText(), "ok");
  // The popup goes while the keyboard is up: the next key finds it gone and hides it.
  rt().scenes().hideOverlay();
  rt().tick();
  press("right");
  EXPECT_FALSE(kb->isShow);
  EXPECT_FALSE(kb->input);
}

}  // namespace
}  // namespace keystest

// Text typed on a physical keyboard goes into the same buffer, within the same cap, only
// while an input is attached: printable characters and Vietnamese letters, no control
// characters, no broken ones; a number box takes only what its pad has. Backspace held
// repeats as the on-screen key does.
TEST_F(KeysTest, TypedTextFillsTheSameBufferWithinItsCap) {
  makeKeyboard();
  EXPECT_FALSE(rt().input().text("early")) << "no input attached";
  EXPECT_FALSE(rt().input().textInput());
  open();
  ASSERT_TRUE(rt().input().textInput());
  struct Case {
    std::string typed, buffer;
  } cases[] = {
      {"Desk Player", "Desk Player"},
      {"\x01\x1b\x7f\n", "Desk Player"},                              // control characters
      {" C\xc3\xa1 ph\xc3\xaa", "Desk Player C\xc3\xa1 ph\xc3\xaa"},  // " Cá phê"
      {"\xc2\x85\xe1\xbb", "Desk Player C\xc3\xa1 ph\xc3\xaa"},       // a C1 control, a cut character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_TRUE(rt().input().text(c.typed));
    EXPECT_EQ(kb->getBuffer(), c.buffer);
    EXPECT_EQ(box->getText(), c.buffer);
  }
  rt().input().text(std::string(300, 'z'));
  EXPECT_EQ(kb->getBuffer().size(), game::Keyboard::kMaxBufferBytes);
  tapKey("a");
  EXPECT_EQ(kb->getBuffer().size(), game::Keyboard::kMaxBufferBytes) << "the on-screen keys keep the same cap";

  kb->setBuffer("abcdefghij");
  rt().input().key(engine::KeyPhase::Down, "deleteBack");
  EXPECT_EQ(kb->getBuffer(), "abcdefghi");
  advance(200);
  EXPECT_EQ(kb->getBuffer(), "abcdefghi");
  advance(200);  // 230 ms and then every 70
  EXPECT_LT(kb->getBuffer().size(), 9u);
  rt().input().key(engine::KeyPhase::Up, "deleteBack");
  const auto left = kb->getBuffer();
  advance(300);
  EXPECT_EQ(kb->getBuffer(), left);

  kb->hide();
  EXPECT_FALSE(rt().input().textInput());
  EXPECT_FALSE(rt().input().text("late"));

  makeKeyboard("number");
  open();
  rt().input().text("12a-3.x#");
  EXPECT_EQ(kb->getBuffer(), "12-3.#");
}

}  // namespace
}  // namespace keystest

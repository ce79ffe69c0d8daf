// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "game/support/lib_function_text.h"
#include "game/support/lib_string.h"

using game::libString::splitBySub;
using Pieces = std::vector<std::string>;

// Each row pins one rule: the second argument is a set of single characters, runs of separators
// and separators at either end yield no empty pieces, and text without a separator comes back
// whole.
TEST(SplitBySub, SplittingRules) {
  struct Case {
    std::string text, seps;
    Pieces expected;
  };
  // With "~#" the text "x1#y1~x2#y2" is cut at either character, giving four pieces; with "~"
  // alone the "#" stays inside its two pieces.
  const Case cases[] = {
      {"a.b.c", ".", {"a", "b", "c"}},
      {"a..b", ".", {"a", "b"}},
      {".a.b.", ".", {"a", "b"}},
      {"a|b", "~", {"a", "b"}},  // the bar always separates
      {"abc", ".", {"abc"}},     // no separator: one piece
      {"", ".", {}},
      {"...", ".", {}},
      {"|~|", "~", {}},
      {"a*b.c", ".", {"a*b", "c"}},  // "." is a dot, nothing more
      {"x1#y1~x2#y2", "~", {"x1#y1", "x2#y2"}},
      {"x1#y1~x2#y2", "~#", {"x1", "y1", "x2", "y2"}},
      {"Tất.cả", ".", {"Tất", "cả"}},  // UTF-8 pieces stay whole
      {"a.b", "", {"a.b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.seps);
    EXPECT_EQ(splitBySub(c.text, c.seps), c.expected);
  }
  // An absent optional gives an empty list, just as empty text does, so callers can loop over the
  // result without checking first.
  EXPECT_TRUE(splitBySub(std::optional<std::string>(), "~").empty());
  EXPECT_EQ(splitBySub(std::optional<std::string>("a~b"), "~"), (Pieces{"a", "b"}));
}

TEST(SplitStringReturnByte, WholeCharacters) {
  using game::libFunction::splitStringReturnByte;
  using Chars = std::vector<std::vector<int>>;
  // Expected values are unsigned bytes: "\xE1" must come back as 225, not as the negative number a
  // signed char would give.
  EXPECT_EQ(splitStringReturnByte("12"), (Chars{{49}, {50}}));
  EXPECT_EQ(splitStringReturnByte("\xE1\xBA\xA1"), (Chars{{225, 186, 161}}));  // "ạ"
  // The literal is broken in two because "a" is a hex digit and would otherwise be read as part of
  // the \xA0 escape.
  EXPECT_EQ(splitStringReturnByte("\xC3\xA0"
                                  "a"),
            (Chars{{195, 160}, {97}}));                                                   // "à" then "a"
  EXPECT_EQ(splitStringReturnByte("\xC4\x91\xC6\xB0"), (Chars{{196, 145}, {198, 176}}));  // "đư"
  EXPECT_EQ(splitStringReturnByte("\xE1\xBA\xA1\xE1\xBB\x87"), (Chars{{225, 186, 161}, {225, 187, 135}}));
  EXPECT_EQ(splitStringReturnByte("\xC5\xA8"), (Chars{{197, 168}}));  // "Ũ"
  EXPECT_TRUE(splitStringReturnByte("").empty());
}

TEST(SplitStringReturnByte, MalformedTextStaysInsideItsBytes) {
  using game::libFunction::splitStringReturnByte;
  using Chars = std::vector<std::vector<int>>;
  EXPECT_EQ(splitStringReturnByte("a\xE1"), (Chars{{97}, {225}}));    // lead byte at the end
  EXPECT_EQ(splitStringReturnByte("\xE1\xBA"), (Chars{{225, 186}}));  // cut short
  EXPECT_EQ(splitStringReturnByte("\x80\x80"
                                  "a"),
            (Chars{{128}, {128}, {97}}));  // stray continuations
  // every byte lands in exactly one character, whatever the input
  std::string all;
  // The counter is an int because an 8-bit one could never reach 256 and end the loop.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  size_t total = 0;
  for (const auto& c : splitStringReturnByte(all + all)) total += c.size();
  // 2 x 256 bytes went in, so a dropped or doubly counted byte changes the sum; the order of the
  // bytes is not checked here.
  EXPECT_EQ(total, 512u);
}

TEST(TextHelpers, TrimAndSpecialCharacters) {
  using game::libFunction::checkCharSpecial;
  using game::libFunction::trim;
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim("  a b \t\n"), "a b");
  EXPECT_EQ(trim("ab"), "ab");
  struct Case {
    std::optional<std::string_view> text;
    bool special;
  };
  const Case cases[] = {
      {"!", true},         {"/x", true}, {":", true},          {"@", true},        {"[", true},
      {"`", true},         {"{", true},  {"~", true},          {"\xC2\xA9", true}, {"\xE2\x80\x9C", true},
      {"a", false},        {"Z", false}, {"0", false},         {"9", false},       {" ", false},
      {"\xC3\xA0", false}, {"", false},  {std::nullopt, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? std::string(*c.text) : "absent");
    EXPECT_EQ(checkCharSpecial(c.text), c.special);
  }
}

TEST(CreatePathImage, NumbersGoBeforeTheExtension) {
  using game::libFunction::createPathImage;
  EXPECT_EQ(createPathImage("images/img_bom_.png", 6),
            (Pieces{"images/img_bom_1.png", "images/img_bom_2.png", "images/img_bom_3.png", "images/img_bom_4.png",
                    "images/img_bom_5.png", "images/img_bom_6.png"}));
  // A vector supplies the exact numbers to insert, whereas a plain int is a count that runs from
  // 1.
  EXPECT_EQ(createPathImage("images/img_soap.png", std::vector<int>{2, 8}),
            (Pieces{"images/img_soap2.png", "images/img_soap8.png"}));
  EXPECT_EQ(createPathImage("img_fish1_.png", 27).back(), "img_fish1_27.png");
  EXPECT_TRUE(createPathImage("images/a.png", 0).empty());
  EXPECT_EQ(createPathImage("ab", 1), (Pieces{"1ab"}));  // shorter than an extension: no crash
}

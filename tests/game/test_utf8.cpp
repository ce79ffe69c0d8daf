// SPDX-License-Identifier: GPL-3.0-or-later
// One rule for a character everywhere: the splitter itself, the image-digit text, the bitmap
// font's glyph keys, the password mask and the score list's field caps count alike.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/runtime.h"
#include "game/services/score_client.h"
#include "game/support/bmf_font.h"
#include "game/support/lib_function_text.h"
#include "game/support/text_image.h"
#include "game/support/utf8.h"

namespace {

struct Case {
  std::string text;
  std::size_t chars;
};

// Counts of 1, 2 or 3, so that 30 characters are a whole number of copies.
const std::vector<Case> kCases = {
    {"\xE2\x82\xAC"
     "5",
     2},                      // €5: a three-byte symbol the Vietnamese letters do not lead with
    {"\xE2\x86\x90", 1},      // ←
    {"\xE1\xBA\xA1", 1},      // ạ
    {"\xC5\xA8", 1},          // Ũ
    {"\xF0\x9D\x84\x9E", 1},  // a four-byte character
    {"ti\xE1\xBB\x85", 3},    // tiễ
    {"a\xE1", 2},             // a lead byte with nothing after it
    {"\x80\x80"
     "a",
     3},  // stray continuation bytes
};

TEST(Utf8, EveryDoorCountsACharacterAlike) {
  engine::rt().reset();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(game::utf8::length(c.text), c.chars);
    std::string joined;
    for (const auto& ch : game::utf8::chars(c.text)) joined += ch;
    EXPECT_EQ(joined, c.text);
    EXPECT_EQ(game::utf8::mask(c.text), std::string(c.chars, '*'));
    EXPECT_EQ(game::libFunction::splitStringReturnByte(c.text).size(), c.chars);
    EXPECT_EQ(game::libBmf::splitChars(c.text).size(), c.chars);
    EXPECT_EQ(game::libTextImage::newTextImage(nullptr, c.text, "images/char_")->txt.size(), c.chars);

    // A name is cut to 30 characters, whole ones, while the list reply is read.
    std::string thirty;
    for (std::size_t i = 0; i < 30 / c.chars; ++i) thirty += c.text;
    const auto list = game::scoreClient::readList(thirty + c.text + "#10#2027-01-01#here");
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(list.records[0][0], thirty);
    EXPECT_TRUE(list.clipped);
  }
  engine::rt().reset();
}

TEST(Utf8, CutsNeverPartACharacter) {
  const std::string euro = "\xE2\x82\xAC";
  EXPECT_EQ(game::utf8::prefix(euro + euro, 2, 5), euro);  // the bytes run out inside the second
  EXPECT_EQ(game::utf8::prefix(euro + "ab", 2, 99), euro + "a");
  EXPECT_EQ(game::utf8::prefix("", 3, 3), "");
  EXPECT_EQ(game::utf8::dropLast("a" + euro), "a");
  EXPECT_EQ(game::utf8::dropLast("a\xE2\x82"), "a");  // a character cut short goes whole
}

TEST(Utf8, OnlyWholePrintableCharactersCanBeTyped) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a", true},     {" ", true},         {"\xE2\x82\xAC", true}, {"\xC2\xA0", true},  // no-break space
      {"\t", false},   {"\x7F", false},     {"\xC2\x85", false},                         // C1
      {"\x80", false}, {"\xE2\x82", false}, {"ab", false},          {"", false},
  };
  for (const auto& [c, ok] : cases) EXPECT_EQ(game::utf8::isPrintable(c), ok) << c;
}

}  // namespace

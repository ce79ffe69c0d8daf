// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "engine/net/url.h"

TEST(UrlEncode, KeepsLettersDigitsAndTheUnreservedMarks) {
  struct Case {
    const char* in;
    const char* unreserved;
    const char* out;
  };
  const Case cases[] = {
      {"abcXYZ019", "-_.~", "abcXYZ019"},
      {"a-b_c.d~e", "-_.~", "a-b_c.d~e"},
      {"a b&c=d/e?f", "-_.~", "a%20b%26c%3Dd%2Fe%3Ff"},
      {"a-b c", "", "a%2Db%20c"},
      {"a b", " ", "a b"},
      {"\xC3\xA1", "-_.~", "%C3%A1"},  // UTF-8 bytes one by one
      {"", "-_.~", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::urlEncode(c.in, c.unreserved), c.out) << c.in;
  // A NUL byte in the text is encoded even though a string_view of the marks ends in one.
  EXPECT_EQ(engine::urlEncode(std::string_view("a\0b", 3)), "a%00b");
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding what the game's encoding sends, and reading query strings.
#include <gtest/gtest.h>

#include "server/lib/query.h"

using namespace reefbite::server;

// Pins down how query strings are read, mostly at their edges. decodeFormValue undoes the encoding
// or gives nothing, parseQuery applies the same strictness to a whole target, and rawQueryValue
// picks out one value undecoded and tolerates faults elsewhere. The cases share no state.
TEST(DecodeFormValue, UndoesTheGameEncodingExactlyOnce) {
  const struct {
    const char* sent;
    const char* decoded;
  } cases[] = {
      {"Blue+Fish+7", "Blue Fish 7"},
      {"C%C3%A1", "C\xC3\xA1"},  // "Cá"
      {"c%c3%a1", "c\xC3\xA1"},  // lower-case hex reads the same
      {"x%2D1", "x-1"},
      {"a%0D%0Ab", "a\r\nb"},
      {"%2B", "+"},
      {"%2541", "%41"},  // never decoded twice
      {"", ""},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeFormValue(c.sent);
    ASSERT_TRUE(decoded.has_value()) << c.sent;
    EXPECT_EQ(*decoded, c.decoded) << c.sent;
  }
}

// An escape needs two hex digits: "%4" ends too soon, and "%1G" fails on its second.
TEST(DecodeFormValue, RefusesBrokenEscapes) {
  for (const char* sent : {"%", "%4", "a%4", "%ZZ", "%G1", "%1G", "100%"}) {
    EXPECT_FALSE(decodeFormValue(sent).has_value()) << sent;
  }
}

TEST(ParseQuery, KeepsOrderAndDecodesKeysAndValues) {
  const auto params =
      parseQuery("/api/brinovo/sendscore.php?username=Blue+Fish+7&score=10&devicename=SM%2DG960F&resolution=1080x2400");
  ASSERT_TRUE(params.has_value());
  ASSERT_EQ(params->items.size(), 4u);
  EXPECT_EQ(params->items[0].first, "username");
  EXPECT_EQ(*params->find("username"), "Blue Fish 7");
  EXPECT_EQ(*params->find("devicename"), "SM-G960F");
  EXPECT_EQ(*params->find("resolution"), "1080x2400");
  // A missing key gives a null pointer, so check before dereferencing when a key may be absent.
  EXPECT_EQ(params->find("missing"), nullptr);
}

TEST(ParseQuery, EdgeShapes) {
  EXPECT_TRUE(parseQuery("/p")->items.empty());
  EXPECT_TRUE(parseQuery("/p?")->items.empty());
  // Empty parts between & are skipped, a key without = has an empty value, and only the first =
  // splits, so c holds "1=2".
  const auto sparse = parseQuery("/p?&a&&b=&c=1=2");
  ASSERT_TRUE(sparse.has_value());
  EXPECT_EQ(*sparse->find("a"), "");
  EXPECT_EQ(*sparse->find("b"), "");
  EXPECT_EQ(*sparse->find("c"), "1=2");
  // A repeated key or a broken escape makes the whole query unreadable.
  EXPECT_FALSE(parseQuery("/p?username=a&username=b").has_value());
  // %6E is "n", so the second key decodes to username and counts as a repeat.
  EXPECT_FALSE(parseQuery("/p?username=a&user%6Eame=b").has_value());
  EXPECT_FALSE(parseQuery("/p?a=%zz").has_value());
}

TEST(RawQueryValue, FindsTheWholeKeyOnly) {
  // Holds a longer key ending in the wanted one, a broken escape and a repeat; the first exact
  // match still wins.
  const std::string target = "/adsmanager/getdata?xsecret_key=no&secret_key=ABC&devicename=100%&secret_key=second";
  const auto value = rawQueryValue(target, "secret_key");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, "ABC");
  EXPECT_FALSE(rawQueryValue("/adsmanager/getdata?appid=8", "secret_key").has_value());
  EXPECT_EQ(*rawQueryValue("/adsmanager/getdata?secret_key", "secret_key"), "");
}

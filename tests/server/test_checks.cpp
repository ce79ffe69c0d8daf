// SPDX-License-Identifier: GPL-3.0-or-later
// The upload rules, list fields, UTC periods and the rate limiter, without HTTP.
#include <gtest/gtest.h>

#include <string>

#include "server/lib/checks.h"
#include "server/lib/periods.h"
#include "server/lib/rate_limiter.h"

using namespace reefbite::server;

namespace {
// "ế": three bytes of UTF-8, as the Vietnamese keyboard produces.
const std::string kThreeByteLetter = "\xE1\xBA\xBF";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
}  // namespace

TEST(CheckName, FollowsTheGameChecksInOrder) {
  const struct {
    std::string raw;
    NameCheck expected;
  } cases[] = {
      {"Blue Fish 7", NameCheck::ok},
      {"C\xC3\xA1", NameCheck::ok},
      {"   ", NameCheck::empty},
      {"", NameCheck::empty},
      {"  Bob \t", NameCheck::ok},  // trimmed first
      {std::string(30, 'a'), NameCheck::ok},
      {std::string(31, 'a'), NameCheck::tooLong},
      {repeat(kThreeByteLetter, 10), NameCheck::ok},
      {repeat(kThreeByteLetter, 11), NameCheck::tooLong},
      {std::string(31, '.'), NameCheck::tooLong},  // length is checked before punctuation
      {"A.B", NameCheck::punctuation},
      {"a~b", NameCheck::punctuation},
      {"a#b", NameCheck::punctuation},
      {"a|b", NameCheck::punctuation},
      {"x' OR '1'='1", NameCheck::punctuation},
      {"a\nb", NameCheck::control},
      {std::string("a\0b", 3), NameCheck::control},
      {"a\x7f", NameCheck::control},
      {"\xC3", NameCheck::badUtf8},              // cut short
      {"\xC0\xAF", NameCheck::badUtf8},          // overlong "/"
      {"\xED\xA0\x80", NameCheck::badUtf8},      // surrogate
      {"\xF4\x90\x80\x80", NameCheck::badUtf8},  // past U+10FFFF
      {"\xF0\x9F\x90\x9F", NameCheck::ok},       // a fish emoji is not ASCII punctuation
      {"\xC2\x85x", NameCheck::control},         // U+0085, a C1 control
      {"a\xC2\x9F", NameCheck::control},         // U+009F
      {"\xC2\xA0x", NameCheck::ok},              // a no-break space beside a letter is fine
      {"\xE2\x80\xAE"
       "evil",
       NameCheck::bidi},  // U+202E right-to-left override
      {"a\xE2\x81\xA6"
       "b",
       NameCheck::bidi},  // U+2066 left-to-right isolate
      {"\xD8\x9C"
       "x",
       NameCheck::bidi},                                   // U+061C Arabic letter mark
      {"\xC2\xA0", NameCheck::invisible},                  // a no-break space alone
      {"\xE2\x80\x8B\xE3\x80\x80", NameCheck::invisible},  // zero-width space, ideographic space
      {"\xE3\x85\xA4", NameCheck::invisible},              // Hangul filler
      {"\xC2\xAD \xEF\xBB\xBF", NameCheck::invisible},     // soft hyphen, byte-order mark
      {"\xE1\xBA\xA1", NameCheck::ok},                     // a Vietnamese letter
      // Blank by their Unicode properties, not by a list of them.
      {"\xE1\xA0\x8B", NameCheck::invisible},          // U+180B, a Mongolian variation selector
      {"\xF0\x9B\xB2\xA0", NameCheck::invisible},      // U+1BCA0, a shorthand format control
      {"\xF0\x9D\x85\xB3", NameCheck::invisible},      // U+1D173, a musical format control
      {"\xEF\xBF\xB9", NameCheck::invisible},          // U+FFF9, an annotation anchor
      {repeat("\xCC\x81", 15), NameCheck::invisible},  // combining acute accents alone
      {"e\xCC\x81", NameCheck::ok},                    // the same accent on a letter
      {"a\xCC\x89", NameCheck::ok},                    // a Vietnamese tone mark, decomposed
      {"a\xEF\xBF\xBE", NameCheck::control},           // U+FFFE, a noncharacter
      {"a\xEF\xBF\xBF", NameCheck::control},           // U+FFFF
      {"a\xE2\x80\xA8"
       "b",
       NameCheck::control},  // U+2028 line separator
      {"a\xE2\x80\xA9"
       "b",
       NameCheck::control},  // U+2029 paragraph separator
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkName(trimSpace(c.raw)), c.expected) << "name: " << c.raw;
  }
}

TEST(CheckName, EveryAsciiPunctuationByteAndNoOther) {
  for (int b = 0x20; b < 0x7f; ++b) {
    const bool punctuation =
        (b >= 33 && b <= 47) || (b >= 58 && b <= 64) || (b >= 91 && b <= 96) || (b >= 123 && b <= 126);
    const std::string name = std::string("a") + static_cast<char>(b) + "b";
    EXPECT_EQ(checkName(name) == NameCheck::punctuation, punctuation) << "byte " << b;
  }
}

TEST(ParseScore, DigitsOnlyUpToTheCap) {
  EXPECT_EQ(parseScore("0", 1000), 0);
  EXPECT_EQ(parseScore("007", 1000), 7);
  EXPECT_EQ(parseScore("1000", 1000), 1000);
  for (const char* bad : {"", "-1", "+1", "1001", "1e3", "12a", " 1", "1.0", "0x10", "99999999999999999999999999"}) {
    EXPECT_FALSE(parseScore(bad, 1000).has_value()) << bad;
  }
}

TEST(Resolution, WidthXHeight) {
  EXPECT_TRUE(isValidResolution("1080x2400"));
  EXPECT_TRUE(isValidResolution("800x480"));
  for (const char* bad : {"", "x", "1080", "1080x", "x2400", "1080X2400", "a x b", "123456x1", "1x1x1", "-1x2"}) {
    EXPECT_FALSE(isValidResolution(bad)) << bad;
  }
}

TEST(CleanDeviceName, DropsWhatCannotBeShownAndCutsOnCharacterBoundaries) {
  EXPECT_EQ(cleanDeviceName("SM-G960F", 48), "SM-G960F");
  EXPECT_EQ(cleanDeviceName("a\r\nb\x01", 48), "ab");
  EXPECT_EQ(cleanDeviceName("ok\xFF\xC3", 48), "ok");
  EXPECT_EQ(cleanDeviceName("Pi\xC2\x85xel \xE2\x80\xAE"
                            "7",
                            48),
            "Pixel 7");
  // Five bytes allowed: "ab" and one three-byte letter fit, the second letter does not.
  EXPECT_EQ(cleanDeviceName("ab" + kThreeByteLetter + kThreeByteLetter, 5), "ab" + kThreeByteLetter);
  EXPECT_EQ(cleanDeviceName("abc", 0), "");
}

TEST(ListField, NeverHoldsASeparatorAndIsNeverEmpty) {
  EXPECT_EQ(listField("Pixel 7"), "Pixel 7");
  EXPECT_EQ(listField("Pixel|7"), "Pixel 7");
  EXPECT_EQ(listField("a~#|b"), "a b");
  EXPECT_EQ(listField("~#|"), "-");
  EXPECT_EQ(listField(""), "-");
  EXPECT_EQ(listField(" | x | "), "x");
  EXPECT_EQ(listField("a\nb"), "a b");
}

TEST(Periods, DaysAndWeeksAreUtcWithMondayFirst) {
  // 2026-12-21 is a Monday.
  const std::int64_t monday = 1797811200;
  ASSERT_EQ(utcDate(monday), "2026-12-21");
  EXPECT_EQ(dayStartUtc(monday), monday);
  EXPECT_EQ(dayStartUtc(monday + 86399), monday);
  EXPECT_EQ(dayStartUtc(monday + 86400), monday + 86400);
  EXPECT_EQ(weekStartUtc(monday), monday);
  EXPECT_EQ(weekStartUtc(monday - 1), monday - 7 * 86400);  // Sunday 23:59:59 belongs to the week before
  EXPECT_EQ(weekStartUtc(monday + 7 * 86400 - 1), monday);
  EXPECT_EQ(utcDate(monday + 6 * 86400 + 86399), "2026-12-27");
  EXPECT_EQ(utcDate(0), "1970-01-01");
  EXPECT_EQ(weekStartUtc(0), -3 * 86400);  // 1970-01-01 was a Thursday
  EXPECT_EQ(utcDate(-1), "1969-12-31");
  EXPECT_EQ(boardSince(Board::today, monday + 5), monday);
  EXPECT_EQ(boardSince(Board::thisWeek, monday + 3 * 86400), monday);
  EXPECT_LT(boardSince(Board::allTime, monday), 0);
}

TEST(RateLimiter, BurstThenSteadyRatePerAddress) {
  RateLimiter limiter(3, 6);  // one token every 10 s
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1", 0));
  EXPECT_FALSE(limiter.allow("10.0.0.1", 0));
  EXPECT_TRUE(limiter.allow("10.0.0.2", 0)) << "another address has its own bucket";
  EXPECT_FALSE(limiter.allow("10.0.0.1", 9999));
  EXPECT_TRUE(limiter.allow("10.0.0.1", 10000));
  EXPECT_FALSE(limiter.allow("10.0.0.1", 10000));
  // A long pause refills only up to the burst.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1", 10'000'000));
  EXPECT_FALSE(limiter.allow("10.0.0.1", 10'000'000));
  // A clock that steps back grants nothing extra.
  EXPECT_FALSE(limiter.allow("10.0.0.1", 5'000'000));
}

TEST(RateLimiter, TableStaysBoundedUnderManyAddresses) {
  RateLimiter limiter(2, 6, 100);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_TRUE(limiter.allow("a" + std::to_string(i), i)) << i;
    EXPECT_TRUE(limiter.allow("a" + std::to_string(i), i));
  }
  EXPECT_LE(limiter.tracked(), 100u);
  // The most recent address is still held to its limit.
  EXPECT_FALSE(limiter.allow("a999", 999));
}

TEST(RateLimiter, ZeroRateMeansNoLimit) {
  RateLimiter limiter(1, 0);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(limiter.allow("x", 0));
}

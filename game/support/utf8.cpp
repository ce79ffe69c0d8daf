// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/utf8.h"

#include <utility>

namespace game::utf8 {

namespace {
// Finds where UTF-8 characters begin and end, and builds counting, cutting, masking and case
// changes on that. charLength is the shared step: it takes the length announced by the lead byte
// and counts the continuation bytes really present. Inside the text it returns at least 1, which
// is what lets the loops over it end. Malformed text passes through in pieces; isPrintable is the
// one that rejects it.
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
// 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and above lie beyond the last code
// point, so they count as single bytes.
std::size_t announced(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;  // ASCII, stray continuation bytes and bytes that never lead
}

// The upper-case partners among the letters of more than one byte.
constexpr std::pair<std::string_view, std::string_view> kPartners[] = {{"ă", "Ă"}, {"â", "Â"}, {"ê", "Ê"}, {"ơ", "Ơ"},
                                                                       {"ô", "Ô"}, {"ư", "Ư"}, {"đ", "Đ"}};

// ASCII letters and the partners to upper case (up) or to lower case; the rest as it is.
std::string toCase(std::string_view text, bool up) {
  std::string out;
  // Both letters of each partner pair take two bytes, so the result is exactly as long as the
  // text.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = charLength(text, i);
    const std::string_view c = text.substr(i, n);
    i += n;
    if (n == 1) {
      const char ch = c[0];
      const bool flip = up ? (ch >= 'a' && ch <= 'z') : (ch >= 'A' && ch <= 'Z');
      out += flip ? static_cast<char>(up ? ch - 'a' + 'A' : ch - 'A' + 'a') : ch;
      continue;
    }
    std::string_view mapped = c;
    for (const auto& [lo, hi] : kPartners)
      if (c == (up ? lo : hi)) mapped = up ? hi : lo;
    out += mapped;
  }
  return out;
}
}  // namespace

std::size_t charLength(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  const std::size_t n = announced(static_cast<unsigned char>(text[i]));
  // The lead byte counts even when nothing valid follows. The bytes E2 82 at the end of a text
  // give 2 although 3 are announced; E2 followed by "a" gives 1.
  std::size_t len = 1;
  while (len < n && i + len < text.size() && isContinuation(static_cast<unsigned char>(text[i + len]))) ++len;
  return len;
}

std::vector<std::string> chars(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = charLength(text, i);
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += charLength(text, i)) ++count;
  return count;
}

std::string_view prefix(std::string_view text, std::size_t maxChars, std::size_t maxBytes) {
  std::size_t n = 0, count = 0;
  while (n < text.size() && count < maxChars) {
    const std::size_t len = charLength(text, n);
    // Stops at the first character that does not fit, without trying shorter ones after it: "€5"
    // with maxBytes 2 gives an empty prefix, with 3 it gives "€".
    if (n + len > maxBytes) break;
    n += len;
    ++count;
  }
  return text.substr(0, n);
}

std::string dropLast(std::string_view text) {
  std::size_t last = 0;
  // After the loop, last is the byte offset where the final character starts.
  for (std::size_t i = 0; i < text.size(); i += charLength(text, i)) last = i;
  return std::string(text.substr(0, last));
}

std::string mask(std::string_view text) { return std::string(length(text), '*'); }

bool isPrintable(std::string_view c) {
  // Exactly one character may be given: "ab" fails because its first character is 1 byte long and
  // the view is 2.
  if (c.empty() || charLength(c, 0) != c.size()) return false;
  const auto lead = static_cast<unsigned char>(c[0]);
  if (c.size() == 1) return lead >= 0x20 && lead != 0x7F && lead < 0x80;
  // U+0080 to U+009F are encoded as C2 80 to C2 9F.
  if (c.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0) return false;  // C1
  // Rejects a cut-off character: E2 82 passes the first test with length 2, but its lead byte
  // announces 3.
  return c.size() == announced(lead);
}

std::string upper(std::string_view text) { return toCase(text, true); }
std::string lower(std::string_view text) { return toCase(text, false); }

}  // namespace game::utf8

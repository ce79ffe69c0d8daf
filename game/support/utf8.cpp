// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/utf8.h"

#include <utility>

namespace game::utf8 {

namespace {
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
std::size_t announced(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;  // ASCII, stray continuation bytes and bytes that never lead
}

// The upper-case partners among the letters of more than one byte.
constexpr std::pair<std::string_view, std::string_view> kPartners[] = {{"ă", "Ă"}, {"â", "Â"}, {"ê", "Ê"}, {"ơ", "Ơ"},
                                                                       {"ô", "Ô"}, {"ư", "Ư"}, {"đ", "Đ"}};

template <class Fn>
std::string mapChars(std::string_view text, Fn fn) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = charLength(text, i);
    out += fn(text.substr(i, n));
    i += n;
  }
  return out;
}
}  // namespace

std::size_t charLength(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  const std::size_t n = announced(static_cast<unsigned char>(text[i]));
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
    if (n + len > maxBytes) break;
    n += len;
    ++count;
  }
  return text.substr(0, n);
}

std::string dropLast(std::string_view text) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); i += charLength(text, i)) last = i;
  return std::string(text.substr(0, last));
}

std::string mask(std::string_view text) { return std::string(length(text), '*'); }

bool isPrintable(std::string_view c) {
  if (c.empty() || charLength(c, 0) != c.size()) return false;
  const auto lead = static_cast<unsigned char>(c[0]);
  if (c.size() == 1) return lead >= 0x20 && lead != 0x7F && lead < 0x80;
  if (c.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0) return false;  // C1
  return c.size() == announced(lead);
}

std::string upper(std::string_view text) {
  return mapChars(text, [](std::string_view c) -> std::string {
    if (c.size() == 1) return std::string(1, (c[0] >= 'a' && c[0] <= 'z') ? static_cast<char>(c[0] - 'a' + 'A') : c[0]);
    for (const auto& [lo, up] : kPartners)
      if (c == lo) return std::string(up);
    return std::string(c);
  });
}

std::string lower(std::string_view text) {
  return mapChars(text, [](std::string_view c) -> std::string {
    if (c.size() == 1) return std::string(1, (c[0] >= 'A' && c[0] <= 'Z') ? static_cast<char>(c[0] - 'A' + 'a') : c[0]);
    for (const auto& [lo, up] : kPartners)
      if (c == up) return std::string(lo);
    return std::string(c);
  });
}

}  // namespace game::utf8

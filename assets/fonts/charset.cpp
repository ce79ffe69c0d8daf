// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/fonts/charset.hpp"

#include <algorithm>

namespace assetgen {

std::string utf8(std::uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

std::string charKey(std::uint32_t cp) {
  std::string key;
  for (unsigned char b : utf8(cp)) key += std::to_string(static_cast<int>(b));
  return key;
}

std::vector<std::uint32_t> fontCharset() {
  std::vector<std::uint32_t> cps;
  for (std::uint32_t c = 0x20; c <= 0x7E; ++c) cps.push_back(c);
  for (std::uint32_t c = 0xA1; c <= 0xFF; ++c) cps.push_back(c);
  // Vietnamese letters beyond Latin-1: ă Ă đ Đ ĩ Ĩ ũ Ũ ơ Ơ ư Ư and the tone block.
  for (std::uint32_t c :
       {0x102u, 0x103u, 0x110u, 0x111u, 0x128u, 0x129u, 0x168u, 0x169u, 0x1A0u, 0x1A1u, 0x1AFu, 0x1B0u})
    cps.push_back(c);
  for (std::uint32_t c = 0x1EA0; c <= 0x1EF9; ++c) cps.push_back(c);
  // Tone keys of the keyboard, arrows, currency and punctuation the texts may use.
  for (std::uint32_t c : {0x2C0u, 0x2CAu, 0x2CBu, 0x2DCu, 0x2C6u, 0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du,
                          0x2022u, 0x2026u, 0x20ACu, 0x2190u, 0x2191u, 0x2192u, 0x2193u})
    cps.push_back(c);
  return cps;
}

}  // namespace assetgen

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/net/url.h"

namespace engine {

std::string urlEncode(std::string_view text, std::string_view unreserved) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Worst case: every byte becomes three characters, so the appends never reallocate.
  out.reserve(text.size() * 3);
  // Unsigned keeps c >> 4 within 0 to 15 for bytes above 0x7F: 0xE9 gives %E9.
  for (unsigned char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // A zero byte is encoded even when unreserved contains one.
    if (alnum || (c != 0 && unreserved.find(static_cast<char>(c)) != std::string_view::npos)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace engine

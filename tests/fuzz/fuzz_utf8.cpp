// SPDX-License-Identifier: GPL-3.0-or-later
// The text splitters that walk UTF-8 byte by byte: the one character splitter (utf8.h) and
// what is built on it (libFunction's image-digit splitter, libBmf's glyph keys, the
// keyboard's tone rewrite), trim and libString's separator split. Any bytes, however malformed, must split without reading past the end, and
// the splitters that promise to keep every byte must give them all back.
#include <string>

#include "fuzz_common.h"
#include "game/support/bmf_font.h"
#include "game/support/lib_function_text.h"
#include "game/support/keyboard_tones.h"
#include "game/support/lib_string.h"
#include "game/support/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  namespace lf = game::libFunction;

  std::size_t total = 0;
  for (const auto& ch : lf::splitStringReturnByte(text)) {
    FUZZ_CHECK(!ch.empty());
    for (int b : ch) FUZZ_CHECK(b >= 0 && b <= 255);
    total += ch.size();
  }
  FUZZ_CHECK(total <= text.size());

  const std::string trimmed = lf::trim(text);
  FUZZ_CHECK(text.find(trimmed) != std::string_view::npos);
  lf::checkCharSpecial(text);

  // The first byte (when printable ASCII) serves as the separator set, as "." and "~#" do.
  const std::string_view seps = !text.empty() && text[0] > 32 && text[0] < 127 ? text.substr(0, 1) : ".";
  for (const auto& piece : game::libString::splitBySub(text, seps)) {
    FUZZ_CHECK(!piece.empty());
    FUZZ_CHECK(piece.find('|') == std::string::npos);
    FUZZ_CHECK(piece.find_first_of(seps) == std::string::npos);
    FUZZ_CHECK(text.find(piece) != std::string_view::npos);
  }

  std::string joined;
  for (const auto& c : game::libBmf::splitChars(text)) {
    FUZZ_CHECK(!c.bytes.empty() && c.bytes.size() <= 4);
    std::string key;
    for (unsigned char b : c.bytes) key += std::to_string(b);
    FUZZ_CHECK(key == c.key);
    joined += c.bytes;
  }
  FUZZ_CHECK(joined == text);

  namespace u8 = game::utf8;
  const auto chars = u8::chars(text);
  joined.clear();
  for (const auto& c : chars) {
    FUZZ_CHECK(!c.empty());
    joined += c;
  }
  FUZZ_CHECK(joined == text);
  FUZZ_CHECK(u8::length(text) == chars.size());
  FUZZ_CHECK(u8::mask(text) == std::string(chars.size(), '*'));
  const std::string shorter = u8::dropLast(text);
  FUZZ_CHECK(chars.empty() ? shorter.empty() : shorter + chars.back() == text);
  FUZZ_CHECK(u8::length(u8::upper(text)) == chars.size());
  FUZZ_CHECK(u8::length(u8::lower(text)) == chars.size());
  for (int sign = 2; sign <= 6; ++sign) game::applyTone(text, sign);
  return 0;
}

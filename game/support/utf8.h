// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text as whole UTF-8 characters: the one rule for where a character starts and ends,
// used wherever the game counts, cuts, masks or draws text by character.
//
// A lead byte owns as many following continuation bytes as it announces and as are really
// there; any byte that cannot start a character stands alone. So malformed text still
// splits into pieces that join back to the same bytes, and "€5" is two characters, "←" one.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace game::utf8 {

// The byte length of the character that starts at text[i] (0 at or past the end).
std::size_t charLength(std::string_view text, std::size_t i);
// The characters of a text.
std::vector<std::string> chars(std::string_view text);
std::size_t length(std::string_view text);
// The longest start of the text of at most maxChars characters and maxBytes bytes; it never
// parts a character.
std::string_view prefix(std::string_view text, std::size_t maxChars, std::size_t maxBytes);
// The text without its last character ("" stays "").
std::string dropLast(std::string_view text);
// One "*" per character.
std::string mask(std::string_view text);
// True for one whole, well-formed character that is not a control character (C0, DEL, C1).
bool isPrintable(std::string_view c);
// ASCII letters and the seven case partners (ă â ê ơ ô ư đ); every other character as it is,
// so a toned vowel never changes case.
std::string upper(std::string_view text);
std::string lower(std::string_view text);

}  // namespace game::utf8

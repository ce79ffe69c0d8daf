// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Vietnamese tone table of the on-screen keyboard: six forms of twelve vowels, each row
// the twelve lower-case letters followed by their twelve capitals, in the column order
// a ă â e ê o ô ơ i u ư y. Row 1 is the plain vowel; row n is what the tone key whose sign
// is n makes of it. A letter keeps its column in every row.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace game::keyboard_tones {

inline constexpr int kRows = 6;
inline constexpr int kLetters = 24;
using Row = std::array<std::string_view, kLetters>;

// Rows 1 to 6 (index 0 to 5).
const std::array<Row, kRows>& table();

// The column of a letter found in any row, or nullopt.
std::optional<int> column(std::string_view letter);
// The letter in a row (1..6) at a column (0..23); empty for anything out of range.
std::string_view letterAt(int row, int column);

}  // namespace game::keyboard_tones

namespace game {
// The tone key's rewrite of a buffer: scanning back from the end, a blank first means no
// change; the first vowel of the tone table found is replaced by its form in row `sign`.
std::string applyTone(std::string_view buffer, int sign);
}  // namespace game

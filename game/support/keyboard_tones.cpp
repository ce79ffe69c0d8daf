// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/keyboard_tones.h"

#include "game/support/utf8.h"

namespace game::keyboard_tones {

// Puts a tone on the last word of a typed buffer by table lookup. applyTone splits the buffer into
// UTF-8 characters and walks them from the end; column finds where a character sits in the table,
// and letterAt reads the same column in the row the sign asks for. The search covers every row, so
// a letter that already has a tone can take another or go back to plain. The table is built on
// first use and then only read.
const std::array<Row, kRows>& table() {
  static const std::array<Row, kRows> rows = {{
      {"a", "ă", "â", "e", "ê", "o", "ô", "ơ", "i", "u", "ư", "y",
       "A", "Ă", "Â", "E", "Ê", "O", "Ô", "Ơ", "I", "U", "Ư", "Y"},
      {"á", "ắ", "ấ", "é", "ế", "ó", "ố", "ớ", "í", "ú", "ứ", "ý",
       "Á", "Ắ", "Ấ", "É", "Ế", "Ó", "Ố", "Ớ", "Í", "Ú", "Ứ", "Ý"},
      {"à", "ằ", "ầ", "è", "ề", "ò", "ồ", "ờ", "ì", "ù", "ừ", "ỳ",
       "À", "Ằ", "Ầ", "È", "Ề", "Ò", "Ồ", "Ờ", "Ì", "Ù", "Ừ", "Ỳ"},
      {"ả", "ẳ", "ẩ", "ẻ", "ể", "ỏ", "ổ", "ở", "ỉ", "ủ", "ử", "ỷ",
       "Ả", "Ẳ", "Ẩ", "Ẻ", "Ể", "Ỏ", "Ổ", "Ở", "Ỉ", "Ủ", "Ử", "Ỷ"},
      {"ã", "ẵ", "ẫ", "ẽ", "ễ", "õ", "ỗ", "ỡ", "ĩ", "ũ", "ữ", "ỹ",
       "Ã", "Ẵ", "Ẫ", "Ẽ", "Ễ", "Õ", "Ỗ", "Ỡ", "Ĩ", "Ũ", "Ữ", "Ỹ"},
      {"ạ", "ặ", "ậ", "ẹ", "ệ", "ọ", "ộ", "ợ", "ị", "ụ", "ự", "ỵ",
       "Ạ", "Ặ", "Ậ", "Ẹ", "Ệ", "Ọ", "Ộ", "Ợ", "Ị", "Ụ", "Ự", "Ỵ"},
  }};
  return rows;
}

std::optional<int> column(std::string_view letter) {
  if (letter.empty()) return std::nullopt;
  for (const Row& row : table())
    for (int c = 0; c < kLetters; ++c)
      if (row[static_cast<size_t>(c)] == letter) return c;
  return std::nullopt;
}

std::string_view letterAt(int row, int col) {
  // Rows count from 1 but the array from 0: sign 3 at column 0 reads rows[2][0], "à".
  if (row < 1 || row > kRows || col < 0 || col >= kLetters) return {};
  return table()[static_cast<size_t>(row - 1)][static_cast<size_t>(col)];
}

}  // namespace game::keyboard_tones

namespace game {

std::string applyTone(std::string_view buffer, int sign) {
  auto cs = utf8::chars(buffer);
  for (size_t i = cs.size(); i-- > 0;) {
    if (cs[i] == " ") break;  // the tone belongs to the last word only
    // With "toan" and sign 2, "n" is in no row, "a" is column 0, and the result is "toán".
    if (auto col = keyboard_tones::column(cs[i])) {
      auto repl = keyboard_tones::letterAt(sign, *col);
      // A sign outside 1 to 6 leaves the buffer unchanged.
      if (repl.empty()) break;
      cs[i] = std::string(repl);
      std::string out;
      for (const auto& c : cs) out += c;
      return out;
    }
  }
  return std::string(buffer);
}

}  // namespace game

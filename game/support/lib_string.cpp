// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/lib_string.h"

#include <array>

namespace game::libString {

// Looks each byte up in a 256-entry table, so one pass over the text is enough however many
// separators are given.
std::vector<std::string> splitBySub(std::string_view text, std::string_view separators) {
  std::array<bool, 256> isSep{};
  isSep[static_cast<unsigned char>('|')] = true;
  for (char c : separators) isSep[static_cast<unsigned char>(c)] = true;

  std::vector<std::string> pieces;
  size_t start = 0;
  // The extra step at text.size() flushes a last piece with no separator after it.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSep[static_cast<unsigned char>(text[i])]) {
      if (i > start) pieces.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

}  // namespace game::libString

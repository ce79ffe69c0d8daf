// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text splitting for dotted text keys and the score server's replies.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace game::libString {

// The maximal runs of bytes that are neither '|' nor any byte of `separators`, in order.
// Separators are taken literally and are ASCII, so a multi-byte UTF-8 character is never cut.
// Runs of separators and separators at either end give no empty pieces.
std::vector<std::string> splitBySub(std::string_view text, std::string_view separators);

// An absent text gives an empty list. (A template so that a literal still picks the
// string_view form.)
template <class T>
requires std::same_as<std::remove_cvref_t<T>, std::optional<std::string>> std::vector<std::string> splitBySub(
    T&& text, std::string_view separators) {
  if (!text) return {};
  return splitBySub(std::string_view(*text), separators);
}

}  // namespace game::libString

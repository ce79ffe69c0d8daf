// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pure text helpers of libFunction: frame-name sequences, character splitting for
// image-digit texts, trimming and the punctuation check used by the name entry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::libFunction {

// "images/img_fish1_.png" with 3 gives "images/img_fish1_1.png" .. "images/img_fish1_3.png":
// the number goes between the name and its last four characters (the extension).
std::vector<std::string> createPathImage(std::string_view fileName, int count);
std::vector<std::string> createPathImage(std::string_view fileName, const std::vector<int>& frames);
std::vector<std::string> createPathImage(std::string_view fileName, const std::vector<std::string>& parts);

// Characters of a text (utf8.h), each as its byte values. Any byte sequence, however
// malformed, splits without reading past the end.
std::vector<std::vector<int>> splitStringReturnByte(std::string_view text);

// The text without leading and trailing white space.
std::string trim(std::string_view text);

// True when the first byte is ASCII punctuation or a symbol, or the lead byte 194 or 226;
// false for an absent or empty text.
bool checkCharSpecial(std::optional<std::string_view> text);

}  // namespace game::libFunction

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading JSON that comes from outside the program: files in the documents or config
// folder, server replies. Nesting is bounded before anything is built, so a file of
// 100 000 brackets is refused in one cheap pass instead of becoming a value that every
// later copy, comparison or dump walks recursively.
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Deep enough for every document the game reads or writes (the deepest is the ads
// configuration reply, five levels); far too shallow to hurt a recursive walk.
inline constexpr int kMaxJsonDepth = 32;

// Whether no array or object in text (outside strings) nests deeper than maxDepth. Does not
// check that the text is JSON at all.
bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// The parsed document; a discarded value (is_discarded()) when text is not JSON or nests
// deeper than maxDepth. Never throws.
nlohmann::json parseJson(std::string_view text, int maxDepth = kMaxJsonDepth);

}  // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the query strings the game sends. The game form-encodes names and device names
// (letters, digits kept; space as "+"; every other byte as "%XX"), so the server undoes
// exactly that, once, and refuses anything it cannot read unambiguously.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reefbite::server {

// "+" becomes a space, "%XX" (either case) the byte XX, anything else stays as it is.
// A "%" without two hex digits after it gives nullopt: guessing what was meant would let two
// different requests store the same name, or one request mean two things.
std::optional<std::string> decodeFormValue(std::string_view text);

struct QueryParams {
  std::vector<std::pair<std::string, std::string>> items;  // decoded, in request order
  const std::string* find(std::string_view key) const;
};

// The parameters of a request target such as "/a/b.php?x=1&y=2". Empty pieces ("a&&b") are
// skipped and a piece without "=" has an empty value. nullopt when an escape is broken or a
// key appears twice (which of the two would count is exactly the kind of doubt to refuse).
std::optional<QueryParams> parseQuery(std::string_view target);

// The raw (still encoded) value of the first `key=` piece of a target's query, if any.
std::optional<std::string_view> rawQueryValue(std::string_view target, std::string_view key);

}  // namespace reefbite::server

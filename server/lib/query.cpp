// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/query.h"

namespace reefbite::server {

namespace {

// Splits the query part of a request target into its "&" pieces and decodes the form encoding.
// Both entry points walk the same pieces: parseQuery decodes each key and value and refuses the
// whole query on one bad piece, while rawQueryValue compares undecoded bytes and returns a view
// into the caller's target, which must outlive it.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view queryOf(std::string_view target) {
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return {};
  auto query = target.substr(mark + 1);
  // A fragment is never sent by a well-behaved client; ignore it if one is.
  if (const auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  return query;
}

// Visits each non-empty piece in order and has no way to stop early, so callbacks keep a flag and
// ignore the pieces after it is set.
template <typename Fn>
void forEachPiece(std::string_view query, Fn&& fn) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto piece = query.substr(0, amp);
    if (!piece.empty()) fn(piece);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

std::optional<std::string> decodeFormValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // Both digits must lie inside the text: "%41" has size 3 and passes at i = 0, "%4" has size
      // 2 and is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

const std::string* QueryParams::find(std::string_view key) const {
  for (const auto& [k, v] : items) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::optional<QueryParams> parseQuery(std::string_view target) {
  QueryParams params;
  bool ok = true;
  forEachPiece(queryOf(target), [&](std::string_view piece) {
    if (!ok) return;
    const auto eq = piece.find('=');
    auto key = decodeFormValue(piece.substr(0, eq));
    auto value = decodeFormValue(eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1));
    // Keys are compared after decoding, so "a=1&%61=2" counts as a duplicate and is refused.
    if (!key || !value || params.find(*key) != nullptr) {
      ok = false;
      return;
    }
    params.items.emplace_back(std::move(*key), std::move(*value));
  });
  if (!ok) return std::nullopt;
  return params;
}

// The key is matched as written, so an escaped spelling of it is not found. Unlike in parseQuery,
// a repeated key is no error: the first one wins.
std::optional<std::string_view> rawQueryValue(std::string_view target, std::string_view key) {
  std::optional<std::string_view> found;
  forEachPiece(queryOf(target), [&](std::string_view piece) {
    if (found) return;
    if (piece.size() > key.size() && piece.substr(0, key.size()) == key && piece[key.size()] == '=') {
      found = piece.substr(key.size() + 1);
    } else if (piece == key) {
      // A bare key gives an empty value, distinct from the nullopt of an absent key.
      found = std::string_view{};
    }
  });
  return found;
}

}  // namespace reefbite::server

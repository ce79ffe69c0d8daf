// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the server accepts in an upload and what it lets into a list reply.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reefbite::server {

// The game refuses names longer than this many bytes of UTF-8; so does the server.
inline constexpr std::size_t kMaxNameBytes = 30;

enum class NameCheck {
  ok,
  empty,        // nothing left after trimming
  tooLong,      // over kMaxNameBytes bytes
  punctuation,  // an ASCII punctuation byte (33-47, 58-64, 91-96, 123-126)
  control,      // a control character (C0, DEL or C1), a noncharacter or a line or paragraph
                // separator: no keyboard of the game types one
  badUtf8,      // not UTF-8: the game only ever sends UTF-8 text
  bidi,         // a text-direction control (U+202E and the like): it would reorder the list
  invisible,    // only white space, default-ignorable and format characters, or combining
                // marks with nothing to combine with: the name would show blank
};

const char* describe(NameCheck check);

// ASCII white space removed at both ends, as the game trims before it checks.
std::string_view trimSpace(std::string_view text);

// The game's checks in the game's order (empty, length, punctuation), then the server's own.
// Takes the name already trimmed.
NameCheck checkName(std::string_view name);

bool isValidUtf8(std::string_view text);

// A score as the game sends it: decimal digits only (no sign, no spaces), at most maxScore.
std::optional<std::int64_t> parseScore(std::string_view text, std::int64_t maxScore);

// "<width>x<height>" in pixels, each 1 to 5 digits.
bool isValidResolution(std::string_view text);

// The device name as stored: invalid UTF-8, control and text-direction characters dropped, cut to at most
// maxBytes on a character boundary. The player's upload never fails over the model name.
std::string cleanDeviceName(std::string_view raw, std::size_t maxBytes);

// A field of a list reply. The game splits replies at "~", "#" and "|" and drops empty
// pieces, so a field holding one of them, or an empty field, would shift every field after
// it. Those bytes (and control bytes) become spaces, spaces are merged and trimmed, and an
// empty result becomes "-".
std::string listField(std::string_view text);

}  // namespace reefbite::server

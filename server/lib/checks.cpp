// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/checks.h"

#include <unicode/uchar.h>

#include <cstdint>

namespace reefbite::server {

namespace {

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
bool isPunctuation(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}
bool isSeparator(unsigned char c) { return c == '~' || c == '#' || c == '|'; }

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when it is not one
// (stray continuation bytes, overlong forms, surrogates, values past U+10FFFF, cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    len = 2;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    len = 3;
    if (b0 == 0xe0) lo = 0xa0;
    if (b0 == 0xed) hi = 0x9f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    len = 4;
    if (b0 == 0xf0) lo = 0x90;
    if (b0 == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  const auto b1 = static_cast<unsigned char>(text[i + 1]);
  if (b1 < lo || b1 > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if (b < 0x80 || b > 0xbf) return 0;
  }
  return len;
}

std::uint32_t codePoint(std::string_view text, std::size_t i, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + k])); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
    case 3: return ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) | (b(3) & 0x3f);
  }
}

bool isC1(std::uint32_t c) { return c >= 0x80 && c <= 0x9f; }

bool isBidiControl(std::uint32_t c) {
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Characters that draw nothing, by their Unicode properties: white space of every kind,
// default-ignorable code points (zero-width ones, joiners, variation selectors, fillers)
// and format characters. The braille blank has no such property but draws nothing too.
bool isBlank(std::uint32_t c) {
  const auto u = static_cast<UChar32>(c);
  return u_hasBinaryProperty(u, UCHAR_WHITE_SPACE) || u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         u_charType(u) == U_FORMAT_CHAR || c == 0x2800;
}

// A combining mark draws only on the character before it: a name of marks alone is blank.
bool isMark(std::uint32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// Code points meant never to be interchanged, and line or paragraph separators, which
// would break the list's one line per record.
bool isForbidden(std::uint32_t c) {
  const auto u = static_cast<UChar32>(c);
  const auto type = u_charType(u);
  return u_hasBinaryProperty(u, UCHAR_NONCHARACTER_CODE_POINT) || type == U_LINE_SEPARATOR ||
         type == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

const char* describe(NameCheck check) {
  switch (check) {
    case NameCheck::ok: return "ok";
    case NameCheck::empty: return "name is empty";
    case NameCheck::tooLong: return "name is longer than 30 bytes";
    case NameCheck::punctuation: return "name contains punctuation";
    case NameCheck::control: return "name contains a control character";
    case NameCheck::badUtf8: return "name is not UTF-8";
    case NameCheck::bidi: return "name contains a text-direction control";
    case NameCheck::invisible: return "name has no visible character";
  }
  return "bad name";
}

std::string_view trimSpace(std::string_view text) {
  while (!text.empty() && isAsciiSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && isAsciiSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

NameCheck checkName(std::string_view name) {
  if (name.empty()) return NameCheck::empty;
  if (name.size() > kMaxNameBytes) return NameCheck::tooLong;
  for (const char c : name) {
    if (isPunctuation(static_cast<unsigned char>(c))) return NameCheck::punctuation;
  }
  for (const char c : name) {
    if (isControl(static_cast<unsigned char>(c))) return NameCheck::control;
  }
  if (!isValidUtf8(name)) return NameCheck::badUtf8;
  bool visible = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto len = utf8SequenceLength(name, i);
    const auto c = codePoint(name, i, len);
    if (isC1(c)) return NameCheck::control;
    if (isBidiControl(c)) return NameCheck::bidi;
    if (isForbidden(c)) return NameCheck::control;
    visible = visible || (!isBlank(c) && !isMark(c));
    i += len;
  }
  return visible ? NameCheck::ok : NameCheck::invisible;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto len = utf8SequenceLength(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::optional<std::int64_t> parseScore(std::string_view text, std::int64_t maxScore) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked per digit so a long run of digits cannot overflow before the cap is seen.
    if (value > maxScore) return std::nullopt;
  }
  return value;
}

bool isValidResolution(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return false;
  const auto digits = [](std::string_view part) {
    if (part.empty() || part.size() > 5) return false;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  return digits(text.substr(0, x)) && digits(text.substr(x + 1));
}

std::string cleanDeviceName(std::string_view raw, std::size_t maxBytes) {
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    const auto len = utf8SequenceLength(raw, i);
    if (len == 0) {
      ++i;
      continue;
    }
    const auto c = codePoint(raw, i, len);
    if ((len == 1 && isControl(static_cast<unsigned char>(raw[i]))) || isC1(c) || isBidiControl(c)) {
      i += len;
      continue;
    }
    if (out.size() + len > maxBytes) break;
    out.append(raw.substr(i, len));
    i += len;
  }
  return std::string(trimSpace(out));
}

std::string listField(std::string_view text) {
  // A separator or control byte becomes a space ("Pixel|7" reads "Pixel 7"); runs of spaces
  // are merged and the ends trimmed, so the field is never empty or padded.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const char kept = (isSeparator(b) || isControl(b)) ? ' ' : c;
    if (kept == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(kept);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (trimSpace(out).empty()) return "-";
  return out;
}

}  // namespace reefbite::server

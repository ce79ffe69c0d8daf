// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small readers shared by the asset tests: the manifest and image sizes from file headers.
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace assettest {

// Reads the asset list and the files it names, for tests that compare the two. readManifest turns
// each line of the list into an Entry whose path is relative to the resource folder; a test loads
// that file with readFile and hands the bytes to imageSize, so pictures are measured without being
// decoded. stringLiterals works on C++ source text instead, to find the names and texts the game
// uses. The functions share no state and can be called in any order.
struct Entry {
  std::string job, path;
  int width = 0, height = 0;
  std::string atlas;  // "atlas/fish3" when packed into that atlas
  bool single = false;  // no twice-size twin
};

// "images/a.png" -> "images/a@2x.png".
inline std::string twinPath(const std::string& path) {
  // The path must have a dot: without one, the second substr gets npos and throws
  // std::out_of_range.
  auto dot = path.rfind('.');
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}

// Columns are split at white space in the order job, path, size, atlas; columns left out at the
// end stay empty. A file that cannot be opened gives an empty list, not an error.
inline std::vector<Entry> readManifest(const std::string& file) {
  std::vector<Entry> out;
  std::ifstream f(file);
  std::string line;
  while (std::getline(f, line)) {
    auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream in(line);
    Entry e;
    std::string size;
    in >> e.job >> e.path >> size >> e.atlas;
    // "single" stands in the size column, so such an entry keeps width and height 0. Clearing the
    // text keeps it away from std::stoi below, which would throw on it.
    if (size == "single") {
      e.single = true;
      size.clear();
    }
    // "200x120" has its x at 3 and gives 200 and 120.
    if (!size.empty()) {
      auto x = size.find('x');
      e.width = std::stoi(size.substr(0, x));
      e.height = std::stoi(size.substr(x + 1));
    }
    out.push_back(e);
  }
  return out;
}

// A missing file reads as an empty string, so callers check for that.
inline std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Width and height from a PNG's IHDR or a JPEG's start-of-frame marker.
inline std::optional<std::pair<int, int>> imageSize(const std::string& bytes) {
  // char may be signed: without the inner cast 0xFF would widen to a huge number and no marker
  // would match.
  auto u8 = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  // 24 bytes cover the 8-byte signature, the chunk's length and name, then the width at 16 and the
  // height at 20, both big-endian.
  if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && bytes.compare(12, 4, "IHDR") == 0) {
    auto be32 = [&](std::size_t i) { return (u8(i) << 24) | (u8(i + 1) << 16) | (u8(i + 2) << 8) | u8(i + 3); };
    return std::make_pair(static_cast<int>(be32(16)), static_cast<int>(be32(20)));
  }
  if (bytes.size() >= 4 && u8(0) == 0xFF && u8(1) == 0xD8) {
    std::size_t i = 2;
    while (i + 9 < bytes.size()) {
      if (u8(i) != 0xFF) return std::nullopt;
      unsigned marker = u8(i + 1);
      unsigned len = (u8(i + 2) << 8) | u8(i + 3);
      // C4, C8 and CC lie in the same range but are not frame headers. In a frame header the
      // height (i + 5) comes before the width (i + 7).
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        return std::make_pair(static_cast<int>((u8(i + 7) << 8) | u8(i + 8)),
                              static_cast<int>((u8(i + 5) << 8) | u8(i + 6)));
      // The length counts its own two bytes but not the marker's: a segment at 2 with length 16 is
      // followed by one at 20.
      i += 2 + len;
    }
  }
  return std::nullopt;
}

// The contents of the string literals in C++ source text, escapes undone ("\\n" becomes a
// line break). Character literals and comments are skipped.
inline std::vector<std::string> stringLiterals(const std::string& src) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < src.size()) {
    char c = src[i];
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      i = src.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (c == '\'') {
      // Skipped as a unit, so that '"' does not open a string.
      ++i;
      while (i < src.size() && src[i] != '\'') i += src[i] == '\\' ? 2 : 1;
      ++i;
    } else if (c == '"') {
      std::string lit;
      ++i;
      while (i < src.size() && src[i] != '"') {
        if (src[i] == '\\' && i + 1 < src.size()) {
          char e = src[++i];
          // Any other escape gives the character after the backslash, as \" gives a quote.
          lit += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          lit += src[i];
        }
        ++i;
      }
      ++i;
      out.push_back(lit);
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace assettest

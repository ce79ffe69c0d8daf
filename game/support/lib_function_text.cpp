// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/lib_function_text.h"

#include "game/support/utf8.h"

namespace game::libFunction {

namespace {

// Builds sequences of file names and does small byte-level work on text. Each createPathImage form
// splits the name once with splitExtension, then has joinName set one number or part between the
// two pieces. StemExt only views the caller's text and must not outlive it, while the names
// returned own theirs. The other helpers turn bytes into unsigned values first, since a plain char
// above 127 can be negative.
struct StemExt {
  std::string_view stem, ext;
};

StemExt splitExtension(std::string_view fileName) {
  // A name under four bytes counts wholly as extension, so the number goes in front: "ab" with 1
  // gives "1ab".
  if (fileName.size() < 4) return {{}, fileName};
  return {fileName.substr(0, fileName.size() - 4), fileName.substr(fileName.size() - 4)};
}

std::string joinName(const StemExt& s, std::string_view middle) {
  std::string out;
  out.reserve(s.stem.size() + middle.size() + s.ext.size());
  out.append(s.stem).append(middle).append(s.ext);
  return out;
}

// The range from tab to carriage return is codes 9 to 13, which includes line feed, vertical tab
// and form feed. The locale plays no part.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::vector<std::string> createPathImage(std::string_view fileName, int count) {
  const StemExt s = splitExtension(fileName);
  std::vector<std::string> out;
  // A count of zero or less gives an empty list.
  for (int i = 1; i <= count; ++i) out.push_back(joinName(s, std::to_string(i)));
  return out;
}

std::vector<std::string> createPathImage(std::string_view fileName, const std::vector<int>& frames) {
  const StemExt s = splitExtension(fileName);
  std::vector<std::string> out;
  out.reserve(frames.size());
  for (int f : frames) out.push_back(joinName(s, std::to_string(f)));
  return out;
}

std::vector<std::string> createPathImage(std::string_view fileName, const std::vector<std::string>& parts) {
  const StemExt s = splitExtension(fileName);
  std::vector<std::string> out;
  out.reserve(parts.size());
  for (const auto& p : parts) out.push_back(joinName(s, p));
  return out;
}

std::vector<std::vector<int>> splitStringReturnByte(std::string_view text) {
  std::vector<std::vector<int>> out;
  for (const auto& c : utf8::chars(text)) {
    auto& bytes = out.emplace_back();
    for (char ch : c) bytes.push_back(static_cast<unsigned char>(ch));
  }
  return out;
}

std::string trim(std::string_view text) {
  // The kept text is from b up to, but not including, e. In a text of white space alone b reaches
  // e, and the result is empty.
  size_t b = 0, e = text.size();
  while (b < e && isSpace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && isSpace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

bool checkCharSpecial(std::optional<std::string_view> text) {
  if (!text || text->empty()) return false;
  // Only the first byte decides: "!a" is true and "a!" is false.
  const int b = static_cast<unsigned char>(text->front());
  return (b >= 33 && b <= 47) || (b >= 58 && b <= 64) || (b >= 91 && b <= 96) || (b >= 123 && b <= 126) || b == 194 ||
         b == 226;
}

}  // namespace game::libFunction

// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap fonts: glyph tables that fit their pictures, and a glyph for every character
// the game can show.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "asset_files.hpp"

namespace fs = std::filesystem;

namespace {

// Checks each font's JSON table against its PNG and against the text it must be able to draw.
// font() loads and keeps both parts; one test walks the glyph cells and the index that points at
// them, another cuts sample texts into keys with charKeys and looks each key up in that index. The
// samples are printable ASCII, Vietnamese letters, keyboard labels and the literals found in the
// game's sources.
const char* const kFonts[] = {"arial", "uvn_dalat", "uvn_dalat2"};

// The text module's splitting rule: lead bytes 224-226 open three-byte characters, 194-198 and
// 203 two-byte ones; the key is the decimal byte values one after another.
std::vector<std::string> charKeys(const std::string& text) {
  // "à" is the bytes 195 and 160, so its key is "195160". A byte that is no listed lead byte makes
  // a key by itself, and a character cut off at the end of the text gives a key of the bytes that
  // are there.
  std::vector<std::string> keys;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    std::size_t n = (b >= 224 && b <= 226) ? 3 : ((b >= 194 && b <= 198) || b == 203) ? 2 : 1;
    std::string key;
    for (std::size_t k = 0; k < n && i + k < text.size(); ++k)
      key += std::to_string(static_cast<unsigned char>(text[i + k]));
    keys.push_back(key);
    i += n;
  }
  return keys;
}

// Width and height are the picture's, in pixels, and stay 0 when it cannot be read, which the
// table test asserts against.
struct Font {
  nlohmann::json table;
  int width = 0, height = 0;
};

// Each font is read from disk once per process. The reference stays good while other fonts are
// added, since std::map does not move its entries.
const Font& font(const std::string& name) {
  static std::map<std::string, Font> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  Font f;
  std::string base = std::string(REEFBITE_RESOURCE_DIR) + "/bitfont/" + name;
  // With exceptions off, a missing or broken file gives a discarded value, which fails the
  // callers' is_object checks instead of throwing.
  f.table = nlohmann::json::parse(assettest::readFile(base + ".json"), nullptr, false);
  if (auto size = assettest::imageSize(assettest::readFile(base + ".png"))) {
    f.width = size->first;
    f.height = size->second;
  }
  return cache[name] = f;
}

// Texts the game shows: every string literal in the game's sources (the text tables, the
// keyboard's labels, the credits...). Names and keys among them are plain ASCII anyway.
std::string gameTexts() {
  // Without a game folder the text is empty, and the glyph test then finds nothing missing in it.
  // Bytes below 32, such as line breaks and tabs, are left out because they are not drawn.
  std::string all;
  fs::path game = fs::path(REEFBITE_SOURCE_DIR) / "game";
  if (!fs::exists(game)) return all;
  for (const auto& f : fs::recursive_directory_iterator(game)) {
    auto ext = f.path().extension();
    if (!f.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp")) continue;
    for (const auto& s : assettest::stringLiterals(assettest::readFile(f.path().string())))
      for (char c : s)
        if (static_cast<unsigned char>(c) >= 32) all += c;
  }
  return all;
}

// The spaces only part the groups; the glyph test passes over key "32".
std::string vietnameseLetters() {
  return "aăâeêoôơiuưy áắấéếóốớíúứý àằầèềòồờìùừỳ ảẳẩẻểỏổởỉủửỷ ãẵẫẽễõỗỡĩũữỹ ạặậẹệọộợịụựỵ đ "
         "AĂÂEÊOÔƠIUƯY ÁẮẤÉẾÓỐỚÍÚỨÝ ÀẰẦÈỀÒỒỜÌÙỪỲ ẢẲẨẺỂỎỔỞỈỦỬỶ ÃẴẪẼỄÕỖỠĨŨỮỸ ẠẶẬẸỆỌỘỢỊỤỰỴ Đ";
}

std::string keyboardLabels() {
  return "↑←→ˋˊ˜ˀ del xóa .?123 ENG VIE space dấu cách done xong ABC @#$%&*()-\\!;:'\"?/^[]{}<>€£¥`+=_~|¿,.";
}

}  // namespace

TEST(BitmapFonts, TablesFitTheirPictures) {
  for (const char* name : kFonts) {
    SCOPED_TRACE(name);
    const Font& f = font(name);
    ASSERT_TRUE(f.table.is_object());
    ASSERT_GT(f.width, 0);
    const auto& frames = f.table["sheet"]["frames"];
    ASSERT_TRUE(frames.is_array());
    // -1 means no cell seen yet: the first cell sets the height the others must equal.
    int cellH = -1;
    for (const auto& fr : frames) {
      int x = fr["x"], y = fr["y"], w = fr["width"], h = fr["height"];
      EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && x + w <= f.width && y + h <= f.height) << fr.dump();
      if (cellH < 0) cellH = h;
      EXPECT_EQ(h, cellH) << "glyph cells share one height so baselines line up";
    }
    std::set<int> used;
    for (const auto& [key, index] : f.table["frameIndex"].items()) {
      // Indexes count from 1, so with 90 frames the valid ones are 1 to 90 and 0 is refused.
      EXPECT_TRUE(index.is_number_integer() && index >= 1 && index <= static_cast<int>(frames.size())) << key;
      EXPECT_TRUE(used.insert(index.get<int>()).second) << "two keys share a glyph: " << key;
    }
    const auto& info = f.table["info"];
    for (const char* k : {"lineHeight", "base", "space", "size"}) EXPECT_TRUE(info[k].is_number()) << k;
    // A loose lower bound: with cells 50 high, lineHeight must be over 15.
    EXPECT_GT(info["lineHeight"].get<double>() * 2, cellH * 0.6);
  }
}

TEST(BitmapFonts, EveryShownCharacterHasAGlyph) {
  std::string printable;
  // 33 to 126 is printable ASCII without the space.
  for (char c = 33; c < 127; ++c) printable += c;
  const std::pair<const char*, std::string> sources[] = {
      {"ASCII", printable},
      {"Vietnamese letters", vietnameseLetters()},
      {"keyboard labels", keyboardLabels()},
      {"game texts", gameTexts()},
  };
  for (const char* name : kFonts) {
    const auto& index = font(name).table["frameIndex"];
    ASSERT_TRUE(index.is_object()) << name;
    for (const auto& [what, text] : sources) {
      // A set, so a character that occurs many times is reported once per font and source.
      std::set<std::string> missing;
      for (const auto& key : charKeys(text))
        if (key != "32" && key != "10" && !index.contains(key)) missing.insert(key);
      std::string list;
      for (const auto& k : missing) list += k + " ";
      EXPECT_TRUE(missing.empty()) << name << " lacks glyphs of the " << what << ": " << list;
    }
  }
}

// These keys are written out by hand, not made by charKeys, so a change to its rule cannot hide a
// change in the tables' key format.
TEST(BitmapFonts, KeysAreDecimalUtf8Bytes) {
  const auto& index = font("arial").table["frameIndex"];
  for (const char* key : {"65", "97", "48", "195160", "196145", "225186161", "226130172"})  // A a 0 à đ ạ €
    EXPECT_TRUE(index.contains(key)) << key;
}

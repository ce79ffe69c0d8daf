// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmap-font text: the glyph table, character splitting, layout (lines, wrapping, word
// moves, alignment, size), colour, embossed copies and the dump's text list.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/driver/script.h"
#include "engine/system/files.h"
#include "game/support/bmf_font.h"
#include "game/text/language.h"

namespace fs = std::filesystem;
namespace bmf = game::libBmf;
using nlohmann::json;

namespace {

// The test font: A 20 wide, B 30, à 25, ạ 22, digits 15, all 40 high; base 2, space 10,
// lineHeight 40 at design size 100.
struct TestGlyph {
  // The decimal values of the character's UTF-8 bytes written one after another: à is C3 A0, that
  // is 195 and 160, giving "195160".
  std::string key;
  int w;
};
const std::vector<TestGlyph> kGlyphs = {{"65", 20}, {"66", 30}, {"195160", 25}, {"225186161", 22}, {"48", 15},
                                        {"49", 15}, {"50", 15}, {"51", 15},     {"52", 15},        {"53", 15},
                                        {"54", 15}, {"55", 15}, {"56", 15},     {"57", 15}};

// Builds a font table in the shape loadFont reads: a list of rectangles plus an index from
// character key to rectangle number. With withInfo false the metrics are left out, so that the
// defaults show.
json testTable(bool withInfo = true) {
  json frames = json::array(), index = json::object();
  int x = 0;
  for (size_t i = 0; i < kGlyphs.size(); ++i) {
    frames.push_back({{"x", x}, {"y", 0}, {"width", kGlyphs[i].w}, {"height", 40}});
    // Rectangle numbers count from 1, so A is 1 and B is 2; 0 is not a valid number.
    index[kGlyphs[i].key] = i + 1;
    // Leaves two pixels between rectangles: A starts at 0, B at 22, à at 54. The whole row ends
    // well inside the 512-pixel sheet made below.
    x += kGlyphs[i].w + 2;
  }
  json t = {{"sheet", {{"frames", frames}}}, {"frameIndex", index}};
  if (withInfo) t["info"] = {{"lineHeight", 40}, {"base", 2}, {"space", 10}, {"size", 100}};
  return t;
}

class BmfTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("reefbite_bmf_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "bitfont");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 512, 40, 32, SDL_PIXELFORMAT_RGBA32);
    // The sheet is plain opaque white, since the tests check positions and colours held by the
    // objects and not the shapes of letters.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    IMG_SavePNG(s, (dir_ / "bitfont" / "test.png").string().c_str());
    SDL_FreeSurface(s);
    std::ofstream(dir_ / "bitfont" / "test.json") << testTable().dump();
    std::ofstream(dir_ / "bitfont" / "noinfo.json") << testTable(false).dump();
    // This file fails to parse, while the next one parses but is an array and not an object, so
    // the two reach different refusals.
    std::ofstream(dir_ / "bitfont" / "broken.json") << "{ not json";
    std::ofstream(dir_ / "bitfont" / "array.json") << "[1, 2]";
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    engine::rt().reset();
    engine::rt().files().setResourceDir(dir_.string());
    // The sink captures this fixture, so TearDown must remove it before the fixture is destroyed;
    // otherwise a later log line would write into a dead object.
    engine::setLogSink([this](const std::string& l) { log_.push_back(l); });
    font_ = bmf::loadFont("bitfont/test");
    // A fatal failure here makes gtest skip the test body, so the tests can use font_ without
    // checking it.
    ASSERT_TRUE(font_);
  }
  void TearDown() override {
    engine::setLogSink(nullptr);
    engine::rt().reset();
  }

  // Lays out a string in the test font without a parent group. Such texts are still found by
  // engine::visibleTexts, as the dump test shows.
  std::shared_ptr<bmf::BmfText> text(const std::string& s, bmf::TextOptions o = {}) {
    return bmf::newText(nullptr, s, font_, o);
  }
  // The characters of each line, and their x positions.
  static std::vector<std::string> lineKeys(const bmf::BmfText& t) {
    // Joins the keys of each line with commas, in child order. Spaces are Glyph objects too and
    // appear as 32, so "A B" gives "65,32,66"; an empty line gives an empty string.
    std::vector<std::string> out;
    for (const auto& line : t.lines()) {
      std::string keys;
      for (const auto& child : line->children()) {
        auto g = std::dynamic_pointer_cast<bmf::Glyph>(child);
        if (!g) continue;
        if (!keys.empty()) keys += ",";
        keys += g->charKey;
      }
      out.push_back(keys);
    }
    return out;
  }
  static std::vector<double> lineXs(const bmf::BmfText& t, size_t line) {
    std::vector<double> out;
    // Takes every child, spaces included, and reads x within the line group, before the group's
    // own position and scale apply. A line number that does not exist throws.
    for (const auto& child : t.lines().at(line)->children()) out.push_back(child->x);
    return out;
  }
  bool logged(const std::string& part) const {
    for (const auto& l : log_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  static fs::path dir_;
  std::shared_ptr<bmf::Font> font_;
  std::vector<std::string> log_;
};
fs::path BmfTest::dir_;

TEST_F(BmfTest, LoadFontReadsTheGlyphTable) {
  EXPECT_EQ(font_->path, "bitfont/test");
  EXPECT_EQ(font_->frames.size(), kGlyphs.size());
  ASSERT_TRUE(font_->glyph("195160"));
  EXPECT_EQ(font_->glyph("195160")->w, 25);
  EXPECT_EQ(font_->mapping.at("66"), 2);
  // 90 is Z, which the test font lacks; a missing character is a null pointer and not an error.
  EXPECT_EQ(font_->glyph("90"), nullptr);
  EXPECT_DOUBLE_EQ(font_->info.lineHeight, 40);
  EXPECT_DOUBLE_EQ(font_->info.base, 2);
  EXPECT_DOUBLE_EQ(font_->info.space, 10);
  EXPECT_TRUE(font_->sheet);
}

TEST_F(BmfTest, TableWithoutInfoGivesTheDefaultMetrics) {
  auto f = bmf::loadFont("bitfont/noinfo");
  ASSERT_TRUE(f);
  EXPECT_DOUBLE_EQ(f->info.lineHeight, 40);
  // Base and space differ from the 2 and 10 of the full test table, so these two values show that
  // the defaults were used. Line height and size are the same in both.
  EXPECT_DOUBLE_EQ(f->info.base, 1);
  EXPECT_DOUBLE_EQ(f->info.space, 14);
  EXPECT_DOUBLE_EQ(f->info.size, 100);
}

TEST_F(BmfTest, UnreadableTablesGiveNoFont) {
  for (const char* path : {"bitfont/missing", "bitfont/broken", "bitfont/array"}) {
    // Cleared for each path, so that every failure has to log something itself and cannot pass on
    // an earlier message.
    log_.clear();
    EXPECT_EQ(bmf::loadFont(path), nullptr) << path;
    EXPECT_FALSE(log_.empty()) << path;
  }
}

TEST_F(BmfTest, AFontWithoutItsPictureStillLaysOutAndDrawsNothing) {
  std::ofstream(dir_ / "bitfont" / "nopicture.json") << testTable().dump();
  auto f = bmf::loadFont("bitfont/nopicture");
  ASSERT_TRUE(f);
  auto t = bmf::newText(nullptr, "AB", f);
  EXPECT_EQ(t->buffer_text(), "AB");
  // 20 for A, 2 for the base and 30 for B. The base is counted between glyphs and not after the
  // last one.
  EXPECT_DOUBLE_EQ(t->lineWidth(0), 52);
  const auto shot = fs::path(REEFBITE_BINARY_DIR) / "libBmf_nopicture.png";
  // Taking a screenshot renders the stage, which exercises drawing glyphs that have no sheet
  // behind them.
  EXPECT_TRUE(engine::rt().display().screenshot(shot.string()));
  fs::remove(shot);
}

TEST_F(BmfTest, BadEntriesOfAGlyphTableAreSkipped) {
  // The rectangles run from good to a wrong field type to no object at all. The index then adds
  // numbers that cannot be used: 0, 99 with only three rectangles, a string and a fraction.
  const json table = {
      {"sheet",
       {{"frames", json::array({{{"x", 0}, {"y", 0}, {"width", 20}, {"height", 40}},
                                {{"x", 0}, {"y", 0}, {"width", "wide"}},
                                "not a rectangle"})}}},
      {"frameIndex", {{"65", 1}, {"66", 2}, {"67", 3}, {"68", 0}, {"69", 99}, {"70", "1"}, {"71", 1.5}}},
      {"info", {{"lineHeight", "tall"}, {"size", -5}, {"base", 3}}}};
  auto f = bmf::fontFromTable(table, "bitfont/test.png");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->mapping.size(), 3u);  // 65, 66, 67: numbered rectangles, however broken
  // A width that is not a number becomes 0, so the glyph exists but takes up no room.
  EXPECT_EQ(f->glyph("66")->w, 0);
  EXPECT_EQ(f->glyph("68"), nullptr);
  EXPECT_EQ(f->glyph("70"), nullptr);
  // Each metric is judged on its own: the text and the negative size fall back to 40 and 100,
  // while the valid base of 3 is kept.
  EXPECT_DOUBLE_EQ(f->info.lineHeight, 40);
  EXPECT_DOUBLE_EQ(f->info.size, 100);
  EXPECT_DOUBLE_EQ(f->info.base, 3);
  auto t = bmf::newText(nullptr, "ABCDEFG", f);
  // A, B and C stay in the text because their keys are mapped, even with broken rectangles; D to G
  // have no mapping and are dropped.
  EXPECT_EQ(t->buffer_text(), "ABC");
  EXPECT_EQ(bmf::fontFromTable(json::object({{"sheet", {{"frames", 3}}}}), "x.png"), nullptr);
}

TEST_F(BmfTest, SplitCharsByLeadBytes) {
  struct Case {
    std::string text;
    std::vector<std::string> keys;
  };
  // Some literals are split because a hex escape in C++ takes as many hex digits as follow:
  // "\xA1A" would be read as one escape and swallow the letter A.
  const std::vector<Case> cases = {
      {"AB", {"65", "66"}},
      {"\xC3\xA0", {"195160"}},  // à
      {"\xE1\xBA\xA1"
       "A",
       {"225186161", "65"}},                       // ạ then A
      {"\xC5\x93\xCB\x86", {"197147", "203134"}},  // œ ˆ: 197 and 203 lead two bytes too
      {"\xE2\x80\xA6", {"226128166"}},             // …
      {"A\xC3", {"65", "195"}},                    // a lead byte at the very end
      {"\xE1\xBA", {"225186"}},                    // a three-byte character cut short
      {"\x80"
       "A",
       {"128", "65"}},                         // a stray continuation byte
      {"\xF0\x9F\x90\x9F", {"240159144159"}},  // a four-byte character
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> keys;
    std::string joined;
    for (const auto& ch : bmf::splitChars(c.text)) {
      keys.push_back(ch.key);
      joined += ch.bytes;
    }
    EXPECT_EQ(keys, c.keys) << c.text;
    // Joining the pieces must give back the input byte for byte, so even malformed UTF-8 is split
    // without losing or inventing anything.
    EXPECT_EQ(joined, c.text);
  }
}

TEST_F(BmfTest, GlyphsAdvanceByWidthPlusBase) {
  auto t = text("AB\xC3\xA0");
  ASSERT_EQ(t->lines().size(), 1u);
  // Each x is the previous x plus that glyph's width plus the base: 0 + 20 + 2 = 22, then 22 + 30
  // + 2 = 54. The line width is 54 + 25 = 79.
  EXPECT_EQ(lineXs(*t, 0), (std::vector<double>{0, 22, 54}));
  EXPECT_DOUBLE_EQ(t->lineWidth(0), 79);
  ASSERT_EQ(t->letter().size(), 3u);
  EXPECT_EQ(t->letter()[2]->charKey, "195160");
  EXPECT_EQ(t->buffer_text(), "AB\xC3\xA0");
  // With the anchor at 0, x is the glyph's left edge, which the sums above rely on.
  for (const auto& g : t->letter()) EXPECT_DOUBLE_EQ(g->anchorX, 0);
}

TEST_F(BmfTest, SpacesAreFaintRectanglesOfTheSpaceWidth) {
  auto t = text(" A B");
  ASSERT_EQ(t->letter().size(), 4u);
  const auto& lead = *t->letter()[0];
  EXPECT_EQ(lead.charKey, "32");
  EXPECT_DOUBLE_EQ(lead.x, 0);
  EXPECT_DOUBLE_EQ(lead.width(), 10);
  EXPECT_DOUBLE_EQ(lead.height(), 2);  // nothing before it on the line
  EXPECT_DOUBLE_EQ(lead.alpha, 0.005);
  // Spaces advance like glyphs, by width plus base: 0 + 10 + 2 = 12, then 12 + 20 + 2 = 34, then
  // 34 + 10 + 2 = 46.
  EXPECT_EQ(lineXs(*t, 0), (std::vector<double>{0, 12, 34, 46}));
  EXPECT_DOUBLE_EQ(t->letter()[2]->height(), 40);  // as high as the glyph before it
  EXPECT_EQ(t->buffer_text(), " A B");
}

TEST_F(BmfTest, CharactersWithoutGlyphsAreLeftOut) {
  auto t = text(
      "AZ\xE1\xBA\xA1"
      "B");
  // The laid-out text reports only what has a glyph. Z is gone and leaves no gap entry, which is
  // what lets the generated-font test find missing characters.
  EXPECT_EQ(t->buffer_text(),
            "A\xE1\xBA\xA1"
            "B");
  EXPECT_EQ(lineKeys(*t), (std::vector<std::string>{"65,225186161,66"}));
  // A lead byte with no continuation after it is a character of its own, without a glyph;
  // the letter after it stays.
  t->setText(
      "A\xC3"
      "BA");
  EXPECT_EQ(t->buffer_text(), "ABA");
}

TEST_F(BmfTest, LineBreaksStartLinesTwoLineHeightsApartAtTheDrawnSize) {
  struct Case {
    double size;
    double secondY, scale;
  };
  // The distance between lines is 2 x lineHeight x size / 100, so size 50 gives 2 x 40 x 0.5 = 40.
  // The line group's scale is size / 100.
  for (const auto& c : {Case{100, 80, 1}, Case{50, 40, 0.5}, Case{150, 120, 1.5}}) {
    auto t = text("A\nB\n\nA", {.size = c.size});
    ASSERT_EQ(t->lines().size(), 4u);
    EXPECT_DOUBLE_EQ(t->lines()[0]->y, 0);
    EXPECT_DOUBLE_EQ(t->lines()[1]->y, c.secondY) << c.size;
    // The empty third line still takes its full height, so the last A sits three steps down and
    // not two.
    EXPECT_DOUBLE_EQ(t->lines()[3]->y, 3 * c.secondY);
    for (const auto& l : t->lines()) EXPECT_DOUBLE_EQ(l->xScale, c.scale);
    EXPECT_EQ(t->buffer_text(), "A\nB\n\nA");
  }
}

TEST_F(BmfTest, WrappingMovesTheLastWordOrBreaksALongOne) {
  struct Case {
    std::string text;
    double width, size;
    std::vector<std::string> lines;
    std::string buffer;
  };
  // The check comes one glyph late. In BBBB the letters end at 30, 62 and 94; the third already
  // passes 70, but only the fourth moves down, so a line may overrun the width by a glyph.
  const std::vector<Case> cases = {
      // The word BBB crosses 70 at its third letter and moves down whole.
      {"A BBB", 70, 100, {"65,32", "66,66,66"}, "A BBB"},
      // The same at half size: the width is in drawn units.
      {"A BBB", 35, 50, {"65,32", "66,66,66"}, "A BBB"},
      // One word longer than the width breaks before the glyph after the line got too wide.
      {"BBBB", 70, 100, {"66,66,66", "66"}, "BBBB"},
      // A space on a line already too wide starts the next line and is not drawn.
      {"BBB A", 70, 100, {"66,66,66", "65"}, "BBB A"},
      // No width: one line.
      {"A BBB BBB", 0, 100, {"65,32,66,66,66,32,66,66,66"}, "A BBB BBB"},
  };
  for (const auto& c : cases) {
    bmf::TextOptions o{.size = c.size};
    // Width stays unset for the 0 case, which turns wrapping off.
    if (c.width > 0) o.width = c.width;
    auto t = text(c.text, o);
    EXPECT_EQ(lineKeys(*t), c.lines) << c.text << " at " << c.width;
    // Wrapping leaves the reported text as it was: no line break is added where a line was split,
    // and a space that was not drawn is still included.
    EXPECT_EQ(t->buffer_text(), c.buffer);
  }
  auto t = text("A BBB", {.width = 70});
  // The moved word is laid out again from the left edge: 0, then 30 + 2 = 32, then 64.
  EXPECT_EQ(lineXs(*t, 1), (std::vector<double>{0, 32, 64}));
  ASSERT_EQ(t->letter().size(), 5u);
  // Moved letters change parent as well as position, so the last B belongs to the second line's
  // group while letter() keeps them all in reading order.
  EXPECT_EQ(t->letter()[4]->parent().lock(), t->lines()[1]);
}

TEST_F(BmfTest, AlignmentLinesUpEdgesAndTheTextIsCentredOnItsPosition) {
  struct Case {
    std::string align;
    double x0, x1;  // x of the two line groups
  };
  // AB is 52 wide and B is 30. Right shifts each line by its full width and center by half of it,
  // -26 and -15; an unknown name is treated as left.
  for (const auto& c : {Case{"left", 0, 0}, Case{"right", -52, -30}, Case{"center", -26, -15}, Case{"middle", 0, 0}}) {
    auto t = text("AB\nB", {.align = c.align});
    EXPECT_EQ(t->align(), c.align == "middle" ? "left" : c.align);
    EXPECT_DOUBLE_EQ(t->lines()[0]->x, c.x0) << c.align;
    EXPECT_DOUBLE_EQ(t->lines()[1]->x, c.x1) << c.align;
    t->x = 400;
    t->y = 240;
    auto b = t->contentBounds();
    // The whole block is centred on x and y whatever the alignment, so the alignment only moves
    // lines relative to one another.
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 400, 1e-9) << c.align;
    EXPECT_NEAR((b.yMin + b.yMax) / 2, 240, 1e-9) << c.align;
    EXPECT_NEAR(b.width(), 52, 1e-9);
    EXPECT_NEAR(b.height(), 120, 1e-9);  // two 40-high lines, 80 apart
  }
  auto t = text("AB", {.align = "left"});
  t->setAlign("bogus");
  EXPECT_EQ(t->align(), "left");
}

TEST_F(BmfTest, NumbersAreLaidOutAsTheirDigits) {
  auto t = text("");
  t->setText(1204);
  EXPECT_EQ(t->buffer_text(), "1204");
  EXPECT_EQ(t->letter().size(), 4u);
  t->setText(2.5);
  // Read through text() because the test font has no glyph for the point, which buffer_text()
  // would leave out.
  EXPECT_EQ(t->text(), "2.5");
  t->setText(12.0);
  EXPECT_EQ(t->text(), "12");
}

TEST_F(BmfTest, EmptyTextAndNoFont) {
  auto t = text("");
  // Empty text still has one line, without letters, whereas a text without a font has no lines at
  // all.
  EXPECT_EQ(t->lines().size(), 1u);
  EXPECT_TRUE(t->letter().empty());
  auto none = bmf::newText(nullptr, "AB", nullptr);
  EXPECT_TRUE(none->lines().empty());
  EXPECT_EQ(none->buffer_text(), "");
  // The string is kept while there is no font, so setting one later lays it out without another
  // setText.
  none->setFont(font_);
  EXPECT_EQ(none->buffer_text(), "AB");
}

TEST_F(BmfTest, OwnMetricsOverrideTheFontsAndSurviveAFontChange) {
  auto t = text("AB A", {.base = 5, .space = 20, .lineHeight = 10});
  EXPECT_DOUBLE_EQ(t->info().base, 5);
  EXPECT_DOUBLE_EQ(t->info().space, 20);
  EXPECT_DOUBLE_EQ(t->info().lineHeight, 10);
  // With base 5 and space 20: 0 + 20 + 5 = 25, then 25 + 30 + 5 = 60, then 60 + 20 + 5 = 85.
  EXPECT_EQ(lineXs(*t, 0), (std::vector<double>{0, 25, 60, 85}));
  t->setFont(bmf::loadFont("bitfont/noinfo"));
  // The new font's own base would be 1; the value given with the text still wins.
  EXPECT_DOUBLE_EQ(t->info().base, 5);
  EXPECT_EQ(t->buffer_text(), "AB A");
}

TEST_F(BmfTest, FillColourAppliesNowAndToLaterLayouts) {
  auto t = text("AB");
  t->setFillColor(1, 0, 0.5);
  for (const auto& g : t->letter()) {
    EXPECT_DOUBLE_EQ(g->fillColor().g, 0);
    EXPECT_DOUBLE_EQ(g->fillColor().b, 0.5);
  }
  // New text is laid out after the colour was set, so this shows that the colour is kept by the
  // text and not only by the glyphs present at the time. Spaces are left out of the check.
  t->setText("BA A");
  for (const auto& g : t->letter())
    if (g->charKey != "32") {
      EXPECT_DOUBLE_EQ(g->fillColor().g, 0);
    }
}

TEST_F(BmfTest, EmbossOffsetsByPosition) {
  struct Case {
    std::string pos;
    int dx0, dx1, dy0, dy1;
  };
  const std::vector<Case> cases = {
      {"topleft", -2, 0, -2, 0},    {"topcenter", 0, 0, -2, 0},  {"topright", 0, 2, -2, 0},
      {"centerleft", -2, 0, 0, 0},  {"centerright", 0, 2, 0, 0}, {"bottomleft", -2, 0, 0, 2},
      {"bottomcenter", 0, 0, 0, 2}, {"bottomright", 0, 2, 0, 2}, {"elsewhere", 0, 2, 0, 2},
  };
  for (const auto& c : cases) {
    auto offs = bmf::embossOffsets(-2, c.pos);  // the distance counts by its size
    // The offsets fill the whole rectangle between the limits, zero included: topleft at 2 gives 3
    // x 3 = 9, topcenter 1 x 3 = 3. An unknown position behaves like bottomright.
    EXPECT_EQ(offs.size(), static_cast<size_t>((c.dx1 - c.dx0 + 1) * (c.dy1 - c.dy0 + 1))) << c.pos;
    for (auto [dx, dy] : offs) {
      EXPECT_TRUE(dx >= c.dx0 && dx <= c.dx1 && dy >= c.dy0 && dy <= c.dy1) << c.pos;
    }
  }
  // A distance of 0 still yields one offset, so embossed text keeps a single copy directly behind
  // the front.
  EXPECT_EQ(bmf::embossOffsets(0, "topleft"), (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(BmfTest, EmbossedTextHasShadowCopiesBehindAWhiteFront) {
  auto e = bmf::newEmbossedText(nullptr, {.text = "AB", .font = font_});
  ASSERT_EQ(e->copies().size(), 9u);
  // Later children draw over earlier ones, so the front has to be the last child to stay on top of
  // its shadows.
  EXPECT_EQ(e->children().back(), e->front());
  EXPECT_DOUBLE_EQ(e->front()->textSize(), 50);
  EXPECT_EQ(e->front()->align(), "center");
  EXPECT_DOUBLE_EQ(e->front()->letter()[0]->fillColor().r, 1);
  for (const auto& c : e->copies()) {
    EXPECT_DOUBLE_EQ(c->letter()[0]->fillColor().r, 0);
    EXPECT_DOUBLE_EQ(c->textSize(), 50);
  }
  e->setText("BBA");
  for (const auto& c : e->copies()) EXPECT_EQ(c->buffer_text(), "BBA");
  EXPECT_EQ(e->front()->buffer_text(), "BBA");

  e->setEmbossedColor(0, 0, 1);
  // Changing the distance replaces the copies, nine becoming one. The colour set just before must
  // carry over to the new copy, and the front must still end up last.
  e->setEmbossed(0, "bottomright");
  ASSERT_EQ(e->copies().size(), 1u);
  EXPECT_DOUBLE_EQ(e->copies()[0]->x, 0);
  EXPECT_DOUBLE_EQ(e->copies()[0]->y, 0);
  EXPECT_DOUBLE_EQ(e->copies()[0]->letter()[0]->fillColor().b, 1);
  EXPECT_EQ(e->children().back(), e->front());
}

TEST_F(BmfTest, TheDumpListsEachBitmapTextOnce) {
  text("AB");
  bmf::newEmbossedText(nullptr, {.text = "BA", .font = font_});
  auto hidden = text("A");
  hidden->isVisible = false;
  auto texts = engine::visibleTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "AB"), 1);
  // The embossed text is made of nine copies and a front that all hold BA, yet the list has it
  // once.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "BA"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "A"), 0);
}

TEST_F(BmfTest, RemoveTextTakesTheObjectOut) {
  auto parent = engine::Group::create(nullptr);
  auto t = bmf::newText(parent, "AB", font_);
  // The local pointer keeps the object alive after removal, so its now empty letter list can still
  // be inspected.
  t->removeText();
  EXPECT_EQ(parent->numChildren(), 0);
  EXPECT_TRUE(t->letter().empty());
}

// The generated fonts carry every character of both text tables.
TEST(BmfGeneratedFonts, EveryTextOfBothTablesHasItsGlyphs) {
  const fs::path res = REEFBITE_RESOURCE_DIR;
  // Stops here when the fonts were not generated, so the message names the cause instead of a
  // failure for each text.
  ASSERT_TRUE(fs::exists(res / "bitfont" / "arial.json")) << "no generated fonts in " << res;
  engine::rt().reset();
  engine::rt().files().setResourceDir(res.string());
  std::vector<std::string> texts;
  // Walks nested objects and arrays and collects the string values, not the keys. It is a
  // std::function because the lambda has to call itself by name.
  std::function<void(const json&)> collect = [&](const json& j) {
    if (j.is_string()) texts.push_back(j.get<std::string>());
    if (j.is_object() || j.is_array())
      for (const auto& v : j) collect(v);
  };
  for (const char* lang : {"en", "vn"}) collect(game::language::table(lang));
  // Without this, tables that came back empty would let the loop below pass with nothing checked.
  ASSERT_GT(texts.size(), 20u);
  for (const char* path : {"bitfont/arial", "bitfont/uvn_dalat", "bitfont/uvn_dalat2"}) {
    auto f = bmf::loadFont(path);
    ASSERT_TRUE(f) << path;
    for (const auto& s : texts) {
      auto t = bmf::newText(nullptr, s, f, {.size = 30, .align = "center"});
      // Characters without a glyph drop out of buffer_text, so equality means that the font covers
      // the whole string.
      EXPECT_EQ(t->buffer_text(), s) << path << ": " << s;
      // Takes the text off the stage again, so that these hundreds of checks do not end up in the
      // screenshot below.
      t->removeSelf();
    }
  }
  // One page to look at: a wrapped Vietnamese paragraph in each font.
  const std::string vn =
      "Trò chơi của bạn đã được lưu lại khi thoát lần trước. Nếu bạn không "
      "tiếp tục bây giờ, trò chơi của bạn sẽ bị mất.";
  // The paragraphs are centred at 80, 230 and 380, one for each font.
  double y = 80;
  for (const char* path : {"bitfont/arial", "bitfont/uvn_dalat", "bitfont/uvn_dalat2"}) {
    auto t = bmf::newText(nullptr, vn, bmf::loadFont(path), {.size = 28, .align = "center", .width = 600});
    t->x = 400;
    t->y = y;
    y += 150;
  }
  // The picture stays in the build directory to be looked at; its result is not checked.
  engine::rt().display().screenshot((fs::path(REEFBITE_BINARY_DIR) / "libBmf_fonts.png").string());
  engine::rt().reset();
}

}  // namespace

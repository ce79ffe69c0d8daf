// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libBmf: text drawn with bitmap fonts. A font is a picture of glyphs and a glyph table
// ("bitfont/arial.png" and "bitfont/arial.json"); a text object lays its characters out in
// lines with alignment, size and word wrapping to a paragraph width. The embossed variant
// puts offset shadow copies behind a front text.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"

namespace game::libBmf {

// Metrics in font units. lineHeight is half the distance between two lines.
struct FontInfo {
  double lineHeight = 40;
  double base = 1;    // extra gap after each glyph
  double space = 14;  // width of a space
  double size = 100;  // design size of the glyph pictures
};

class Font {
 public:
  std::string path;                           // "bitfont/arial"
  std::shared_ptr<engine::ImageSheet> sheet;  // null when the picture could not be read
  std::map<std::string, int> mapping;         // character key -> 1-based rectangle number
  std::vector<engine::FrameRect> frames;
  FontInfo info;

  // The rectangle of a character key, or null when the font has no glyph for it.
  const engine::FrameRect* glyph(const std::string& key) const;
};

// Reads <path>.json (the glyph table) and <path>.png (the picture) from the resource
// folder. Null (and logged) when the table cannot be read or has the wrong shape.
std::shared_ptr<Font> loadFont(const std::string& path);
// The same from a table already in memory; the picture is read from picturePath.
std::shared_ptr<Font> fontFromTable(const nlohmann::json& table, const std::string& picturePath);

// The characters of a text as glyph-table keys (the decimal values of their bytes written
// one after another) with their bytes, split as utf8.h splits. A truncated character at the
// end simply ends there.
struct Char {
  std::string key;    // "65", "195160"
  std::string bytes;  // the character itself
};
std::vector<Char> splitChars(std::string_view text);

// A laid-out character: its picture from the font's sheet, or the near-invisible rectangle
// of a space.
class Glyph : public engine::SheetImage {
 public:
  std::string charKey;  // `char`: the character key
  void draw(engine::Renderer& r, const engine::Transform& world, const engine::Color& tint, double alpha) override;

 private:
  friend class BmfText;
};

struct TextOptions {
  std::optional<double> size;                     // default: the font's size
  std::string align = "left";                     // "left", "center", "right"
  std::optional<double> width;                    // paragraph width, in drawn units
  std::optional<double> base, space, lineHeight;  // default: the font's
};

class BmfText : public engine::Group {
 public:
  // Use newText.
  BmfText() = default;

  void setText(std::string text);
  void setText(long long number);
  void setText(int number) { setText(static_cast<long long>(number)); }
  void setText(double number);  // decimal text: 12 for 12.0, 2.5 for 2.5
  void setText(const char* text) { setText(std::string(text ? text : "")); }
  const std::string& text() const { return text_; }

  void setFont(std::shared_ptr<Font> font);
  const std::shared_ptr<Font>& font() const { return font_; }

  // Size, alignment and paragraph width lay the text out again.
  void setTextSize(double size);
  double textSize() const { return size_; }
  void setAlign(const std::string& align);  // anything unknown is "left"
  const std::string& align() const { return align_; }
  void setParagraphWidth(std::optional<double> width);
  std::optional<double> paragraphWidth() const { return paragraphWidth_; }

  // The text's own metrics (from its options, else the font). Read-only.
  const FontInfo& info() const { return info_; }

  // The line groups in order, inside the body group that centres the whole text on the
  // object's position. Line k (from 1) sits at y = (k - 1) * 2 * lineHeight * size / font size.
  const std::vector<std::shared_ptr<engine::Group>>& lines() const { return lines_; }
  const std::shared_ptr<engine::Group>& body() const { return body_; }
  // Every glyph of every line, in order (spaces included, as key "32").
  const std::vector<std::shared_ptr<Glyph>>& letter() const { return letter_; }
  // What was laid out: line breaks, spaces and the characters the font has.
  const std::string& buffer_text() const { return buffer_; }
  // Unscaled width (font units) of line i (0-based), 0 when out of range.
  double lineWidth(size_t i) const;

  void setFillColor(double r, double g, double b, double a = 1);
  const std::optional<engine::Color>& textColor() const { return colour_; }

  // Shadow copies of an embossed text stay out of the dump's text list.
  bool listInDump = true;
  std::optional<std::string> textForDump() const override;

  // Removes the glyphs from the last to the first, then the object.
  void removeText();

 private:
  friend std::shared_ptr<BmfText> newText(const std::shared_ptr<engine::Group>&, std::string, std::shared_ptr<Font>,
                                          TextOptions);
  void layout();

  std::string text_;
  std::shared_ptr<Font> font_;
  double size_ = 100;
  std::string align_ = "left";
  std::optional<double> paragraphWidth_;
  FontInfo info_;
  TextOptions given_;  // the metrics given as options, kept across font changes
  std::optional<engine::Color> colour_;
  std::shared_ptr<engine::Group> body_;
  std::vector<std::shared_ptr<engine::Group>> lines_;
  std::vector<std::shared_ptr<Glyph>> letter_;
  std::vector<double> lineWidths_;
  std::string buffer_;
};

// A text object in parent (null: the stage). Without a font it stays empty.
std::shared_ptr<BmfText> newText(const std::shared_ptr<engine::Group>& parent, std::string text,
                                 std::shared_ptr<Font> font, TextOptions options = {});

struct EmbossedOptions {
  std::string text;
  std::shared_ptr<Font> font;
  double size = 50;
  double distance = 2;
  std::string posEmbossed = "bottomright";
  std::optional<double> width;
  std::string align = "center";
  std::optional<double> base, space, lineHeight;
};

class EmbossedText : public engine::Group {
 public:
  EmbossedText() = default;
  void setTextColor(double r = 1, double g = 1, double b = 1, double a = 1);
  void setEmbossedColor(double r = 0, double g = 0, double b = 0, double a = 1);
  void setText(const std::string& text);
  void setText(long long number);
  void setText(int number) { setText(static_cast<long long>(number)); }
  // Rebuilds the shadow copies for this distance and position, in the shadow colour.
  void setEmbossed(double distance, const std::string& position);

  const std::shared_ptr<BmfText>& front() const { return front_; }
  const std::shared_ptr<engine::Group>& shadow() const { return shadow_; }
  const std::vector<std::shared_ptr<BmfText>>& copies() const { return copies_; }
  const std::string& text() const { return front_->text(); }

 private:
  friend std::shared_ptr<EmbossedText> newEmbossedText(const std::shared_ptr<engine::Group>&, EmbossedOptions);
  TextOptions textOptions() const;
  EmbossedOptions opts_;
  engine::Color shadowColour_{0, 0, 0, 1};
  std::shared_ptr<engine::Group> shadow_;
  std::shared_ptr<BmfText> front_;
  std::vector<std::shared_ptr<BmfText>> copies_;
};

// The (dx, dy) offsets of the shadow copies for a distance and a position.
std::vector<std::pair<int, int>> embossOffsets(double distance, const std::string& position);

std::shared_ptr<EmbossedText> newEmbossedText(const std::shared_ptr<engine::Group>& parent, EmbossedOptions options);

}  // namespace game::libBmf

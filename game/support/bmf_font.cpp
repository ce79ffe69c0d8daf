// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/bmf_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/files.h"
#include "game/support/utf8.h"

namespace game::libBmf {

namespace {

// Turns JSON glyph tables into fonts and lays texts out as groups of sheet pictures. loadFont
// reads a table and fontFromTable fills the font's frames and its mapping from character keys to
// frame numbers; splitChars makes the same kind of key from a text. BmfText keeps the text, font
// and options, and layout rebuilds the glyphs from them after each change except a colour.
// EmbossedText puts one BmfText in front of a group of shifted copies and passes text changes on
// to all of them.
std::optional<double> number(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  double v = it->get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string numberText(double v) {
  // Whole numbers below 1e15 fit a long long and print without a fraction: 12.0 gives "12", 0.5
  // gives "0.5". Infinity and NaN fall through to snprintf.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
    return std::to_string(static_cast<long long>(v));
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14g", v);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Fonts

const engine::FrameRect* Font::glyph(const std::string& key) const {
  auto it = mapping.find(key);
  if (it == mapping.end()) return nullptr;
  // Frame numbers in the mapping count from 1, the vector from 0. A null result makes layout leave
  // the character out.
  const int i = it->second;
  if (i < 1 || i > static_cast<int>(frames.size())) return nullptr;
  return &frames[static_cast<size_t>(i - 1)];
}

// Only missing sheet frames make a table unusable. Without "frameIndex" the font has no glyphs,
// and without "info" it keeps the defaults of FontInfo.
std::shared_ptr<Font> fontFromTable(const nlohmann::json& table, const std::string& picturePath) {
  if (!table.is_object()) {
    engine::log("libBmf: glyph table of " + picturePath + " is not an object");
    return nullptr;
  }
  auto sheetIt = table.find("sheet");
  if (sheetIt == table.end() || !sheetIt->is_object() || !sheetIt->contains("frames") ||
      !(*sheetIt)["frames"].is_array()) {
    engine::log("libBmf: glyph table of " + picturePath + " has no sheet frames");
    return nullptr;
  }
  auto font = std::make_shared<Font>();
  for (const auto& f : (*sheetIt)["frames"]) {
    engine::FrameRect r;
    auto x = number(f, "x"), y = number(f, "y");
    auto w = number(f, "width"), h = number(f, "height");
    // A broken rectangle keeps its place in the numbering but draws as nothing.
    auto fitsInt = [](double v) { return v > -2147483648.0 && v < 2147483647.0; };
    // The limits are tested before the casts, as converting a double outside int's range is
    // undefined.
    if (x && y && w && h && *w >= 0 && *h >= 0 && fitsInt(*x) && fitsInt(*y) && fitsInt(*w) && fitsInt(*h)) {
      r = {static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*w), static_cast<int>(*h)};
    }
    font->frames.push_back(r);
  }
  auto indexIt = table.find("frameIndex");
  if (indexIt != table.end() && indexIt->is_object()) {
    for (const auto& [key, value] : indexIt->items()) {
      if (!value.is_number_integer() && !value.is_number_unsigned()) continue;
      long long i = value.get<long long>();
      // The number of frames is the upper limit here, so the frames must be read before the index.
      if (i < 1 || i > static_cast<long long>(font->frames.size())) continue;
      font->mapping[key] = static_cast<int>(i);
    }
  }
  auto infoIt = table.find("info");
  if (infoIt != table.end() && infoIt->is_object()) {
    if (auto v = number(*infoIt, "lineHeight")) font->info.lineHeight = *v;
    if (auto v = number(*infoIt, "base")) font->info.base = *v;
    if (auto v = number(*infoIt, "space")) font->info.space = *v;
    // layout divides by this size, so zero or a negative value leaves the default in place.
    if (auto v = number(*infoIt, "size"); v && *v > 0) font->info.size = *v;
  }
  // The glyphs' sizes are in the table: the picture is read with the font's first text, so
  // the sheets decode ahead (startup asks for them) while the first screens run.
  font->sheet = engine::ImageSheet::deferred(picturePath, font->frames);
  return font;
}

// The path comes without an extension: the table and its picture share it. A null result means
// that the table could not be read, parsed or used.
std::shared_ptr<Font> loadFont(const std::string& path) {
  auto text = engine::rt().files().readResource(path + ".json");
  if (!text) {
    engine::log("libBmf: cannot read the glyph table " + path + ".json");
    return nullptr;
  }
  auto table = engine::parseJson(*text);
  if (table.is_discarded()) {
    engine::log("libBmf: the glyph table " + path + ".json is not JSON");
    return nullptr;
  }
  auto font = fontFromTable(table, path + ".png");
  if (font) font->path = path;
  return font;
}

// A key is the character's UTF-8 bytes written in decimal one after another: "A" gives "65" and
// "é", bytes 195 and 169, gives "195169". layout relies on this when it tests for "10" (line feed)
// and "32" (space).
std::vector<Char> splitChars(std::string_view text) {
  std::vector<Char> out;
  for (auto& c : utf8::chars(text)) {
    std::string key;
    for (unsigned char b : c) key += std::to_string(b);
    out.push_back({std::move(key), std::move(c)});
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Glyphs

void Glyph::draw(engine::Renderer& r, const engine::Transform& world, const engine::Color& tint, double a) {
  // Spaces are there for their width only.
  if (!sheet_ || charKey == "32") return;
  engine::SheetImage::draw(r, world, tint, a);
}

// ---------------------------------------------------------------------------------------
// Text objects

std::shared_ptr<BmfText> newText(const std::shared_ptr<engine::Group>& parent, std::string text,
                                 std::shared_ptr<Font> font, TextOptions options) {
  auto t = std::make_shared<BmfText>();
  engine::parentOrStage(parent)->insert(t);
  t->font_ = std::move(font);
  // A font's picture is read with its first text, in the game's own time, not the drawing's.
  if (t->font_ && t->font_->sheet) t->font_->sheet->texture();
  // Kept apart from the font's own values, so base, space and lineHeight given here still win
  // after setFont.
  t->given_ = options;
  // The size is settled once: setFont does not change it, and layout scales the new font to it.
  t->size_ = options.size ? *options.size : (t->font_ ? t->font_->info.size : FontInfo{}.size);
  t->align_ = (options.align == "center" || options.align == "right") ? options.align : "left";
  t->paragraphWidth_ = options.width;
  t->text_ = std::move(text);
  t->layout();
  return t;
}

void BmfText::setText(std::string text) {
  text_ = std::move(text);
  layout();
}
void BmfText::setText(long long number) { setText(std::to_string(number)); }
void BmfText::setText(double number) { setText(numberText(number)); }

void BmfText::setFont(std::shared_ptr<Font> font) {
  font_ = std::move(font);
  layout();
}

void BmfText::setTextSize(double size) {
  size_ = size;
  layout();
}

void BmfText::setAlign(const std::string& align) {
  align_ = (align == "center" || align == "right") ? align : "left";
  layout();
}

void BmfText::setParagraphWidth(std::optional<double> width) {
  paragraphWidth_ = width;
  layout();
}

// The width is in the font's unscaled units, without the scale of the text size; an index past the
// last line gives 0.
double BmfText::lineWidth(size_t i) const { return i < lineWidths_.size() ? lineWidths_[i] : 0; }

void BmfText::setFillColor(double r, double g, double b, double a) {
  // Remembered because layout makes new glyphs, which take their colour from here.
  colour_ = engine::Color{r, g, b, a};
  for (auto& gl : letter_)
    if (gl->charKey != "32") gl->engine::DisplayObject::setFillColor(r, g, b, a);
}

std::optional<std::string> BmfText::textForDump() const {
  // buffer_ holds only the characters that layout accepted, so those without a glyph are missing
  // from the dump.
  if (!listInDump || buffer_.empty()) return std::nullopt;
  return buffer_;
}

void BmfText::removeText() {
  for (auto it = letter_.rbegin(); it != letter_.rend(); ++it) (*it)->removeSelf();
  letter_.clear();
  removeSelf();
}

// Works in two passes: the characters are first placed line by line in unscaled font units, then
// each line is scaled and aligned and the whole is centred. Glyphs are made anew each time, so
// pointers taken from letter_ before a setter call no longer belong to the text.
void BmfText::layout() {
  removeAll();
  lines_.clear();
  letter_.clear();
  lineWidths_.clear();
  buffer_.clear();
  body_ = std::make_shared<engine::Group>();
  insert(body_);

  const FontInfo fontInfo = font_ ? font_->info : FontInfo{};
  info_.base = given_.base.value_or(fontInfo.base);
  info_.space = given_.space.value_or(fontInfo.space);
  info_.lineHeight = given_.lineHeight.value_or(fontInfo.lineHeight);
  info_.size = fontInfo.size;
  // Without a font the text stays an empty group, and a later setFont fills it.
  if (!font_) return;

  const double lineHeight = info_.lineHeight, base = info_.base, space = info_.space;
  // The paragraph width is given in drawn units; lines are measured unscaled.
  const bool wraps = paragraphWidth_.has_value() && size_ > 0;
  // A paragraph of 300 at text size 20 in a font of size 40 gives 300 * 40 / 20 = 600 font units.
  const double limit = wraps ? *paragraphWidth_ * fontInfo.size / size_ : 0;

  struct Line {
    std::shared_ptr<engine::Group> group;
    std::vector<std::shared_ptr<Glyph>> glyphs;
  };
  std::vector<Line> lines;
  double pen = 0, prevW = 0, prevH = 0;
  bool empty = true;
  std::optional<size_t> lastSpace;  // index into the current line's glyphs

  auto width = [](const Line& l) {
    double w = 0;
    for (const auto& g : l.glyphs) w = std::max(w, g->x + g->width());
    return w;
  };
  auto newLine = [&] {
    Line l;
    l.group = std::make_shared<engine::Group>();
    // Lines lie two lineHeights apart. The count is taken before this line is added: with
    // lineHeight 30 they start at 0, 60 and 120.
    l.group->y = static_cast<double>(lines.size()) * 2 * lineHeight;
    body_->insert(l.group);
    lines.push_back(std::move(l));
    pen = 0;
    prevW = prevH = 0;
    empty = true;
    lastSpace.reset();
  };
  auto place = [&](const std::shared_ptr<Glyph>& g) {
    // Glyphs 10 and 14 wide with a base of 2 put the first three at x 0, 12 and 28.
    if (!empty) pen += prevW + base;
    g->x = pen;
    g->y = 0;
    prevW = g->width();
    prevH = g->height();
    empty = false;
  };
  auto makeGlyph = [&](const std::string& key, const engine::FrameRect& r) {
    auto g = std::make_shared<Glyph>();
    g->charKey = key;
    g->sheet_ = font_->sheet;
    // at() finds the key, since makeGlyph is called only after font_->glyph has returned a
    // rectangle for it.
    g->frame_ = font_->mapping.at(key) - 1;
    g->w_ = r.w;
    g->h_ = r.h;
    g->sized_ = true;
    g->anchorX = 0;
    g->anchorY = 0.5;
    if (colour_) g->engine::DisplayObject::setFillColor(colour_->r, colour_->g, colour_->b, colour_->a);
    return g;
  };

  // Even an empty text gets one line, so lines.back() below has something to refer to.
  newLine();
  for (const Char& c : splitChars(text_)) {
    if (c.key == "10") {
      newLine();
      buffer_ += c.bytes;
    } else if (c.key == "32") {
      // The width is tested before a character is added, so a line may run past the limit by one
      // glyph. With a limit of 100, a line at 95 may grow to 107, and the next character breaks
      // it. If that is a space, the break replaces it, though buffer_ still records it.
      if (wraps && width(lines.back()) > limit) {
        newLine();
      } else {
        auto g = std::make_shared<Glyph>();
        g->charKey = "32";
        g->w_ = space;
        // A space takes the height of the glyph before it, so it does not make the line taller.
        g->h_ = empty ? 2 : prevH;
        g->sized_ = true;
        g->anchorX = 0;
        g->anchorY = 0.5;
        g->alpha = 0.005;
        place(g);
        lines.back().group->insert(g);
        lines.back().glyphs.push_back(g);
        lastSpace = lines.back().glyphs.size() - 1;
      }
      buffer_ += c.bytes;
    } else if (const engine::FrameRect* r = font_->glyph(c.key)) {
      if (wraps && width(lines.back()) > limit) {
        // Saved first, because newLine clears lastSpace. With no space in the line, the word is
        // cut at this character.
        std::optional<size_t> split = lastSpace;
        newLine();
        if (split) {
          // The word under way moves down whole.
          Line& old = lines[lines.size() - 2];
          // For the glyphs a, b, space, c, d the split is 2: c and d move down and the space stays
          // at the end of the old line. If the space came last, nothing moves.
          std::vector<std::shared_ptr<Glyph>> moved(old.glyphs.begin() + static_cast<long>(*split) + 1,
                                                    old.glyphs.end());
          old.glyphs.resize(*split + 1);
          for (auto& g : moved) {
            old.group->remove(g);
            // newLine has put the pen back to 0, so the moved glyphs get fresh positions from the
            // left edge.
            place(g);
            lines.back().group->insert(g);
            lines.back().glyphs.push_back(g);
          }
        }
      }
      auto g = makeGlyph(c.key, *r);
      place(g);
      lines.back().group->insert(g);
      lines.back().glyphs.push_back(g);
      // The last space stays known until the line ends: the word after it may still have
      // to move down whole.
      buffer_ += c.bytes;
    }
    // Any other character has no glyph: left out.
  }

  // Alignment, size, and the whole text centred on the object's position.
  const double s = fontInfo.size > 0 ? size_ / fontInfo.size : 1;
  // The box starts inside out. If no line has a glyph it stays so, and the test at the end skips
  // the centring, which would otherwise compute with infinities.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  for (size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    const double w = width(l);
    double h = 0;
    for (const auto& g : l.glyphs) h = std::max(h, g->height());
    l.group->xScale = s;
    l.group->yScale = s;
    // The group's scale acts only on what is inside it, so its own distance from the first line is
    // scaled here.
    if (i > 0) l.group->y *= s;
    // Lines are aligned to x = 0 and centred together later. Right-aligned lines of 100 and 60 at
    // scale 1 start at -100 and -60; the body then shifts by 50, and they span -50 to 50 and -10
    // to 50.
    if (align_ == "right") {
      l.group->x = -w * s;
    } else if (align_ == "center") {
      l.group->x = -w * s / 2;
    } else {
      l.group->x = 0;
    }
    // Blank lines do not count towards the box, so a line feed at the end does not push the text
    // off centre.
    if (!l.glyphs.empty()) {
      minX = std::min(minX, l.group->x);
      maxX = std::max(maxX, l.group->x + w * std::fabs(s));
      // Glyphs are anchored at mid-height, so half of the line's height lies on each side of its
      // y.
      minY = std::min(minY, l.group->y - h * std::fabs(s) / 2);
      maxY = std::max(maxY, l.group->y + h * std::fabs(s) / 2);
    }
    lines_.push_back(l.group);
    lineWidths_.push_back(w);
    for (auto& g : l.glyphs) letter_.push_back(g);
  }
  if (minX <= maxX) {
    body_->x = -(minX + maxX) / 2;
    body_->y = -(minY + maxY) / 2;
  }
}

// ---------------------------------------------------------------------------------------
// Embossed text

std::vector<std::pair<int, int>> embossOffsets(double distance, const std::string& position) {
  // The sign is dropped and a fraction cut off: -2.7 counts as 2. The position decides the
  // direction, and the result holds each whole step in it, (0, 0) included: distance 2 gives 9
  // offsets for "bottomright" and 3 for "topcenter". Corner positions therefore cost (d + 1) * (d
  // + 1) copies.
  const int d = static_cast<int>(std::fabs(distance));
  int x0 = 0, x1 = d, y0 = 0, y1 = d;  // bottomright and anything unknown
  if (position == "topleft") {
    x0 = -d, x1 = 0, y0 = -d, y1 = 0;
  } else if (position == "topcenter") {
    x0 = 0, x1 = 0, y0 = -d, y1 = 0;
  } else if (position == "topright") {
    x0 = 0, x1 = d, y0 = -d, y1 = 0;
  } else if (position == "centerleft") {
    x0 = -d, x1 = 0, y0 = 0, y1 = 0;
  } else if (position == "centerright") {
    x0 = 0, x1 = d, y0 = 0, y1 = 0;
  } else if (position == "bottomleft") {
    x0 = -d, x1 = 0, y0 = 0, y1 = d;
  } else if (position == "bottomcenter") {
    x0 = 0, x1 = 0, y0 = 0, y1 = d;
  }
  std::vector<std::pair<int, int>> out;
  for (int dx = x0; dx <= x1; ++dx)
    for (int dy = y0; dy <= y1; ++dy) out.emplace_back(dx, dy);
  return out;
}

// The front and its copies share these options, so their glyphs and line breaks fall in the same
// places.
TextOptions EmbossedText::textOptions() const {
  TextOptions t;
  t.size = opts_.size;
  t.align = opts_.align;
  t.width = opts_.width;
  t.base = opts_.base;
  t.space = opts_.space;
  t.lineHeight = opts_.lineHeight;
  return t;
}

std::shared_ptr<EmbossedText> newEmbossedText(const std::shared_ptr<engine::Group>& parent, EmbossedOptions options) {
  auto e = std::make_shared<EmbossedText>();
  engine::parentOrStage(parent)->insert(e);
  e->opts_ = std::move(options);
  e->shadow_ = std::make_shared<engine::Group>();
  // The shadow group goes in before the front text, so it is drawn behind it.
  e->insert(e->shadow_);
  e->front_ = newText(e, e->opts_.text, e->opts_.font, e->textOptions());
  e->front_->setFillColor(1, 1, 1, 1);
  // Comes last because setEmbossed uses both shadow_ and front_.
  e->setEmbossed(e->opts_.distance, e->opts_.posEmbossed);
  return e;
}

void EmbossedText::setTextColor(double r, double g, double b, double a) { front_->setFillColor(r, g, b, a); }

void EmbossedText::setEmbossedColor(double r, double g, double b, double a) {
  // Kept for the copies that a later setEmbossed makes.
  shadowColour_ = {r, g, b, a};
  for (auto& c : copies_) c->setFillColor(r, g, b, a);
}

void EmbossedText::setText(const std::string& text) {
  // setEmbossed makes its new copies from opts_, so the text must be stored there as well.
  opts_.text = text;
  front_->setText(text);
  for (auto& c : copies_) c->setText(text);
}

void EmbossedText::setText(long long number) { setText(std::to_string(number)); }

void EmbossedText::setEmbossed(double distance, const std::string& position) {
  opts_.distance = distance;
  opts_.posEmbossed = position;
  // The number of copies depends on distance and position, so the old ones are replaced, not
  // moved.
  shadow_->removeAll();
  copies_.clear();
  for (auto [dx, dy] : embossOffsets(distance, position)) {
    auto c = newText(shadow_, opts_.text, opts_.font, textOptions());
    // Only the front text is listed in a dump; otherwise the same text would appear once for each
    // copy.
    c->listInDump = false;
    c->x = dx;
    c->y = dy;
    c->setFillColor(shadowColour_.r, shadowColour_.g, shadowColour_.b, shadowColour_.a);
    copies_.push_back(c);
  }
  front_->toFront();
}

}  // namespace game::libBmf

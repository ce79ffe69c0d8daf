// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/text_image.h"

#include <cmath>

#include "game/support/lib_function_text.h"
#include "game/support/utf8.h"

namespace game::libTextImage {

namespace {
// Draws a string as a row of pictures and places the whole group by its anchor point. setTextImage
// rebuilds the row from left to right, tracking the previous picture's centre and drawn width,
// then sets the group's position from the finished row. Changes to the public fields show only at
// the next rebuild, so newTextImage fills them in before it calls setTextImage.
double drawnWidth(const engine::Image& img) { return img.width() * std::fabs(img.xScale); }
}  // namespace

void TextImage::setTextImage(const std::string& text) {
  text_ = text;
  for (auto& img : txt) img->removeSelf();
  txt.clear();

  // Needs the object to be owned by a shared_ptr already, as newTextImage arranges.
  auto self = std::static_pointer_cast<engine::Group>(shared_from_this());
  double prevX = 0, prevW = 0;
  for (const auto& bytes : libFunction::splitStringReturnByte(text)) {
    std::string name = prefix;
    // Byte values are joined in decimal without a separator: 195 and 169 add "195169" to the
    // prefix.
    for (int b : bytes) name += std::to_string(b);
    name += ".png";
    auto img = engine::Image::create(self, name);
    img->xScale = scaleX;
    img->yScale = scaleY;
    const double w = drawnWidth(*img);
    // Pictures sit on their centres. With widths 20 and 30 and spacing 2, the second goes to 0 +
    // 10 + 2 + 15 = 27, which leaves a gap of 2 between the edges.
    img->x = txt.empty() ? 0 : prevX + prevW / 2 + spacing + w / 2;
    img->y = 0;
    prevX = img->x;
    prevW = w;
    txt.push_back(img);
  }

  const double w1 = getWidthElementFirst();
  if (alignment == "center") {
    // The first picture's centre is the group's origin, not the row's left edge. In that example
    // the row is 52 wide, so x is posX - 26 + 10 and the row spans posX - 26 to posX + 26.
    x = posX - totalWidth() / 2 + w1 / 2;
  } else {
    x = posX + w1 / 2;
  }
  y = posY;
}

double TextImage::getWidthElementFirst() const { return txt.empty() ? 0 : drawnWidth(*txt.front()); }

double TextImage::totalWidth() const {
  if (txt.empty()) return 0;
  const auto& first = *txt.front();
  const auto& last = *txt.back();
  return (last.x + drawnWidth(last) / 2) - (first.x - drawnWidth(first) / 2);
}

std::shared_ptr<TextImage> newTextImage(const std::shared_ptr<engine::Group>& parent, const std::string& text,
                                        const std::string& prefix, double spacing, double anchorX, double anchorY,
                                        double scaleX, double scaleY, const std::string& alignment) {
  auto t = std::make_shared<TextImage>();
  engine::parentOrStage(parent)->insert(t);
  t->prefix = prefix;
  t->spacing = spacing;
  t->posX = anchorX;
  t->posY = anchorY;
  t->scaleX = scaleX;
  t->scaleY = scaleY;
  t->alignment = alignment == "center" ? "center" : "left";
  t->setTextImage(text);
  return t;
}

std::shared_ptr<TextImage> newTextImage(const std::shared_ptr<engine::Group>& parent, long long number,
                                        const std::string& prefix, double spacing, double anchorX, double anchorY,
                                        double scaleX, double scaleY, const std::string& alignment) {
  // A negative number also needs a picture for its minus sign, byte 45.
  return newTextImage(parent, std::to_string(number), prefix, spacing, anchorX, anchorY, scaleX, scaleY, alignment);
}

}  // namespace game::libTextImage

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/text_box.h"

#include <cmath>

#include "engine/core/log.h"
#include "game/support/bmf_font.h"
#include "game/support/utf8.h"

namespace game {

// ---------------------------------------------------------------------------------------
// Text object

std::string TextBoxText::shownText() const { return type == "password" ? utf8::mask(buffer) : buffer; }

void TextBoxText::setText(const std::string& t) {
  // The buffer keeps the real text; the display objects receive only shownText, so a password
  // never reaches them unmasked.
  buffer = t;
  const std::string shown = shownText();
  if (bmf) bmf->setText(shown);
  if (sys) sys->setText(shown);
  // Text wider than the box keeps its end in view.
  if (widthBox > 0) {
    // With a widthBox of 80, text 80 or wider has its right edge put at 40, and shorter text has
    // its left edge put at -40. The width is that of the shown text, so it must be set on the
    // objects before this test.
    if (textWidth() >= widthBox) {
      anchorText(true, widthBox / 2);
    } else {
      anchorText(false, -widthBox / 2);
    }
  }
}

void TextBoxText::setTextColor(std::optional<double> r, std::optional<double> g, std::optional<double> b,
                               std::optional<double> a) {
  color = {r.value_or(0), g.value_or(0), b.value_or(0), a.value_or(1)};
  if (bmf) bmf->setFillColor(color.r, color.g, color.b, color.a);
  if (sys) sys->setFillColor(color.r, color.g, color.b, color.a);
}

// The cursor goes into the same container as the text, so both share its coordinates. Null once
// the box is gone.
std::shared_ptr<engine::Group> TextBoxText::cursorParent() {
  auto box = box_.lock();
  return box ? std::static_pointer_cast<engine::Group>(box->container) : nullptr;
}

double TextBoxText::textWidth() const {
  // Empty text counts as 0 whatever the object reports. A bitmap text's width is multiplied by its
  // scale, taken as positive so that a mirrored text still has a width.
  if (bmf) return bmf->text().empty() ? 0 : bmf->width() * std::fabs(bmf->xScale);
  if (sys) return sys->text().empty() ? 0 : sys->width();
  return 0;
}

void TextBoxText::anchorText(bool right, double x) {
  if (bmf) {
    // A bitmap text is centred on its position.
    const double half = textWidth() / 2;
    // For a text 60 wide, anchoring right at 40 centres it at 10, and anchoring left at -40
    // centres it at -10.
    bmf->x = right ? x - half : x + half;
  }
  if (sys) {
    // System text needs no width here: the anchor itself moves to the edge that should lie on x.
    sys->anchorX = right ? 1 : 0;
    sys->x = x;
  }
}

bool TextBoxText::isEnabled() const {
  // The keyboard may hold this text longer than the box lives; without a box it reports itself
  // disabled.
  auto box = box_.lock();
  return box && box->isEnabled;
}

void TextBoxText::userInput(const nlohmann::json& event) {
  if (auto box = box_.lock()) box->sendUserInput(event);
}

// ---------------------------------------------------------------------------------------
// Box

void TextBox::setBackgroundColor(std::optional<double> r, std::optional<double> g, std::optional<double> b,
                                 std::optional<double> a) {
  // bg and text are filled in by newTextBox, not by a constructor, so a TextBox made directly must
  // not be used through these methods.
  bg->setFillColor(r.value_or(1), g.value_or(1), b.value_or(1), a.value_or(1));
}

void TextBox::setTextColor(std::optional<double> r, std::optional<double> g, std::optional<double> b,
                           std::optional<double> a) {
  text->setTextColor(r, g, b, a);
}

void TextBox::setFocus() {
  if (!isEnabled) return;
  // The box holds its keyboard weakly, so this does nothing once the keyboard has been destroyed.
  if (auto kb = keyboard.lock()) kb->attach(text);
}

engine::ListenerId TextBox::addUserInputListener(std::function<void(const UserInputEvent&)> fn) {
  return listeners_.add(std::move(fn));
}

void TextBox::removeUserInputListener(engine::ListenerId id) { listeners_.remove(id); }

void TextBox::sendUserInput(const nlohmann::json& data) {
  // The target is a plain pointer, good during the call; a listener must not keep it beyond the
  // life of the box.
  UserInputEvent e{data, this};
  auto self = shared_from_this();  // a listener may take the box away
  listeners_.each([&](auto& fn) {
    fn(e);
    return false;
  });
}

std::shared_ptr<TextBox> newTextBox(TextBoxOptions o) {
  if (!o.keyboard) {
    engine::log("newTextBox: no keyboard given, no box made");
    return nullptr;
  }
  auto box = std::make_shared<TextBox>();
  engine::parentOrStage(o.parent)->insert(box);
  box->keyboard = o.keyboard;
  box->bg = engine::Rect::create(box, 0, 0, o.width, o.height);
  box->bg->setFillColor(1, 1, 1, 1);
  box->bg->isHitTestable = true;
  box->bg->name = "textBoxBackground";
  // Almost transparent rather than left out, because the keyboard is registered on this rectangle
  // below.
  if (o.hideBackground) box->bg->alpha = 0.005;
  // A width of 100 with padding 10 leaves 80. Padding of half the width or more leaves 0, and
  // setText then skips the anchoring.
  const double inner = std::max(0.0, o.width - 2 * o.padding);
  box->container = engine::Container::create(box, inner, o.height);

  auto t = std::make_shared<TextBoxText>();
  // A weak link back: the box owns the text, so a strong one would keep both alive for ever.
  t->box_ = box;
  t->type = o.type;
  t->widthBox = inner;
  t->color = {0, 0, 0, 1};
  if (o.bmfFont) {
    t->type_text = "bitfont";
    // Without a given size the font's own is used; the same value goes to info_font, size and the
    // bitmap text, so they agree.
    const double size = o.bmfSize.value_or(o.bmfFont->info.size);
    t->info_font = KeyboardInput::InfoFont{o.bmfFont, size};
    t->size = size;
    t->bmf = libBmf::newText(box->container, "", o.bmfFont,
                             {.size = size,
                              .align = o.align.value_or("left"),
                              .base = o.base,
                              .space = o.space,
                              .lineHeight = o.lineHeight});
    t->bmf->setFillColor(0, 0, 0, 1);
  } else {
    t->type_text = "text";
    t->size = o.fontSize;
    t->sys = engine::Text::create(box->container, "", 0, 0, o.font, o.fontSize);
    t->sys->setFillColor(0, 0, 0, 1);
    t->sys->anchorX = 0;
  }
  box->text = t;
  // The empty text has width 0, so this puts it at the left edge, ready for typing.
  t->setText("");
  o.keyboard->registerInput(box->bg, t);
  return box;
}

}  // namespace game

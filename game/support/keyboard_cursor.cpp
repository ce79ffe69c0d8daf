// SPDX-License-Identifier: GPL-3.0-or-later
// The blinking text cursor the keyboard shows in its attached input.
#include "game/support/keyboard.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/loaded_assets.h"
#include "game/support/bmf_font.h"
#include "game/support/key_controller.h"
#include "game/support/keyboard_tones.h"
#include "game/support/utf8.h"

namespace game {

using engine::rt;

// ---------------------------------------------------------------------------------------
// Text cursor

void Keyboard::makeCursor(const KeyboardInput& in) {
  // The blink timer and both old objects go first, so at most one of cursorBmf_ and cursorText_ is
  // set afterwards. The other cursor methods rely on that to tell which kind is in use.
  blink_.cancel();
  if (cursorBmf_) cursorBmf_->removeSelf();
  if (cursorText_) cursorText_->removeSelf();
  cursorBmf_.reset();
  cursorText_.reset();
  // An input that says "bitfont" but brings no font falls through to the system-text cursor.
  if (in.type_text == "bitfont" && in.info_font && in.info_font->font) {
    cursorBmf_ = libBmf::newText(view, "|", in.info_font->font, {.size = in.info_font->size, .align = "left"});
    cursorBmf_->setFillColor(0, 0, 0, 1);
    cursorBmf_->listInDump = false;
    cursorBmf_->isVisible = false;
  } else {
    cursorText_ = engine::Text::create(view, "|", 0, 0, "", 16);
    cursorText_->setFillColor(0, 0, 0, 1);
    cursorText_->anchorX = 0;
    cursorText_->isVisible = false;
  }
}

std::shared_ptr<engine::DisplayObject> Keyboard::textCursor() const {
  if (cursorBmf_) return cursorBmf_;
  return cursorText_;
}

// Also false in the dark half of a blink, so one false answer does not mean the cursor has left
// the input.
bool Keyboard::textCursorVisible() const {
  auto c = textCursor();
  return c && c->isVisible && blink_.isActive();
}

double Keyboard::cursorWidth() const {
  if (cursorBmf_) return cursorBmf_->width() * std::fabs(cursorBmf_->xScale);
  if (cursorText_) return cursorText_->width();
  return 0;
}

void Keyboard::showCursor() {
  auto c = textCursor();
  if (!c || !input) return;
  c->isVisible = false;
  // The cursor moves into the input's group and takes its size before placeCursor(), which gives
  // up under another parent and measures the cursor's width.
  if (auto parent = input->cursorParent()) parent->insert(c);
  const auto& col = input->color;
  c->setFillColor(col.r, col.g, col.b, col.a);
  if (cursorBmf_) {
    cursorBmf_->setFillColor(col.r, col.g, col.b, col.a);
    if (input->info_font) cursorBmf_->setTextSize(input->info_font->size);
  } else if (cursorText_) {
    cursorText_->setFont("", input->size);
  }
  placeCursor();
  c->isVisible = true;
  std::weak_ptr<Keyboard> weak = weak_from_this();
  // Odd counts show the cursor and even ones hide it, so a full blink takes two firings, 500 ms.
  // The callback looks the cursor up each time because makeCursor() may have replaced it.
  blink_.set(rt().timers().performWithDelay(
      kBlinkMs,
      [weak](int count) {
        auto kb = weak.lock();
        if (!kb) return;
        if (auto cur = kb->textCursor()) cur->isVisible = count % 2 == 1;
      },
      0));
}

void Keyboard::hideTextCursor() {
  auto c = textCursor();
  blink_.cancel();
  if (!c) return;
  c->isVisible = false;
  // Back in the keyboard's own view, the cursor is no longer a child of the input's group and does
  // not go away with it.
  view->insert(c);
}

void Keyboard::pauseCursor() {
  if (blink_.isActive()) {
    blink_->pause();
    if (auto c = textCursor()) c->isVisible = true;
  }
}

void Keyboard::resumeCursor() {
  if (blink_.isActive()) blink_->resume();
}

void Keyboard::placeCursor() {
  auto c = textCursor();
  if (!c || !input || input->widthBox <= 0) return;
  // Only while it stands in the attached input.
  if (c->parent().lock() != input->cursorParent()) return;
  const double wb = input->widthBox;
  const double cw = cursorWidth();
  const double tw = input->textWidth();
  double leftEdge = 0;
  // x = 0 is the middle of the box. With wb 200 and cw 10, a text 50 wide starts at -100 and the
  // cursor stands at -50. A text 195 wide does not fit beside the cursor, so its right edge goes
  // to 90, its start runs out to -105, and the cursor fills 90 to 100.
  if (tw + cw >= wb) {
    input->anchorText(true, wb / 2 - cw);
    leftEdge = wb / 2 - cw - tw;
  } else {
    input->anchorText(false, -wb / 2);
    leftEdge = -wb / 2;
  }
  const double at = buffer.empty() ? leftEdge : leftEdge + tw;
  // The system-text cursor is anchored at its left edge, while the bitmap one is placed by its
  // middle and needs half its width added.
  c->x = cursorBmf_ ? at + cw / 2 : at;
  c->y = input->textY();
}

}  // namespace game

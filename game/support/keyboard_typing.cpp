// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's buffer and what types into it: attached inputs, typed text, key touches and the preview over a pressed key.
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
#include "game/support/lib_function.h"
#include "game/support/keyboard_tones.h"
#include "game/support/utf8.h"

namespace game {

using engine::rt;

// ---------------------------------------------------------------------------------------
// Inputs and the buffer

void Keyboard::registerInput(const std::shared_ptr<engine::DisplayObject>& target,
                             const std::shared_ptr<KeyboardInput>& in) {
  if (!target || !in) return;
  // The listener is stored on the target, so it holds weak pointers: strong ones would keep the
  // keyboard and the input alive for as long as the target has the listener.
  std::weak_ptr<Keyboard> weakKb = weak_from_this();
  std::weak_ptr<KeyboardInput> weakIn = in;
  target->addTouchListener([weakKb, weakIn](engine::TouchEvent& e) {
    auto kb = weakKb.lock();
    auto input = weakIn.lock();
    if (!kb || !input) return false;
    // Only the release of an enabled input attaches it, but the other phases are reported as
    // handled too.
    if (e.phase == engine::TouchPhase::Ended && input->isEnabled()) kb->attach(input);
    return true;
  });
}

void Keyboard::attach(const std::shared_ptr<KeyboardInput>& in) {
  if (!in) return;
  if (input && input != in) {
    // The input being left receives the buffer before the new input's text replaces it. Attaching
    // the same input again skips this step.
    auto old = input;
    old->setText(buffer);
    buffer.clear();
    input.reset();
  }
  // The cursor exists either as bitmap text or as plain text. This compares the kind in use with
  // the kind the new input needs, so a cursor is made again only when they differ or when there is
  // none yet.
  const bool kindChanged = (cursorBmf_ != nullptr) != (in->type_text == "bitfont" && in->info_font);
  input = in;
  buffer = in->buffer;
  in->setText(buffer);
  show();
  if ((!cursorBmf_ && !cursorText_) || kindChanged) makeCursor(*in);
  showCursor();
  startTyping();
}

void Keyboard::startTyping() {
  rt().input().setTextInput(true);
  enterHeld_ = false;
  // One listener serves whichever input is attached. Moving from one input to another while typing
  // keeps it; a second listener would enter the same text twice.
  if (textListener_.isSet()) return;
  std::weak_ptr<Keyboard> weak = weak_from_this();
  textListener_.set(rt().input().addTextListener([weak](const std::string& text) {
    auto kb = weak.lock();
    return kb ? kb->typeText(text) : false;
  }),
                    [](engine::ListenerId id) { rt().input().removeTextListener(id); });
}

void Keyboard::stopTyping() {
  if (!textListener_.isSet()) return;
  textListener_.remove();
  rt().input().setTextInput(false);
}

bool Keyboard::typeText(const std::string& text) {
  if (!input || !textListener_.isSet()) return false;
  static constexpr std::string_view kNumberPad = "0123456789 -*#.";
  // Characters are gathered in a copy that begins with the whole buffer. That is what lets the
  // accepted part be cut off by length further down.
  std::string next = buffer;
  for (const auto& c : utf8::chars(text)) {
    // No control characters, and no byte that starts no whole character.
    if (!utf8::isPrintable(c)) continue;
    // The size is tested first, so a character of several bytes is never judged by its first byte
    // alone. On a number input "12a3" adds "123".
    if (input->type == "number" && (c.size() != 1 || kNumberPad.find(c[0]) == std::string_view::npos)) continue;
    // The first character that does not fit ends the text. Skipping it instead could let a later
    // one in and leave a gap in the middle.
    if (!fits(next + c)) break;
    next += c;
  }
  if (auto h = highlightedKey()) fill(*h->face, baseColour(*h));
  currentKeyInRow.reset();
  // Text of which nothing was accepted is still consumed, but no event goes out.
  if (next == buffer) return true;
  // With "ab" in the buffer and "cd" accepted, next is "abcd" and the part from index 2, "cd", is
  // reported.
  const std::string typed = next.substr(buffer.size());
  buffer = std::move(next);
  refreshInput();
  emit({{"phase", "release"}, {"key", typed}});
  return true;
}

void Keyboard::refreshInput() {
  if (!input) return;
  input->setText(buffer);
  placeCursor();
}

void Keyboard::setBuffer(const std::string& text) {
  // Unlike refreshInput, this does not pass the text on to the attached input; only the buffer and
  // the cursor change.
  buffer = text;
  placeCursor();
}

void Keyboard::clearBuffer() {
  buffer.clear();
  if (input) input->setText("");
  placeCursor();
}

void Keyboard::clearInput() {
  // The buffer keeps its text and the input is not written to. Typing stops first, so no text
  // arrives without an input to take it.
  stopTyping();
  input.reset();
}

void Keyboard::deleteChar() {
  if (buffer.empty()) return;
  buffer = utf8::dropLast(buffer);
  refreshInput();
}

engine::ListenerId Keyboard::subscribe(std::function<void(const nlohmann::json&)> fn) {
  return listeners_.add(std::move(fn));
}

void Keyboard::unsubscribe(engine::ListenerId id) { listeners_.remove(id); }

void Keyboard::emit(nlohmann::json ev) {
  // ev is this function's own copy, so the name can be added freely. Listeners tell events apart
  // by phase and by whether key, action or sign is present; a press carries the phase alone.
  ev["name"] = "keyEvent";
  auto self = shared_from_this();  // a listener may let the keyboard go
  listeners_.each([&](auto& fn) {
    fn(ev);
    return false;
  });
}

// ---------------------------------------------------------------------------------------
// Key touches

void Keyboard::stopBackspace() {
  bsDelay_.cancel();
  bsRepeat_.cancel();
}

void Keyboard::press(const std::shared_ptr<KeyboardKey>& k) {
  pressed_ = k;
  fill(*k->face, colorKeypress_);
  if (k->def.action == keyAction::BACKSPACE) startBackspaceRepeat();
  // Number inputs get no preview, and neither do keys that are not plain.
  if (k->isPlain() && input && input->type != "number") showPreview(*k);
  pauseCursor();
  emit({{"phase", "press"}});
}

void Keyboard::cancelPress(const std::shared_ptr<KeyboardKey>& k) {
  // Undoes what press did, without acting or sending an event. touchKey may pass pressed_ itself
  // as k, so pressed_ is reset last: clearing it earlier would make k null while it is still in
  // use.
  fill(*k->face, baseColour(*k));
  hidePreview();
  stopBackspace();
  resumeCursor();
  pressed_.reset();
}

bool Keyboard::touchKey(const std::shared_ptr<KeyboardKey>& k, engine::TouchEvent& e, bool synthetic) {
  // Acting on a key calls listeners that may drop the last outside reference to the keyboard; this
  // one keeps it alive until the touch is finished.
  auto self = shared_from_this();
  if (e.phase == engine::TouchPhase::Began) {
    // One key is down at a time: a touch on another key cancels the first, which then does nothing
    // when its own finger lifts.
    if (pressed_ && pressed_ != k) cancelPress(pressed_);
    press(k);
    if (!synthetic) rt().input().setFocus(k->area, e.id);
    return true;
  }
  // Later phases for a key that slid off or was replaced are swallowed without effect.
  if (pressed_ != k) return true;
  if (e.phase == engine::TouchPhase::Moved) {
    if (!k->contains(e.x, e.y)) {
      cancelPress(k);
      if (!synthetic) rt().input().releaseFocus(e.id);
    }
    return true;
  }
  if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
    fill(*k->face, baseColour(*k));
    // Decided before anything acts, because act may rebuild the layout. A cancelled touch, or one
    // lifted outside the key, only restores the looks.
    const bool acts = e.phase == engine::TouchPhase::Ended && k->contains(e.x, e.y);
    pressed_.reset();
    if (acts) {
      // Release before acting: the key may rebuild the layout it sits in.
      if (k->def.action != keyAction::BACKSPACE) stopBackspace();
      // The backspace timers are still untouched here, because act reads bsRepeat_ to tell a long
      // hold from a tap.
      act(*k);
      if (!opts_.tapSound.empty()) {
        if (auto s = engine::audio().loadSound(opts_.tapSound)) engine::audio().play(s, {.channel = 7});
      }
    }
    stopBackspace();
    hidePreview();
    resumeCursor();
    if (!synthetic) rt().input().releaseFocus(e.id);
    return true;
  }
  return true;
}

void Keyboard::act(const KeyboardKey& k) {
  const KeyDef& d = k.def;
  const std::string alpha = language == "vi" ? "alpha2" : "alpha1";
  switch (d.action) {
    case keyAction::BACKSPACE: {
      // Must be read before stopBackspace cancels the timer. A hold that reached the repeat does
      // not delete one more character on release; a short tap deletes here.
      const bool repeating = static_cast<bool>(bsRepeat_);
      stopBackspace();
      if (!repeating) deleteChar();
      emit({{"phase", "release"}, {"action", "backspace"}});
      return;
    }
    case keyAction::SHIFT:
      // Shift is a toggle: typing a letter below does not switch it off. The shift display is
      // applied after build, so that it acts on the new layout.
      isShifted = !isShifted;
      keyboard_name = alpha;
      build(alpha);
      applyShiftDisplay();
      emit({{"phase", "release"}, {"action", alpha}});
      return;
    case keyAction::ALPHAS:
      keyboard_name = alpha;
      build(alpha);
      applyShiftDisplay();
      emit({{"phase", "release"}, {"action", alpha}});
      return;
    case keyAction::SYMBOLS:
      keyboard_name = "symbol1";
      build("symbol1");
      emit({{"phase", "release"}, {"action", "symbol1"}});
      return;
    case keyAction::SYMBOL_PAGE_2:
      keyboard_name = "symbol2";
      build("symbol2");
      emit({{"phase", "release"}, {"action", "symbol2"}});
      return;
    case keyAction::LANGUAGE: {
      language = language == "vi" ? "en" : "vi";
      // alpha was chosen above for the language just left, so the layout name is worked out again
      // after the switch.
      const std::string next = language == "vi" ? "alpha2" : "alpha1";
      keyboard_name = next;
      build(next);
      applyShiftDisplay();
      emit({{"phase", "release"}, {"action", "language"}});
      return;
    }
    case keyAction::ENTER:
      hide();
      emit({{"phase", "release"}, {"action", "enter"}});
      return;
    default: break;
  }
  // Keys without an action of their own reach this point. A non-zero sign marks a tone key, which
  // rewrites a letter already in the buffer; the rest add text.
  if (d.sign) {
    // A tone can make the letter a byte longer.
    if (std::string toned = applyTone(buffer, d.sign); fits(toned)) buffer = std::move(toned);
    refreshInput();
    emit({{"phase", "release"}, {"sign", d.sign}});
    return;
  }
  // A key's own input text wins over its label, so a key can show one thing and type another. The
  // case follows the shift state, not the label.
  const std::string& raw = d.input ? *d.input : d.labelFor(language);
  const std::string typed = isShifted ? utf8::upper(raw) : utf8::lower(raw);
  if (fits(buffer + typed)) buffer += typed;
  refreshInput();
  emit({{"phase", "release"}, {"key", typed}});
}

// ---------------------------------------------------------------------------------------
// Key preview

void Keyboard::showPreview(const KeyboardKey& k) {
  preview_->removeAll();
  const double pad = opts_.padding;
  auto bg = engine::Rect::create(preview_, 0, 0, k.w, k.h, opts_.radiusKey);
  fill(*bg, colorBg_);
  // The face is inset by the padding on both sides: a key 40 wide with padding 3 gets a face 34
  // wide. The floor of 0 covers keys narrower than twice the padding.
  auto face =
      engine::Rect::create(preview_, 0, 0, std::max(0.0, k.w - 2 * pad), std::max(0.0, k.h - 2 * pad), opts_.radiusKey);
  fill(*face, colorKeypress_);
  // The label as written, whatever the shift state.
  const std::string& label = k.def.labelFor(language);
  if (opts_.bmfFont) {
    auto t = libBmf::newText(preview_, label, opts_.bmfFont, {.size = k.labelSize, .align = "center"});
    t->x = opts_.xOffset;
    t->y = opts_.yOffset;
    libFunction::keepScaled(t);
    t->setFillColor(colorText_.r, colorText_.g, colorText_.b, colorText_.a);
    t->listInDump = false;
  } else {
    auto t = engine::Text::create(preview_, label, 0, 0, opts_.font, k.labelSize);
    fill(*t, colorText_);
  }
  preview_->xScale = preview_->yScale = kPreviewScale;
  // The preview is centred over its key but kept within the screen's sides. If the scale were 1.5,
  // a key 60 wide would have half 45, so a centre at 30 would move to 45. std::clamp needs the
  // preview to be no wider than the screen.
  const double half = k.w * kPreviewScale / 2;
  preview_->x = std::clamp(k.x, half, kScreenW - half);
  // Puts the preview's lower edge on the key's upper edge. With y 200, height 40 and a scale of
  // 1.5, the key's top is 180 and the preview's centre 150, reaching down 30 to 180.
  preview_->y = (k.y - k.h / 2) - k.h * kPreviewScale / 2;
  preview_->isVisible = true;
  preview_->toFront();
}

void Keyboard::hidePreview() {
  if (!preview_) return;
  preview_->isVisible = false;
  preview_->removeAll();
}

}  // namespace game

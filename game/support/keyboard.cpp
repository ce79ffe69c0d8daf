// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard itself: building a layout, showing and hiding it, its dump and the game's
// one keyboard.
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

namespace {

// Exactly four components make a colour. Any other length, the empty list included, gives none,
// and create then keeps the keyboard's own default.
std::optional<engine::Color> colourOption(const std::vector<double>& c) {
  if (c.size() != 4) return std::nullopt;
  return engine::Color{c[0], c[1], c[2], c[3]};
}

// Empty until createKeyBoard fills it, and empty again after KeyboardSystem's shutdown.
std::shared_ptr<Keyboard>& gameKeyboard() {
  static std::shared_ptr<Keyboard> kb;
  return kb;
}

// Lets the game keyboard go when the runtime is reset or the app ends, while its textures
// can still be released.
class KeyboardSystem : public engine::System {
 public:
  void shutdown() override { gameKeyboard().reset(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Keys

bool KeyboardKey::contains(double cx, double cy) const { return area && area->contentBounds().contains(cx, cy); }

// The middle of the touch area in content coordinates; a key that has no area yet answers from its
// own bounds.
engine::Point KeyboardKey::centre() const {
  auto b = area ? area->contentBounds() : contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// ---------------------------------------------------------------------------------------
// Building

std::shared_ptr<Keyboard> keyboardFactory::create(KeyboardOptions options) {
  auto kb = std::shared_ptr<Keyboard>(new Keyboard());
  kb->opts_ = std::move(options);
  auto& o = kb->opts_;
  if (auto c = colourOption(o.colorKey)) kb->colorKey_ = *c;
  if (auto c = colourOption(o.colorBgKeyboard)) kb->colorBg_ = *c;
  if (auto c = colourOption(o.colorKeypress)) kb->colorKeypress_ = *c;
  if (auto c = colourOption(o.colorShiftKey)) kb->colorShift_ = *c;
  if (auto c = colourOption(o.textColor)) kb->colorText_ = *c;
  kb->keyControllerOk = o.keyControllerOk;

  kb->view = std::make_shared<engine::Group>();
  kb->view->name = "keyboard";
  if (o.parent) o.parent->insert(kb->view);
  const double W = kScreenW, H = kScreenH;
  // The panel takes what three rows of a 5.5-row division leave, plus twice the padding. For a
  // height of 1100 and padding 10: floor(1100 / 5.5) = 200, 3 * 200 - 20 = 580, so the panel is
  // 520 high and its top is at 580.
  kb->bgHeight_ = H - (3 * std::floor(H / 5.5) - 2 * o.padding);
  kb->bgTop_ = H - kb->bgHeight_;
  kb->background_ = engine::Rect::create(kb->view, W / 2, kb->bgTop_ + kb->bgHeight_ / 2, W, kb->bgHeight_);
  Keyboard::fill(*kb->background_, kb->colorBg_);
  // Between the keys a touch does nothing.
  kb->background_->addTouchListener([](engine::TouchEvent&) { return true; });
  kb->background_->addTapListener([](engine::TapEvent&) { return true; });
  kb->groupKey_ = engine::Group::create(kb->view);
  kb->preview_ = engine::Group::create(kb->view);
  kb->preview_->isVisible = false;
  // Hidden: half a screen down, transparent.
  kb->view->y = H / 2;
  kb->view->alpha = 0;
  kb->view->isVisible = false;
  return kb;
}

Keyboard::~Keyboard() {
  keyListener_.remove();
  stopTyping();
  // The catcher sits on the stage, not inside view, so it has to be taken off separately.
  if (catcher_) catcher_->removeSelf();
}

void Keyboard::setLabel(KeyboardKey& k, const std::string& text, double size) {
  // Kept as drawn, after any change of case: findKey compares with it and dump reports it.
  k.shownLabel = text;
  k.labelSize = size;
  if (k.bmfLabel) {
    k.bmfLabel->setTextSize(size);
    k.bmfLabel->setText(text);
  } else if (k.textLabel) {
    k.textLabel->setFont(opts_.font, size);
    k.textLabel->setText(text);
  }
}

void Keyboard::build(const std::string& name) {
  // Asking for the layout already built changes nothing, so show() can call this each time. An
  // unknown name also leaves the old keys standing.
  if (name == built_) return;
  auto it = keyboards().find(name);
  if (it == keyboards().end()) {
    engine::log("keyboard: no layout \"" + name + "\"");
    return;
  }
  // The press must end before removeAll, while the pressed key still belongs to the keyboard's
  // rows.
  if (pressed_) cancelPress(pressed_);
  groupKey_->removeAll();
  rows_.clear();
  built_ = name;
  const Layout& layout = it->second;
  const double W = kScreenW, pad = opts_.padding;
  const double top = bgTop_ + pad;
  // Rows share the height inside the padding equally: a 520 panel with padding 10 and four rows
  // gives 125 each.
  const double rowH = (bgHeight_ - 2 * pad) / static_cast<double>(layout.size());
  std::weak_ptr<Keyboard> weakKb = weak_from_this();
  for (size_t r = 0; r < layout.size(); ++r) {
    double total = 0;
    for (const auto& d : layout[r]) total += W * d.wp / 100;
    // wp is a percentage of the screen width, and the row is centred on what its keys add up to.
    // Ten keys of 9 on a width of 1000 take 900, so the first starts at 50 and has its centre at
    // 95.
    double left = (W - total) / 2;
    std::vector<std::shared_ptr<KeyboardKey>> row;
    for (size_t i = 0; i < layout[r].size(); ++i) {
      const KeyDef& d = layout[r][i];
      auto k = std::make_shared<KeyboardKey>();
      groupKey_->insert(k);
      k->def = d;
      // Rows and indices count from 1, as key() expects them.
      k->row = static_cast<int>(r) + 1;
      k->index = static_cast<int>(i) + 1;
      k->w = W * d.wp / 100;
      k->h = rowH;
      k->x = left + k->w / 2;
      k->y = top + rowH * (static_cast<double>(r) + 0.5);
      left += k->w;
      k->name = d.label;
      k->area = engine::Rect::create(k, 0, 0, k->w, k->h);
      // The area fills the whole cell while the face is smaller by the padding on each side, so a
      // touch in the gap between two faces still hits a key. The fill is almost transparent, to
      // stay out of sight.
      k->area->setFillColor(1, 1, 1, 0.01);
      k->face =
          engine::Rect::create(k, 0, 0, std::max(0.0, k->w - 2 * pad), std::max(0.0, k->h - 2 * pad), opts_.radiusKey);
      fill(*k->face, colorKey_);
      // Labels start empty; applyShiftDisplay at the end of build gives them their text and size.
      if (opts_.bmfFont) {
        k->bmfLabel = libBmf::newText(k, "", opts_.bmfFont, {.size = opts_.bmfSize, .align = "center"});
        k->bmfLabel->x = opts_.xOffset;
        k->bmfLabel->y = opts_.yOffset;
        libFunction::keepScaled(k->bmfLabel);
        k->bmfLabel->setFillColor(colorText_.r, colorText_.g, colorText_.b, colorText_.a);
        k->bmfLabel->listInDump = false;
      } else {
        k->textLabel = engine::Text::create(k, "", 0, 0, opts_.font, opts_.fontSize);
        fill(*k->textLabel, colorText_);
      }
      // The area belongs to the key, so a listener holding the key strongly would keep both alive
      // for ever. With weak pointers a touch after the key or keyboard has gone is simply not
      // taken.
      std::weak_ptr<KeyboardKey> weakKey = k;
      k->area->addTouchListener([weakKb, weakKey](engine::TouchEvent& e) {
        auto kb = weakKb.lock();
        auto key = weakKey.lock();
        if (!kb || !key) return false;
        return kb->touchKey(key, e);
      });
      k->area->addTapListener([](engine::TapEvent&) { return true; });
      row.push_back(k);
    }
    rows_.push_back(std::move(row));
  }
  numRowKey = static_cast<int>(rows_.size());
  preview_->toFront();
  // The old highlight position means nothing in the new rows, so it goes before applyShiftDisplay
  // asks for the highlighted key.
  currentRowKey = 1;
  currentKeyInRow.reset();
  applyShiftDisplay();
}

// Redraws all labels for the current language and shift state. With a bitmap font of 75, small is
// 45, medium 60 and large 90, and a label forced to capitals loses another 15. Text labels use
// steps of 6 and 3 instead.
void Keyboard::applyShiftDisplay() {
  const bool bmf = opts_.bmfFont != nullptr;
  const double base = bmf ? opts_.bmfSize : opts_.fontSize;
  const double step = bmf ? 15 : 3;
  for (auto& row : rows_) {
    for (auto& k : row) {
      double size = base;
      if (k->def.size == "small") size -= bmf ? 30 : 6;
      if (k->def.size == "medium") size -= step;
      if (k->def.size == "large") size += step;
      const std::string& label = k->def.labelFor(language);
      // true keeps the label just as the layout spells it, whatever the shift state; false always
      // draws capitals; with no value the case follows isShifted.
      if (k->def.drawLowerCase == std::optional<bool>(true)) {
        setLabel(*k, label, size);
      } else if (k->def.drawLowerCase == std::optional<bool>(false) || isShifted) {
        setLabel(*k, utf8::upper(label), size - step);
      } else {
        setLabel(*k, utf8::lower(label), size);
      }
      if (k->def.action == keyAction::SHIFT) fill(*k->face, baseColour(*k));
    }
  }
  // Painted last, because the loop may just have put the base colour over a highlighted shift key.
  if (auto h = highlightedKey()) fill(*h->face, colorHighlight_);
}

// The colour a key goes back to when its highlight ends; a shift key keeps its own colour while
// shift is on.
engine::Color Keyboard::baseColour(const KeyboardKey& k) const {
  if (k.def.action == keyAction::SHIFT && isShifted) return colorShift_;
  return colorKey_;
}

std::shared_ptr<KeyboardKey> Keyboard::key(int row, int index) const {
  if (row < 1 || row > static_cast<int>(rows_.size())) return nullptr;
  const auto& r = rows_[static_cast<size_t>(row - 1)];
  if (index < 1 || index > static_cast<int>(r.size())) return nullptr;
  return r[static_cast<size_t>(index - 1)];
}

// Compares with the text as drawn, so case counts: a key found as "a" is found as "A" once shift
// has capitalised it. The first match in row order wins.
std::shared_ptr<KeyboardKey> Keyboard::findKey(const std::string& label) const {
  for (const auto& row : rows_)
    for (const auto& k : row)
      if (k->shownLabel == label) return k;
  return nullptr;
}

// The highlight is kept as a position, not a pointer; null when no key is chosen or the position
// lies outside the current rows.
std::shared_ptr<KeyboardKey> Keyboard::highlightedKey() const {
  if (!currentKeyInRow) return nullptr;
  return key(currentRowKey, *currentKeyInRow);
}

// ---------------------------------------------------------------------------------------
// Show and hide

std::shared_ptr<engine::Group> Keyboard::host() const {
  if (opts_.parent) return opts_.parent;
  // A modal overlay takes every touch outside its own view: the keyboard goes inside it.
  if (auto ov = rt().scenes().overlay()) return ov->view();
  return rt().stage();
}

void Keyboard::startCatching() {
  // Safe to repeat: a catcher already on the stage is kept.
  if (catcher_ && catcher_->isOnStage()) return;
  // Behind every scene: it hears only touches that nothing on screen takes.
  catcher_ = std::make_shared<engine::Rect>();
  catcher_->setSize(kScreenW, kScreenH);
  catcher_->x = kScreenW / 2.0;
  catcher_->y = kScreenH / 2.0;
  catcher_->alpha = 0;
  // Needed because the catcher is fully transparent and must take touches all the same.
  catcher_->isHitTestable = true;
  catcher_->name = "keyboardCatcher";
  // Right beneath the scenes' layer (made now if need be, so it cannot land below later).
  auto stage = rt().stage();
  auto layer = rt().scenes().sceneLayer();
  // Inserting at the layer's own index pushes the layer up by one, which leaves the catcher
  // directly under it.
  stage->insert(std::max(0, stage->indexOf(layer.get())), catcher_);
  std::weak_ptr<Keyboard> weak = weak_from_this();
  catcher_->addTouchListener([weak](engine::TouchEvent& e) {
    // Hiding waits for the finger to lift or the touch to be cancelled; the earlier phases are
    // only swallowed.
    if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
      if (auto kb = weak.lock()) kb->hide();
    }
    return true;
  });
  catcher_->addTapListener([](engine::TapEvent&) { return true; });
}

void Keyboard::stopCatching() {
  if (catcher_) catcher_->removeSelf();
  catcher_.reset();
}

void Keyboard::show() {
  // The fade and slide out must stop first, or they would work against the tweens that bring the
  // keyboard in.
  hideTween_.cancel();
  hideAlphaTween_.cancel();
  // While the slide in is running, another call does not restart it or send "show" to the input a
  // second time; only the highlight is reset below.
  if (!(showTween_ && showTween_->isActive())) {
    startCatching();
    // The host is looked up anew each time, since an overlay may have opened or closed since the
    // last show.
    host()->insert(view);
    view->isVisible = true;
    if (input) {
      build(input->type == "number" ? std::string("number") : keyboard_name);
      input->userInput({{"name", "userInput"}, {"status", "show"}});
    } else if (built_.empty()) {
      // Without an input, a layout built earlier is kept; keyboard_name is used only when there is
      // none.
      build(keyboard_name);
    }
    std::weak_ptr<Keyboard> weak = weak_from_this();
    showAlphaTween_.set(rt().tweens().to(view, {.alpha = 1}, {.time = kAnimMs, .delay = kShowDelayMs}));
    // Only the slide carries onComplete, so isShow turns true, and the owner's onShow runs, after
    // the delay and the animation and not at the call.
    showTween_.set(rt().tweens().to(view, {.y = 0}, {.time = kAnimMs, .delay = kShowDelayMs, .onComplete = [weak] {
                                                       auto kb = weak.lock();
                                                       if (!kb) return;
                                                       kb->isShow = true;
                                                       if (kb->opts_.onShow) kb->opts_.onShow();
                                                     }}));
  }
  // The face gets its colour back before the position is dropped; afterwards the key could no
  // longer be found.
  if (auto h = highlightedKey()) fill(*h->face, baseColour(*h));
  currentRowKey = 1;
  currentKeyInRow.reset();
  if (!keyListener_.isSet()) {
    std::weak_ptr<Keyboard> weak = weak_from_this();
    keyController::listen(keyListener_, weak, &Keyboard::onKeyEvent);
  }
}

void Keyboard::hide() {
  showTween_.cancel();
  showAlphaTween_.cancel();
  // Already sliding out: the input has been told and let go, so nothing is left to do.
  if (hideTween_ && hideTween_->isActive()) return;
  stopCatching();
  if (pressed_) cancelPress(pressed_);
  stopBackspace();
  stopArrowRepeat();
  okHeld_ = false;
  okKey_.reset();
  stopTyping();
  if (input) {
    // The local copy keeps the box alive through its own callback. The text is set before the
    // event goes out, so the handler finds the final text in the box, and the box is detached only
    // after that.
    auto in = input;
    in->setText(buffer);
    nlohmann::json ev = {{"name", "userInput"}, {"status", "hide"}};
    // "submit" is added only when the hide comes from a submission; otherwise the key is absent.
    if (submitting_) ev["submit"] = true;
    in->userInput(ev);
    input.reset();
  }
  hideTextCursor();
  // Turns false at once, though view stays visible until the slide ends; the two flags differ in
  // between.
  isShow = false;
  std::weak_ptr<Keyboard> weak = weak_from_this();
  hideAlphaTween_.set(rt().tweens().to(view, {.alpha = 0}, {.time = kAnimMs}));
  hideTween_.set(rt().tweens().to(view, {.y = kScreenH / 2.0}, {.time = kAnimMs, .onComplete = [weak] {
                                                                  auto kb = weak.lock();
                                                                  if (!kb) return;
                                                                  kb->view->isVisible = false;
                                                                  if (kb->opts_.onHide) kb->opts_.onHide();
                                                                }}));
  if (auto h = highlightedKey()) fill(*h->face, baseColour(*h));
  keyListener_.remove();
}

// ---------------------------------------------------------------------------------------
// Dump

nlohmann::json Keyboard::dump() const {
  nlohmann::json j;
  j["shown"] = isShow;
  j["layout"] = built_.empty() ? nlohmann::json(nullptr) : nlohmann::json(built_);
  // A password never leaves the box in the clear, not even in a debugging dump.
  j["buffer"] = input && input->type == "password" ? utf8::mask(buffer) : buffer;
  auto h = highlightedKey();
  j["highlighted"] = h ? nlohmann::json(h->shownLabel) : nlohmann::json(nullptr);
  j["language"] = language;
  j["shifted"] = isShifted;
  j["row"] = currentRowKey;
  j["key"] = currentKeyInRow ? nlohmann::json(*currentKeyInRow) : nlohmann::json(nullptr);
  j["attached"] = input != nullptr;
  return j;
}

std::shared_ptr<Keyboard> createKeyBoard() {
  auto& kb = gameKeyboard();
  // Returning here also keeps KeyboardSystem from being added again for the same keyboard.
  if (kb) return kb;
  // If the bitmap font is null, build makes ordinary text labels instead.
  kb = keyboardFactory::create({.bmfFont = loadedAssets().bmf.arial, .bmfSize = 75, .keyControllerOk = "select"});
  rt().addSystem(std::make_shared<KeyboardSystem>());
  return kb;
}

std::shared_ptr<Keyboard> Key_board() { return gameKeyboard(); }

nlohmann::json dumpKeyboard() {
  auto kb = gameKeyboard();
  // Before the keyboard exists the dump still has its first four fields, so a reader can ask for
  // them without checking.
  if (!kb) return {{"shown", false}, {"layout", nullptr}, {"buffer", ""}, {"highlighted", nullptr}};
  return kb->dump();
}

}  // namespace game

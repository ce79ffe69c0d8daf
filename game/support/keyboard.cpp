// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "game/support/lib_function.h"
#include "game/state/loaded_assets.h"
#include "game/support/bmf_font.h"
#include "game/support/key_controller.h"
#include "game/support/keyboard_tones.h"

namespace game {

using engine::rt;

// ---------------------------------------------------------------------------------------
// UTF-8

namespace utf8 {

namespace {
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
size_t announced(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;  // ASCII, stray continuation bytes and bytes that never lead
}

// The upper-case partners among the letters of more than one byte.
constexpr std::pair<std::string_view, std::string_view> kPartners[] = {{"ă", "Ă"}, {"â", "Â"}, {"ê", "Ê"}, {"ơ", "Ơ"},
                                                                       {"ô", "Ô"}, {"ư", "Ư"}, {"đ", "Đ"}};
}  // namespace

std::vector<std::string> chars(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t n = announced(lead);
    size_t len = 1;
    while (len < n && i + len < text.size() && isContinuation(static_cast<unsigned char>(text[i + len]))) ++len;
    out.emplace_back(text.substr(i, len));
    i += len;
  }
  return out;
}

size_t length(std::string_view text) { return chars(text).size(); }

std::string dropLast(std::string_view text) {
  auto cs = chars(text);
  if (cs.empty()) return {};
  return std::string(text.substr(0, text.size() - cs.back().size()));
}

std::string mask(std::string_view text) { return std::string(length(text), '*'); }

std::string upper(std::string_view text) {
  std::string out;
  for (const auto& c : chars(text)) {
    if (c.size() == 1) {
      char ch = c[0];
      out += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
      continue;
    }
    std::string_view mapped = c;
    for (const auto& [lo, up] : kPartners)
      if (c == lo) mapped = up;
    out += mapped;
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out;
  for (const auto& c : chars(text)) {
    if (c.size() == 1) {
      char ch = c[0];
      out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
      continue;
    }
    std::string_view mapped = c;
    for (const auto& [lo, up] : kPartners)
      if (c == up) mapped = lo;
    out += mapped;
  }
  return out;
}

}  // namespace utf8

std::string applyTone(std::string_view buffer, int sign) {
  auto cs = utf8::chars(buffer);
  for (size_t i = cs.size(); i-- > 0;) {
    if (cs[i] == " ") break;  // the tone belongs to the last word only
    if (auto col = keyboard_tones::column(cs[i])) {
      auto repl = keyboard_tones::letterAt(sign, *col);
      if (repl.empty()) break;
      cs[i] = std::string(repl);
      std::string out;
      for (const auto& c : cs) out += c;
      return out;
    }
  }
  return std::string(buffer);
}

// ---------------------------------------------------------------------------------------
// Layouts

namespace {

KeyDef plain(const std::string& label, double wp) { return KeyDef{.label = label, .wp = wp}; }

KeyDef shiftKey() {
  return KeyDef{.label = "↑", .intent = keyType::MODIFIER, .wp = 15, .action = keyAction::SHIFT, .drawLowerCase = true};
}
KeyDef delKey(const std::string& en, std::optional<std::string> vi, double wp = 15) {
  return KeyDef{.label = en,
                .labelVi = std::move(vi),
                .intent = keyType::SPECIAL,
                .wp = wp,
                .action = keyAction::BACKSPACE,
                .size = "medium",
                .drawLowerCase = true};
}
KeyDef spaceKey(const std::string& en, std::optional<std::string> vi, double wp) {
  return KeyDef{.label = en,
                .labelVi = std::move(vi),
                .intent = keyType::INPUT,
                .wp = wp,
                .input = " ",
                .size = "medium",
                .drawLowerCase = true};
}
KeyDef punct(const std::string& label) {
  return KeyDef{.label = label, .intent = keyType::INPUT, .wp = 10, .drawLowerCase = true};
}
KeyDef doneKey(const std::string& en, std::optional<std::string> vi) {
  return KeyDef{.label = en,
                .labelVi = std::move(vi),
                .intent = keyType::SPECIAL,
                .wp = 20,
                .action = keyAction::ENTER,
                .input = "\n",
                .size = "medium",
                .drawLowerCase = true};
}
KeyDef symbolsKey() {
  return KeyDef{.label = ".?123",
                .intent = keyType::CONTROL,
                .wp = 20,
                .action = keyAction::SYMBOLS,
                .size = "medium",
                .drawLowerCase = true};
}
KeyDef languageKey(const std::string& label) {
  return KeyDef{.label = label,
                .intent = keyType::CONTROL,
                .wp = 10,
                .action = keyAction::LANGUAGE,
                .size = "medium",
                .drawLowerCase = false};
}
KeyDef abcKey() {
  return KeyDef{.label = "ABC",
                .intent = keyType::CONTROL,
                .wp = 20,
                .action = keyAction::ALPHAS,
                .size = "medium",
                .drawLowerCase = false};
}
KeyDef toneKey(const std::string& label, int sign, const std::string& size) {
  return KeyDef{
      .label = label, .intent = keyType::INPUT, .wp = 9.1, .sign = sign, .size = size, .drawLowerCase = false};
}

KeyRow plainRow(const std::vector<std::string>& labels, double wp) {
  KeyRow r;
  for (const auto& l : labels) r.push_back(plain(l, wp));
  return r;
}

Layout buildSymbolPage(bool second) {
  Layout l;
  l.push_back(plainRow({"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, 10));
  if (!second) {
    l.push_back(plainRow({"@", "#", "$", "%", "&", "*", "(", ")", "-", "\\"}, 10));
    KeyRow r3{KeyDef{.label = "→", .intent = keyType::MODIFIER, .wp = 15, .action = keyAction::SYMBOL_PAGE_2}};
    for (const char* s : {"!", ";", ":", "'", "\"", "?", "/"}) r3.push_back(plain(s, 10));
    r3.push_back(delKey("del", "xóa"));
    l.push_back(r3);
  } else {
    l.push_back(plainRow({"^", "[", "]", "{", "}", "<", ">", "€", "£", "¥"}, 10));
    KeyRow r3{KeyDef{.label = "←", .intent = keyType::MODIFIER, .wp = 15, .action = keyAction::SYMBOLS}};
    for (const char* s : {"`", "+", "=", "_", "~", "|", "¿"}) r3.push_back(plain(s, 10));
    r3.push_back(delKey("del", "xóa"));
    l.push_back(r3);
  }
  l.push_back({abcKey(), spaceKey("space", "dấu cách", 40), punct(","), punct("."), doneKey("done", "xong")});
  return l;
}

std::map<std::string, Layout> buildLayouts() {
  std::map<std::string, Layout> k;
  {
    Layout l;
    l.push_back(plainRow({"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"}, 10));
    l.push_back(plainRow({"a", "s", "d", "f", "g", "h", "j", "k", "l"}, 10));
    KeyRow r3{shiftKey()};
    for (const char* s : {"z", "x", "c", "v", "b", "n", "m"}) r3.push_back(plain(s, 10));
    r3.push_back(delKey("del", std::nullopt));
    l.push_back(r3);
    l.push_back({symbolsKey(), languageKey("ENG"), spaceKey("space", std::nullopt, 30), punct(","), punct("."),
                 doneKey("done", std::nullopt)});
    k["alpha1"] = l;
  }
  {
    Layout l;
    KeyRow r1 = plainRow({"ă", "â", "ê", "ô"}, 9.1);
    r1.push_back(toneKey("ˋ", keySign::DOWN, ""));
    r1.push_back(toneKey("ˊ", keySign::UP, "large"));
    r1.push_back(toneKey("˜", keySign::WAVE, "large"));
    r1.push_back(toneKey("ˀ", keySign::HOOK, "large"));
    r1.push_back(toneKey(".", keySign::DOT, "large"));
    r1.push_back(plain("đ", 9.1));
    l.push_back(r1);
    KeyRow r2 = plainRow({"q", "w", "e", "r", "t"}, 9.1);
    r2.push_back(plain("y", 9));
    for (const char* s : {"u", "i", "o", "p", "ư"}) r2.push_back(plain(s, 9.1));
    l.push_back(r2);
    l.push_back(plainRow({"a", "s", "d", "f", "g", "h", "j", "k", "l", "ơ"}, 9.1));
    KeyRow r4{shiftKey()};
    for (const char* s : {"z", "x", "c", "v", "b", "n", "m"}) r4.push_back(plain(s, 10));
    r4.push_back(delKey("xóa", std::nullopt));
    l.push_back(r4);
    l.push_back({symbolsKey(), languageKey("VIE"), spaceKey("dấu cách", std::nullopt, 30), punct(","), punct("."),
                 doneKey("xong", std::nullopt)});
    k["alpha2"] = l;
  }
  k["symbol1"] = buildSymbolPage(false);
  k["symbol2"] = buildSymbolPage(true);
  {
    Layout l;
    l.push_back({plain("1", 25), plain("2", 25), plain("3", 25), delKey("del", std::nullopt, 25)});
    l.push_back({plain("4", 25), plain("5", 25), plain("6", 25), spaceKey("space", std::nullopt, 25)});
    l.push_back({plain("7", 25), plain("8", 25), plain("9", 25), plain("-", 25)});
    l.push_back({plain("*", 25), plain("0", 25), plain("#", 25), plain(".", 25)});
    k["number"] = l;
  }
  return k;
}

std::optional<engine::Color> colourOption(const std::vector<double>& c) {
  if (c.size() != 4) return std::nullopt;
  return engine::Color{c[0], c[1], c[2], c[3]};
}

void fill(engine::DisplayObject& o, const engine::Color& c) { o.setFillColor(c.r, c.g, c.b, c.a); }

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

const std::map<std::string, Layout>& keyboards() {
  static const std::map<std::string, Layout> k = buildLayouts();
  return k;
}

// ---------------------------------------------------------------------------------------
// Keys

bool KeyboardKey::contains(double cx, double cy) const { return area && area->contentBounds().contains(cx, cy); }

engine::Point KeyboardKey::centre() const {
  auto b = area ? area->contentBounds() : contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// ---------------------------------------------------------------------------------------
// Building

std::shared_ptr<Keyboard> Keyboard::create(KeyboardOptions options) {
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
  kb->bgHeight_ = H - (3 * std::floor(H / 5.5) - 2 * o.padding);
  kb->bgTop_ = H - kb->bgHeight_;
  kb->background_ = engine::Rect::create(kb->view, W / 2, kb->bgTop_ + kb->bgHeight_ / 2, W, kb->bgHeight_);
  fill(*kb->background_, kb->colorBg_);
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
  if (catcher_) catcher_->removeSelf();
}

void Keyboard::setLabel(KeyboardKey& k, const std::string& text, double size) {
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
  if (name == built_) return;
  auto it = keyboards().find(name);
  if (it == keyboards().end()) {
    engine::log("keyboard: no layout \"" + name + "\"");
    return;
  }
  if (pressed_) cancelPress(pressed_);
  groupKey_->removeAll();
  rows_.clear();
  built_ = name;
  const Layout& layout = it->second;
  const double W = kScreenW, pad = opts_.padding;
  const double top = bgTop_ + pad;
  const double rowH = (bgHeight_ - 2 * pad) / static_cast<double>(layout.size());
  std::weak_ptr<Keyboard> weakKb = weak_from_this();
  for (size_t r = 0; r < layout.size(); ++r) {
    double total = 0;
    for (const auto& d : layout[r]) total += W * d.wp / 100;
    double left = (W - total) / 2;
    std::vector<std::shared_ptr<KeyboardKey>> row;
    for (size_t i = 0; i < layout[r].size(); ++i) {
      const KeyDef& d = layout[r][i];
      auto k = std::make_shared<KeyboardKey>();
      groupKey_->insert(k);
      k->def = d;
      k->row = static_cast<int>(r) + 1;
      k->index = static_cast<int>(i) + 1;
      k->w = W * d.wp / 100;
      k->h = rowH;
      k->x = left + k->w / 2;
      k->y = top + rowH * (static_cast<double>(r) + 0.5);
      left += k->w;
      k->name = d.label;
      k->area = engine::Rect::create(k, 0, 0, k->w, k->h);
      k->area->setFillColor(1, 1, 1, 0.01);
      k->face =
          engine::Rect::create(k, 0, 0, std::max(0.0, k->w - 2 * pad), std::max(0.0, k->h - 2 * pad), opts_.radiusKey);
      fill(*k->face, colorKey_);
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
  currentRowKey = 1;
  currentKeyInRow.reset();
  applyShiftDisplay();
}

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
  if (auto h = highlightedKey()) fill(*h->face, colorHighlight_);
}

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

std::shared_ptr<KeyboardKey> Keyboard::findKey(const std::string& label) const {
  for (const auto& row : rows_)
    for (const auto& k : row)
      if (k->shownLabel == label) return k;
  return nullptr;
}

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
  if (catcher_ && catcher_->isOnStage()) return;
  // Behind every scene: it hears only touches that nothing on screen takes.
  catcher_ = std::make_shared<engine::Rect>();
  catcher_->setSize(kScreenW, kScreenH);
  catcher_->x = kScreenW / 2.0;
  catcher_->y = kScreenH / 2.0;
  catcher_->alpha = 0;
  catcher_->isHitTestable = true;
  catcher_->name = "keyboardCatcher";
  // Right beneath the scenes' layer (made now if need be, so it cannot land below later).
  auto stage = rt().stage();
  auto layer = rt().scenes().sceneLayer();
  stage->insert(std::max(0, stage->indexOf(layer.get())), catcher_);
  std::weak_ptr<Keyboard> weak = weak_from_this();
  catcher_->addTouchListener([weak](engine::TouchEvent& e) {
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
  hideTween_.cancel();
  hideAlphaTween_.cancel();
  if (!(showTween_ && showTween_->isActive())) {
    startCatching();
    host()->insert(view);
    view->isVisible = true;
    if (input) {
      build(input->type == "number" ? std::string("number") : keyboard_name);
      input->userInput({{"name", "userInput"}, {"status", "show"}});
    } else if (built_.empty()) {
      build(keyboard_name);
    }
    std::weak_ptr<Keyboard> weak = weak_from_this();
    showAlphaTween_.set(rt().tweens().to(view, {.alpha = 1}, {.time = kAnimMs, .delay = kShowDelayMs}));
    showTween_.set(rt().tweens().to(view, {.y = 0}, {.time = kAnimMs, .delay = kShowDelayMs, .onComplete = [weak] {
                                                       auto kb = weak.lock();
                                                       if (!kb) return;
                                                       kb->isShow = true;
                                                       if (kb->opts_.onShow) kb->opts_.onShow();
                                                     }}));
  }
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
  if (hideTween_ && hideTween_->isActive()) return;
  stopCatching();
  if (pressed_) cancelPress(pressed_);
  stopBackspace();
  stopArrowRepeat();
  okHeld_ = false;
  okKey_.reset();
  stopTyping();
  if (input) {
    auto in = input;
    in->setText(buffer);
    nlohmann::json ev = {{"name", "userInput"}, {"status", "hide"}};
    if (submitting_) ev["submit"] = true;
    in->userInput(ev);
    input.reset();
  }
  hideTextCursor();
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
// Inputs and the buffer

void Keyboard::registerInput(const std::shared_ptr<engine::DisplayObject>& target,
                             const std::shared_ptr<KeyboardInput>& in) {
  if (!target || !in) return;
  std::weak_ptr<Keyboard> weakKb = weak_from_this();
  std::weak_ptr<KeyboardInput> weakIn = in;
  target->addTouchListener([weakKb, weakIn](engine::TouchEvent& e) {
    auto kb = weakKb.lock();
    auto input = weakIn.lock();
    if (!kb || !input) return false;
    if (e.phase == engine::TouchPhase::Ended && input->isEnabled()) kb->attach(input);
    return true;
  });
}

void Keyboard::attach(const std::shared_ptr<KeyboardInput>& in) {
  if (!in) return;
  if (input && input != in) {
    auto old = input;
    old->setText(buffer);
    buffer.clear();
    input.reset();
  }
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
  std::string next = buffer;
  for (const auto& c : utf8::chars(text)) {
    const auto lead = static_cast<unsigned char>(c[0]);
    // No control characters (C0, DEL, C1), and no byte that starts no whole character.
    if (c.size() == 1 && (lead < 0x20 || lead == 0x7F || lead >= 0x80)) continue;
    if (c.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0) continue;
    if (c.size() > 1 && (lead < 0xC2 || c.size() != (lead < 0xE0 ? 2u : lead < 0xF0 ? 3u : 4u))) continue;
    if (input->type == "number" && (c.size() != 1 || kNumberPad.find(c[0]) == std::string_view::npos)) continue;
    if (!fits(next + c)) break;
    next += c;
  }
  if (auto h = highlightedKey()) fill(*h->face, baseColour(*h));
  currentKeyInRow.reset();
  if (next == buffer) return true;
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
  buffer = text;
  placeCursor();
}

void Keyboard::clearBuffer() {
  buffer.clear();
  if (input) input->setText("");
  placeCursor();
}

void Keyboard::clearInput() {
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
  if (k->isPlain() && input && input->type != "number") showPreview(*k);
  pauseCursor();
  emit({{"phase", "press"}});
}

void Keyboard::cancelPress(const std::shared_ptr<KeyboardKey>& k) {
  fill(*k->face, baseColour(*k));
  hidePreview();
  stopBackspace();
  resumeCursor();
  pressed_.reset();
}

bool Keyboard::touchKey(const std::shared_ptr<KeyboardKey>& k, engine::TouchEvent& e, bool synthetic) {
  auto self = shared_from_this();
  if (e.phase == engine::TouchPhase::Began) {
    if (pressed_ && pressed_ != k) cancelPress(pressed_);
    press(k);
    if (!synthetic) rt().input().setFocus(k->area, e.id);
    return true;
  }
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
    const bool acts = e.phase == engine::TouchPhase::Ended && k->contains(e.x, e.y);
    pressed_.reset();
    if (acts) {
      // Release before acting: the key may rebuild the layout it sits in.
      if (k->def.action != keyAction::BACKSPACE) stopBackspace();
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
      const bool repeating = static_cast<bool>(bsRepeat_);
      stopBackspace();
      if (!repeating) deleteChar();
      emit({{"phase", "release"}, {"action", "backspace"}});
      return;
    }
    case keyAction::SHIFT:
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
  if (d.sign) {
    // A tone can make the letter a byte longer.
    if (std::string toned = applyTone(buffer, d.sign); fits(toned)) buffer = std::move(toned);
    refreshInput();
    emit({{"phase", "release"}, {"sign", d.sign}});
    return;
  }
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
  const double half = k.w * kPreviewScale / 2;
  preview_->x = std::clamp(k.x, half, kScreenW - half);
  preview_->y = (k.y - k.h / 2) - k.h * kPreviewScale / 2;
  preview_->isVisible = true;
  preview_->toFront();
}

void Keyboard::hidePreview() {
  if (!preview_) return;
  preview_->isVisible = false;
  preview_->removeAll();
}

// ---------------------------------------------------------------------------------------
// Key-controller navigation

void Keyboard::setHighlight(int row, std::optional<int> index) {
  if (auto old = highlightedKey()) fill(*old->face, baseColour(*old));
  currentRowKey = row;
  currentKeyInRow = index;
  if (auto now = highlightedKey()) fill(*now->face, colorHighlight_);
}

void Keyboard::moveHighlight(keyController::Button dir) {
  if (rows_.empty()) return;
  if (!currentKeyInRow) {
    setHighlight(std::clamp(currentRowKey, 1, numRowKey), 1);
    return;
  }
  int row = currentRowKey, idx = *currentKeyInRow;
  const int inRow = static_cast<int>(rows_[static_cast<size_t>(row - 1)].size());
  if (dir == keyController::Button::Right) {
    if (idx < inRow) {
      ++idx;
    } else if (row < numRowKey) {
      ++row;
      idx = 1;
    }
  } else if (dir == keyController::Button::Left) {
    if (idx > 1) {
      --idx;
    } else if (row > 1) {
      --row;
      idx = static_cast<int>(rows_[static_cast<size_t>(row - 1)].size());
    }
  } else {
    const double cx = key(row, idx)->x;
    row = std::clamp(dir == keyController::Button::Down ? row + 1 : row - 1, 1, numRowKey);
    double best = 1e18;
    const auto& r = rows_[static_cast<size_t>(row - 1)];
    for (size_t i = 0; i < r.size(); ++i) {
      const double d = std::fabs(r[i]->x - cx);
      if (d <= best + 1e-9) {  // on a tie the right-most wins
        best = std::min(best, d);
        idx = static_cast<int>(i) + 1;
      }
    }
  }
  setHighlight(row, idx);
}

void Keyboard::stopArrowRepeat() {
  arrowTimer_.cancel();
  arrowKey_.reset();
}

void Keyboard::startArrowRepeat(keyController::Button dir) {
  stopArrowRepeat();
  arrowKey_ = dir;
  std::weak_ptr<Keyboard> weak = weak_from_this();
  arrowTimer_.set(rt().timers().performWithDelay(kArrowDelayMs, [weak, dir](int) {
    auto kb = weak.lock();
    if (!kb || kb->arrowKey_ != dir) return;
    kb->moveHighlight(dir);
    kb->arrowTimer_.set(rt().timers().performWithDelay(
        kArrowRepeatMs,
        [weak, dir](int) {
          auto k2 = weak.lock();
          if (k2 && k2->arrowKey_ == dir) k2->moveHighlight(dir);
        },
        0));
  }));
}

bool Keyboard::onKeyEvent(const keyController::Event& e) {
  if (!keyListener_.isSet()) return false;
  if (!view->isOnStage()) {
    // The popup it was shown in has gone, and the keyboard with it.
    hide();
    return false;
  }
  auto key = e.press();
  if (!key) return false;
  auto self = shared_from_this();

  if (physicalKey(e.keyName, key->phase())) return false;

  if (e.key->name == keyControllerOk) {
    if (key->began) {
      auto k = highlightedKey();
      if (!k || okHeld_) return false;
      okHeld_ = true;
      okKey_ = k;
      stopArrowRepeat();
      auto c = k->centre();
      engine::TouchEvent t{.phase = engine::TouchPhase::Began, .x = c.x, .y = c.y, .xStart = c.x, .yStart = c.y};
      touchKey(k, t, true);
    } else if (okHeld_) {
      okHeld_ = false;
      auto k = okKey_;
      okKey_.reset();
      if (k) {
        auto c = k->centre();
        engine::TouchEvent t{.phase = engine::TouchPhase::Ended, .x = c.x, .y = c.y, .xStart = c.x, .yStart = c.y};
        touchKey(k, t, true);
      }
      if (auto h = highlightedKey(); h && keyListener_.isSet()) fill(*h->face, colorHighlight_);
    }
    return false;
  }
  if (okHeld_) return false;  // arrows wait until the pressed key is let go

  if (key->arrow()) {
    if (key->began) {
      moveHighlight(*key->button);
      startArrowRepeat(*key->button);
    } else if (arrowKey_ == key->button) {
      stopArrowRepeat();
    }
    return false;
  }
  if (key->is(keyController::Button::Back) && key->began) hide();
  return false;
}

bool Keyboard::physicalKey(const std::string& rawName, engine::TouchPhase phase) {
  if (!textListener_.isSet() || !input) return false;
  if (rawName == "deleteBack") {
    // Held, it goes on removing as the on-screen key does.
    if (phase == engine::TouchPhase::Began) {
      if (auto h = highlightedKey()) fill(*h->face, baseColour(*h));
      currentKeyInRow.reset();
      deleteChar();
      startBackspaceRepeat();
    } else {
      stopBackspace();
    }
    return true;
  }
  // Return stands for OK while no on-screen key is highlighted; once the arrows have put the
  // highlight on a key, it presses that key as before. It acts on release, as the keys do,
  // so the screen beneath never hears half a key press.
  if (rawName == "center" && (enterHeld_ || (!highlightedKey() && !okHeld_))) {
    if (phase == engine::TouchPhase::Began) {
      enterHeld_ = true;
    } else if (enterHeld_) {
      enterHeld_ = false;
      submitting_ = true;
      hide();
      submitting_ = false;
      emit({{"phase", "release"}, {"action", "enter"}});
    }
    return true;
  }
  return false;
}

void Keyboard::startBackspaceRepeat() {
  stopBackspace();
  std::weak_ptr<Keyboard> weak = weak_from_this();
  bsDelay_.set(rt().timers().performWithDelay(kBackspaceDelayMs, [weak](int) {
    auto kb = weak.lock();
    if (!kb) return;
    kb->bsRepeat_.set(rt().timers().performWithDelay(
        kBackspaceRepeatMs,
        [weak](int) {
          if (auto k2 = weak.lock()) k2->deleteChar();
        },
        0));
  }));
}

// ---------------------------------------------------------------------------------------
// Text cursor

void Keyboard::makeCursor(const KeyboardInput& in) {
  blink_.cancel();
  if (cursorBmf_) cursorBmf_->removeSelf();
  if (cursorText_) cursorText_->removeSelf();
  cursorBmf_.reset();
  cursorText_.reset();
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
  if (tw + cw >= wb) {
    input->anchorText(true, wb / 2 - cw);
    leftEdge = wb / 2 - cw - tw;
  } else {
    input->anchorText(false, -wb / 2);
    leftEdge = -wb / 2;
  }
  const double at = buffer.empty() ? leftEdge : leftEdge + tw;
  c->x = cursorBmf_ ? at + cw / 2 : at;
  c->y = input->textY();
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

namespace keyboardFactory {
std::shared_ptr<Keyboard> create(KeyboardOptions options) { return Keyboard::create(std::move(options)); }
}  // namespace keyboardFactory

std::shared_ptr<Keyboard> createKeyBoard() {
  auto& kb = gameKeyboard();
  if (kb) return kb;
  kb = Keyboard::create({.bmfFont = loadedAssets().bmf.arial, .bmfSize = 75, .keyControllerOk = "select"});
  rt().addSystem(std::make_shared<KeyboardSystem>());
  return kb;
}

std::shared_ptr<Keyboard> Key_board() { return gameKeyboard(); }

nlohmann::json dumpKeyboard() {
  auto kb = gameKeyboard();
  if (!kb) return {{"shown", false}, {"layout", nullptr}, {"buffer", ""}, {"highlighted", nullptr}};
  return kb->dump();
}

}  // namespace game

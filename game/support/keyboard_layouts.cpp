// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's layouts: two letter pages, two symbol pages and the number pad.
#include "game/support/keyboard.h"

namespace game {

// ---------------------------------------------------------------------------------------
// Layouts

namespace {

// Leaves action at 0 and input unset, which is what KeyboardKey::isPlain() tests for. Designated
// initialisers must follow the order in which KeyDef declares its fields, so reordering that
// struct breaks these helpers.
KeyDef plain(const std::string& label, double wp) { return KeyDef{.label = label, .wp = wp}; }

KeyDef shiftKey() {
  return KeyDef{.label = "↑", .intent = keyType::MODIFIER, .wp = 15, .action = keyAction::SHIFT, .drawLowerCase = true};
}
// With vi set, labelFor() picks between the two labels by keyboard language; the symbol pages use
// this because both languages share them. The letter pages and the number pad pass nullopt and
// show one label whatever the language.
KeyDef delKey(const std::string& en, std::optional<std::string> vi, double wp = 15) {
  return KeyDef{.label = en,
                .labelVi = std::move(vi),
                .intent = keyType::SPECIAL,
                .wp = wp,
                .action = keyAction::BACKSPACE,
                .size = "medium",
                .drawLowerCase = true};
}
// The label is only for show: input makes the key type a single blank, and having input set also
// means isPlain() is false for it.
KeyDef spaceKey(const std::string& en, std::optional<std::string> vi, double wp) {
  return KeyDef{.label = en,
                .labelVi = std::move(vi),
                .intent = keyType::INPUT,
                .wp = wp,
                .input = " ",
                .size = "medium",
                .drawLowerCase = true};
}
// Differs from a plain() key of width 10 only in drawLowerCase being set.
KeyDef punct(const std::string& label) {
  return KeyDef{.label = label, .intent = keyType::INPUT, .wp = 10, .drawLowerCase = true};
}
// Carries both an action and an input, so code that handles keys has to decide which of the two
// comes first.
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
// The label names the language of the page the key stands on, "ENG" on alpha1 and "VIE" on alpha2;
// the action is the same on both.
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
// A tone key has neither action nor input, so isPlain() is true for it as well as isTone(). Code
// that treats the two differently must test isTone() too.
KeyDef toneKey(const std::string& label, int sign, const std::string& size) {
  return KeyDef{
      .label = label, .intent = keyType::INPUT, .wp = 9.1, .sign = sign, .size = size, .drawLowerCase = false};
}

KeyRow plainRow(const std::vector<std::string>& labels, double wp) {
  KeyRow r;
  for (const auto& l : labels) r.push_back(plain(l, wp));
  return r;
}

// Only the second and third rows differ between the two pages. The first key of the third row
// leads to the other page: SYMBOL_PAGE_2 from the first, SYMBOLS from the second. That row fills
// the width as 15 + 7 * 10 + 15 = 100.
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
  // Widths again add up to 100: 20 + 40 + 10 + 10 + 20. A key added here has to take its width
  // from the others.
  l.push_back({abcKey(), spaceKey("space", "dấu cách", 40), punct(","), punct("."), doneKey("done", "xong")});
  return l;
}

std::map<std::string, Layout> buildLayouts() {
  std::map<std::string, Layout> k;
  {
    Layout l;
    l.push_back(plainRow({"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"}, 10));
    // Nine keys of 10 make 90, so this row is narrower than the one above it.
    l.push_back(plainRow({"a", "s", "d", "f", "g", "h", "j", "k", "l"}, 10));
    KeyRow r3{shiftKey()};
    for (const char* s : {"z", "x", "c", "v", "b", "n", "m"}) r3.push_back(plain(s, 10));
    r3.push_back(delKey("del", std::nullopt));
    l.push_back(r3);
    // The language key takes 10 here, so the space key is 30 wide instead of the 40 it has on the
    // symbol pages: 20 + 10 + 30 + 10 + 10 + 20 = 100.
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
    // The punctuation key in the last row has the same label; only sign tells this one apart from
    // it.
    r1.push_back(toneKey(".", keySign::DOT, "large"));
    r1.push_back(plain("đ", 9.1));
    l.push_back(r1);
    KeyRow r2 = plainRow({"q", "w", "e", "r", "t"}, 9.1);
    // Eleven keys of 9.1 would come to 100.1 percent, so this one is 9 wide and the row makes
    // exactly 100.
    r2.push_back(plain("y", 9));
    for (const char* s : {"u", "i", "o", "p", "ư"}) r2.push_back(plain(s, 9.1));
    l.push_back(r2);
    l.push_back(plainRow({"a", "s", "d", "f", "g", "h", "j", "k", "l", "ơ"}, 9.1));
    KeyRow r4{shiftKey()};
    for (const char* s : {"z", "x", "c", "v", "b", "n", "m"}) r4.push_back(plain(s, 10));
    r4.push_back(delKey("xóa", std::nullopt));
    l.push_back(r4);
    // This is the fifth row; the other layouts have four, so code that keeps a row number across a
    // change of layout must bring it back into range.
    l.push_back({symbolsKey(), languageKey("VIE"), spaceKey("dấu cách", std::nullopt, 30), punct(","), punct("."),
                 doneKey("xong", std::nullopt)});
    k["alpha2"] = l;
  }
  k["symbol1"] = buildSymbolPage(false);
  k["symbol2"] = buildSymbolPage(true);
  {
    Layout l;
    // Four columns of 25 fill the width. The pad has no done key and no key that leads to another
    // page.
    l.push_back({plain("1", 25), plain("2", 25), plain("3", 25), delKey("del", std::nullopt, 25)});
    l.push_back({plain("4", 25), plain("5", 25), plain("6", 25), spaceKey("space", std::nullopt, 25)});
    l.push_back({plain("7", 25), plain("8", 25), plain("9", 25), plain("-", 25)});
    l.push_back({plain("*", 25), plain("0", 25), plain("#", 25), plain(".", 25)});
    k["number"] = l;
  }
  return k;
}

}  // namespace

const std::map<std::string, Layout>& keyboards() {
  // Built on the first call and kept until the program ends, so references into it stay valid. The
  // map is const, so look layouts up with find() or at().
  static const std::map<std::string, Layout> k = buildLayouts();
  return k;
}

}  // namespace game

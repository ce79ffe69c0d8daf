// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libKeyboard: the game's own on-screen keyboard, drawn in the lower part of the canvas so a
// name can be typed on a TV box driven by a remote. English and Vietnamese letter layouts,
// two symbol pages and a number pad; tone keys rewrite the last vowel of the last word;
// worked by touch, by the key controller's logical buttons, or by typing on a physical
// keyboard (the engine's typed text, Backspace, Return as OK). It types into one attached
// input at a time (a text box, text_box.h) and owns the blinking text cursor shown in it.
//
// The module is published as `keyboardFactory`; the game's one keyboard is `Key_board()`,
// made by the first loading scene with createKeyBoard().
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/core/types.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "game/support/key_controller.h"
#include "game/support/scene_clock.h"

namespace game {

namespace libBmf {
class Font;
class BmfText;
}  // namespace libBmf

namespace keyType {
inline constexpr int INPUT = 0, CONTROL = 1, MODIFIER = 2, SPECIAL = 3;
}
namespace keyAction {
inline constexpr int ALPHAS = 1, SYMBOLS = 2, SHIFT = 3, BACKSPACE = 4, ENTER = 5, SYMBOL_PAGE_2 = 6, LANGUAGE = 7;
}
namespace keySign {
inline constexpr int UP = 2, DOWN = 3, HOOK = 4, WAVE = 5, DOT = 6;
}

// ---------------------------------------------------------------------------------------
// Layouts

struct KeyDef {
  std::string label;                   // the English label, or the only one
  std::optional<std::string> labelVi;  // set: the label is a pair by keyboard language
  int intent = keyType::INPUT;
  double wp = 10;                    // width in percent of the canvas width
  int action = 0;                    // 0: none
  std::optional<std::string> input;  // typed instead of the label
  int sign = 0;                      // 0: no tone key
  std::string size;                  // "small", "medium", "large" or "" (normal)
  std::optional<bool> drawLowerCase;

  const std::string& labelFor(const std::string& language) const {
    return labelVi && language == "vi" ? *labelVi : label;
  }
};
using KeyRow = std::vector<KeyDef>;
using Layout = std::vector<KeyRow>;

// "alpha1", "alpha2", "symbol1", "symbol2", "number".
const std::map<std::string, Layout>& keyboards();

// ---------------------------------------------------------------------------------------
// What the keyboard needs of an input (the text object of a text box provides it)

class KeyboardInput {
 public:
  virtual ~KeyboardInput() = default;
  std::string buffer;
  std::string type = "text";       // "text", "password", "number"
  std::string type_text = "text";  // "bitfont" or "text"
  struct InfoFont {
    std::shared_ptr<libBmf::Font> font;
    double size = 100;
  };
  std::optional<InfoFont> info_font;  // bitmap inputs
  engine::Color color{0, 0, 0, 1};
  double size = 16;
  double widthBox = 0;

  // Shows the text (masked for passwords) and keeps it as the buffer.
  virtual void setText(const std::string& text) = 0;
  // The group the text cursor goes into while this input is attached.
  virtual std::shared_ptr<engine::Group> cursorParent() = 0;
  // The width of the shown text, and putting its left (or right) edge at x, in the cursor
  // parent's coordinates; the height of its middle line there.
  virtual double textWidth() const = 0;
  virtual void anchorText(bool right, double x) = 0;
  virtual double textY() const { return 0; }
  // A touch on its target opens the keyboard only while this is true.
  virtual bool isEnabled() const { return true; }
  // "userInput" from the keyboard: {"name": "userInput", "status": "show" | "hide"}; a hide
  // for Return typed on a physical keyboard also carries "submit": true.
  virtual void userInput(const nlohmann::json& event) = 0;
};

// ---------------------------------------------------------------------------------------
// The keyboard

struct KeyboardOptions {
  std::string tapSound;  // sound file played after every completed release
  double padding = 3;
  double radiusKey = 0;
  // Colours as four components 0..1; anything else is ignored.
  std::vector<double> colorKey, colorBgKeyboard, colorKeypress, colorShiftKey, textColor;
  std::shared_ptr<libBmf::Font> bmfFont;
  double bmfSize = 100;
  double xOffset = 0, yOffset = 0;
  std::string font;  // system font for labels without a bitmap font ("" : default)
  double fontSize = 20;
  std::function<void()> onShow, onHide;
  std::shared_ptr<engine::Group> parent;
  std::string keyControllerOk = "select1";
};

class Keyboard;

// One key on screen: a nearly transparent touch area and the face with its label on it.
class KeyboardKey : public engine::Group {
 public:
  KeyDef def;
  int row = 1, index = 1;  // 1-based
  double w = 0, h = 0;     // the touch area
  std::shared_ptr<engine::Rect> area, face;
  std::shared_ptr<libBmf::BmfText> bmfLabel;
  std::shared_ptr<engine::Text> textLabel;
  std::string shownLabel;  // what the label shows now
  double labelSize = 0;    // its size now

  bool isTone() const { return def.sign != 0; }
  bool isPlain() const { return def.action == 0 && !def.input; }
  bool contains(double cx, double cy) const;  // canvas point inside the touch area
  engine::Point centre() const;               // canvas centre
};

namespace keyboardFactory {
// `new` of the module, the one way to make a keyboard: built from the options, hidden, no
// layout yet. The game's own is createKeyBoard's.
std::shared_ptr<Keyboard> create(KeyboardOptions options = {});
}  // namespace keyboardFactory

// The keyboard's work lives in one file a job: keyboard.cpp (building, showing and hiding,
// the dump, the game's keyboard), keyboard_layouts.cpp, keyboard_typing.cpp (the buffer,
// typed text, key touches, the preview), keyboard_navigation.cpp (buttons and physical
// keys), keyboard_cursor.cpp (the text cursor) and keyboard_tones.cpp (the tone table).
class Keyboard : public std::enable_shared_from_this<Keyboard> {
 public:
  static constexpr double kShowDelayMs = 50;
  static constexpr double kAnimMs = 150;
  static constexpr double kBackspaceDelayMs = 160;
  static constexpr double kBackspaceRepeatMs = 70;
  static constexpr double kArrowDelayMs = 250;
  static constexpr double kArrowRepeatMs = 120;
  static constexpr double kBlinkMs = 250;
  static constexpr double kPreviewScale = 1.25;
  // The most bytes the buffer holds, however it is typed: well past the longest name the
  // server takes (30 bytes), so a long name is still refused with its message, but a held
  // key or a pasted page cannot grow it without end.
  static constexpr size_t kMaxBufferBytes = 120;

  ~Keyboard();

  std::string buffer;
  std::shared_ptr<engine::Group> view;
  std::shared_ptr<KeyboardInput> input;
  bool isShifted = false;
  std::string language = "en";
  std::string keyboard_name = "alpha1";
  bool isShow = false;
  std::string keyControllerOk;
  int currentRowKey = 1;
  std::optional<int> currentKeyInRow;
  int numRowKey = 0;

  void show();
  void hide();
  // A touch released on target attaches the input and shows the keyboard, while the input
  // says it is enabled.
  void registerInput(const std::shared_ptr<engine::DisplayObject>& target, const std::shared_ptr<KeyboardInput>& in);
  // What that touch does: hand the buffer back to the input attached before, attach this
  // one (taking its buffer), show, and put the text cursor in it.
  void attach(const std::shared_ptr<KeyboardInput>& in);
  const std::string& getBuffer() const { return buffer; }
  void setBuffer(const std::string& text);
  void clearBuffer();
  void clearInput();
  void deleteChar();

  // "keyEvent": {"name": "keyEvent", "phase": "press" | "release", and on release one of
  // "action", "sign", "key"}.
  engine::ListenerId subscribe(std::function<void(const nlohmann::json&)> fn);
  void unsubscribe(engine::ListenerId id);
  // The listener of "keyController" while shown.
  bool onKeyEvent(const keyController::Event& e);
  // Text from a physical keyboard (the engine's typed text, taken while an input is attached)
  // into the buffer: printable characters only, a number input only what its pad has, up to
  // kMaxBufferBytes. Takes the highlight off the keys, so Enter then means OK.
  bool typeText(const std::string& text);

  // The layout on screen ("" before the first is built), its keys row by row.
  const std::string& layoutOnScreen() const { return built_; }
  const std::vector<std::vector<std::shared_ptr<KeyboardKey>>>& rows() const { return rows_; }
  std::shared_ptr<KeyboardKey> key(int row, int index) const;  // 1-based, null out of range
  std::shared_ptr<KeyboardKey> findKey(const std::string& shownLabel) const;
  std::shared_ptr<KeyboardKey> highlightedKey() const;
  std::shared_ptr<engine::Group> preview() const { return preview_; }
  bool previewShown() const { return preview_ && preview_->isVisible; }
  std::shared_ptr<engine::DisplayObject> textCursor() const;
  bool textCursorVisible() const;
  double backgroundTop() const { return bgTop_; }
  double backgroundHeight() const { return bgHeight_; }
  const engine::Color& faceColourKey() const { return colorKey_; }
  const engine::Color& highlightColour() const { return colorHighlight_; }
  const engine::Color& pressColour() const { return colorKeypress_; }
  const engine::Color& shiftColour() const { return colorShift_; }

  // Touch handling of one key (the key area's listener; key navigation calls it too).
  bool touchKey(const std::shared_ptr<KeyboardKey>& k, engine::TouchEvent& e, bool synthetic = false);

  // {"shown", "layout", "buffer" (masked for a password input), "highlighted", "language",
  // "shifted", "row", "key", "attached"}.
  nlohmann::json dump() const;

 private:
  friend std::shared_ptr<Keyboard> keyboardFactory::create(KeyboardOptions options);
  Keyboard() = default;
  static void fill(engine::DisplayObject& o, const engine::Color& c) { o.setFillColor(c.r, c.g, c.b, c.a); }
  void build(const std::string& name);
  void applyShiftDisplay();
  void setLabel(KeyboardKey& k, const std::string& text, double size);
  engine::Color baseColour(const KeyboardKey& k) const;
  void setHighlight(int row, std::optional<int> index);
  void moveHighlight(keyController::Button dir);
  void startArrowRepeat(keyController::Button dir);
  void stopArrowRepeat();
  void press(const std::shared_ptr<KeyboardKey>& k);
  void cancelPress(const std::shared_ptr<KeyboardKey>& k);
  void act(const KeyboardKey& k);
  void refreshInput();
  void emit(nlohmann::json ev);
  void stopBackspace();
  void showPreview(const KeyboardKey& k);
  void hidePreview();
  void startCatching();
  void stopCatching();
  std::shared_ptr<engine::Group> host() const;
  // Typed text on while an input is attached, off with it.
  void startTyping();
  void stopTyping();
  // Backspace and Enter of a physical keyboard (their raw key names); true when taken.
  bool physicalKey(const std::string& rawName, engine::TouchPhase phase);
  void startBackspaceRepeat();
  bool fits(const std::string& next) const { return next.size() <= kMaxBufferBytes; }

  // Text cursor
  void makeCursor(const KeyboardInput& in);
  void showCursor();
  void hideTextCursor();
  void pauseCursor();
  void resumeCursor();
  void placeCursor();
  double cursorWidth() const;

  KeyboardOptions opts_;
  engine::Color colorKey_{75 / 255.0, 75 / 255.0, 75 / 255.0, 1};
  engine::Color colorBg_{15 / 255.0, 15 / 255.0, 15 / 255.0, 1};
  engine::Color colorKeypress_{28 / 255.0, 180 / 255.0, 240 / 255.0, 1};
  engine::Color colorShift_{100 / 255.0, 200 / 255.0, 100 / 255.0, 1};
  engine::Color colorHighlight_{155 / 255.0, 155 / 255.0, 155 / 255.0, 1};
  engine::Color colorText_{1, 1, 1, 1};
  double bgTop_ = 0, bgHeight_ = 0;

  std::shared_ptr<engine::Rect> background_;
  std::shared_ptr<engine::Group> groupKey_;
  std::shared_ptr<engine::Group> preview_;
  std::string built_;
  std::vector<std::vector<std::shared_ptr<KeyboardKey>>> rows_;

  TweenSlot showTween_, hideTween_, showAlphaTween_, hideAlphaTween_;
  std::shared_ptr<engine::Rect> catcher_;
  ListenerSlot keyListener_;
  ListenerSlot textListener_;
  bool submitting_ = false;  // hiding for Enter: the input hears "submit" with "hide"
  bool enterHeld_ = false;   // Return went down while typing: its release is OK

  std::shared_ptr<KeyboardKey> pressed_;  // the key that has the touch
  TimerSlot bsDelay_, bsRepeat_;
  TimerSlot arrowTimer_;
  std::optional<keyController::Button> arrowKey_;
  bool okHeld_ = false;
  std::shared_ptr<KeyboardKey> okKey_;

  std::shared_ptr<libBmf::BmfText> cursorBmf_;
  std::shared_ptr<engine::Text> cursorText_;
  TimerSlot blink_;

  engine::ListenerList<std::function<void(const nlohmann::json&)>> listeners_;
};

// The game's keyboard: arial at size 75, "select" presses keys. Made once (again after the
// runtime has been reset); the loading scene calls this and the score entry uses it.
std::shared_ptr<Keyboard> createKeyBoard();
// The keyboard made by createKeyBoard, or null before.
std::shared_ptr<Keyboard> Key_board();
// "keyboard" for the state dump: the game keyboard's dump, or {"shown": false} before.
nlohmann::json dumpKeyboard();

}  // namespace game

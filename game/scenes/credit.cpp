// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/credit.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/display/container.h"
#include "engine/input/input.h"
#include "engine/system/device.h"
#include "game/state/game_config.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/screen_flags.h"
#include "game/state/settings_keys.h"
#include "game/support/audio_channels.h"
#include "game/support/bmf_font.h"
#include "game/support/focus_cursor.h"
#include "game/support/focus_nav.h"
#include "game/support/key_controller.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;
using focusNav::Button;

// Lays the credits out as one tall column behind a window and moves it up a little each frame
// until it wraps round. create builds everything with the buttons disabled; didShow starts the
// music, the frame step, the drag and the keys, and willHide takes them down. The column's y is
// the state they share: the frame step, the drag and close all write it, and scrolling is off
// during a drag so that the first two do not compete. Buttons and keys lead to the same two ends,
// closing the overlay or opening the website.
const std::vector<CreditBlock>& creditBlocks() {
  static const std::vector<CreditBlock> blocks = {
      {"Producer", {"the Reefbite team"}},
      {"Programmer", {"the Reefbite team"}},
      {"Game Designer", {"the Reefbite team"}},
      {"Level Editor", {"the Reefbite team"}},
      {"Tester", {"the Reefbite team"}},
      {"Built with",
       {"SDL2 - zlib License", "SDL2_image - zlib License", "SDL2_ttf - zlib License", "SDL2_mixer - zlib License",
        "Box2D - MIT License", "libcurl - curl License", "nlohmann-json - MIT License", "cairo - LGPL 2.1 / MPL 1.1",
        "FreeType - FreeType License", "FluidSynth - LGPL 2.1", "LAME - LGPL 2"}},
      {"Fonts", {"Liberation Sans - SIL OFL 1.1", "Quicksand - SIL OFL 1.1", "DejaVu Sans - Bitstream Vera"}},
      {"Soundfont", {"fluid-soundfont-gm - MIT"}},
  };
  return blocks;
}

std::vector<std::string> creditClosingLines() {
  std::vector<std::string> lines = {"(c) 2026 the Reefbite team", "Developed and published by the Reefbite team",
                                    "All rights reserved"};
  // No address line when there is no website to name.
  if (auto site = rt().settings().getOr(settings::kWebsite, homepage); !site.empty()) lines.push_back(site);
  return lines;
}

std::string creditVersionLine() { return std::string("Version ") + version + " (Gamepad support)"; }

// Draws the text twice: a black copy 3 points right and down, then the white one, which must be
// created second to lie on top. The shadow is left out of the dump.
void CreditScene::addLine(const std::string& text, double y) {
  const auto& font = loadedAssets().bmf.uvn_dalat;
  libBmf::TextOptions o{.size = 28, .align = "center", .base = 10, .space = 25};
  auto shadow = libBmf::newText(credits, text, font, o);
  shadow->setFillColor(0, 0, 0);
  shadow->listInDump = false;
  shadow->x = kScreenW / 2.0 + 3;
  shadow->y = y + 3;
  auto front = libBmf::newText(credits, text, font, o);
  front->setFillColor(1, 1, 1);
  front->x = kScreenW / 2.0;
  front->y = y;
  // A line wider than the frame's window is narrowed to fit it rather than cut.
  const double w = front->width();
  if (w > kLineWidth) shadow->xScale = front->xScale = kLineWidth / w;
}

void CreditScene::create(const nlohmann::json& /*params*/) {
  setPopupName("credit");
  setShowScene(false);
  const double W = kScreenW, H = kScreenH;

  dragArea = engine::Rect::create(view(), W / 2, 255, 535, 310);
  dragArea->setFillColor(1, 1, 1, 0.05);
  auto bg = engine::Image::create(view(), sceneImage("bgcredit1.png"));
  bg->anchorY = 1;
  bg->x = W / 2;
  bg->y = H;

  // The text shows only inside the frame's window, the drag area's box.
  auto window = engine::Container::create(view(), 535, 310);
  window->x = W / 2;
  window->y = 255;
  // The window places its children from its centre, so this group is shifted back by that centre
  // and everything in it can use canvas coordinates.
  auto canvas = engine::Group::create(window);
  canvas->x = -W / 2;
  canvas->y = -255;
  credits = engine::Group::create(canvas);
  auto logo = engine::Image::create(credits, sceneImage("titlegame_" + options().language + ".png"));
  logo->x = W / 2;
  logo->y = 35;
  double y = 200;
  addLine(creditVersionLine(), y);
  for (const auto& b : creditBlocks()) {
    y += 110;
    addLine(b.title, y);
    for (const auto& l : b.lines) {
      y += 60;
      addLine(l, y);
    }
  }
  const auto closing = creditClosingLines();
  for (size_t i = 0; i < closing.size(); ++i) {
    y += i == 0 ? 220 : 60;
    addLine(closing[i], y);
  }
  // The 8 blocks hold 20 lines, so the last one lies at 200 + 880 + 1200 = 2280. Three closing
  // lines take y to 2620 and the height to 2650; with a website line it is 2710.
  contentHeight = y + 30;
  credits->y = H;

  auto frame = engine::Image::create(view(), sceneImage("bgcredit2.png"));
  frame->anchorY = 1;
  frame->x = W / 2;
  frame->y = H;
  auto plate = engine::Image::create(view(), sceneImage("img_popuptitle.png"));
  plate->anchorY = 0;
  plate->x = W / 2;
  plate->y = -8;
  auto title = engine::Image::create(view(), sceneImage("txtcredit_" + options().language + ".png"));
  title->x = W / 2;
  title->y = plate->y + plate->height() / 2;

  // Weak, because the scene owns the buttons: a strong pointer in their handler would close a
  // cycle and keep the scene alive.
  std::weak_ptr<CreditScene> weak = weak_from_this();
  auto handler = [weak](engine::ButtonEvent& e) {
    if (auto me = weak.lock()) me->onButton(e);
  };
  backButton = imageButton(view(), "btnback", 90, "back", handler, 50, 430);
  webButton = imageButton(view(), "btnweb", 90, "web", handler, 750, 430);
  // Both buttons wait for didShow, so a press while the overlay is still coming in has no effect.
  backButton->setEnabled(false);
  webButton->setEnabled(false);
}

void CreditScene::willShow(const nlohmann::json& /*params*/) {
  setShowScene(false);
  hideCursor();
}

void CreditScene::didShow(const nlohmann::json& /*params*/) {
  setShowScene(true);
  classControl::playAudio("credits", classControl::kChannelMusic, -1);
  // An overlay: its fades belong to the scene beneath.
  classControl::increaseVolume(clockBeneath(), classControl::kChannelMusic);
  std::weak_ptr<CreditScene> weak = weak_from_this();
  // The slots are checked so that another didShow without a willHide in between does not replace a
  // listener already running.
  if (!dragListener_.isSet()) {
    listenTouch(dragListener_, dragArea, [weak](engine::TouchEvent& e) {
      auto me = weak.lock();
      return me ? me->onDrag(e) : false;
    });
  }
  scrolling = true;
  if (!tick_.isSet()) {
    listenEnterFrame(tick_, [weak] {
      if (auto me = weak.lock()) me->scrollStep();
    });
  }
  backButton->setEnabled(true);
  webButton->setEnabled(true);
  focused.reset();
  reportFocus("credit", std::nullopt);
  if (!keyListener_.isSet()) {
    keyController::listen(keyListener_, weak, &CreditScene::onKey);
  }
}

void CreditScene::willHide() {
  dragListener_.remove();
  scrolling = false;
  tick_.remove();
  // Back to the menu's music once this one has faded.
  classControl::decreaseVolume(clockBeneath(), classControl::kChannelMusic, [] {
    // Captures nothing from the credits, so it can still run once this overlay is gone.
    classControl::playAudio("menu", classControl::kChannelMusic, -1);
    classControl::increaseVolume(clockBeneath(), classControl::kChannelMusic);
  });
  keyListener_.remove();
}

void CreditScene::destroy() {
  tick_.remove();
  keyListener_.remove();
  clearFocus("credit");
}

// Wraps when the column's end rises above y = 80, which is 20 above the window's top edge (255 -
// 155 = 100). With a height of 2650 that happens once y drops below -2570.
void CreditScene::scrollStep() {
  if (!scrolling || !credits) return;
  credits->y -= kScrollStep;
  if (credits->y + contentHeight < 80) credits->y = kScreenH;
}

// The touch is focused on the drag area until it ends, and the automatic scroll rests for that
// time. Each move adds the distance since the last event, so dragY_ must be updated every time.
bool CreditScene::onDrag(engine::TouchEvent& e) {
  if (e.phase == engine::TouchPhase::Began) {
    rt().input().setFocus(dragArea, e.id);
    dragY_ = e.y;
    scrolling = false;
    hideCursor();
  } else if (e.phase == engine::TouchPhase::Moved) {
    const double dy = e.y - dragY_;
    dragY_ = e.y;
    // Upward drags have no limit here; if the text has gone past its end, the next scrollStep
    // after the release wraps it.
    if (dy < 0) {
      credits->y += dy;
    } else if (credits->y > kScreenH + 10) {
      // Pulled down past the bottom: the text comes back from above the top.
      credits->y = -contentHeight;
    } else {
      credits->y += dy;
    }
  } else if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
    scrolling = true;
    rt().input().releaseFocus(e.id);
  }
  return true;
}

// closing_ stays set once the slide out has begun, so a second press cannot hide the overlay
// again, and onKey ignores keys from then on.
void CreditScene::close() {
  if (closing_) return;
  closing_ = true;
  setPause(false);
  backButton->setEnabled(false);
  webButton->setEnabled(false);
  credits->y = kScreenH;
  rt().scenes().hideOverlay("slideDown", 400);
}

void CreditScene::onButton(engine::ButtonEvent& e) {
  if (!focusNav::buttonEnded(e, keyPress_)) return;
  if (e.name == "back") {
    close();
  } else if (e.name == "web") {
    // The same lookup as for the closing line: with no site to name, the button does nothing.
    if (auto site = rt().settings().getOr(settings::kWebsite, homepage); !site.empty()) rt().device().openURL(site);
  }
}

void CreditScene::placeCursor(bool showOnly) {
  // An up or down arrow can arrive before anything is focused; the cursor then starts on the web
  // button.
  if (!focused) focused = 2;
  auto& b = *focused == 1 ? backButton : webButton;
  reportFocus("credit", focused, b->buttonName());
  if (showOnly) {
    cursorObject()->show(b->x, b->y);
  } else {
    cursorObject()->setPosition(b->x, b->y);
  }
}

// keyPress_ is raised only around the call, so onButton can tell a key's press from a finger's.
// This relies on the button running its handler inside press().
void CreditScene::press(engine::TouchPhase phase) {
  if (!focused) return;
  keyPress_ = true;
  (*focused == 1 ? backButton : webButton)->press(phase);
  keyPress_ = false;
}

bool CreditScene::onKey(const keyController::Event& e) {
  if (!screenFlags().isShowScene || closing_) return false;
  auto key = focusNav::read(e);
  if (!key) return false;
  // Holds the scene until the end of the call, because the key may close it.
  auto self = shared_from_this();
  // Two controls side by side: left and right walk them, up and down only show the cursor.
  if (key->arrow()) {
    if (!key->began) return false;
    if (key->horizontal()) focused = focusNav::step(focused, 2, key->forward());
    placeCursor(false);
  } else if (key->is(Button::Select)) {
    focusNav::select(key->began, focused.has_value(),
                     {[this](engine::TouchPhase phase) { press(phase); }, [this] { placeCursor(true); }, {}});
  } else if (key->is(Button::Back)) {
    // Back acts on the release; the press only plays the sound.
    if (key->began) {
      classControl::soundTouch();
    } else {
      close();
    }
  }
  return false;
}

// The null checks allow a dump before create has made the objects.
nlohmann::json CreditScene::dump() const {
  return {{"y", credits ? credits->y : 0},
          {"contentHeight", contentHeight},
          {"scrolling", scrolling},
          {"focused", focused ? nlohmann::json(*focused) : nlohmann::json(nullptr)},
          {"buttons", {{"back", backButton && backButton->isEnabled()}, {"web", webButton && webButton->isEnabled()}}}};
}

}  // namespace game

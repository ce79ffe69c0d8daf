// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/setup_key.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/device.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/save_data.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/support/audio_channels.h"
#include "game/support/bmf_font.h"
#include "game/support/focus_cursor.h"
#include "game/support/key_controller.h"
#include "game/support/lib_function.h"
#include "game/text/language.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;

namespace {

// Runs the key assignment screen. create() builds the texts, and didShow() attaches the touch and
// key listeners that willHide() takes off again. The first key release arms the scene and starts
// the key controller's setup; from then on onKey() turns each event's result into a prompt, and a
// confirmed map is saved. A touch drops the assignment for the default map instead. Both ways end
// in leave(), guarded by leaving_. The slot here is weak, so it does not keep a finished scene
// alive.
std::weak_ptr<SetupKeyScene>& liveScene() {
  static std::weak_ptr<SetupKeyScene> s;
  return s;
}

std::string upperName(std::string s) {
  // Only ASCII letters change ("left" gives "LEFT"); the bytes of multi-byte UTF-8 characters lie
  // outside a to z and pass through whole.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A line wider than the canvas (the Vietnamese final question, a long gamepad key name) is
// drawn smaller so it stays whole on screen.
void fitWidth(libBmf::BmfText& t) {
  // The scale starts again from the display's own at each call, so repeated calls do not shrink
  // the text further and further. A line twice as wide as the limit gets k = 0.5 on both axes and
  // keeps its proportions.
  t.xScale = displayScale().dx;
  t.yScale = displayScale().dy;
  const double limit = kScreenW - 40.0;
  const double w = t.width() * t.xScale;
  if (w > limit) {
    const double k = limit / w;
    t.xScale *= k;
    t.yScale *= k;
  }
}

void click() { classControl::playAudio("click2", classControl::kChannelTouch, 0); }

std::shared_ptr<libBmf::BmfText> makeText(const std::shared_ptr<engine::Group>& parent, const std::string& text,
                                          const std::shared_ptr<libBmf::Font>& font, double size, double space,
                                          const std::string& align, double x, double y) {
  auto t = libBmf::newText(parent, text, font, {.size = size, .align = align, .space = space});
  t->x = x;
  t->y = y;
  fitWidth(*t);
  // The callback is registered along with the text itself, so it holds the text weakly and does
  // nothing once the text is gone.
  std::weak_ptr<libBmf::BmfText> weak = t;
  libFunction::onScaleChange(t, [weak] {
    if (auto me = weak.lock()) fitWidth(*me);
  });
  return t;
}

}  // namespace

std::shared_ptr<SetupKeyScene> currentSetupKey() { return liveScene().lock(); }

void SetupKeyScene::create(const nlohmann::json& /*params*/) {
  setNameFile(id());
  setShowScene(false);
  const double W = kScreenW, H = kScreenH;

  background = engine::Image::create(view(), config().path.image + "bgmain1.jpg", W, H);
  background->x = W / 2;
  background->y = H / 2;
  background->name = "background";

  const auto& font = loadedAssets().bmf.uvn_dalat;
  title = makeText(view(), language::get("setup_key"), font, 35, 20, "center", W / 2, 50);
  title->setFillColor(1, 1, 0, 1);
  textSetupkey = makeText(view(), "", font, 25, 20, "center", W / 2, H / 2 - 100);
  // Set through setPrompt() rather than at creation, so that prompt_ and promptRed_, which dump()
  // reports, match the screen from the start.
  setPrompt(language::get("press_any_key_config"), false);
  textKeyChoice = makeText(view(), "", font, 60, 20, "center", W / 2, H / 2);
  textKeyChoice->isVisible = false;
  btnPlay = makeText(view(), language::get("txt_playnow"), font, 25, 20, "right", W - 20, H - 30);
  btnPlay->setFillColor(1, 1, 0, 1);
  btnPlay->name = "playnow";
  // Anchored at its right edge: a bitmap text is centred on its position.
  std::weak_ptr<libBmf::BmfText> play = btnPlay;
  // The centre lies half the drawn width inside a margin of 20: a width of 200 at scale 0.5 is
  // drawn 100 wide, so x is kScreenW - 70. The drawn width depends on the scale, hence the second
  // call on a scale change.
  auto placePlay = [play] {
    if (auto b = play.lock()) b->x = kScreenW - 20 - b->width() * b->xScale / 2;
  };
  placePlay();
  libFunction::onScaleChange(btnPlay, placePlay);

  alertBack = engine::Group::create(view());
  alertBack->x = W / 2;
  alertBack->y = H - 50;
  alertBack->alpha = 0;
  alertBar = engine::Rect::create(alertBack, 0, 0, 380, 55);
  alertBar->setFillColor(0, 0, 0, 1);
  alertBar->alpha = 0.7;
  alertText = makeText(alertBack, language::get("back_again_exit"), loadedAssets().bmf.arial, 50, 14, "center", 0, 0);
  alertText->setFillColor(1, 1, 1, 1);

  // shared_from_this() needs the scene to be held by a shared_ptr already, so this cannot move
  // into a constructor.
  liveScene() = shared_from_this();
}

void SetupKeyScene::willShow(const nlohmann::json& /*params*/) {
  setShowScene(false);
  hideCursor();
}

void SetupKeyScene::didShow(const nlohmann::json& params) {
  removeSceneLeft(params, id());
  setShowScene(true);
  std::weak_ptr<SetupKeyScene> weak = shared_from_this();
  // Shared by the background and the play text. The choice falls as the finger lifts; the earlier
  // phases are only answered with true.
  auto touchPlay = [weak](engine::TouchEvent& e) {
    auto s = weak.lock();
    if (!s) return false;
    if (e.phase == engine::TouchPhase::Ended) s->chooseTouchPlay();
    return true;
  };
  // The isSet() checks keep a repeated didShow() from attaching a second listener.
  if (!bgTouch_.isSet()) listenTouch(bgTouch_, background, touchPlay);
  if (!playTouch_.isSet()) listenTouch(playTouch_, btnPlay, touchPlay);
  keyController::clearKeySetup();
  if (!keyListener_.isSet()) {
    keyController::listen(keyListener_, weak, &SetupKeyScene::onKey);
  }
}

void SetupKeyScene::willHide() {
  keyListener_.remove();
  bgTouch_.remove();
  playTouch_.remove();
  clock_.cancelAll();
  holdTimer_.cancel();
  // The toast runs outside clock_, so it is stopped by hand: the tween first, since its completion
  // is what starts the timer.
  rt().tweens().cancelTag(kToastTag);
  toastTimer_.cancel();
}

// ---------------------------------------------------------------------------------------
// Views

void SetupKeyScene::setPrompt(const std::string& text, bool red) {
  prompt_ = text;
  promptRed_ = red;
  if (!textSetupkey) return;
  textSetupkey->setText(text);
  // The new text has its own width, so the scale worked out for the old one no longer applies.
  fitWidth(*textSetupkey);
  if (red) {
    textSetupkey->setFillColor(1, 0, 0, 1);
  } else {
    textSetupkey->setFillColor(1, 1, 1, 1);
  }
}

void SetupKeyScene::askFor(const std::string& buttonName) {
  setPrompt(language::get("choice_key", upperName(buttonName)), false);
}

void SetupKeyScene::showBigLine(const std::string& text) {
  textKeyChoice->setText(text);
  fitWidth(*textKeyChoice);
  textKeyChoice->isVisible = true;
}

void SetupKeyScene::hideBigLine() { textKeyChoice->isVisible = false; }

// ---------------------------------------------------------------------------------------
// Keys

void SetupKeyScene::restartHold() {
  // Started by a setup key going down and cancelled by a release within kHoldMs (5000, five
  // seconds).
  std::weak_ptr<SetupKeyScene> weak = shared_from_this();
  // A key held this long wipes the assignment; its release arms the scene again.
  holdTimer_.set(clock_.add(rt().timers().performWithDelay(kHoldMs, [weak](int) {
    auto s = weak.lock();
    // The scene lives on while the menu fades in; a wipe then would undo the map just chosen.
    if (!s || s->leaving_) return;
    keyController::clearKeySetup();
    // Unarmed, the scene takes the release of the held key as a new start and not as an answer to
    // the prompt.
    s->armed = false;
    auto first = keyController::getKeyFirst();
    s->askFor(first ? first->name : "left");
    s->hideBigLine();
  })));
}

void SetupKeyScene::cancelHold() { holdTimer_.cancel(); }

bool SetupKeyScene::onKey(const keyController::Event& e) {
  using keyController::SetupResult;
  // Every path returns false, whatever the key did.
  if (leaving_) return false;
  const bool down = e.status == engine::KeyPhase::Down;
  // Holds the scene until the call ends, as confirm() can set off the change to the menu.
  auto self = shared_from_this();

  if (!armed) {
    // Only a release arms the scene. Were the press to do it, the same key's release would already
    // run into the assignment.
    if (!e.phase && !down) {
      click();
      auto first = keyController::getKeyFirst();
      askFor(first ? first->name : "left");
      armed = true;
      keyController::startSetup();
    }
    return false;
  }
  if (e.phase != keyController::Phase::Setup) return false;
  if (down) {
    restartHold();
  } else {
    cancelHold();
  }
  hideCursor();

  const std::string nextName = e.keyNext ? e.keyNext->name : "";
  // An event without a result counts as Confirm, which does nothing unless it is the release of a
  // known key.
  switch (e.result.value_or(SetupResult::Confirm)) {
    case SetupResult::Identical:
      // The red warning stands while the key is down; the release puts back the question for the
      // button the event names next.
      if (down) {
        setPrompt(language::get("button_early_used", upperName(e.keyIdentical.value_or(""))), true);
      } else {
        click();
        askFor(nextName);
      }
      break;
    case SetupResult::NotAllowed:
      if (down) {
        setPrompt(language::get("key_not_allowed_use", e.keyName), true);
      } else {
        click();
        askFor(nextName);
      }
      break;
    case SetupResult::SetKey:
      if (down) {
        showBigLine(e.keyName);
      } else {
        click();
        hideBigLine();
        askFor(nextName);
      }
      break;
    case SetupResult::LastKey:
      // Nothing is saved yet: the map waits for SELECT or BACK, handled under Confirm.
      if (!down) {
        click();
        setPrompt(language::get("done_or_back_setupkey", "SELECT", "BACK"), true);
        showBigLine(language::get("txtComplete"));
      }
      break;
    case SetupResult::Confirm:
      if (down || !e.key) break;
      if (auto b = keyController::buttonNamed(e.key->name); b == keyController::Button::Select) {
        click();
        confirm();
      } else if (b == keyController::Button::Back) {
        click();
        // Starts over without disarming, so the next key already answers the question for "left".
        keyController::clearKeySetup();
        keyController::startSetup();
        askFor("left");
        hideBigLine();
      }
      break;
  }
  return false;
}

void SetupKeyScene::confirm() {
  keyController::saveSetup();
  setGamepad(true);
  saveData({{"isGamepad", true}});
  leave();
}

// ---------------------------------------------------------------------------------------
// Touch play

void SetupKeyScene::chooseTouchPlay() {
  if (leaving_) return;
  // A half-made assignment is thrown away before the default map goes in.
  keyController::clearKeySetup();
  // The remote's arrows, centre and back still work with the default map.
  keyController::setKeyDefault(config().key_controller);
  setGamepad(false);
  saveData({{"isGamepad", false}});
  classControl::soundTouch();
  leave();
}

void SetupKeyScene::leave() {
  if (leaving_) return;
  // Nothing sets this back, so one scene object leaves once, however many taps or keys arrive
  // during the 500 ms fade.
  leaving_ = true;
  cancelHold();
  rt().scenes().gotoScene(kMenuScene, {.effect = "fade", .time = 500, .params = {{"nameFile", id()}}});
}

// ---------------------------------------------------------------------------------------
// Back key

bool SetupKeyScene::backPressed() {
  // True from the first press through the fade in and the stay, 400 + 1500 = 1900 ms; a press
  // during the fade out counts as a first one again.
  if (toastShowing) {
    engine::log("setupkey: back pressed twice, leaving the game");
    rt().device().requestExit();
    return true;
  }
  showToast();
  return true;
}

void SetupKeyScene::showToast() {
  // An earlier fade out may still be running under the same tag and would pull the alpha back
  // down.
  rt().tweens().cancelTag(kToastTag);
  toastTimer_.cancel();
  // The bar is 40 wider than the drawn text: 300 gives 340.
  alertBar->setSize(alertText->width() * alertText->xScale + 40, alertBar->height());
  toastShowing = true;
  std::weak_ptr<SetupKeyScene> weak = shared_from_this();
  rt().tweens().to(alertBack, {.alpha = 1},
                   {.time = kToastFadeMs,
                    .onComplete =
                        [weak] {
                          auto s = weak.lock();
                          if (!s) return;
                          s->toastTimer_.set(rt().timers().performWithDelay(kToastStayMs, [weak](int) {
                            auto s2 = weak.lock();
                            if (!s2) return;
                            s2->toastShowing = false;
                            rt().tweens().to(s2->alertBack, {.alpha = 0}, {.time = kToastFadeMs, .tag = kToastTag});
                          }));
                        },
                    .tag = kToastTag});
}

nlohmann::json SetupKeyScene::dump() const {
  nlohmann::json j;
  j["prompt"] = prompt_;
  j["promptColor"] = promptRed_ ? "red" : "white";
  // hideBigLine() leaves the old text in place, so visibility decides what is reported.
  j["bigLine"] =
      textKeyChoice && textKeyChoice->isVisible ? nlohmann::json(textKeyChoice->text()) : nlohmann::json(nullptr);
  j["armed"] = armed;
  j["toast"] = toastShowing;
  return j;
}

}  // namespace game

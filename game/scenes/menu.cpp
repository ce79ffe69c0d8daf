// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/menu.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/system/device.h"
#include "game/state/daily_log.h"
#include "game/state/daily_run.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/save_data.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/state/settings_keys.h"
#include "game/support/audio_channels.h"
#include "game/support/focus_cursor.h"
#include "game/support/focus_nav.h"
#include "game/support/key_controller.h"
#include "game/support/lib_function.h"
#include "game/text/language.h"
#include "game/play/boot_fish.h"
#include "game/play/bubble_emitter.h"
#include "game/play/pickup.h"
#include "game/play/fish_table.h"
#include "game/play/play_kit.h"
#include "game/services/daily_upload.h"
#include "game/scenes/ads_calls.h"
#include "game/scenes/daily_reef.h"
#include "game/scenes/popup.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;
using focusNav::Button;

namespace {

// Runs the menu: an aquarium with wobbling title and start text, a row of buttons, the daily card,
// and the ways out to the map, the daily run, the leaderboard, the popups and the key setup. The
// fixed display objects are built once in create, while fish, bubbles, listeners and timers are
// made in didShow and taken down again as the scene hides. Touches and keys meet in the same
// handlers, since a key press is turned into a press on the matching item. The global screen flags
// and the member starting decide which input still counts, so each way out sets them before it
// changes scene. Timers and tweens hold the scene weakly and are cancelled in willHide.
const std::vector<double> kTitleScales = {0.988, 0.99, 0.992, 0.994, 0.996, 0.998, 1};
// A single scale of 1 makes runWobble shift the start text without resizing it.
const std::vector<double> kStartScales = {1};

// The six fish of the aquarium: type, size, layer.
struct DecoFish {
  int typeFish, levelFish, layer;
};
constexpr DecoFish kDecoFish[] = {{6, 1, 1}, {3, 3, 1}, {5, 1, 2}, {4, 2, 2}, {6, 1, 3}, {9, 2, 3}};

// The scene name handed on as "nameFile" when the menu is left; with no name recorded in the flags
// it falls back to the menu's own.
nlohmann::json nameFileParam() {
  const auto& nf = screenFlags().nameFile;
  return nf ? nlohmann::json(*nf) : nlohmann::json(kMenuScene);
}

}  // namespace

// The title depends on the language in the options at the moment of the call, so a list taken
// before a language change names the old title. Fish types without a table row are skipped, and
// type 6, which stands twice in kDecoFish, gives its path twice.
std::vector<std::string> menuPictures() {
  std::vector<std::string> out = {sceneImage("bgmain1.jpg"), sceneImage("bgmain2.png"), sceneImage("bgmain3.png"),
                                  sceneImage("titlegame_" + options().language + ".png"),
                                  sceneImage("txttaptostart.png")};
  for (const auto& d : kDecoFish)
    if (const auto* row = classFish::get(d.typeFish)) out.push_back(row->stillPath(config().path.image));
  return out;
}

// Null when the scene manager has no menu, or when the object under that id is not a MenuScene, so
// callers must test the result.
std::shared_ptr<MenuScene> currentMenu() { return std::dynamic_pointer_cast<MenuScene>(rt().scenes().get(kMenuScene)); }

// ---------------------------------------------------------------------------------------
// Building

void MenuScene::create(const nlohmann::json& /*params*/) {
  setNameFile(kMenuScene);
  setShowScene(false);
  const double W = kScreenW, H = kScreenH;

  // The order of creation below sets the depth: each fish layer goes in between two pictures, so
  // fish of layer 1 swim behind both corals, layer 2 between them and layer 3 in front of the
  // title. Moving a create call moves the fish with it.
  area = PlayArea::create(view());
  area->background = engine::Image::create(area, sceneImage("bgmain1.jpg"));
  area->background->x = W / 2;
  area->background->y = H / 2;
  // A picture that failed to load has no width; the area then keeps the size it already had, which
  // didShow needs to place the bubbles.
  if (area->background->width() > 0) {
    area->bgW = area->background->width();
    area->bgH = area->background->height();
  }
  layer1 = engine::Group::create(area);
  auto coral1 = engine::Image::create(area, sceneImage("bgmain2.png"));
  coral1->anchorY = 1;
  coral1->x = W / 2;
  coral1->y = H;
  layer2 = engine::Group::create(area);
  bubbles = engine::Group::create(area);
  auto coral2 = engine::Image::create(area, sceneImage("bgmain3.png"));
  coral2->anchorY = 1;
  coral2->x = W / 2;
  coral2->y = H;
  title = engine::Image::create(area, sceneImage("titlegame_" + options().language + ".png"));
  title->x = W / 2;
  title->y = 150;
  layer3 = engine::Group::create(area);

  struct Btn {
    const char* name;
    const char* image;
    double x;
  };
  // The names are keys, not labels: onButton branches on them and pressItem finds a button through
  // itemName. The x values and the shared y of 420 are repeated in itemPoint for the key cursor,
  // so a button moved here must be moved there too.
  for (const Btn& b : {Btn{"leaderboard", "btnleaderboard", 630}, Btn{"option", "btnoption", 730},
                       Btn{"facebook", "btnface", 70}, Btn{"info", "btncredit", 170}}) {
    // The button is owned by the scene and keeps this callback, so a strong pointer here would
    // form a cycle that never frees the scene.
    std::weak_ptr<MenuScene> weak = weak_from_this();
    buttons.push_back(imageButton(
        view(), b.image, 90, b.name,
        [weak](engine::ButtonEvent& e) {
          if (auto me = weak.lock()) me->onButton(e);
        },
        b.x, 420));
  }

  {
    std::weak_ptr<MenuScene> weak = weak_from_this();
    dailyButton = engine::Button::create(view(), {.defaultFile = sceneImage("btndaily1.png"),
                                                  .overFile = sceneImage("btndaily2.png"),
                                                  .width = kDailyW,
                                                  .height = kDailyH,
                                                  .name = "daily",
                                                  .onEvent =
                                                      [weak](engine::ButtonEvent& e) {
                                                        if (auto me = weak.lock()) me->onButton(e);
                                                      },
                                                  .x = kDailyX,
                                                  .y = kDailyY});
    // The daily button joins the list so that overlays switch it off with the others and pressItem
    // can find it at position 6.
    buttons.push_back(dailyButton);
    dailyInfo = engine::Group::create(view());
    dailyTitle = libBmf::newText(dailyInfo, "", loadedAssets().bmf.uvn_dalat2, {.size = 42, .align = "center"});
    dailyTitle->setFillColor(1, 0.93, 0.45);
    dailyLine1 = libBmf::newText(dailyInfo, "", loadedAssets().bmf.arial, {.size = 34, .align = "center"});
    dailyLine2 = libBmf::newText(dailyInfo, "", loadedAssets().bmf.arial, {.size = 34, .align = "center"});
    dailyTitle->y = kDailyY - 26;
    dailyLine1->y = kDailyY + 4;
    dailyLine2->y = kDailyY + 30;
    for (auto* t : {&dailyTitle, &dailyLine1, &dailyLine2}) (*t)->x = kDailyTextX;
    refreshDaily();
  }

  startText = engine::Image::create(view(), sceneImage("txttaptostart.png"));
  startText->x = 500;
  startText->y = 300;
  startText->name = "play";

  // The key hint, scaled so that it keeps its shape on any screen.
  alertMessage = engine::Group::create(view());
  alertBox = engine::Rect::create(alertMessage, 0, 0, 400, 55);
  alertBox->setFillColor(0, 0, 0, 0.7);
  alertText = libBmf::newText(alertMessage, language::get("alert_press_any_key_config"), loadedAssets().bmf.arial,
                              {.size = 50, .align = "center", .space = 14});
  libFunction::keepScaled(alertMessage);
  alertMessage->x = W / 2;
  alertMessage->y = H - 50;
  alertMessage->alpha = 0;
  alertMessage->isVisible = false;

  // Above the title, clear of the buttons, the key hint and a bottom banner.
  saveNotice = engine::Group::create(view());
  saveNoticeBox = engine::Rect::create(saveNotice, 0, 0, 400, 55);
  saveNoticeBox->setFillColor(0, 0, 0, 0.7);
  saveNoticeText =
      libBmf::newText(saveNotice, "", loadedAssets().bmf.arial, {.size = 50, .align = "center", .space = 14});
  libFunction::keepScaled(saveNotice);
  saveNotice->x = W / 2;
  saveNotice->y = 35;
  saveNotice->alpha = 0;
  saveNotice->isVisible = false;

  bgmodal = engine::Rect::create(view(), W / 2, H / 2, W, H);
  bgmodal->setFillColor(0, 0, 0, 0.5);
  bgmodal->isVisible = false;

  groupHoldSetup = engine::Group::create(view());
  auto panel = engine::Image::create(groupHoldSetup, sceneImage("img_popup.png"));
  makeOkButton();
  holdMessage =
      libBmf::newText(groupHoldSetup, "", loadedAssets().bmf.uvn_dalat2, {.size = 65, .align = "center", .width = 560});
  holdMessage->y = -40;
  countdown =
      libBmf::newText(groupHoldSetup, "", loadedAssets().bmf.uvn_dalat2, {.size = 90, .align = "center", .width = 560});
  countdown->setFillColor(1, 1, 0);
  countdown->y = -150;
  // The dialog waits just off the left edge: with a panel 600 wide its centre is at -300, which
  // puts its right edge at 0. The 600 also stands in when the picture has no width.
  const double holdW = panel->width() > 0 ? panel->width() : 600;
  groupHoldSetup->x = -holdW / 2;
  groupHoldSetup->y = H / 2 + 5;
  groupHoldSetup->isVisible = false;
}

// Replaces the OK button, because its two pictures carry the language in their file names. The old
// one is removed first, and okLang_ remembers the language used so that showHoldDialog can tell
// when a new button is needed. This button is not in the buttons list, so overlays do not disable
// it.
void MenuScene::makeOkButton() {
  const std::string& lang = options().language;
  if (okButton) okButton->removeSelf();
  std::weak_ptr<MenuScene> weak = weak_from_this();
  okButton = engine::Button::create(groupHoldSetup, {.defaultFile = sceneImage("btnok11_" + lang + ".png"),
                                                     .overFile = sceneImage("btnok2_" + lang + ".png"),
                                                     .width = 160,
                                                     .height = 60,
                                                     .name = "ok",
                                                     .onEvent =
                                                         [weak](engine::ButtonEvent& e) {
                                                           if (auto me = weak.lock()) me->onButton(e);
                                                         },
                                                     .x = 0,
                                                     .y = 100});
  okLang_ = lang;
}

// Makes the decorative fish with zero score and run distances and sorts them into the three
// layers. A fish that cannot be created is skipped before its id is given, so the ids stay 1, 2, 3
// without gaps. A layer number other than 1 or 2 ends up in layer3.
void MenuScene::buildFish() {
  int id = 0;
  std::vector<std::shared_ptr<BootFish>> list;
  for (const auto& d : kDecoFish) {
    const levelData::LevelBootFish rec = {.typeFish = d.typeFish,
                                          .levelFish = d.levelFish,
                                          .groupIndex = 1,
                                          .sl = 1,
                                          .score = 0,
                                          .percent = 0,
                                          .distanceRun = 0,
                                          .distanceChase = 0};
    auto f = classBootFish::create(rec, area, true, false, true);
    if (!f) continue;
    f->id = ++id;
    (d.layer == 1 ? layer1 : d.layer == 2 ? layer2 : layer3)->insert(f);
    list.push_back(f);
  }
  // An eaten fish is replaced through the area's list, in the same layer.
  area->bootFish = list;
}

// ---------------------------------------------------------------------------------------
// Hooks

void MenuScene::willShow(const nlohmann::json& /*params*/) {
  // Whatever way a day's run was left (its panel, the pause popup's home), the campaign's
  // record and the window's shape come back here.
  dailyReef::leave();
  // The flags are global and outlive the scenes, so values left by the previous screen would block
  // keys or popups here. The show-scene flag stays false until didShow, which keeps onKey quiet
  // during the transition.
  setPause(false);
  setShowing(false);
  setExit(false);
  setBack(false);
  setShowScene(false);
  if (alertMessage) {
    alertMessage->alpha = 0;
    alertMessage->isVisible = false;
  }
  hideCursor();
}

// Starts all that lives only while the menu is on screen; willHide and didHide undo it. The isSet
// tests keep a listener that is still in place from being added twice.
void MenuScene::didShow(const nlohmann::json& params) {
  removeSceneLeft(params, kMenuScene);
  adsCalls::showBanner();
  setShowScene(true);
  shown_ = true;
  classControl::playAudio("menu", classControl::kChannelMusic, -1);
  classControl::increaseVolume(&clock_, classControl::kChannelMusic);
  songdanh_.set(clock_.add(rt().timers().performWithDelay(
      5000, [](int) { classControl::playAudio("songdanh", classControl::kChannelWaves); }, 0)));
  botnuoc_.set(clock_.add(rt().timers().performWithDelay(
      8000, [](int) { classControl::playAudio("botnuoc", classControl::kChannelBubbles); }, 0)));

  // The fish (and their bodies) are made on entering: the scene left behind may clear the
  // overlap world as it goes, after this scene was loaded in advance.
  if (area->bootFish.empty()) buildFish();
  bodies().start();
  for (auto& f : area->bootFish)
    if (f) f->run();
  // The bottom edge of the centred background, where both bubble streams begin. On a screen 480
  // high with a background of 600 it is 480 + 60 = 540, so bubbles start out of sight; the cast
  // drops a fraction.
  const double B = kScreenH + (area->bgH - kScreenH) / 2;
  const int yb = static_cast<int>(B);
  bubbles1 = classSanvat::createBotnuoc({6, 10}, {25, 30}, {450, 850}, {yb, yb}, area->bgH);
  bubbles2 = classSanvat::createBotnuoc({3, 5}, {25, 30}, {0, 150}, {yb, yb}, area->bgH);
  bubbles->insert(bubbles1);
  bubbles->insert(bubbles2);
  bubbles1->run();
  bubbles2->run();
  runWobble(title, kScreenW / 2.0, 150, kTitleScales, true);
  runWobble(startText, 500, 300, kStartScales, false);

  std::weak_ptr<MenuScene> weak = weak_from_this();
  startTakesTouches = true;
  if (!startListener_.isSet()) {
    // The touch is tied to the start text by its id at the beginning, and a cancelled touch is
    // handled like an ended one so that the focus is released in both cases. While
    // startTakesTouches is false the touch is reported as not handled.
    listenTouch(startListener_, startText, [weak](engine::TouchEvent& e) {
      auto me = weak.lock();
      if (!me || !me->startTakesTouches) return false;
      if (e.phase == engine::TouchPhase::Began) {
        rt().input().setFocus(me->startText, e.id);
        me->onStartText(engine::TouchPhase::Began);
      } else if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
        rt().input().releaseFocus(e.id);
        me->onStartText(engine::TouchPhase::Ended);
      }
      return true;
    });
  }
  if (!modalTouch_.isSet()) {
    // Both listeners do nothing but claim the event, so that a touch on the dimmed screen does not
    // go on to the buttons under it.
    listenTouch(modalTouch_, bgmodal, [](engine::TouchEvent&) { return true; });
    listenTap(modalTap_, bgmodal, [](engine::TapEvent&) { return true; });
  }
  setFocused(std::nullopt);
  if (!keyListener_.isSet()) {
    keyController::listen(keyListener_, weak, &MenuScene::onKey);
  }
  // The object test has to come first, because value() throws on JSON that is not an object, null
  // included. The "win" popup goes straight to the credits.
  if (params.is_object() && params.value("popup", "") == "win" && !screenFlags().isPause) {
    classControl::decreaseVolume(&clock_, classControl::kChannelMusic);
    openCredits();
  }
  startHintTimer();
  if (takeSaveNotice()) showSaveNotice();
  refreshDaily();
  // Day's runs played while the server could not be reached go now, if it can.
  dailyUpload::sendQueued();
  // The card shows the time left to the second, so it is redrawn once a second; this also brings
  // in the next day's level when the date turns while the menu is open.
  dailyTimer_.set(clock_.add(rt().timers().performWithDelay(
      1000,
      [weak](int) {
        if (auto me = weak.lock()) me->refreshDaily();
      },
      0)));
}

// Stops what didShow started, but leaves the fish in place: they are only halted here and taken
// away in didHide, so the aquarium does not empty during the transition.
void MenuScene::willHide() {
  shown_ = false;
  for (auto& f : area->bootFish)
    if (f) f->stop();
  // The emitters are dropped entirely, since didShow creates a new pair on every entry and would
  // otherwise leave the old ones in the bubble group.
  for (auto* e : {&bubbles1, &bubbles2}) {
    if (*e) {
      (*e)->stop();
      (*e)->removeSelf();
      e->reset();
    }
  }
  startListener_.remove();
  startTakesTouches = false;
  modalTouch_.remove();
  modalTap_.remove();
  keyListener_.remove();
  // The wobbles and the dialog's slide are not registered with clock_, so cancelAll does not reach
  // them and each needs its own cancel.
  stopWobbles();
  holdSlide_.cancel();
  clock_.cancelAll();
  for (auto* slot : {&hintTimer_, &holdTimer_, &songdanh_, &botnuoc_, &dailyTimer_}) slot->cancel();
  bodies().pause();
}

void MenuScene::didHide() {
  for (auto& f : area->bootFish)
    if (f) f->removeFish();
  area->bootFish.clear();
  adsCalls::hideBanner();
  clearFocus("menu");
}

// The area is tested because it is only set in create. After a normal didHide the fish list is
// already empty and the loop has nothing to do.
void MenuScene::destroy() {
  keyListener_.remove();
  stopWobbles();
  if (area) {
    for (auto& f : area->bootFish)
      if (f) f->removeFish();
    area->bootFish.clear();
  }
  clearFocus("menu");
}

// With the pause flag already set, the menu has been put to rest before and nothing is done. The
// start text has its own switch because it is an image with a listener, not a button in the list.
void MenuScene::overlayBegan(const std::string& /*overlayId*/, const nlohmann::json& /*params*/) {
  if (screenFlags().isPause) return;
  pauseUnderOverlay();
  for (auto& f : area->bootFish)
    if (f) f->pause();
  startTakesTouches = false;
  for (auto& b : buttons) b->setEnabled(false);
}

// Returns early while the pause flag is set, so whoever closes a popup for good must clear that
// flag before hiding the overlay, as backPressed does. Closing one popup to open another leaves it
// set, and the menu stays at rest in between.
void MenuScene::overlayEnded(const std::string& /*overlayId*/) {
  if (screenFlags().isPause) return;
  clearOverlay();
  for (auto& f : area->bootFish)
    if (f) f->resume();
  // The options may have changed the language.
  if (title) {
    // The running tween belongs to the old title picture, so it is ended before the picture is
    // replaced. The new one is put back at its home and given a wobble of its own.
    titleWobble_.cancel();
    title = libFunction::setImage(title, sceneImage("titlegame_" + options().language + ".png"));
    if (title) {
      title->x = kScreenW / 2.0;
      title->y = 150;
      runWobble(title, kScreenW / 2.0, 150, kTitleScales, true);
    }
  }
  if (alertText) alertText->setText(language::get("alert_press_any_key_config"));
  refreshDaily();
  if (saveNotice && saveNotice->isVisible && saveNoticeText) {
    saveNoticeText->setText(language::get("save_not_possible"));
    saveNoticeBox->setSize(saveNoticeText->width() + 40, 55);
  }
  // A popup that closes while a game is already starting must not bring the start text back to
  // life. The buttons need no such test, as onButton itself returns while starting is set.
  startTakesTouches = !starting;
  for (auto& b : buttons) b->setEnabled(true);
  bgmodal->isVisible = false;
  // The pointer was on the overlay's controls; the next key brings it back on the menu's.
  hideCursor();
}

// Every path returns true, also for a press that is ignored. The isBack flag is a latch: a second
// press while the first is being answered stops at the first line. With no popup showing, back
// asks whether to quit; otherwise it closes the popup named in the flags with the slide that
// belongs to it.
bool MenuScene::backPressed() {
  if (screenFlags().isBack) return true;
  setBack(true);
  auto& scenes = rt().scenes();
  if (!screenFlags().isShowing) {
    if (!screenFlags().isExit) {
      setExit(true);
      openPopup("quit", "menu");
    } else {
      setBack(false);
    }
    return true;
  }
  const std::string kind = screenFlags().popupName.value_or("");
  if (kind == "quit") {
    // The pause flag is cleared before the overlay goes, because overlayEnded wakes the menu only
    // when it finds the flag unset.
    setPause(false);
    setExit(false);
    scenes.hideOverlay("slideLeft", 400);
  } else if (kind == "option") {
    setPause(false);
    scenes.hideOverlay("slideDown", 400);
  } else if (kind == "resetdata") {
    // Back from the reset question leads to the options again, not to the menu, so the pause flag
    // is left alone here. The options open after 400 ms, once the 300 ms slide is over.
    scenes.hideOverlay("slideRight", 300);
    clock_.add(rt().timers().performWithDelay(400, [](int) { openPopup("option", "menu", std::string("full")); }));
  } else if (kind == "credit") {
    setPause(false);
    scenes.hideOverlay("slideDown", 400);
  } else {
    // Other kinds (the continue popup) keep the key for themselves; a later back may act.
    setBack(false);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Wobble and key hint

void MenuScene::runWobble(const std::shared_ptr<engine::Image>& obj, double homeX, double homeY,
                          const std::vector<double>& scales, bool isTitle) {
  // One wobble step: a 900 ms tween to a random spot near home, whose completion calls this method
  // again with a new target. Targets are measured from home and not from the present position, so
  // the object cannot drift: the title, at home on y 150, stays between 147 and 153. The list of
  // scales must not be empty, since its last index is the upper bound of the draw.
  if (!obj) return;
  auto& r = rt().random();
  auto pick = [&] { return scales[static_cast<size_t>(r.random(0, static_cast<int>(scales.size()) - 1))]; };
  engine::TweenProps props;
  props.x = homeX + r.random(-1, 1);
  props.y = homeY + r.random(-3, 3);
  props.xScale = pick();
  props.yScale = pick();
  std::weak_ptr<MenuScene> weak = weak_from_this();
  std::weak_ptr<engine::Image> wobj = obj;
  auto tw = rt().tweens().to(obj, props, {.time = 900, .onComplete = [weak, wobj, homeX, homeY, scales, isTitle] {
                                            auto me = weak.lock();
                                            auto o = wobj.lock();
                                            // The chain ends here once the scene or the picture is
                                            // gone or the menu is no longer shown.
                                            if (!me || !o || !me->isShown()) return;
                                            me->runWobble(o, homeX, homeY, scales, isTitle);
                                          }});
  (isTitle ? titleWobble_ : startWobble_).set(std::move(tw));
}

void MenuScene::stopWobbles() {
  titleWobble_.cancel();
  startWobble_.cancel();
}

// The hint comes only after a quiet spell: a button, the end of a press on the start text or the
// hold dialog cancels this timer.
void MenuScene::startHintTimer() {
  std::weak_ptr<MenuScene> weak = weak_from_this();
  hintTimer_.set(clock_.add(rt().timers().performWithDelay(kHintDelayMs, [weak](int) {
    if (auto me = weak.lock()) me->showAlert(language::get("alert_press_any_key_config"), kHintShownMs);
  })));
}

// The hint's box, faded in with TEXT for SHOWN ms and out again.
void MenuScene::showAlert(const std::string& text, double shownMs) {
  // Runs 400 ms in, shownMs at full strength and 400 ms out, so a value of 2000 keeps the box up
  // for 2800 ms in all. The fade-out is started from the completion of the fade-in.
  if (!alertMessage || !alertText) return;
  alertText->setText(text);
  // The box follows the text, with 20 units to spare on each side of the centred line.
  alertBox->setSize(alertText->width() + 40, 55);
  rt().tweens().cancelFor(alertMessage.get());  // a notice over the hint starts afresh
  alertMessage->isVisible = true;
  alertMessage->alpha = 0;
  std::weak_ptr<MenuScene> weak = weak_from_this();
  std::weak_ptr<engine::Group> box = alertMessage;
  clock_.add(rt().tweens().to(alertMessage, {.alpha = 1.0}, {.time = 400, .onComplete = [weak, box, shownMs] {
                                                               auto b = box.lock();
                                                               auto m = weak.lock();
                                                               if (!b || !m) return;
                                                               // The second tween also goes to the scene's clock,
                                                               // so leaving the menu at any point of the notice
                                                               // stops it.
                                                               m->clock_.add(rt().tweens().to(
                                                                   b, {.alpha = 0.0},
                                                                   {.time = 400, .delay = shownMs, .onComplete = [box] {
                                                                      if (auto b2 = box.lock()) b2->isVisible = false;
                                                                    }}));
                                                             }}));
}

void MenuScene::cancelHintTimer() { hintTimer_.cancel(); }

void MenuScene::showSaveNotice() {
  // Works like showAlert but with a box of its own, so this notice and the key hint can be up at
  // the same time without replacing each other's text.
  if (!saveNotice) return;
  engine::log("told the player that progress cannot be saved");
  if (saveNoticeText) {
    saveNoticeText->setText(language::get("save_not_possible"));
    saveNoticeBox->setSize(saveNoticeText->width() + 40, 55);
  }
  saveNotice->isVisible = true;
  saveNotice->alpha = 0;
  std::weak_ptr<MenuScene> weak = weak_from_this();
  std::weak_ptr<engine::Group> box = saveNotice;
  clock_.add(rt().tweens().to(saveNotice, {.alpha = 1.0},
                              {.time = 400, .onComplete = [weak, box] {
                                 auto b = box.lock();
                                 auto m = weak.lock();
                                 if (!b || !m) return;
                                 m->clock_.add(rt().tweens().to(
                                     b, {.alpha = 0.0}, {.time = 400, .delay = kSaveNoticeShownMs, .onComplete = [box] {
                                                           if (auto b2 = box.lock()) b2->isVisible = false;
                                                         }}));
                               }}));
}

// ---------------------------------------------------------------------------------------
// Start text and buttons

void MenuScene::onStartText(engine::TouchPhase phase) {
  // The press itself starts the game, not the release. Without saved data nothing happens; a game
  // in progress, with levelCurrent not 0, opens the "playgame" popup instead; otherwise the map is
  // entered.
  if (phase == engine::TouchPhase::Began) {
    if (starting) return;
    classControl::soundTouch();
    auto saved = readSaveData();
    if (!saved) {
      engine::log("menu: no saved data; the start text does nothing");
      return;
    }
    if (saved->levelCurrent != 0) {
      openPopup("playgame", "menu");
      return;
    }
    // The map is told to offer a choice only when there is more than one open level. With
    // levelOpen at 4, level 4 is set and select is true; with levelOpen at 1, the default level is
    // set and select is false.
    if (saved->levelOpen > 1) {
      setLevel(saved->levelOpen);
      mapParams = {{"active", "new"}, {"select", true}};
    } else {
      setLevel(config().levelDefault);
      mapParams = {{"active", "new"}, {"select", false}};
    }
    mapParams["nameFile"] = nameFileParam();
    // Lives and score are reset only on this path, after the popup case has returned, so a game in
    // progress keeps its own.
    resetLivesAndScore();
    starting = true;
    for (auto& f : area->bootFish)
      if (f) f->swimOut();
    startTakesTouches = false;
    classControl::decreaseVolume(&clock_, classControl::kChannelMusic);
    const std::string map = kMapScene;
    // The map is loaded while the text blinks, to be ready for the change of scene. The parameters
    // are kept in a member because the timer callback passes the same ones to gotoScene.
    rt().scenes().loadScene(map, mapParams);
    std::weak_ptr<MenuScene> weak = weak_from_this();
    clock_.add(rt().timers().performWithDelay(
        150,
        [weak, map](int count) {
          auto me = weak.lock();
          if (!me) return;
          // Six ticks of 150 ms make a blink of 900 ms: odd counts show the text fully, even ones
          // at half strength. The sixth is even and would leave it dim, so the alpha is set back
          // to 1 before the scene changes.
          me->startText->alpha = count % 2 == 0 ? 0.5 : 1;
          if (count == 6) {
            me->startText->alpha = 1;
            rt().scenes().gotoScene(map, {.effect = "fade", .time = 500, .params = me->mapParams});
          }
        },
        6));
    return;
  }
  if (phase == engine::TouchPhase::Ended) {
    hideCursor();
    // Once a game is on its way the menu takes no more keys. A press that did nothing (no
    // saved data) must not leave the menu deaf to keys.
    if (starting) setShowing(true);
    cancelHintTimer();
  }
}

void MenuScene::onButton(engine::ButtonEvent& e) {
  // A game on its way to the map (the start text's blink) leaves the menu's buttons dead:
  // an overlay or another scene opened now would be cut off by the map's fade.
  if (starting) return;
  // keyPress_ tells buttonEnded that the event was made by pressItem or the hold dialog and not by
  // a finger. Only an event it accepts as a finished press goes further.
  if (!focusNav::buttonEnded(e, keyPress_)) return;
  cancelHintTimer();
  if (e.name == "facebook") {
    // No page set (the default): say so rather than open nothing without a word.
    const std::string page = rt().settings().getOr(settings::kSocialPage, "");
    if (page.empty())
      showAlert(language::get("social_page_unset"), kNoticeShownMs);
    else
      rt().device().openURL(page);
  } else if (e.name == "info") {
    if (!screenFlags().isPause) {
      classControl::decreaseVolume(&clock_, classControl::kChannelMusic);
      openCredits();
    }
  } else if (e.name == "daily") {
    startDaily();
  } else if (e.name == "leaderboard") {
    // Sets the showing flag before the change of scene, which makes onKey ignore further keys
    // during the fade.
    setShowing(true);
    rt().scenes().gotoScene(kLeaderboardScene,
                            {.effect = "fade", .time = 500, .params = {{"nameFile", nameFileParam()}}});
  } else if (e.name == "option") {
    if (!screenFlags().isPause) {
      bgmodal->isVisible = true;
      openPopup("option", "menu", std::string("full"));
    }
  } else if (e.name == "ok") {
    hideHoldDialog();
  }
}

// Today's UTC date from the wall clock (only to know the day); the run itself plays the
// shared rule's level and seed for it, from the level's start.
void MenuScene::startDaily() {
  // Goes directly to the loading scene, without the map. The day's reef is chosen before
  // prepareRun, and starting is set before the fade so that a second press, by touch or key, finds
  // the menu closed.
  if (starting || screenFlags().isPause) return;
  const auto today = reefbite::daily::utcDate(dailyClockNow());
  chooseDailyReef(reefbite::daily::reefOf(today));
  dailyReef::prepareRun();
  starting = true;
  startTakesTouches = false;
  setShowing(true);
  classControl::decreaseVolume(&clock_, classControl::kChannelMusic);
  rt().scenes().gotoScene(kLoadGameScene, {.effect = "fade", .time = 500, .params = {{"nameFile", nameFileParam()}}});
}

namespace {
// A line of the card kept inside its box: a longer text is drawn smaller, never cut.
void fitText(const std::shared_ptr<libBmf::BmfText>& t, const std::string& text, double width) {
  if (!t) return;
  // The scale goes back to 1 before measuring, because the bounds include it and a text shrunk
  // last time would be measured too small. A line of 250 in a width of 200 is then drawn at 0.8 on
  // both axes, which keeps the letters' shape; an empty text keeps scale 1.
  t->xScale = t->yScale = 1;
  t->setText(text);
  const double w = t->contentBounds().xMax - t->contentBounds().xMin;
  if (w > width && w > 0) t->xScale = t->yScale = width / w;
}

// Hours, minutes and seconds with two digits each: 3661 gives 01:01:01. Minutes and seconds wrap
// at 60, the hours do not.
std::string clockText(std::int64_t seconds) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return buf;
}
}  // namespace

void MenuScene::refreshDaily() {
  // The clock is read once, so the date, the level and the time left on the card belong to the
  // same instant even at the turn of the day. All three lines are written anew each time, which
  // also picks up a changed language.
  const std::int64_t now = dailyClockNow();
  const auto today = reefbite::daily::utcDate(now);
  const auto reef = reefbite::daily::reefOf(today);
  fitText(dailyTitle, language::get("daily_title"), kDailyTextW);
  fitText(dailyLine1, language::get("daily_menu_level", {reef.level, clockText(reefbite::daily::secondsLeft(now))}),
          kDailyTextW);
  fitText(dailyLine2, language::get("daily_menu_best", {dailyBestOn(today), dailyStreakOn(today)}), kDailyTextW);
}

void MenuScene::openCredits() {
  // The dimming is switched on here and off again in overlayEnded. Callers lower the music
  // themselves beforehand.
  bgmodal->isVisible = true;
  rt().scenes().showOverlay(kCreditScene, {.isModal = true, .effect = "slideUp", .time = 400, .params = {}});
}

// ---------------------------------------------------------------------------------------
// Hold dialog

void MenuScene::showHoldDialog() {
  hideCursor();
  countdown->setText("");
  holdMessage->setText(language::get("back_setup_key", 3));
  // The options may have changed the language since the button was made.
  if (okLang_ != options().language) makeOkButton();
  groupHoldSetup->isVisible = true;
  groupHoldSetup->toFront();
  bgmodal->isVisible = true;
  // The dimming is brought to the front first and the dialog after it; the other way round the
  // dialog would lie under the dark layer and its button could not be touched.
  bgmodal->toFront();
  groupHoldSetup->toFront();
  // The showing flag is set only when the dialog has arrived. From then on popups and ordinary
  // menu keys are held off, while onKey still serves the dialog through isHold.
  holdSlide_.set(
      rt().tweens().to(groupHoldSetup, {.x = kScreenW / 2.0}, {.time = 400, .onComplete = [] { setShowing(true); }}));
}

void MenuScene::hideHoldDialog() {
  setShowing(false);
  isHold = false;
  // A slide-in still under way is cancelled, as its completion would set the showing flag again
  // after it was cleared above. The dimming goes only when the dialog is back off screen.
  holdSlide_.cancel();
  std::weak_ptr<MenuScene> weak = weak_from_this();
  const double parked = -(groupHoldSetup->width() > 0 ? groupHoldSetup->width() : 600) / 2;
  holdSlide_.set(rt().tweens().to(groupHoldSetup, {.x = parked}, {.time = 400, .onComplete = [weak] {
                                                                    auto me = weak.lock();
                                                                    if (!me) return;
                                                                    me->groupHoldSetup->isVisible = false;
                                                                    me->bgmodal->isVisible = false;
                                                                  }}));
}

// Two stages share one timer. Holding a key for kHoldMs opens the dialog; after that, a new press
// held through the countdown goes to the key setup. Each call cancels the earlier timer first, and
// a release stops either stage through clearHold.
void MenuScene::holdStep() {
  holdTimer_.cancel();
  std::weak_ptr<MenuScene> weak = weak_from_this();
  if (!isHold) {
    holdTimer_.set(clock_.add(rt().timers().performWithDelay(kHoldMs, [weak](int) {
      auto me = weak.lock();
      // A popup may have opened while the key was held, and the dialog must not come up over it.
      if (!me || screenFlags().isShowing) return;
      me->isHold = true;
      me->showHoldDialog();
      me->cancelHintTimer();
    })));
    return;
  }
  countdown->setText("3");
  holdTimer_.set(clock_.add(rt().timers().performWithDelay(
      kCountdownStepMs,
      [weak](int count) {
        auto me = weak.lock();
        if (!me) return;
        // The text starts at 3 and the ticks show 3 - count, so 2, 1 and 0; the scene changes at
        // the tick that shows 0.
        me->countdown->setText(std::to_string(3 - count));
        if (count == 3) {
          me->isHold = false;
          hideCursor();
          rt().scenes().gotoScene(kSetupKeyScene,
                                  {.effect = "fade", .time = 500, .params = {{"nameFile", nameFileParam()}}});
        }
      },
      3)));
}

// Stops the hold but leaves isHold as it is: a key released too early empties the countdown while
// the dialog stays open for another try.
void MenuScene::clearHold() {
  if (countdown) countdown->setText("");
  holdTimer_.cancel();
}

// ---------------------------------------------------------------------------------------
// Keys

std::string MenuScene::itemName(int position) const {
  // Positions run from 1, so position 1 reads names[0]; anything outside 1 to 6 gives an empty
  // name. Except for "play", which is the start text, the names must match those given to the
  // buttons in create.
  static const char* names[] = {"facebook", "info", "play", "leaderboard", "option", "daily"};
  return position >= 1 && position <= 6 ? names[position - 1] : "";
}

engine::Point MenuScene::itemPoint(int position) const {
  // Must agree with the places set in create and with the positions in itemName. An unknown
  // position gives the top left corner.
  switch (position) {
    case 1: return {70, 420};
    case 2: return {170, 420};
    case 3: return {500, 300};
    case 4: return {630, 420};
    case 5: return {730, 420};
    case 6: return {kDailyX, kDailyY};
    default: return {0, 0};
  }
}

void MenuScene::setFocused(std::optional<int> position) {
  // All changes of focus go through here so that the reported focus never differs from the member.
  focused = position;
  if (position) {
    reportFocus("menu", position, itemName(*position));
  } else {
    reportFocus("menu", std::nullopt);
  }
}

void MenuScene::placeCursor(int position) {
  auto p = itemPoint(position);
  cursorObject()->setPosition(p.x, p.y);
}

void MenuScene::pressItem(int position, engine::TouchPhase phase) {
  // The flag is up only during the press, since onButton is called within it and reads the flag to
  // tell a key from a finger. The start text is no button and gets the phase directly.
  keyPress_ = true;
  if (position == 3) {
    onStartText(phase);
  } else {
    const std::string name = itemName(position);
    for (auto& b : buttons)
      if (b->buttonName() == name) b->press(phase);
  }
  keyPress_ = false;
}

// Handles a key for the hold dialog, the walk over the items or a selection, and returns false on
// every path, so the event is never claimed. Any key can start the hold; moving and selecting are
// for the controller alone.
bool MenuScene::onKey(const keyController::Event& e) {
  if (!screenFlags().isShowScene || !isShown()) return false;
  auto key = focusNav::read(e, false);
  if (!key) return false;
  // Keeps the scene alive to the end of the call, as a press handled below may lead to another
  // scene.
  auto self = shared_from_this();
  const bool controller = key->controller;
  const bool arrow = key->arrow();
  const engine::TouchPhase phase = key->phase();

  // This test must stand before the one on isShowing: the dialog sets that flag itself when its
  // slide is done, and its keys would otherwise be dropped.
  if (isHold) {
    if (phase == engine::TouchPhase::Began) {
      holdStep();
      if (!controller) return false;
      if (arrow) {
        // The button's place is relative to its group, so the group's own position is added to get
        // the cursor's place on the screen.
        cursorObject()->setPosition(groupHoldSetup->x + okButton->x, groupHoldSetup->y + okButton->y);
      } else if ((key->is(Button::Select) || key->is(Button::Back)) && cursorShown()) {
        cursorObject()->effectPress();
        keyPress_ = true;
        okButton->press(engine::TouchPhase::Began);
        keyPress_ = false;
      }
    } else {
      if (controller && (key->is(Button::Select) || key->is(Button::Back))) {
        // With the cursor hidden, the first select or back only brings it up on the OK button; the
        // next one presses it.
        if (cursorShown()) {
          hideCursor();
          keyPress_ = true;
          okButton->press(engine::TouchPhase::Ended);
          keyPress_ = false;
        } else {
          cursorObject()->show(groupHoldSetup->x + okButton->x, groupHoldSetup->y + okButton->y);
        }
      }
      clearHold();
    }
    return false;
  }

  if (screenFlags().isShowing) return false;

  if (key->began) {
    holdStep();
    if (!controller) return false;
    const int count = 5;  // the row of the walk; the card of Today's Reef sits above it
    // The card is not part of the row, so stepping sideways from it goes to a fixed neighbour:
    // forward to the start text, backward to the first button.
    if (key->horizontal() && focused == 6) {
      setFocused(key->forward() ? 3 : 1);
      placeCursor(*focused);
    } else if (key->horizontal()) {
      setFocused(*focusNav::step(focused, count, key->forward(), kDefaultFocus));
      placeCursor(*focused);
    } else if (key->vertical()) {
      // Without a focus, up and down both give the default item. Up leads from 2 and 4 to the
      // start text and from 1 to the card; down leads from the card to 1 and from the start text
      // to 4. Elsewhere the focus stays where it is.
      if (!focused) {
        setFocused(kDefaultFocus);
      } else if (key->is(Button::Up)) {
        if (*focused == 2)
          setFocused(3);
        else if (*focused == 4)
          setFocused(3);
        else if (*focused == 1)
          setFocused(6);
      } else if (*focused == 6) {
        setFocused(1);
      } else if (*focused == 3) {
        setFocused(4);
        clearHold();
      }
      placeCursor(*focused);
    } else if (key->is(Button::Select)) {
      focusNav::select(true, focused.has_value(), menuSelect());
    } else if (key->is(Button::Back)) {
      // The device's own back key has had its answer from backPressed already.
      if (!screenFlags().isExit && !e.fromDeviceBack()) {
        // The exit flag is set before the popup opens, so a repeated back key does not open a
        // second one.
        setExit(true);
        openPopup("quit", "menu");
      }
      // holdStep has already run for this press, so its timer is stopped here; a back key kept
      // down must not bring up the hold dialog as well.
      clearHold();
    }
    return false;
  }

  // ended
  if (controller && key->is(Button::Select)) focusNav::select(false, focused.has_value(), menuSelect());
  clearHold();
  return false;
}

// The functions hold a bare this and are meant for use within onKey, which keeps the scene alive.
// The press reads focused without a test, so it relies on the has_value() that onKey passes along;
// the second function sets a default focus before it shows the cursor.
focusNav::Select MenuScene::menuSelect() {
  return {[this](engine::TouchPhase phase) { pressItem(*focused, phase); },
          [this] {
            if (!focused) setFocused(kDefaultFocus);
            auto p = itemPoint(*focused);
            cursorObject()->show(p.x, p.y);
          },
          {}};
}

// A snapshot of the menu's state as JSON. The display objects are tested before use, so it can
// also be taken before create has run.
nlohmann::json MenuScene::dump() const {
  nlohmann::json j;
  j["focused"] = focused ? nlohmann::json(*focused) : nlohmann::json(nullptr);
  j["item"] = focused ? nlohmann::json(itemName(*focused)) : nlohmann::json(nullptr);
  j["hold"] = isHold;
  j["holdDialog"] = groupHoldSetup && groupHoldSetup->isVisible;
  j["countdown"] = countdown ? countdown->text() : "";
  j["hint"] = alertMessage && alertMessage->isVisible;
  j["saveNotice"] = saveNotice && saveNotice->isVisible;
  if (saveNotice && saveNotice->isVisible && saveNoticeText) {
    auto edges = [](const engine::Bounds& b) { return nlohmann::json::array({b.xMin, b.yMin, b.xMax, b.yMax}); };
    // The bounds, in the order xMin, yMin, xMax, yMax, are given only while the notice is visible,
    // so that the text can be compared with its box.
    j["saveNoticeBounds"] = {{"box", edges(saveNoticeBox->contentBounds())},
                             {"text", edges(saveNoticeText->contentBounds())}};
  }
  j["hintText"] = alertMessage && alertMessage->isVisible && alertText ? alertText->text() : "";
  j["hintTimer"] = hintTimer_.isActive();
  j["startTakesTouches"] = startTakesTouches;
  j["starting"] = starting;
  j["modal"] = bgmodal && bgmodal->isVisible;
  int fish = 0;
  if (area)
    for (auto& f : area->bootFish)
      if (f && !f->isRemoved()) ++fish;
  j["fish"] = fish;
  j["title"] = title ? title->path() : "";
  // Made an object explicitly, because a default JSON value is null and would stay null with no
  // buttons in the list.
  nlohmann::json en = nlohmann::json::object();
  for (auto& b : buttons) en[b->buttonName()] = b->isEnabled();
  j["buttons"] = en;
  const auto& c = adsCalls::counts();
  j["banner"] = c.bannerShown;
  if (dailyInfo) {
    auto edges = [](const engine::Bounds& b) { return nlohmann::json::array({b.xMin, b.yMin, b.xMax, b.yMax}); };
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& t : {dailyTitle, dailyLine1, dailyLine2})
      if (t) lines.push_back({{"text", t->text()}, {"bounds", edges(t->contentBounds())}});
    j["daily"] = {{"card", dailyButton ? edges(dailyButton->contentBounds()) : nlohmann::json(nullptr)},
                  {"lines", lines}};
  }
  return j;
}

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/popup.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/state/game_config.h"
#include "game/state/loaded_assets.h"
#include "game/state/screen_flags.h"
#include "game/support/audio_channels.h"
#include "game/support/focus_cursor.h"
#include "game/support/focus_nav.h"
#include "game/support/key_controller.h"
#include "game/services/ads_manager.h"

namespace game {

using engine::rt;
using focusNav::Button;

namespace {

// The map is built on the first call, so a kind can be registered while other globals are still
// being initialised, whatever the order of the source files.
std::map<std::string, PopupKindFactory>& kinds() {
  static std::map<std::string, PopupKindFactory> k;
  return k;
}

// Counts requests, not adverts seen: it goes up before the ads manager is asked.
int interstitials = 0;

const char* sideName(PopupSide s) {
  switch (s) {
    case PopupSide::Top: return "top";
    case PopupSide::Bottom: return "bottom";
    case PopupSide::Left: return "left";
    case PopupSide::Right: return "right";
  }
  // Reached only by a value outside the enum; it gives every path a string to return.
  return "top";
}

}  // namespace

// Replacing a factory affects only popups created afterwards; an open one already owns the object
// its factory made.
void registerPopupKind(const std::string& name, PopupKindFactory factory) { kinds()[name] = std::move(factory); }

PopupKeyboard& popupKeyboard() {
  static PopupKeyboard k;
  return k;
}

void requestInterstitial() {
  ++interstitials;
  engine::log("ads: interstitial requested (" + std::to_string(interstitials) + ")");
  adsManager().showInterstitial();
}

int interstitialRequests() { return interstitials; }
// Clears the counter alone; a popup already open is not touched.
void resetPopups() { interstitials = 0; }

bool openPopup(const std::string& kind, const std::string& comefrom, const std::optional<std::string>& feature) {
  nlohmann::json params = {{"popup", kind}, {"comefrom", comefrom}};
  // The key is left out when there is no feature, and create() then reads it back as an empty
  // optional.
  if (feature) params["feature"] = *feature;
  return rt().scenes().showOverlay(kPopupScene, {.isModal = true, .effect = "", .time = 0, .params = params});
}

// The cast gives null both when no overlay is up and when the overlay is some other scene.
std::shared_ptr<PopupScene> currentPopup() { return std::dynamic_pointer_cast<PopupScene>(rt().scenes().overlay()); }

// ---------------------------------------------------------------------------------------
// Kinds: the shared show step

void PopupKind::show(PopupScene& p) {
  // The request is handed to showStep as its follow-up, so it is made once the panel has slid
  // home. A kind that overrides show() must make its own request. The other kinds pass an empty
  // function, which is tested before it is called.
  const bool advert = p.kind == "complete" || p.kind == "win" || p.kind == "gameover";
  p.showStep(advert ? std::function<void()>([] { requestInterstitial(); }) : std::function<void()>{});
}

// ---------------------------------------------------------------------------------------
// Building

std::shared_ptr<engine::Image> PopupScene::addPanel() {
  // Call this before addTitle and addCloseButton: both read the panel's place and size, and fall
  // back to fixed positions when there is none.
  panel = engine::Image::create(group, config().path.image + "img_popup.png", 600, 400);
  panel->x = kScreenW / 2.0;
  panel->y = kScreenH / 2.0 + 10;
  return panel;
}

void PopupScene::addTitle(const std::string& titleImage) {
  // With a panel 400 high the top edge is panel->y - 200, so the plate sits at panel->y - 185.
  const double top = panel ? panel->y - panel->height() / 2 : 50;
  auto plate = engine::Image::create(group, config().path.image + "img_popuptitle.png", 360, 90);
  plate->x = kScreenW / 2.0;
  plate->y = top + 15;
  auto title = engine::Image::create(group, config().path.image + titleImage, 300, 64);
  title->x = plate->x;
  title->y = plate->y;
}

std::shared_ptr<engine::Button> PopupScene::addButton(const std::string& name, const std::string& normal,
                                                      const std::string& pressed, double w, double h, double x,
                                                      double y) {
  const std::string& img = config().path.image;
  auto b = engine::Button::create(
      group,
      {.defaultFile = img + normal, .overFile = img + pressed, .width = w, .height = h, .name = name, .x = x, .y = y});
  // The popup holds this button in its map, so a strong pointer in the handler would form a cycle
  // and keep both alive for good.
  std::weak_ptr<PopupScene> weak = weak_from_this();
  b->setHandler([weak](engine::ButtonEvent& e) {
    if (auto p = weak.lock()) p->onButton(e);
  });
  b->setEnabled(false);
  // Names must be unique within a popup: a second button of the same name takes over the entry,
  // and showStep then no longer enables the first.
  buttons[name] = b;
  return b;
}

std::shared_ptr<engine::Button> PopupScene::addCloseButton(const std::string& name) {
  const double right = panel ? panel->x + panel->width() / 2 : 700;
  const double top = panel ? panel->y - panel->height() / 2 : 50;
  return addButton(name, "btnclose1.png", "btnclose2.png", 56, 56, right - 8, top + 8);
}

std::shared_ptr<libBmf::BmfText> PopupScene::addText(const std::string& text, double size, double x, double y,
                                                     const std::string& align, std::optional<double> width) {
  auto t = libBmf::newText(group, text, loadedAssets().bmf.uvn_dalat2,
                           {.size = size, .align = align, .width = width, .base = 1, .space = 10});
  // The fonts are wider than the panel was drawn for: a line that would run off it is
  // drawn smaller instead.
  constexpr double kFit = 560;
  // One pass is enough as long as width grows in step with size: a text of size 40 measuring 700
  // is set to 40 * 560 / 700 = 32.
  if (t->width() > kFit && size > 0) t->setTextSize(size * kFit / t->width());
  t->x = x;
  t->y = y;
  return t;
}

void PopupScene::addItem(const std::string& name, std::shared_ptr<engine::DisplayObject> obj) {
  // The cast decides how a key press is delivered later: a button gets press(), anything else
  // leaves this null and goes to the kind's pressItem(). The order of addItem calls is the order
  // the arrows walk, and gives the 1-based positions.
  Item it{name, obj, std::dynamic_pointer_cast<engine::Button>(obj)};
  focusList.push_back(std::move(it));
}

// Must run after build(), because it measures the finished group. For a group 450 high around a
// panel of 400, Top gives -450 - 100 = -550 and Bottom gives 450 + 25 + 100 = 575, the 25 being
// half of what the group has beyond the panel. Without a kind it counts as Top.
void PopupScene::computeOffscreen() {
  const double w = group->width(), h = group->height();
  const double ph = panel ? panel->height() : h;
  offX = 0;
  offY = 0;
  switch (kind_ ? kind_->side() : PopupSide::Top) {
    case PopupSide::Top: offY = -h - 100; break;
    case PopupSide::Bottom: offY = h + (h - ph) / 2 + 100; break;
    case PopupSide::Left: offX = -(kScreenW + w) / 2 - 100; break;
    case PopupSide::Right: offX = (kScreenW + w) / 2 + 100; break;
  }
  // The group waits here until the show step, and close() slides it back to the same place.
  group->x = offX;
  group->y = offY;
}

// ---------------------------------------------------------------------------------------
// Hooks

void PopupScene::create(const nlohmann::json& params) {
  auto str = [&](const char* key) -> std::optional<std::string> {
    // Each test guards the next: a missing key must not be read through a const json, and a value
    // that is not a string would make get throw. Bad parameters therefore end up as absent ones.
    if (params.is_object() && params.contains(key) && params[key].is_string()) return params[key].get<std::string>();
    return std::nullopt;
  };
  kind = str("popup").value_or("");
  comefrom = str("comefrom").value_or("");
  feature = str("feature");
  setPopupName(kind);
  setShowScene(false);

  backdrop = engine::Rect::create(view(), kScreenW / 2.0, kScreenH / 2.0, kScreenW, kScreenH);
  backdrop->setFillColor(0, 0, 0, 0);
  backdrop->alpha = 0;
  // The rectangle is fully transparent, so hit testing is asked for explicitly; didShow hangs the
  // touch and tap listeners on it.
  backdrop->isHitTestable = true;
  group = engine::Group::create(view());

  auto it = kinds().find(kind);
  // An unknown name leaves kind_ null, and creation still runs to its end; didShow then closes the
  // overlay.
  if (it == kinds().end()) {
    engine::log("popup: unknown kind \"" + kind + "\"");
  } else {
    kind_ = it->second();
    kind_->build(*this);
  }
  computeOffscreen();
}

void PopupScene::willShow(const nlohmann::json& /*params*/) {
  // create() cleared this flag, and onKey ignores every key while it is false.
  setShowScene(true);
  hideCursor();
}

void PopupScene::didShow(const nlohmann::json& /*params*/) {
  setShowScene(true);
  if (!kind_) {
    // Nothing to show and no button to leave by: give control straight back.
    setPause(false);
    rt().scenes().hideOverlay();
    return;
  }
  // The backdrop swallows every touch; lifting a finger on it puts the keyboard away.
  listenTouch(touchListener_, backdrop, [](engine::TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Ended) {
      auto& kb = popupKeyboard();
      // Both members may still be empty, and calling an empty std::function throws, so each is
      // tested before use.
      if (kb.isShow && kb.hide && kb.isShow()) kb.hide();
    }
    return true;
  });
  listenTap(tapListener_, backdrop, [](engine::TapEvent&) { return true; });
  kind_->show(*this);

  std::weak_ptr<PopupScene> weak = weak_from_this();
  // At 500 ms the keys come in after the 400 ms slide started by the default show step, so the
  // cursor is not placed on a moving panel.
  keyDelay_.set(rt().timers().performWithDelay(kPopupKeyDelayMs, [weak](int) {
    auto me = weak.lock();
    // A button can be released before this delay is over. Attaching the listener then would undo
    // the detachKeys() that close() has already done.
    if (!me || me->closing_) return;
    me->setFocused(std::nullopt);
    if (!me->keyListener_.isSet()) {
      keyController::listen(me->keyListener_, weak, &PopupScene::onKey);
    }
  }));
}

void PopupScene::detachKeys() { keyListener_.remove(); }

void PopupScene::willHide() {
  // The kind goes first, while the scene's own slide, timer and listeners are still in place.
  if (kind_) kind_->willHide(*this);
  slide_.cancel();
  keyDelay_.cancel();
  touchListener_.remove();
  tapListener_.remove();
  detachKeys();
}

void PopupScene::destroy() {
  // Repeats the removal done in willHide, so the listener is dropped even if the popup goes
  // without being hidden first.
  detachKeys();
  clearFocus("popup");
}

// ---------------------------------------------------------------------------------------
// Sliding, closing, chaining

void PopupScene::showStep(std::function<void()> then, bool enableButtons) {
  group->isVisible = true;
  // Buttons work from the start of the slide, not its end. A release on the way in is fine:
  // close() calls slideTo, which cancels the running slide and turns the panel round from where it
  // is.
  if (enableButtons)
    for (auto& [name, b] : buttons) b->setEnabled(true);
  std::weak_ptr<PopupScene> weak = weak_from_this();
  slideTo(0, 0, [weak, then] {
    if (auto me = weak.lock()) me->shown_ = true;
    if (then) then();
  });
}

void PopupScene::slideTo(double x, double y, std::function<void()> then) {
  slide_.cancel();
  engine::TweenProps props;
  // Only the axis of the kind's side is tweened; the other coordinate is ignored, as
  // computeOffscreen left it at 0.
  if (kind_ && (kind_->side() == PopupSide::Left || kind_->side() == PopupSide::Right)) {
    props.x = x;
  } else {
    props.y = y;
  }
  slide_.set(
      rt().tweens().to(group, props, {.time = kPopupSlideMs, .easing = engine::Easing::Linear, .onComplete = [then] {
                                        // `then` may let the popup be destroyed, so this callback
                                        // captures only `then` and uses no member. The back flag
                                        // is cleared after it, so `then` still runs with the flag
                                        // as it was.
                                        if (then) then();
                                        setBack(false);
                                      }}));
}

void PopupScene::close(std::function<void()> then) {
  // Nothing sets this back to false: once closing, a popup takes no more keys and cannot be
  // reopened, and a new one has to be made.
  closing_ = true;
  shown_ = false;
  detachKeys();
  std::weak_ptr<PopupScene> weak = weak_from_this();
  slideTo(offX, offY, [weak, then] {
    auto me = weak.lock();  // keeps this popup alive while the overlay lets it go
    // Hides the overlay only if it is still this popup, so another that has taken its place is
    // left alone. `then` runs in either case, after the hide, which is what lets chain() open the
    // next popup.
    if (me && rt().scenes().overlay() == me) rt().scenes().hideOverlay();
    // The pointer belonged to this panel; whatever comes next shows its own.
    hideCursor();
    if (then) then();
  });
}

void PopupScene::chain(const std::string& next, const std::string& from, const std::optional<std::string>& feat) {
  // The strings are captured by copy, since they may refer to this popup's own members and are
  // used when it may be gone.
  close([next, from, feat] { openPopup(next, from, feat); });
}

bool PopupScene::closeAndGo(const std::string& scene, nlohmann::json params, bool loadFirst,
                            std::function<void()> after) {
  auto& scenes = rt().scenes();
  // Tested before anything is changed, so a false return leaves the popup open.
  if (!scenes.isRegistered(scene)) {
    engine::log("popup: " + scene + " is not available");
    return false;
  }
  // Loading starts before the slide out, ahead of the gotoScene call that waits for the slide to
  // end.
  if (loadFirst) scenes.loadScene(scene, params);
  close([scene, params, after] {
    rt().scenes().gotoScene(scene, {.effect = "fade", .time = 500, .params = params});
    if (after) after();
  });
  return true;
}

// ---------------------------------------------------------------------------------------
// Buttons and keys

void PopupScene::onButton(engine::ButtonEvent& e) {
  if (e.phase == engine::TouchPhase::Began) {
    classControl::soundTouch();
    // A finger puts the pointer away; a press that came from a key keeps it, as the player is
    // still steering with it.
    if (!keyPress_) hideCursor();
    return;
  }
  if (e.phase != engine::TouchPhase::Ended || !e.target) return;
  // A second release must not start a second action.
  e.target->setEnabled(false);
  if (kind_) kind_->action(*this, e.name);
}

engine::Point PopupScene::itemPoint(int position) const {
  // Positions count from 1, so position 1 is focusList[0]. Anything out of range, or an item
  // without an object, gives (0, 0).
  if (position < 1 || position > static_cast<int>(focusList.size())) return {0, 0};
  const auto& obj = focusList[static_cast<size_t>(position - 1)].obj;
  if (!obj) return {0, 0};
  auto b = obj->contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

void PopupScene::setFocused(std::optional<int> position) {
  // Stored unchecked: a position outside the list is kept and reported with an empty name. The
  // pointer does not move until placeCursor() is called.
  focused = position;
  std::string item;
  if (position && *position >= 1 && *position <= static_cast<int>(focusList.size()))
    item = focusList[static_cast<size_t>(*position - 1)].name;
  reportFocus("popup", focused, item);
}

void PopupScene::placeCursor(bool jump) {
  if (!focused) return;
  auto pt = itemPoint(*focused);
  cursorObject()->setPosition(pt.x, pt.y, jump);
}

void PopupScene::pressFocused(engine::TouchPhase phase) {
  if (!focused || *focused < 1 || *focused > static_cast<int>(focusList.size())) return;
  auto& item = focusList[static_cast<size_t>(*focused - 1)];
  if (item.button) {
    keyPress_ = true;
    auto b = item.button;  // the press may destroy this popup
    b->press(phase);
    // Written after the press, so the caller must hold the popup alive across this call, as onKey
    // does with `self`.
    keyPress_ = false;
  } else if (kind_) {
    kind_->pressItem(*this, *focused, phase);
  }
}

// Returns false on every path, so it never claims the event, even when it has acted on the key.
bool PopupScene::onKey(const keyController::Event& e) {
  if (!screenFlags().isShowScene || closing_) return false;
  auto& kb = popupKeyboard();
  if (kb.isShow && kb.isShow()) return false;
  auto key = focusNav::read(e);
  if (!key) return false;
  const engine::TouchPhase phase = key->phase();
  auto self = shared_from_this();  // alive to the end, whatever the key does
  // The kind is asked before the empty-list test, so a kind without focus items can still handle
  // keys.
  if (kind_ && kind_->key(*this, *key)) return false;
  const int n = static_cast<int>(focusList.size());
  if (n == 0) return false;

  auto showOnFocus = [this] {
    if (!focused) setFocused(defaultPosition);
    auto pt = itemPoint(*focused);
    cursorObject()->show(pt.x, pt.y);
  };

  // One list: left and up walk back, right and down forward; the first key only shows
  // the cursor on the default item.
  if (key->arrow()) {
    // Only the key going down moves the focus; its release would otherwise count as a second step.
    if (!key->began) return false;
    if (!focused) {
      showOnFocus();
      return false;
    }
    // The result can be dereferenced because focus is set and the list is not empty, both tested
    // above.
    setFocused(*focusNav::step(focused, n, key->forward()));
    placeCursor();
  } else if (key->is(Button::Select)) {
    // Passes whether the key went down and whether an item has focus, with three callbacks to pick
    // from: press the focused item, show the pointer on it, or toggle the pointer.
    focusNav::select(key->began, focused.has_value(),
                     {[this](engine::TouchPhase ph) { pressFocused(ph); }, showOnFocus,
                      [showOnFocus] {
                        if (cursorShown()) {
                          hideCursor();
                        } else {
                          showOnFocus();
                        }
                      }});
  } else if (key->is(Button::Back)) {
    // Back presses the first button item with one of these two names, wherever the focus is. Both
    // the press and the release are passed on, and onButton acts on the release. A popup whose
    // close button was never given to addItem does not react.
    for (int i = 0; i < n; ++i) {
      const auto& it = focusList[static_cast<size_t>(i)];
      if ((it.name == "close" || it.name == "closeoption") && it.button) {
        keyPress_ = true;
        auto b = it.button;
        b->press(phase);
        keyPress_ = false;
        break;
      }
    }
  }
  return false;
}

nlohmann::json PopupScene::dump() const {
  nlohmann::json j;
  j["kind"] = kind;
  j["comefrom"] = comefrom.empty() ? nlohmann::json(nullptr) : nlohmann::json(comefrom);
  j["feature"] = feature ? nlohmann::json(*feature) : nlohmann::json(nullptr);
  j["side"] = kind_ ? sideName(kind_->side()) : nullptr;
  j["shown"] = shown_;
  j["keys"] = keyListener_.isSet();
  j["x"] = group ? group->x : 0;
  j["y"] = group ? group->y : 0;
  // The focus counts from 1 while the items array counts from 0: focus 2 is items[1].
  j["focus"] = focused ? nlohmann::json(*focused) : nlohmann::json(nullptr);
  nlohmann::json items = nlohmann::json::array();
  for (const auto& it : focusList) items.push_back(it.name);
  j["items"] = items;
  nlohmann::json bs = nlohmann::json::object();
  for (const auto& [name, b] : buttons) bs[name] = b->isEnabled();
  j["buttons"] = bs;
  if (kind_) j["detail"] = kind_->dump(*this);
  return j;
}

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.popup": the one overlay scene that hosts every dialog of the game. The parameter
// `popup` names the kind to build; the kind builds its panel in the sliding group, the
// scene slides it in from the kind's side, takes touches and controller keys, and a released
// button closes the popup, chains to another kind or moves the game to another scene.
//
// Kinds are objects registered by name (registerPopupKind), so a later kind ("entername")
// plugs in without touching this file.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"
#include "engine/widget/button.h"
#include "game/support/bmf_font.h"
#include "game/support/focus_nav.h"
#include "game/state/scene_ids.h"
#include "game/support/scene_clock.h"

namespace game {

inline constexpr double kPopupSlideMs = 400;
inline constexpr double kPopupKeyDelayMs = 500;

enum class PopupSide { Top, Bottom, Left, Right };

class PopupScene;

// One kind of popup. build() makes the panel inside the scene's group (buttons through
// addButton, so they start disabled) and fills the focus list; the rest have defaults.
class PopupKind {
 public:
  virtual ~PopupKind() = default;
  virtual PopupSide side() const = 0;
  virtual void build(PopupScene& p) = 0;
  // The show step: by default the panel is shown, its buttons enabled and the group slid
  // home (with an interstitial request after it for the end-of-level kinds).
  virtual void show(PopupScene& p);
  // The action of a released button; the button is already disabled.
  virtual void action(PopupScene& p, const std::string& button) = 0;
  // A controller key before the shared handling; true when the kind took it.
  virtual bool key(PopupScene& /*p*/, const focusNav::Key& /*key*/) { return false; }
  // A press of a focused item that is not a button (sliders, check boxes, text boxes).
  virtual void pressItem(PopupScene& /*p*/, int /*position*/, engine::TouchPhase /*phase*/) {}
  // About to exit: detach the kind's own handlers and timers.
  virtual void willHide(PopupScene& /*p*/) {}
  // Extra fields for the dump.
  virtual nlohmann::json dump(const PopupScene& /*p*/) const { return nlohmann::json::object(); }
};

using PopupKindFactory = std::function<std::unique_ptr<PopupKind>()>;
// A kind registered under a name replaces one registered before.
void registerPopupKind(const std::string& name, PopupKindFactory factory);

// The on-screen keyboard, as far as the popup needs it; the registration of the key scenes fills these in.
struct PopupKeyboard {
  std::function<bool()> isShow;
  std::function<void()> hide;
};
PopupKeyboard& popupKeyboard();

// Interstitial adverts are asked for here: logged, counted, and passed to the ads manager,
// which decides by its frequency whether one is shown.
void requestInterstitial();
int interstitialRequests();
// A new game: no interstitial asked for yet.
void resetPopups();

// Opens a popup of this kind over the current scene (modal, no overlay effect).
bool openPopup(const std::string& kind, const std::string& comefrom,
               const std::optional<std::string>& feature = std::nullopt);

class PopupScene : public engine::Scene, public std::enable_shared_from_this<PopupScene> {
 public:
  void create(const nlohmann::json& params) override;
  void willShow(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  void destroy() override;

  // ---- What the kinds build with

  std::string kind, comefrom;
  std::optional<std::string> feature;
  std::shared_ptr<engine::Rect> backdrop;
  std::shared_ptr<engine::Group> group;  // slides; home at (0, 0)
  std::shared_ptr<engine::Image> panel;
  double offX = 0, offY = 0;  // the group's off-screen place
  std::map<std::string, std::shared_ptr<engine::Button>> buttons;

  struct Item {
    std::string name;
    std::shared_ptr<engine::DisplayObject> obj;
    std::shared_ptr<engine::Button> button;  // null for items the kind presses itself
  };
  std::vector<Item> focusList;
  std::optional<int> focused;  // 1-based; none when opened
  int defaultPosition = 1;

  // The panel "img_popup.png" centred 10 below the screen centre.
  std::shared_ptr<engine::Image> addPanel();
  // The title plate 15 below the panel's top edge with this title image on it.
  void addTitle(const std::string& titleImage);
  // A button in the group, disabled until the show step.
  std::shared_ptr<engine::Button> addButton(const std::string& name, const std::string& normal,
                                            const std::string& pressed, double w, double h, double x, double y);
  // The close button on the panel's top-right corner.
  std::shared_ptr<engine::Button> addCloseButton(const std::string& name);
  // A bitmap text in uvn_dalat2 with the popup spacing, centred at (x, y).
  std::shared_ptr<libBmf::BmfText> addText(const std::string& text, double size, double x, double y,
                                           const std::string& align = "center",
                                           std::optional<double> width = std::nullopt);
  void addItem(const std::string& name, std::shared_ptr<engine::DisplayObject> obj);
  // The group's off-screen place for the kind's side, from the group's size.
  void computeOffscreen();

  // ---- Mechanics

  // Enables every button (unless the kind enables its own) and slides the group home;
  // then runs `then`.
  void showStep(std::function<void()> then = {}, bool enableButtons = true);
  // Slides the group home (or out), then runs `then` and clears isBack.
  void slideTo(double x, double y, std::function<void()> then);
  // Slides out, hides the overlay (which destroys this popup), then runs `then`.
  void close(std::function<void()> then = {});
  // close, then open another kind.
  void chain(const std::string& kind, const std::string& comefrom,
             const std::optional<std::string>& feature = std::nullopt);
  // close, then go to a scene with the fade effect. False (logged, nothing done) when the
  // scene is not registered.
  bool closeAndGo(const std::string& scene, nlohmann::json params, bool loadFirst = true,
                  std::function<void()> after = {});

  // The focus cursor on the focused item; jump skips the glide.
  void placeCursor(bool jump = false);
  // Where the cursor's tip goes for an item: its horizontal centre and its centre height.
  engine::Point itemPoint(int position) const;
  void setFocused(std::optional<int> position);
  // A press of the item at this position as a key delivers it.
  void pressFocused(engine::TouchPhase phase);

  bool isShown() const { return shown_; }
  bool keysOn() const { return keyListener_.isSet(); }
  PopupKind* kindObject() const { return kind_.get(); }
  nlohmann::json dump() const;

  bool onKey(const keyController::Event& e);
  void onButton(engine::ButtonEvent& e);

 private:
  void detachKeys();
  std::unique_ptr<PopupKind> kind_;
  TweenSlot slide_;
  TimerSlot keyDelay_;  // the keys are taken a moment after the popup shows
  ListenerSlot keyListener_;
  ListenerSlot touchListener_, tapListener_;
  bool keyPress_ = false;  // the button event being delivered comes from a key
  bool shown_ = false;     // slid home
  bool closing_ = false;
};

// The popup on screen, or null.
std::shared_ptr<PopupScene> currentPopup();

// The kinds of this game and their registration.
void registerLevelPopupKinds();  // pause, complete, win, gameover, exit, quit
void registerGamePopupKinds();   // playgame, resetdata
void registerOptionPopupKind();  // option

}  // namespace game

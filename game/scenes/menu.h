// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.menu": the home screen. A living aquarium (school fish in three layers between
// the corals, rising bubbles, a wobbling title), the start text and four buttons; it starts
// or continues a game, opens the options, quit and continue popups, the credits and the
// leaderboard, and a key held down brings up the way to the key setup.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/tween.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"
#include "engine/widget/button.h"
#include "game/support/bmf_font.h"
#include "game/support/focus_nav.h"
#include "game/support/scene_clock.h"
#include "game/state/scene_ids.h"

namespace game {

class PlayArea;
class BubbleEmitter;

class MenuScene : public engine::Scene, public ClockOwner, public std::enable_shared_from_this<MenuScene> {
 public:
  static constexpr double kHintDelayMs = 5000;
  static constexpr double kHintShownMs = 5000;
  static constexpr double kSaveNoticeShownMs = 6000;
  static constexpr double kNoticeShownMs = 2500;
  static constexpr double kHoldMs = 2000;
  static constexpr double kCountdownStepMs = 1000;
  static constexpr int kDefaultFocus = 3;

  void create(const nlohmann::json& params) override;
  void willShow(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  void didHide() override;
  void destroy() override;
  void overlayBegan(const std::string& overlayId, const nlohmann::json& params) override;
  void overlayEnded(const std::string& overlayId) override;
  bool backPressed() override;
  SceneClock& clock() override { return clock_; }

  // ---- What tests and the dump look at

  std::shared_ptr<PlayArea> area;
  std::shared_ptr<engine::Group> layer1, layer2, layer3, bubbles;
  std::shared_ptr<engine::Image> title, startText;
  std::vector<std::shared_ptr<engine::Button>> buttons;  // leaderboard, option, facebook, info
  std::shared_ptr<engine::Group> alertMessage;
  std::shared_ptr<engine::Rect> alertBox;
  std::shared_ptr<libBmf::BmfText> alertText;
  // Progress cannot be saved: said once a run, at the top of the screen.
  std::shared_ptr<engine::Group> saveNotice;
  std::shared_ptr<engine::Rect> saveNoticeBox;
  std::shared_ptr<libBmf::BmfText> saveNoticeText;
  std::shared_ptr<engine::Rect> bgmodal;
  std::shared_ptr<engine::Group> groupHoldSetup;
  std::shared_ptr<engine::Button> okButton;
  std::shared_ptr<libBmf::BmfText> holdMessage, countdown;
  std::shared_ptr<BubbleEmitter> bubbles1, bubbles2;

  // Today's Reef: its card (a button) and what it says, the day's level, its time left, the
  // best of today and the streak of days played.
  std::shared_ptr<engine::Button> dailyButton;
  std::shared_ptr<engine::Group> dailyInfo;
  std::shared_ptr<libBmf::BmfText> dailyTitle, dailyLine1, dailyLine2;
  static constexpr double kDailyX = 150, kDailyY = 292, kDailyW = 250, kDailyH = 100;
  static constexpr double kDailyTextX = 185, kDailyTextW = 160;  // the card's part for text
  void refreshDaily();

  // 1 facebook, 2 info, 3 start text, 4 leaderboard, 5 option, 6 Today's Reef (reached by
  // up from the facebook button, which it stands above)
  std::optional<int> focused;
  bool isHold = false;  // the hold dialog is up
  bool startTakesTouches = false;
  bool starting = false;  // a new game is on its way to the map
  nlohmann::json mapParams;

  std::string itemName(int position) const;
  engine::Point itemPoint(int position) const;
  nlohmann::json dump() const;

  // The start text's press, by touch or by key.
  void onStartText(engine::TouchPhase phase);
  void onButton(engine::ButtonEvent& e);
  bool onKey(const keyController::Event& e);

  void showHoldDialog();
  void hideHoldDialog();

 private:
  void buildFish();
  void makeOkButton();
  void runWobble(const std::shared_ptr<engine::Image>& obj, double homeX, double homeY,
                 const std::vector<double>& scales, bool isTitle);
  void stopWobbles();
  void startHintTimer();
  void cancelHintTimer();
  void showSaveNotice();
  void showAlert(const std::string& text, double shownMs);
  void holdStep();
  void clearHold();
  void pressItem(int position, engine::TouchPhase phase);
  // SELECT on the focused item.
  focusNav::Select menuSelect();
  void placeCursor(int position);
  void setFocused(std::optional<int> position);
  void openCredits();

  TweenSlot titleWobble_, startWobble_, holdSlide_;
  SceneClock clock_;              // the timers and tweens of this run, cancelled as it hides
  TimerSlot hintTimer_;           // the key hint, five seconds after showing
  TimerSlot holdTimer_;           // a key held for the key setup, then its countdown
  TimerSlot songdanh_, botnuoc_;  // the waves and the bubbles, replayed every 5 s and 8 s
  TimerSlot dailyTimer_;          // the time left on the card, each second
  void startDaily();
  ListenerSlot keyListener_;
  ListenerSlot startListener_, modalTouch_, modalTap_;
  bool keyPress_ = false;
  std::string okLang_;  // the language of the ok button's pictures
  bool shown_ = false;  // entered and not yet leaving

 public:
  bool isShown() const { return shown_; }
};

// The menu on screen (or loaded), or null.
std::shared_ptr<MenuScene> currentMenu();
// The menu's large pictures (backgrounds, title, the aquarium's fish), to decode ahead.
std::vector<std::string> menuPictures();

}  // namespace game

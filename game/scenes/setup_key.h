// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.setupkey": the player of a remote or gamepad presses one key for each of the six
// logical buttons, or declines and plays by touch. It drives the key controller's
// assignment protocol and shows one prompt per step; it always leaves to the main menu, or
// ends the game after two presses of the back key.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/timer.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"
#include "game/state/scene_ids.h"
#include "game/support/key_controller.h"
#include "game/support/scene_clock.h"

namespace game {

namespace libBmf {
class BmfText;
}

class SetupKeyScene : public engine::Scene, public ClockOwner, public std::enable_shared_from_this<SetupKeyScene> {
 public:
  static constexpr double kHoldMs = 5000;  // a key held this long starts over
  static constexpr double kToastFadeMs = 400;
  static constexpr double kToastStayMs = 1500;
  static constexpr const char* kToastTag = "tran1";

  void create(const nlohmann::json& params) override;
  void willShow(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  bool backPressed() override;
  SceneClock& clock() override { return clock_; }

  bool armed = false;
  std::shared_ptr<engine::Image> background;
  std::shared_ptr<libBmf::BmfText> title, textSetupkey, textKeyChoice, btnPlay;
  std::shared_ptr<engine::Group> alertBack;
  std::shared_ptr<engine::Rect> alertBar;
  std::shared_ptr<libBmf::BmfText> alertText;
  bool toastShowing = false;

  // The prompt, its colour ("white", "red"), the big line (null while hidden), armed, toast.
  nlohmann::json dump() const;

 private:
  bool onKey(const keyController::Event& e);
  void setPrompt(const std::string& text, bool red);
  void askFor(const std::string& buttonName);
  void showBigLine(const std::string& text);
  void hideBigLine();
  void restartHold();
  void cancelHold();
  void chooseTouchPlay();
  void confirm();
  void showToast();
  void leave();

  std::string prompt_;
  bool promptRed_ = false;
  bool leaving_ = false;
  ListenerSlot keyListener_;
  ListenerSlot bgTouch_, playTouch_;
  TimerSlot toastTimer_;
  SceneClock clock_;     // the timers and tweens of this run, cancelled as it hides
  TimerSlot holdTimer_;  // a key held down: the assignment starts over
};

// The scene on screen (or being left), for the dump; null when there is none.
std::shared_ptr<SetupKeyScene> currentSetupKey();

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.credit": an overlay over the menu with the version line and the credits running
// up a frame, its own music, a back button and a web button. A finger drags the text.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"
#include "engine/widget/button.h"
#include "game/support/key_controller.h"
#include "game/support/scene_clock.h"

namespace game {

// The lines of the credits after the title picture and the version line: role titles with
// the lines under them, then the closing lines. Whole for tests and the credits alike.
struct CreditBlock {
  std::string title;
  std::vector<std::string> lines;
};
const std::vector<CreditBlock>& creditBlocks();
std::vector<std::string> creditClosingLines();
std::string creditVersionLine();

class CreditScene : public engine::Scene, public std::enable_shared_from_this<CreditScene> {
 public:
  static constexpr double kScrollStep = 2;   // points a frame
  static constexpr double kLineWidth = 520;  // the widest a line may be

  void create(const nlohmann::json& params) override;
  void willShow(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  void destroy() override;
  // The platform back key is the menu's: it closes the credits from there.
  bool backPressed() override { return true; }

  std::shared_ptr<engine::Rect> dragArea;
  std::shared_ptr<engine::Group> credits;
  double contentHeight = 0;
  std::shared_ptr<engine::Button> backButton, webButton;
  std::optional<int> focused;  // 1 back, 2 web
  bool scrolling = false;

  void close();
  void scrollStep();
  void onButton(engine::ButtonEvent& e);
  bool onKey(const keyController::Event& e);
  bool onDrag(engine::TouchEvent& e);
  nlohmann::json dump() const;

 private:
  void addLine(const std::string& text, double y);
  void placeCursor(bool showOnly);
  void press(engine::TouchPhase phase);

  ListenerSlot tick_, dragListener_;
  ListenerSlot keyListener_;
  double dragY_ = 0;
  bool keyPress_ = false, closing_ = false;
};

}  // namespace game

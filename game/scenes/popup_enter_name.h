// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The popup kind "entername": the player types a name on the on-screen keyboard, the name
// is checked, encoded and sent with the total score to the score server, and on success
// the game goes to the menu. Opened by "yes" of "win" and "gameover".
#include <memory>
#include <string>

#include "engine/core/events.h"
#include "engine/core/tween.h"
#include "engine/net/http.h"
#include "game/support/scene_clock.h"
#include "game/support/bmf_font.h"
#include "game/support/text_box.h"
#include "game/scenes/popup.h"

namespace game {

class EnterNameKind : public PopupKind {
 public:
  static constexpr double kLiftMs = 150;
  static constexpr double kYUp = -50;
  // The room for the message: between the panel's top frame and the "enter your name" label.
  static constexpr double kErrorTop = 80, kErrorBottom = 150, kErrorWidth = 560;

  PopupSide side() const override { return PopupSide::Left; }
  void build(PopupScene& p) override;
  void action(PopupScene& p, const std::string& button) override;
  void pressItem(PopupScene& p, int position, engine::TouchPhase phase) override;
  void willHide(PopupScene& p) override;
  nlohmann::json dump(const PopupScene& p) const override;

  std::shared_ptr<engine::Group> nameGroup;  // rises while the keyboard is up
  std::shared_ptr<libBmf::BmfText> errorLine;
  std::shared_ptr<libBmf::BmfText> label;  // "enter your name"
  std::shared_ptr<TextBox> textbox;

 private:
  void setControls(PopupScene& p, bool on);
  void send(PopupScene& p, const std::string& name);
  void sendScoreOnly(PopupScene& p, const std::string& name);
  void onReply(PopupScene& p, const std::string& name, const engine::HttpResponse& r);
  void lift(double y);
  // The message over the name, shrunk where it needs to so it stays inside the panel's frame.
  void showError(const std::string& text);

  ListenerSlot inputListener_;
  TweenSlot lift_;
  engine::RequestId request_ = 0;
};

// The kind's object, for the popup's kind table.
std::unique_ptr<PopupKind> makeEnterNamePopupKind();
// Registers "entername" with the popup.
void registerEnterNamePopupKind();

}  // namespace game

/*
 * Takes a player's name from text box to uploaded score and then hands over to the menu. build
 * lays everything in one group and listens to the text box, whose "show" and "hide" events raise
 * and lower that group through lift. The ok button trims and checks the text, and send starts a
 * request that reports back to onReply. Controls go off before the check and come back on along
 * each failing path, so only one upload runs at a time. willHide undoes whatever is still live:
 * request, listener, tween and keyboard.
 */
#include "game/scenes/popup_entername.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/device.h"
#include "game/app/global.h"
#include "game/lib/cursor.h"
#include "game/lib/libKeyboard.h"
#include "game/services/scoreClient.h"
#include "game/text/language.h"

namespace game {

using engine::rt;

namespace {

constexpr const char* kMenu = "scripts.menu";

// Null when the scene has no kind object or one of another type, so the callbacks test the result
// before using it.
EnterNameKind* kindOf(PopupScene& p) { return dynamic_cast<EnterNameKind*>(p.kindObject()); }

// An unset nameFile is sent as JSON null, so the key is present either way. The "popup" value is
// the kind that led here, which "win" and "gameover" also send when the player declines the
// upload.
nlohmann::json menuParams(const PopupScene& p) {
  const auto& nf = global().nameFile;
  return {{"nameFile", nf ? nlohmann::json(*nf) : nlohmann::json(nullptr)}, {"popup", p.comefrom}};
}

}  // namespace

void EnterNameKind::build(PopupScene& p) {
  auto& g = global();
  const std::string& lang = g.language;
  nameGroup = engine::Group::create(p.group);
  // The panel is moved into nameGroup so that it rises together with the text and the buttons.
  nameGroup->insert(p.addPanel());

  errorLine = libBmf::newText(nameGroup, "", g.bmf.uvn_dalat2,
                              {.size = 50, .align = "center", .width = 580, .base = 1, .space = 10});
  errorLine->x = _W / 2.0;
  errorLine->y = 90;
  errorLine->setFillColor(1, 0, 0);

  auto label = libBmf::newText(nameGroup, language::get("uploadscore.txt_enter_name"), g.bmf.uvn_dalat2,
                               {.size = 65, .align = "left", .base = 1, .space = 10});
  label->x = 0;
  // x is the text's origin, not its left edge. With xMin at -150 the origin goes to 350, which
  // puts the left edge at 200.
  label->x = 200 - label->localBox().xMin;
  label->y = 175;

  // An existing keyboard is used again; one is created only when there is none.
  auto kb = Key_board();
  if (!kb) kb = createKeyBoard();
  textbox = newTextBox({.keyboard = kb,
                        .parent = nameGroup,
                        .width = 400,
                        .height = 55,
                        .padding = 15,
                        .bmfFont = g.bmf.arial,
                        .bmfSize = 70,
                        .base = 4});
  auto ok = p.addButton("ok", "btnok31_" + lang + ".png", "btnok2_" + lang + ".png", 160, 60, 280, 340);
  auto cancel =
      p.addButton("cancel", "btncancel11_" + lang + ".png", "btncancel2_" + lang + ".png", 160, 60, 520, 340);
  nameGroup->insert(ok);
  nameGroup->insert(cancel);
  // The order of the addItem calls sets the focus positions. With a text box "cancel" is third,
  // without one it is second, which is why pressItem looks at the item's name and not at a fixed
  // number.
  p.addItem("ok", ok);
  if (textbox) {
    textbox->x = _W / 2.0;
    textbox->y = 240;
    textbox->name = "textbox";
    textbox->fields["yUp"] = kYUp;
    // The name of the last upload in this run, so a second game's entry is one press.
    if (g.username) textbox->setText(*g.username);
    // A weak pointer, because the text box belongs to the scene: a strong one in its listener
    // would keep the scene alive through its own child.
    std::weak_ptr<PopupScene> weak = std::static_pointer_cast<PopupScene>(p.shared_from_this());
    inputListener_ = textbox->addUserInputListener([weak](const UserInputEvent& e) {
      auto me = weak.lock();
      auto* k = me ? kindOf(*me) : nullptr;
      if (!k) return;
      const std::string status = e.data.value("status", "");
      if (status == "show") {
        k->errorLine->setText("");
        double up = kYUp;
        // The text box's own "yUp" wins if it is a number; anything else falls back to kYUp.
        if (e.target && e.target->fields.contains("yUp") && e.target->fields["yUp"].is_number())
          up = e.target->fields["yUp"].get<double>();
        k->lift(up);
      } else if (status == "hide") {
        k->lift(0);
      }
    });
    p.addItem("textbox", textbox);
  } else {
    engine::log("entername: no keyboard, so no text box");
  }
  p.addItem("cancel", cancel);
}

void EnterNameKind::lift(double y) {
  // The running tween is cancelled first, so that a quick show and hide never leaves two tweens
  // pulling at the same y.
  if (lift_) lift_->cancel();
  lift_ = rt().tweens().to(nameGroup, {.y = y}, {.time = kLiftMs});
}

void EnterNameKind::setControls(PopupScene& p, bool on) {
  for (const char* name : {"ok", "cancel"})
    if (auto it = p.buttons.find(name); it != p.buttons.end()) it->second->setEnabled(on);
  if (textbox) textbox->setEnabled(on);
}

void EnterNameKind::pressItem(PopupScene& p, int position, const std::string& phase) {
  // Positions count from 1, so the list is read at position - 1 once the range is known to fit.
  if (position < 1 || position > static_cast<int>(p.focusList.size())) return;
  if (p.focusList[static_cast<size_t>(position - 1)].name != "textbox" || !textbox) return;
  if (phase == "began") {
    // While an upload runs the text box is disabled, and a press then opens no keyboard.
    if (textbox->isEnabled) textbox->setFocus();  // opens the keyboard
  } else if (phase == "ended") {
    hideCursor();
  }
}

void EnterNameKind::action(PopupScene& p, const std::string& button) {
  auto& g = global();
  if (button == "ok") {
    setControls(p, false);
    // Without a text box the name is empty and still goes through checkName like any other.
    const std::string name = scoreClient::trim(textbox ? textbox->getText() : std::string());
    const auto check = scoreClient::checkName(name);
    if (check != scoreClient::NameCheck::ok) {
      errorLine->setText(scoreClient::checkMessage(check));
      setControls(p, true);
      return;
    }
    send(p, name);
  } else if (button == "cancel") {
    if (auto kb = Key_board(); kb && kb->isShow) kb->hide();
    // A false result means the popup stays, so the controls must come back or the player would be
    // stuck.
    if (!p.closeAndGo(kMenu, menuParams(p), true)) setControls(p, true);
  }
  (void)g;
}

void EnterNameKind::send(PopupScene& p, const std::string& name) {
  auto& g = global();
  auto& d = rt().device();
  const std::string url = scoreClient::uploadUrl(g.url, name, g.totalscore, d.model(), d.pixelWidth(), d.pixelHeight());
  std::weak_ptr<PopupScene> weak = std::static_pointer_cast<PopupScene>(p.shared_from_this());
  // No time-out of our own: the request ends when the platform says so.
  request_ = engine::http().get(url, [weak, name](const engine::HttpResponse& r) {
    auto me = weak.lock();
    if (auto* k = me ? kindOf(*me) : nullptr) k->onReply(*me, name, r);
  });
  // An id of 0 means that no request was started, so the failure is shown here instead of in
  // onReply.
  if (request_ == 0) {
    engine::log("entername: the upload could not start");
    errorLine->setText(language::get("network_error"));
    setControls(p, true);
  }
}

void EnterNameKind::onReply(PopupScene& p, const std::string& name, const engine::HttpResponse& r) {
  // Cleared first, so that willHide does not cancel a request that has already been answered.
  request_ = 0;
  // Both a transport error and any status but 200 count as failure; a 404 is logged as "status
  // 404".
  if (r.isError || r.status != 200) {
    engine::log("entername: upload failed (" + (r.isError ? r.errorMessage : "status " + std::to_string(r.status)) +
                ")");
    errorLine->setText(language::get("network_error"));
    setControls(p, true);
    return;
  }
  // Kept for this run only: never written to data.txt.
  global().username = name;
  if (!p.closeAndGo(kMenu, menuParams(p), false)) setControls(p, true);
}

// The listener is removed before the keyboard is hidden. In the other order the "hide" event could
// start a new tween after the old one was cancelled.
void EnterNameKind::willHide(PopupScene& /*p*/) {
  if (request_ != 0) engine::http().cancel(request_);
  request_ = 0;
  if (textbox && inputListener_) textbox->removeUserInputListener(inputListener_);
  inputListener_ = 0;
  if (lift_) lift_->cancel();
  lift_.reset();
  if (auto kb = Key_board(); kb && kb->isShow) kb->hide();
}

nlohmann::json EnterNameKind::dump(const PopupScene& /*p*/) const {
  return {{"error", errorLine ? errorLine->text() : std::string()},
          {"text", textbox ? textbox->getText() : std::string()},
          {"textboxEnabled", textbox && textbox->isEnabled},
          {"sending", request_ != 0},
          {"nameY", nameGroup ? nameGroup->y : 0.0}};
}

std::unique_ptr<PopupKind> makeEnterNamePopupKind() { return std::make_unique<EnterNameKind>(); }

void registerEnterNamePopupKind() { registerPopupKind("entername", makeEnterNamePopupKind); }

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/popup_enter_name.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/device.h"
#include "game/state/game_config.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/run_record.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/state/settings_keys.h"
#include "game/support/focus_cursor.h"
#include "game/support/keyboard.h"
#include "game/text/language.h"
#include "game/play/run_input.h"
#include "game/services/score_client.h"

namespace game {

using engine::rt;

namespace {

// Builds the name entry panel, checks the typed name and uploads it with the total score. A press
// of OK goes through action to send, which posts the game's record when that record ends at the
// score, or else falls to sendScoreOnly. Replies end in onReply, which leaves for the menu, or
// shows an error and gives the controls back. request_ is nonzero while an upload is out, so
// willHide knows whether to cancel. Callbacks hold the popup weakly and find this object again
// through kindOf, so a late one does nothing.
EnterNameKind* kindOf(PopupScene& p) { return dynamic_cast<EnterNameKind*>(p.kindObject()); }

// An unset nameFile still travels, as an explicit JSON null, so the menu finds the key either way.
nlohmann::json menuParams(const PopupScene& p) {
  const auto& nf = screenFlags().nameFile;
  return {{"nameFile", nf ? nlohmann::json(*nf) : nlohmann::json(nullptr)}, {"popup", p.comefrom}};
}

}  // namespace

// Panel, message, label, buttons and text box all end up in nameGroup, so lift moves a single
// object and they keep their places relative to each other.
void EnterNameKind::build(PopupScene& p) {
  const std::string& lang = options().language;
  nameGroup = engine::Group::create(p.group);
  nameGroup->insert(p.addPanel());

  errorLine = libBmf::newText(nameGroup, "", loadedAssets().bmf.uvn_dalat2,
                              {.size = 50, .align = "center", .width = 580, .base = 1, .space = 10});
  errorLine->x = kScreenW / 2.0;
  errorLine->setFillColor(1, 0, 0);
  showError("");

  label = libBmf::newText(nameGroup, language::get("uploadscore.txt_enter_name"), loadedAssets().bmf.uvn_dalat2,
                          {.size = 65, .align = "left", .base = 1, .space = 10});
  label->x = 0;
  // xMin is how far the text's left edge lies from the label's origin; taking it off puts that
  // edge at 200. With xMin at -150, x becomes 350.
  label->x = 200 - label->localBox().xMin;
  label->y = 175;

  auto kb = Key_board();
  // A keyboard that already exists is reused; one is created only when there is none.
  if (!kb) kb = createKeyBoard();
  textbox = newTextBox({.keyboard = kb,
                        .parent = nameGroup,
                        .width = 400,
                        .height = 55,
                        .padding = 15,
                        .bmfFont = loadedAssets().bmf.arial,
                        .bmfSize = 70,
                        .base = 4});
  auto ok = p.addButton("ok", "btnok31_" + lang + ".png", "btnok2_" + lang + ".png", 160, 60, 280, 340);
  auto cancel = p.addButton("cancel", "btncancel11_" + lang + ".png", "btncancel2_" + lang + ".png", 160, 60, 520, 340);
  nameGroup->insert(ok);
  nameGroup->insert(cancel);
  // Items are added in the order ok, textbox, cancel, which is why cancel waits until after the
  // text box below. Without a text box the other two remain.
  p.addItem("ok", ok);
  if (textbox) {
    textbox->x = kScreenW / 2.0;
    textbox->y = 240;
    textbox->name = "textbox";
    textbox->fields["yUp"] = kYUp;
    // The name of the last upload in this run, so a second game's entry is one press.
    if (options().username) textbox->setText(*options().username);
    // The listener lives in the text box, which this object owns, so a strong pointer to the popup
    // here could keep the popup alive through its own text box.
    std::weak_ptr<PopupScene> weak = std::static_pointer_cast<PopupScene>(p.shared_from_this());
    std::weak_ptr<TextBox> box = textbox;
    inputListener_.set(textbox->addUserInputListener([weak](const UserInputEvent& e) {
      auto me = weak.lock();
      auto* k = me ? kindOf(*me) : nullptr;
      if (!k) return;
      const std::string status = e.data.value("status", "");
      if (status == "show") {
        k->showError("");
        // The box's own yUp field wins when it holds a number; a missing or non-numeric one falls
        // back to kYUp, which raises the group by 50.
        double up = kYUp;
        if (e.target && e.target->fields.contains("yUp") && e.target->fields["yUp"].is_number())
          up = e.target->fields["yUp"].get<double>();
        k->lift(up);
      } else if (status == "hide") {
        k->lift(0);
        // Return typed into the box: OK, as if pressed.
        if (e.data.value("submit", false))
          if (auto it = me->buttons.find("ok"); it != me->buttons.end()) {
            // Copied out of the map so the button outlives both phases even if the press leads to
            // the popup being closed.
            auto ok = it->second;
            ok->press(engine::TouchPhase::Began);
            ok->press(engine::TouchPhase::Ended);
          }
      }
    }),
                       [box](engine::ListenerId id) {
                         // Removal goes through a weak pointer, so it does nothing once the text
                         // box itself is gone.
                         if (auto b = box.lock()) b->removeUserInputListener(id);
                       });
    p.addItem("textbox", textbox);
  } else {
    // The popup stays usable without a box: cancel works, and OK has action check an empty string
    // as the name.
    engine::log("entername: no keyboard, so no text box");
  }
  p.addItem("cancel", cancel);
}

void EnterNameKind::showError(const std::string& text) {
  if (!errorLine) return;
  errorLine->setText(text);
  // Back to full size before measuring, so a long message shown earlier does not leave the next
  // one small.
  errorLine->xScale = errorLine->yScale = 1;
  const auto b = errorLine->localBox();
  double s = 1;
  if (b.width() > kErrorWidth) s = kErrorWidth / b.width();
  // The tighter of the two limits wins. A box 700 wide and 100 high gives 560/700 = 0.8 and 70/100
  // = 0.7, so s is 0.7; with yMin at -50, y becomes 80 + 35 = 115 and the text's top edge lands on
  // 80.
  if (b.height() > kErrorBottom - kErrorTop) s = std::min(s, (kErrorBottom - kErrorTop) / b.height());
  errorLine->xScale = errorLine->yScale = s;
  // Hung from the top of its room, so one line sits where it always did.
  errorLine->y = text.empty() ? kErrorTop : kErrorTop - b.yMin * s;
}

// The target is an absolute y, not a step, so repeated show events do not add up; 0 is the resting
// place.
void EnterNameKind::lift(double y) { lift_.set(rt().tweens().to(nameGroup, {.y = y}, {.time = kLiftMs})); }

// A path that turns the controls off and then keeps the popup open must turn them on again, or the
// player is left with nothing to press.
void EnterNameKind::setControls(PopupScene& p, bool on) {
  for (const char* name : {"ok", "cancel"})
    if (auto it = p.buttons.find(name); it != p.buttons.end()) it->second->setEnabled(on);
  if (textbox) textbox->setEnabled(on);
}

// Handles the text box only. Positions count from 1 while focusList counts from 0, so position 2
// reads index 1; anything outside the list is ignored.
void EnterNameKind::pressItem(PopupScene& p, int position, engine::TouchPhase phase) {
  if (position < 1 || position > static_cast<int>(p.focusList.size())) return;
  if (p.focusList[static_cast<size_t>(position - 1)].name != "textbox" || !textbox) return;
  if (phase == engine::TouchPhase::Began) {
    // A box disabled during an upload does not take focus, so the name cannot be edited while it
    // is being sent.
    if (textbox->isEnabled) textbox->setFocus();  // opens the keyboard
  } else if (phase == engine::TouchPhase::Ended) {
    hideCursor();
  }
}

void EnterNameKind::action(PopupScene& p, const std::string& button) {
  if (button == "ok") {
    // Off before anything else, so a second press cannot start a second upload; a rejected name
    // turns them on again.
    setControls(p, false);
    const std::string name = scoreClient::trim(textbox ? textbox->getText() : std::string());
    const auto check = scoreClient::checkName(name);
    if (check != scoreClient::NameCheck::ok) {
      showError(scoreClient::checkMessage(check));
      setControls(p, true);
      return;
    }
    send(p, name);
  } else if (button == "cancel") {
    if (auto kb = Key_board(); kb && kb->isShow) kb->hide();
    // A false return means the popup did not leave, so the controls come back.
    if (!p.closeAndGo(kMenuScene, menuParams(p), true)) setControls(p, true);
  }
}

void EnterNameKind::send(PopupScene& p, const std::string& name) {
  auto& d = rt().device();
  const long long score = progress().totalscore;
  std::weak_ptr<PopupScene> weak = std::static_pointer_cast<PopupScene>(p.shared_from_this());
  // The record of this game goes with its score when it ends at that score: the server lists
  // it once its replay gives the same.
  const auto& record = runInput::gameRecord();
  // Only the last run is compared: if it ended at 4200 and the total is 4200, the record is sent;
  // with a total of 4000, or no runs at all, only the score goes.
  const bool proof = !record.runs.empty() && record.runs.back().end.totalscore == score;
  if (proof) {
    const std::string url =
        scoreClient::runsUrl(scoreClient::serverBase(), name, score, d.model(), d.pixelWidth(), d.pixelHeight());
    // On a 404 sendScoreOnly puts its own id into request_, and the controls stay off until that
    // second reply. Other failures go to onReply.
    request_ = engine::http().post(url, runRecord::encode(record), scoreClient::kRecordType,
                                   [weak, name](const engine::HttpResponse& r) {
                                     auto me = weak.lock();
                                     auto* k = me ? kindOf(*me) : nullptr;
                                     if (!k) return;
                                     // No such door there: the score alone, as servers before it take it.
                                     if (!r.isError && r.status == 404) return k->sendScoreOnly(*me, name);
                                     k->onReply(*me, name, r);
                                   },
                                   {.timeoutMs = settings::scoreTimeoutMs()});
  } else {
    sendScoreOnly(p, name);
    return;
  }
  // An id of 0 means no request was started, so the controls are given back here and not left to
  // onReply.
  if (request_ == 0) {
    engine::log("entername: the upload could not start");
    showError(language::get("network_error"));
    setControls(p, true);
  }
}

// Reached straight from send when there is no matching record, or from its 404 reply. There is no
// further fallback: a 404 here counts as a failed upload in onReply.
void EnterNameKind::sendScoreOnly(PopupScene& p, const std::string& name) {
  auto& d = rt().device();
  const std::string url =
      scoreClient::uploadUrl(config().url, name, progress().totalscore, d.model(), d.pixelWidth(), d.pixelHeight());
  std::weak_ptr<PopupScene> weak = std::static_pointer_cast<PopupScene>(p.shared_from_this());
  request_ = engine::http().get(url,
                                [weak, name](const engine::HttpResponse& r) {
                                  auto me = weak.lock();
                                  if (auto* k = me ? kindOf(*me) : nullptr) k->onReply(*me, name, r);
                                },
                                {.timeoutMs = settings::scoreTimeoutMs()});
  if (request_ == 0) {
    engine::log("entername: the upload could not start");
    showError(language::get("network_error"));
    setControls(p, true);
  }
}

void EnterNameKind::onReply(PopupScene& p, const std::string& name, const engine::HttpResponse& r) {
  // Cleared first, so that leaving the popup below does not make willHide cancel a request that
  // has already finished.
  request_ = 0;
  // Uploaded means taken: 200 for a score alone, 202 for a run the server will replay.
  if (r.isError || (r.status != 200 && r.status != 202)) {
    engine::log("entername: upload failed (" + (r.isError ? r.errorMessage : "status " + std::to_string(r.status)) +
                ")");
    showError(language::get("network_error"));
    setControls(p, true);
    return;
  }
  // Kept for this run only: never written to data.txt.
  setUsername(name);
  if (!p.closeAndGo(kMenuScene, menuParams(p), false)) setControls(p, true);
}

// The listener goes before the keyboard is hidden, so a hide event can no longer start a new lift
// or press OK on a popup that is leaving.
void EnterNameKind::willHide(PopupScene& /*p*/) {
  if (request_ != 0) engine::http().cancel(request_);
  request_ = 0;
  inputListener_.remove();
  lift_.cancel();
  if (auto kb = Key_board(); kb && kb->isShow) kb->hide();
}

nlohmann::json EnterNameKind::dump(const PopupScene& /*p*/) const {
  // Boxes on the canvas: the message has to stay inside the panel, over the label.
  auto box = [](const std::shared_ptr<libBmf::BmfText>& t) -> nlohmann::json {
    // An absent or empty text gives null instead of a box, so a reader can tell "no message" from
    // a message of some size.
    if (!t || t->text().empty()) return nullptr;
    auto b = t->contentBounds();
    return {{"left", b.xMin}, {"top", b.yMin}, {"right", b.xMax}, {"bottom", b.yMax}};
  };
  return {{"error", errorLine ? errorLine->text() : std::string()},
          {"errorBox", box(errorLine)},
          {"labelBox", box(label)},
          {"text", textbox ? textbox->getText() : std::string()},
          {"textboxEnabled", textbox && textbox->isEnabled},
          {"sending", request_ != 0},
          {"nameY", nameGroup ? nameGroup->y : 0.0}};
}

// Each call makes a new object, so request_, the listener and the tween are never shared between
// two popups.
std::unique_ptr<PopupKind> makeEnterNamePopupKind() { return std::make_unique<EnterNameKind>(); }

void registerEnterNamePopupKind() { registerPopupKind("entername", makeEnterNamePopupKind); }

}  // namespace game

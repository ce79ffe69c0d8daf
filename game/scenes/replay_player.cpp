// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/replay_player.h"

#include <memory>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"
#include "engine/widget/button.h"
#include "game/state/display_scale.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/replay_watch.h"
#include "game/state/run_record.h"
#include "game/state/scene_ids.h"
#include "game/support/bmf_font.h"
#include "game/support/key_controller.h"
#include "game/support/lib_function.h"
#include "game/support/scene_clock.h"
#include "game/text/language.h"
#include "game/play/run_input.h"
#include "game/scenes/scene_kit.h"

namespace game::replayPlayer {

namespace {

using engine::rt;

constexpr double kEndShownMs = 2500;  // the run's end stays this long before going back
constexpr int kFastPace = 2;

struct Session {
  runRecord::Record record;
  std::size_t run = 0;  // the run being played
  std::string returnTo;
  // What the watch puts back as it ends: the replay sets the run's own start state.
  Progress before;
  int moveSpeed = 0;
  bool letterbox = false;

  bool began = false;  // the level has opened the run being played
  bool paused = false;
  int pace = 1;
  bool ended = false;
  bool leaving = false;
  std::optional<runRecord::End> end;

  std::weak_ptr<engine::Group> layer;  // the controls, in the level's view
  std::shared_ptr<libBmf::BmfText> label, status;
  std::shared_ptr<engine::Button> pauseButton;
  ListenerSlot keys;
  engine::ListenerId suspend = 0;
  std::shared_ptr<engine::Timer> leaveTimer;
};

std::unique_ptr<Session>& session() {
  static std::unique_ptr<Session> s;
  return s;
}

void leave();
void ensureDriver();

const runRecord::Run* currentRun() {
  auto& s = session();
  return s && s->run < s->record.runs.size() ? &s->record.runs[s->run] : nullptr;
}

std::string statusText() {
  const auto& s = *session();
  if (s.ended) return language::get("txt_score") + " " + std::to_string(s.end ? s.end->totalscore : 0);
  if (s.paused) return language::get("replay_paused");
  return s.pace == kFastPace ? "x2" : "";
}

void refresh() {
  auto& s = *session();
  rt().setPace(s.ended ? 1 : s.paused ? 0 : s.pace);
  if (s.status) s.status->setText(statusText());
}

void togglePause() {
  auto& s = *session();
  if (s.ended || s.leaving) return;
  s.paused = !s.paused;
  refresh();
}

void toggleSpeed() {
  auto& s = *session();
  if (s.ended || s.leaving) return;
  s.pace = s.pace == kFastPace ? 1 : kFastPace;
  refresh();
}

// The controls over the level: a layer that takes every touch the buttons do not, so none
// reaches the level's own (its pause button, the stick's touch area).
void buildControls(const std::shared_ptr<engine::Group>& view) {
  auto& s = *session();
  auto layer = engine::Group::create(view);
  auto shield = engine::Rect::create(layer, kScreenW / 2.0, kScreenH / 2.0, kScreenW, kScreenH);
  shield->setFillColor(0, 0, 0, 0);
  shield->isHitTestable = true;
  shield->addTouchListener([](engine::TouchEvent&) { return true; });
  shield->addTapListener([](engine::TapEvent&) { return true; });

  auto font = loadedAssets().bmf.uvn_dalat2;
  s.label = libBmf::newText(layer, language::get("replay_label"), font, {.size = 60, .align = "left"});
  s.label->setFillColor(1, 0.9, 0.3);
  s.label->x = 20 + (s.label->width()) / 2;
  s.label->y = 72;
  s.status = libBmf::newText(layer, "", font, {.size = 90, .align = "center"});
  s.status->x = kScreenW / 2.0;
  s.status->y = kScreenH / 2.0;

  auto onButton = [](engine::ButtonEvent& e) {
    if (e.phase != engine::TouchPhase::Ended || !e.isInside || !session()) return;
    if (e.name == "replay_pause") togglePause();
    if (e.name == "replay_speed") toggleSpeed();
    if (e.name == "replay_exit") leave();
  };
  s.pauseButton = imageButton(layer, "btnpause", 55, "replay_pause", onButton, 610, 440);
  imageButton(layer, "btnnext", 60, "replay_speed", onButton, 680, 440);
  imageButton(layer, "btnclose", 56, "replay_exit", onButton, 750, 440);
  s.layer = layer;
  refresh();
}

// Keys go to the player, not to the level (whose back would pause it): select pauses,
// right switches the speed, back leaves.
bool onKey(const keyController::Event& e) {
  auto& s = session();
  if (!s) return false;
  auto key = e.press();
  if (!key) return false;
  if (!key->controller) return true;
  if (key->began) {
    if (key->is(keyController::Button::Select)) togglePause();
    if (key->is(keyController::Button::Right)) toggleSpeed();
    // The device's own back key comes through backPressed.
    if (key->is(keyController::Button::Back) && !e.fromDeviceBack()) leave();
  }
  return true;
}

void beginNextRun() {
  auto& s = *session();
  const runRecord::Run* run = currentRun();
  if (!run) return;
  s.began = false;
  // The loading screen shows the run's level, as it did when it was played.
  setLevel(run->start.level);
  runInput::replay(run);
  const bool atScale1 = run->start.dx == 1 && run->start.dy == 1;
  rt().display().setLetterbox(atScale1 || s.letterbox);
}

class Driver : public engine::System {
 public:
  void afterTick() override {
    auto& s = session();
    if (!s || s->leaving) return;
    auto scene = rt().scenes().current();
    const bool inLevel = scene && rt().scenes().currentId() == kLevelScene;
    if (!s->began) {
      s->began = runInput::inRun();
      return;
    }
    // Over the level playing the run (not the one it was opened from).
    if (inLevel && s->layer.expired() && scene->view()) buildControls(scene->view());
    if (runInput::inRun() || s->ended) return;
    s->end = runInput::replayEnd();
    if (s->run + 1 < s->record.runs.size()) {
      // The next run of the record, from the level's loading as it was played.
      ++s->run;
      beginNextRun();
      rt().scenes().gotoScene(kLoadGameScene,
                              {.effect = "fade", .time = 400, .params = {{"nameFile", rt().scenes().currentId()}}});
      return;
    }
    s->ended = true;
    refresh();  // at normal pace again, for the wait below
    engine::log("replay: the run ends with " + std::to_string(s->end ? s->end->totalscore : 0));
    s->leaveTimer = rt().timers().performWithDelay(kEndShownMs, [](int) {
      if (session()) leave();
    });
  }
};

void ensureDriver() {
  static std::weak_ptr<Driver> driver;
  if (!driver.expired()) return;
  auto d = std::make_shared<Driver>();
  rt().addSystem(d);
  driver = d;
}

void leave() {
  auto& s = session();
  if (!s || s->leaving) return;
  s->leaving = true;
  if (s->leaveTimer) s->leaveTimer->cancel();
  rt().setPace(1);
  runInput::replay(nullptr);
  // What the replay set goes back first: the scene returned to may take it up as it shows
  // (the menu puts back the campaign a day's run kept aside).
  setLevel(s->before.level);
  setLives(s->before.lifeFish);
  setTotalScore(s->before.totalscore);
  setMoveSpeed(s->moveSpeed);
  rt().display().setLetterbox(s->letterbox);
  libFunction::publishDisplayScale();
  if (s->suspend) rt().events().remove(s->suspend);
  s->keys.remove();
  const std::string to = s->returnTo;
  s.reset();
  // The level's hide ends its run: the level's own ends stay shut until it has.
  auto& scenes = rt().scenes();
  if (scenes.isRegistered(to)) {
    if (!scenes.overlayId().empty()) scenes.hideOverlay("", 0);
    scenes.gotoScene(to, {.effect = "fade", .time = 400, .params = {{"nameFile", scenes.currentId()}}});
  }
  setWatchingReplay(false);
  engine::log("replay: left");
}

}  // namespace

bool open(std::string_view recordBytes, const std::string& returnTo) {
  if (session()) {
    engine::log("replay: one is being watched already");
    return false;
  }
  std::string why;
  auto record = runRecord::decode(recordBytes, &why);
  if (!record || record->runs.empty()) {
    engine::log("replay: the record cannot be watched (" + (record ? std::string("no run") : why) + ")");
    return false;
  }
  auto s = std::make_unique<Session>();
  s->record = std::move(*record);
  s->returnTo = returnTo;
  s->before = progress();
  s->moveSpeed = options().moveSpeed;
  s->letterbox = rt().display().isLetterbox();
  session() = std::move(s);
  ensureDriver();
  setWatchingReplay(true);
  session()->keys.set(keyController::listen([](const keyController::Event& e) { return onKey(e); }),
                      keyController::unlisten);
  // The window put away: the replay holds still, as the level would under its pause.
  session()->suspend = rt().events().add("system", [](const engine::Event& e) {
    if (!session() || !e.data.is_object() || e.data.value("type", "") != "applicationSuspend") return false;
    if (!session()->paused) togglePause();
    return false;
  });
  beginNextRun();
  engine::log("replay: watching " + std::to_string(session()->record.runs.size()) + " run(s)");
  return true;
}

bool watch(std::string_view recordBytes, const std::string& returnTo) {
  if (!open(recordBytes, returnTo)) return false;
  auto& scenes = rt().scenes();
  if (!scenes.overlayId().empty()) scenes.hideOverlay("", 0);
  scenes.gotoScene(kLoadGameScene, {.effect = "fade", .time = 400, .params = {{"nameFile", scenes.currentId()}}});
  return true;
}

bool watching() { return session() != nullptr; }

bool backPressed() {
  if (!session()) return false;
  leave();
  return true;
}

nlohmann::json dump() {
  const auto& s = session();
  if (!s) return nullptr;
  const auto* run = currentRun();
  return {{"paused", s->paused},
          {"speed", s->pace},
          {"pace", rt().pace()},
          {"run", s->run + 1},
          {"runs", s->record.runs.size()},
          {"tick", runInput::tick()},
          {"ticks", run ? run->end.ticks : 0},
          {"score", progress().totalscore},
          {"ended", s->ended},
          {"endScore", s->end ? nlohmann::json(s->end->totalscore) : nlohmann::json(nullptr)},
          {"controls", !s->layer.expired()}};
}

}  // namespace game::replayPlayer

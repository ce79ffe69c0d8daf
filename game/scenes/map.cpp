// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/map.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/support/audio_channels.h"
#include "game/support/bmf_font.h"
#include "game/support/focus_cursor.h"
#include "game/support/focus_nav.h"
#include "game/support/key_controller.h"
#include "game/support/lib_function.h"
#include "game/play/level_data.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;
using focusNav::Button;

namespace mapLayout {

namespace {
// Indexed by level - 1, with 44 places. Milestone levels have an entry too, although a picture
// stands there instead of a numbered dot.
constexpr engine::Point kPlaces[] = {
    {158, 258}, {140, 290}, {145, 328}, {175, 355}, {217, 365}, {257, 348}, {288, 318}, {323, 294}, {364, 280},
    {405, 283}, {434, 308}, {455, 345}, {465, 380}, {463, 415}, {494, 438}, {534, 435}, {555, 405}, {595, 392},
    {638, 400}, {680, 392}, {715, 370}, {730, 335}, {725, 297}, {705, 263}, {665, 246}, {620, 243}, {575, 245},
    {527, 245}, {480, 233}, {438, 212}, {405, 180}, {395, 140}, {415, 90},  {450, 60},  {495, 52},  {543, 65},
    {580, 93},  {605, 130}, {640, 160}, {685, 170}, {725, 155}, {740, 120}, {735, 81},  {725, 50}};
constexpr engine::Point kPictures[] = {{200, 245}, {217, 355}, {460, 340}, {715, 360}, {395, 135}, {740, 50}};
// Entry i belongs to picture i + 2. The same five levels are written out again in colourMilestones
// and dump, so they must change together: dump dereferences milestonePicture for each one without
// checking it.
constexpr int kMilestones[] = {5, 12, 21, 32, 44};  // pictures 2 to 6
}  // namespace

std::optional<engine::Point> levelPlace(int level) {
  if (level < 1 || level > static_cast<int>(std::size(kPlaces))) return std::nullopt;
  return kPlaces[level - 1];
}

std::optional<int> milestonePicture(int level) {
  for (int i = 0; i < 5; ++i)
    if (kMilestones[i] == level) return i + 2;
  return std::nullopt;
}

engine::Point picturePlace(int n) { return kPictures[std::clamp(n, 1, 6) - 1]; }

// Lists levels in ascending order, which dotStep relies on, and leaves the milestones out: level 6
// gives 1, 2, 3, 4, 6. The end is capped by both the number of levels defined and the number of
// places on the map.
std::vector<int> openDots(int level) {
  std::vector<int> out;
  const int last = std::min(level, std::min(levelData::count(), static_cast<int>(std::size(kPlaces))));
  for (int l = 1; l <= last; ++l)
    if (!milestonePicture(l)) out.push_back(l);
  return out;
}

}  // namespace mapLayout

namespace {

// Names the scene being left, for the one that follows; falls back to the map's own name when none
// is recorded.
nlohmann::json nameFileParam() {
  const auto& nf = screenFlags().nameFile;
  return nf ? nlohmann::json(*nf) : nlohmann::json(kMapScene);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Building

void MapScene::create(const nlohmann::json& params) {
  setNameFile(kMapScene);
  setShowScene(false);
  const std::string active = params.is_object() ? params.value("active", "") : "";
  // The type is tested before get<bool>, which throws on a value that is not a boolean.
  const bool select =
      params.is_object() && params.contains("select") && params["select"].is_boolean() && params["select"].get<bool>();
  // In choice mode the player picks a dot or a button; otherwise didShow starts the current level
  // by itself.
  choiceMode = active == "new" && select;
  // Creation runs once per visit: the callers load the scene first and then go to it.
  if (active == "next") setLevel(progress().level + 1);
  // At least 1, so the clamp below has a valid range even with no levels defined. Arriving with
  // "next" from the last level gives count + 1, which is brought back to count.
  const int count = std::max(1, levelData::count());
  if (progress().level < 1 || progress().level > count) {
    engine::log("map: level " + std::to_string(progress().level) + " is not a level of the game; kept within 1.." +
                std::to_string(count));
    setLevel(std::clamp(progress().level, 1, count));
  }
  // Kept apart from progress, because choosing an earlier dot lowers progress().level while the
  // keys still walk the dots up to this level.
  highest_ = progress().level;

  chart = engine::Image::create(view(), sceneImage("img_map.jpg"));
  chart->x = kScreenW / 2.0;
  chart->y = kScreenH / 2.0;
  mapName = engine::Image::create(view(), sceneImage("txtnamemap_" + options().language + ".png"));
  mapName->x = 125;
  mapName->y = 60;

  // A closed dot is made for each level that has a place, and hidden at milestones. Open dots are
  // then laid over those already reached, hiding the closed one beneath, so that a dot can later
  // be closed by swapping the two visibilities.
  for (int l = 1; l <= count; ++l) {
    auto place = mapLayout::levelPlace(l);
    if (!place) break;
    auto dot = engine::Image::create(view(), sceneImage("img_point2.png"));
    dot->x = place->x;
    dot->y = place->y;
    dot->isVisible = !mapLayout::milestonePicture(l);
    closedDots[l] = dot;
  }
  for (int l : mapLayout::openDots(progress().level)) {
    auto place = *mapLayout::levelPlace(l);
    auto grp = engine::Group::create(view());
    grp->x = place.x;
    grp->y = place.y;
    grp->name = "dot" + std::to_string(l);
    engine::Image::create(grp, sceneImage("img_point1.png"));
    auto num = libBmf::newText(grp, std::to_string(l), loadedAssets().bmf.arial, {.size = 38, .align = "center"});
    num->listInDump = false;
    std::weak_ptr<MapScene> weak = weak_from_this();
    grp->addTouchListener([weak, l](engine::TouchEvent& e) {
      auto me = weak.lock();
      if (!me || !me->dotsTakeTouches) return false;
      auto obj = me->openDotObjects[l];
      if (e.phase == engine::TouchPhase::Began) {
        // Focus ties this touch to the dot. On release the dot counts as chosen only if it still
        // holds that focus, so a touch that began elsewhere and ends here does nothing. A
        // cancelled touch is handled as an ended one.
        rt().input().setFocus(obj, e.id);
        me->onDot(l, engine::TouchPhase::Began, false);
      } else if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
        const bool focusedHere = rt().input().focus(e.id).get() == obj.get();
        if (focusedHere) me->onDot(l, engine::TouchPhase::Ended, false);
        rt().input().releaseFocus(e.id);
      }
      return true;
    });
    openDotObjects[l] = grp;
    closedDots[l]->isVisible = false;
  }

  mark = engine::Image::create(view(), sceneImage("img_point3.png"));
  if (auto place = mapLayout::levelPlace(progress().level)) {
    mark->x = place->x;
    mark->y = place->y;
  }
  mark->alpha = 0;

  for (int n = 1; n <= 6; ++n) {
    auto p = mapLayout::picturePlace(n);
    auto pic = engine::Image::create(view(), sceneImage("img_map_fish" + std::to_string(n) + ".png"));
    pic->x = p.x;
    pic->y = p.y;
    pic->name = "milestone" + std::to_string(n);
    fishColour[n] = pic;
  }
  // Grey copies lie on the same spots as the coloured ones, and colourMilestones shows one of each
  // pair. Picture 1 has no grey copy and belongs to no milestone, so it stays coloured.
  for (int n = 2; n <= 6; ++n) {
    auto p = mapLayout::picturePlace(n);
    auto pic = engine::Image::create(view(), sceneImage("img_map_fish" + std::to_string(n) + "_dis.png"));
    pic->x = p.x;
    pic->y = p.y;
    fishGrey[n] = pic;
  }
  colourMilestones(progress().level);

  // Without choice mode both buttons stay null, which is why their users test them first.
  if (choiceMode) {
    std::weak_ptr<MapScene> weak = weak_from_this();
    auto handler = [weak](engine::ButtonEvent& e) {
      if (auto me = weak.lock()) me->onButton(e);
    };
    backButton = imageButton(view(), "btnback", 80, "back", handler, 50, 430);
    playButton = imageButton(view(), "btnplay", 80, "play", handler, 750, 430);
  }
}

// Finds each picture's level by searching the milestones backwards, then compares it with L. With
// L = 12, pictures 2 and 3 (levels 5 and 12) are coloured and 4 to 6 are grey.
void MapScene::colourMilestones(int L) {
  for (int n = 2; n <= 6; ++n) {
    int level = 0;
    for (int l : {5, 12, 21, 32, 44})
      if (mapLayout::milestonePicture(l) == n) level = l;
    const bool reached = level <= L;
    if (fishColour[n]) fishColour[n]->isVisible = reached;
    if (fishGrey[n]) fishGrey[n]->isVisible = !reached;
  }
}

// ---------------------------------------------------------------------------------------
// Hooks

void MapScene::willShow(const nlohmann::json& /*params*/) {
  setBack(false);
  setShowing(false);
  // onKey ignores keys while this is false, so none act until didShow sets it.
  setShowScene(false);
  hideCursor();
}

void MapScene::didShow(const nlohmann::json& params) {
  removeSceneLeft(params, kMapScene);
  setShowScene(true);
  classControl::playAudio("map", classControl::kChannelMusic, -1);
  classControl::increaseVolume(&clock_, classControl::kChannelMusic);
  if (choiceMode) {
    mark->alpha = 0;
    dotsTakeTouches = true;
  } else {
    // The level's open dot gives way to its closed one before the mark blinks over it. A milestone
    // has no open dot, so nothing is swapped there.
    if (openDotObjects.count(progress().level)) {
      openDotObjects[progress().level]->isVisible = false;
      closedDots[progress().level]->isVisible = true;
    }
    chooseAndGo();
  }
  focusedButton.reset();
  dotMode = false;
  reportFocus("map", std::nullopt);
  if (!keyListener_.isSet()) {
    std::weak_ptr<MapScene> weak = weak_from_this();
    keyController::listen(keyListener_, weak, &MapScene::onKey);
  }
}

void MapScene::willHide() {
  dotsTakeTouches = false;
  // Also drops the blink timer and its pending scene change, along with the music fades running on
  // this clock.
  clock_.cancelAll();
  stopRepeat();
  keyListener_.remove();
}

void MapScene::destroy() {
  stopRepeat();
  keyListener_.remove();
  clearFocus("map");
}

// The press is reported as handled in both modes, but only choice mode leaves for the menu;
// otherwise the level start already under way goes on. isBack makes a second press do nothing.
bool MapScene::backPressed() {
  if (screenFlags().isBack) return true;
  setBack(true);
  if (choiceMode) {
    lock();
    setShowScene(false);
    rt().scenes().gotoScene(kMenuScene, {.effect = "fade", .time = 500, .params = {{"nameFile", nameFileParam()}}});
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Choosing

void MapScene::chooseAndGo() {
  // The loading screen shows the level's background from its first frame: it decodes
  // while the mark blinks.
  if (const auto* rec = levelData::get(progress().level)) rt().display().textures().prefetch({rec->Scene.background});
  const auto picture = mapLayout::milestonePicture(progress().level);
  const bool hasDot = !picture && mapLayout::levelPlace(progress().level);
  double low = 0;
  // A level with a dot blinks the mark fully out, from 1 to 0. A milestone has no dot, so its
  // coloured picture blinks instead and only dims to 0.7.
  if (hasDot) {
    auto place = *mapLayout::levelPlace(progress().level);
    mark->x = place.x;
    mark->y = place.y;
    mark->alpha = 1;
    mark->toFront();
    blinking = mark;
    low = 0;
  } else {
    mark->alpha = 0;
    blinking = picture ? fishColour[*picture] : nullptr;
    low = 0.7;
  }
  std::weak_ptr<MapScene> weak = weak_from_this();
  clock_.add(rt().timers().performWithDelay(
      kBlinkMs,
      [weak, low](int count) {
        auto me = weak.lock();
        if (!me) return;
        // Odd counts show the object fully and even counts use low. The last count sets it back to
        // 1 whatever its parity, then leaves for the loading screen.
        if (me->blinking) me->blinking->alpha = count % 2 == 0 ? low : 1;
        if (count == 5) classControl::decreaseVolume(&me->clock_, classControl::kChannelMusic);
        if (count == kBlinkCount) {
          if (me->blinking) me->blinking->alpha = 1;
          rt().scenes().gotoScene(kLoadGameScene,
                                  {.effect = "fade", .time = 500, .params = {{"nameFile", nameFileParam()}}});
        }
      },
      kBlinkCount));
}

// Stops further choices by touch, button or key repeat once the scene is about to leave. onKey is
// held off separately, by the callers clearing isShowScene.
void MapScene::lock() {
  if (backButton) backButton->setEnabled(false);
  if (playButton) playButton->setEnabled(false);
  dotsTakeTouches = false;
  stopRepeat();
}

// Shared by touches and the select key: Began only gives feedback, and Ended makes the choice.
// chosen lets a single choice through.
void MapScene::onDot(int level, engine::TouchPhase phase, bool fromKey) {
  if (phase == engine::TouchPhase::Began) {
    classControl::soundTouch();
    if (!fromKey) hideCursor();
    return;
  }
  if (phase != engine::TouchPhase::Ended || chosen || !choiceMode) return;
  setBack(true);
  chosen = true;
  lock();
  setShowScene(false);
  // Must run before setLevel, since openDots still needs the old level to reach the dots beyond
  // the chosen one. Choosing 6 when 8 was reached closes 6, 7 and 8.
  for (int l : mapLayout::openDots(progress().level)) {
    if (l < level) continue;
    if (auto it = openDotObjects.find(l); it != openDotObjects.end()) it->second->isVisible = false;
    if (auto it = closedDots.find(l); it != closedDots.end()) it->second->isVisible = true;
  }
  setLevel(level);
  chooseAndGo();
  // Uses the lowered level: going back from 12 to 4 turns pictures 2 and 3 grey again.
  colourMilestones(progress().level);
}

void MapScene::onButton(engine::ButtonEvent& e) {
  if (!focusNav::buttonEnded(e, keyPress_)) return;
  if (e.name == "back") {
    lock();
    setBack(true);
    setShowScene(false);
    const std::string menu = kMenuScene;
    nlohmann::json params = {{"nameFile", nameFileParam()}};
    // The menu is loaded before the move, with the same parameters, so it is created ahead of the
    // fade.
    rt().scenes().loadScene(menu, params);
    classControl::decreaseVolume(&clock_, classControl::kChannelMusic);
    rt().scenes().gotoScene(menu, {.effect = "fade", .time = 500, .params = params});
  } else if (e.name == "play") {
    setBack(true);
    chosen = true;
    lock();
    setShowScene(false);
    // A milestone is reached only by winning the level before it.
    if (mapLayout::milestonePicture(progress().level) && progress().level > 1) setLevel(progress().level - 1);
    // After the step back the level has a dot, as no two milestones are adjacent: 12 becomes 11,
    // so the mark blinks there and picture 3 turns grey.
    chooseAndGo();
    colourMilestones(progress().level);
  }
}

// ---------------------------------------------------------------------------------------
// Keys

int MapScene::dotStep(int dir) const {
  // Gives the nearest open dot on the side of dir, skipping milestones: from 4 forwards it is 6.
  // At either end it returns dotIndex itself, which stepDots takes as nowhere to go.
  const auto open = mapLayout::openDots(highest_);
  if (dir < 0) {
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (*it < dotIndex) return *it;
  } else {
    for (int l : open)
      if (l > dotIndex) return l;
  }
  return dotIndex;
}

void MapScene::stepDots(int dir) {
  const int next = dotStep(dir);
  if (next == dotIndex) return;
  dotIndex = next;
  reportFocus("map", dotIndex, "dot" + std::to_string(dotIndex));
  placeCursorOnDot(false);
}

void MapScene::startRepeat(int dir) {
  stopRepeat();
  std::weak_ptr<MapScene> weak = weak_from_this();
  // One slot holds first the initial delay and then the repeating timer that replaces it, so a
  // single cancel in stopRepeat ends either stage. Both also sit on the scene's clock.
  repeat_.set(clock_.add(rt().timers().performWithDelay(kRepeatDelayMs, [weak, dir](int) {
    auto me = weak.lock();
    if (!me) return;
    me->repeat_.set(me->clock_.add(rt().timers().performWithDelay(
        kRepeatMs,
        [weak, dir](int) {
          if (auto m = weak.lock()) m->stepDots(dir);
        },
        0)));
    // The repeating timer has yet to wait its first interval, so the step due at the end of the
    // delay is taken here.
    me->stepDots(dir);
  })));
}

void MapScene::stopRepeat() { repeat_.cancel(); }

void MapScene::placeCursorOnDot(bool showOnly) {
  auto place = mapLayout::levelPlace(dotIndex);
  if (!place) return;
  reportFocus("map", dotIndex, "dot" + std::to_string(dotIndex));
  if (showOnly) {
    cursorObject()->show(place->x, place->y);
  } else {
    cursorObject()->setPosition(place->x, place->y);
  }
}

void MapScene::placeCursorOnButton(bool showOnly) {
  // Play (2) is the default when no button has been focused yet; 1 is back.
  if (!focusedButton) focusedButton = 2;
  auto& b = *focusedButton == 1 ? backButton : playButton;
  if (!b) return;
  reportFocus("map", *focusedButton, b->buttonName());
  if (showOnly) {
    cursorObject()->show(b->x, b->y);
  } else {
    cursorObject()->setPosition(b->x, b->y);
  }
}

void MapScene::pressButton(int position, engine::TouchPhase phase) {
  auto& b = position == 1 ? backButton : playButton;
  if (!b) return;
  // Raised only around the press, so that onButton, which hands it to buttonEnded, can tell a key
  // press from a touch.
  keyPress_ = true;
  b->press(phase);
  keyPress_ = false;
}

bool MapScene::onKey(const keyController::Event& e) {
  if (screenFlags().isShowing || !screenFlags().isShowScene) return false;
  auto key = focusNav::read(e);
  if (!key) return false;
  // Keeps the scene alive until the key has been handled, as the callbacks below capture this.
  auto self = shared_from_this();

  // Two rows: the level dots (left/right and up walk them, with repeat) above the back and
  // play buttons (left/right walk them); up and down move between the rows while choosing.
  if (key->is(Button::Select)) {
    // The second argument says whether anything is focused. The press callback dereferences
    // focusedButton outside dot mode, so it may run only when that is true.
    focusNav::select(key->began, dotMode || focusedButton.has_value(),
                     {[this](engine::TouchPhase phase) {
                        if (dotMode) {
                          onDot(dotIndex, phase, true);
                        } else {
                          pressButton(*focusedButton, phase);
                        }
                      },
                      [this] {
                        if (!choiceMode) return;
                        if (dotMode) {
                          placeCursorOnDot(true);
                        } else {
                          placeCursorOnButton(true);
                        }
                      },
                      {}});
    return false;
  }
  if (key->is(Button::Back)) {
    // The back key goes through the back button in both phases, so it follows the same path as a
    // touch on it.
    if (choiceMode) pressButton(1, key->phase());
    return false;
  }
  // Releasing any key other than select and back ends the repeat; the code below sees key presses
  // only.
  if (!key->began) {
    stopRepeat();
    return false;
  }
  if (key->horizontal()) {
    const int dir = key->forward() ? 1 : -1;
    if (dotMode) {
      // With the cursor hidden, as after a touch, the first press only brings it back on the
      // current dot; the next one moves it.
      if (cursorShown()) {
        stepDots(dir);
        startRepeat(dir);
      } else {
        placeCursorOnDot(true);
      }
    } else if (backButton && playButton) {
      focusedButton = focusNav::step(focusedButton, 2, key->forward());
      placeCursorOnButton(false);
    }
  } else if (key->is(Button::Up) && choiceMode) {
    // From the buttons, up enters the dot row without stepping. Once there it walks forwards like
    // right, with the same repeat.
    if (!dotMode) {
      dotMode = true;
      placeCursorOnDot(false);
    } else if (cursorShown()) {
      stepDots(1);
      startRepeat(1);
    } else {
      placeCursorOnDot(true);
    }
  } else if (key->is(Button::Down) && choiceMode) {
    dotMode = false;
    // A repeat left running would keep moving the cursor along the dots after focus had gone to
    // the buttons.
    stopRepeat();
    placeCursorOnButton(false);
  }
  return false;
}

nlohmann::json MapScene::dump() const {
  nlohmann::json j;
  j["mode"] = choiceMode ? "choice" : "start";
  j["level"] = progress().level;
  nlohmann::json open = nlohmann::json::array();
  // Read from what is visible rather than from progress, so dots closed by a choice drop out of
  // the list.
  for (const auto& [l, obj] : openDotObjects)
    if (obj->isVisible) open.push_back(l);
  j["openDots"] = open;
  nlohmann::json colour = nlohmann::json::object();
  for (int l : {5, 12, 21, 32, 44}) {
    int n = *mapLayout::milestonePicture(l);
    auto it = fishColour.find(n);
    colour[std::to_string(l)] = it != fishColour.end() && it->second->isVisible ? "colour" : "grey";
  }
  j["milestones"] = colour;
  j["mark"] = {{"x", mark ? mark->x : 0}, {"y", mark ? mark->y : 0}, {"alpha", mark ? mark->alpha : 0}};
  // The mark is given no name, so it is recognised by pointer before the names are used.
  j["blinking"] = blinking == mark ? nlohmann::json("mark")
                  : blinking       ? nlohmann::json(blinking->name.empty() ? "milestone" : blinking->name)
                                   : nlohmann::json(nullptr);
  j["dotMode"] = dotMode;
  j["dotIndex"] = dotIndex;
  j["focusedButton"] = focusedButton ? nlohmann::json(*focusedButton) : nlohmann::json(nullptr);
  j["chosen"] = chosen;
  j["dotsTakeTouches"] = dotsTakeTouches;
  // Testing one button covers both, as create makes them together.
  j["buttons"] = backButton ? nlohmann::json{{"back", backButton->isEnabled()}, {"play", playButton->isEnabled()}}
                            : nlohmann::json(nullptr);
  return j;
}

}  // namespace game

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Play control of a level: the top bar (growth bar with its size marks, lives, total score,
// level number, pause button), points and lives flying into it, the READY, SORRY and
// PERPECT! titles letter by letter in soap bubbles, the end-of-level popups, and starting,
// stopping, pausing and resuming the level run.
#include <functional>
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
#include "engine/widget/button.h"
#include "game/support/anim.h"
#include "game/support/scene_clock.h"
#include "game/support/text_image.h"

namespace game::classControl {

// A title: one letter group per character, each a soap bubble with the letter in front.
struct Title {
  std::shared_ptr<engine::Group> group;
  struct Letter {
    std::shared_ptr<engine::Group> g;
    std::shared_ptr<libMovie::Anim> soap;
    std::shared_ptr<engine::Image> letter;
    double homeX = 0, homeY = 0;
    TweenSlot wobble;
  };
  std::vector<Letter> letters;
  std::string text;
  bool isShow = false;
  TweenSlot show, hide;  // the fades of this title
};

// The top bar.
struct Menu {
  std::shared_ptr<engine::Group> gMenu;
  std::shared_ptr<engine::Image> bg, bar, limit1, limit2;
  std::shared_ptr<libTextImage::TextImage> lifeFish, TotalScore, Level;
  std::shared_ptr<engine::Group> barGroup;  // the bar seen through its mask
  double barWidth = 0;
};

struct State {
  std::optional<Menu> menu;
  std::shared_ptr<engine::Button> btnPause;
  std::shared_ptr<Title> gReady, gFail, gWin;
  TweenSlot moveBar;
  // Points and lives flying in while no level is attached: stopLevel cancels them.
  std::unique_ptr<SceneClock> loose = std::make_unique<SceneClock>();
  std::weak_ptr<engine::Group> levelRoot;
  // The level's clock (its play area's): the points and lives flying in are kept there;
  // pause, resume and stopLevel act on all it holds.
  std::weak_ptr<SceneClock> clock;
  std::shared_ptr<engine::DisplayObject> bgmodal;  // the level's dim layer
  ListenerSlot keyListener;
  ListenerSlot frameListener;
  ListenerSlot systemListener;     // the window's focus lost: the pause opens
  bool backPressedInPlay = false;  // a mapped back key went down during play
  bool popupUpAtTick = false;      // a popup was up or sliding when this tick began
  double barValue = 0;             // the last percentage given to setBar
  std::string lastPopup;           // the kind of the last popup the level opened, for the dump
};
// The HUD's record, read-only: hud.cpp alone writes it.
const State& state();
// The level the HUD serves: the group its titles go into and the clock of its run.
void attachLevel(const std::shared_ptr<engine::Group>& root, const std::shared_ptr<SceneClock>& clock);
// The level's dim layer, shown under the popups the HUD opens.
void setDimLayer(const std::shared_ptr<engine::DisplayObject>& bgmodal);
// The titles above everything else of the level (the play area and the joystick).
void titlesToFront();
// Puts the HUD's state back as a new game finds it: its timers, tweens and listeners stop.
void resetHud();

// A title of this text (letter scale, bubble scale), hidden.
std::shared_ptr<Title> newTitle(const std::string& text, double letterScale = 0.6, double soapScale = 0.5);
// The width of the first letter group (0 for an empty title).
double getWidthSoap(const Title& t);
// The title's stretch and its centred place for the stretch factors as they are now.
void placeTitle(Title& t);
void showTitle(const std::shared_ptr<Title>& t, std::function<void()> done = {});
void hideTitle(const std::shared_ptr<Title>& t, std::function<void()> done = {});

void loadTitle();
// Builds the top bar from the three targets; false (alert, nothing built) unless they add
// up to exactly 100.
bool newMenu(const std::vector<double>& muctieu);
// Where a limit mark for p percent goes (its centre x) for a bar and mark width.
double limitX(double p, double barWidth, double markWidth);

void showReady(std::function<void()> done = {});
void hideReady(std::function<void()> done = {});
void showFail(std::function<void()> done = {});
void hideFail(std::function<void()> done = {});
void showWin(std::function<void()> done = {});
void hideWin(std::function<void()> done = {});

void loadLevel(const std::shared_ptr<engine::Group>& root);
void stopLevel();
void pause();
void resume();

void setBar(double percent);
void addScore(int points, double screenX, double screenY);
void addLifeFish(int count, double screenX, double screenY);
void setLifeFish();
void setPauseEnabled(bool on);

void showPopupPerpect();
void showPopupGameover();
// The pause button's handler (touch or the mapped back key).
void pauseButton(engine::TouchPhase phase);
// Whether the level may open its pause popup: only while it is played, not once it is won
// (the bonus phase and the swim off included) or lost.
bool pauseAllowed();
// Shows the dim layer and the popup overlay of this kind.
void openPopup(const std::string& kind, const std::string& comefrom);

// The HUD values for the state dump.
nlohmann::json dump();

}  // namespace game::classControl

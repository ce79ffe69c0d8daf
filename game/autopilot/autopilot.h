// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The autopilot: a bot that plays a level through the same door as a person. It holds a
// finger on the play area and moves it like a thumb on the floating joystick, so it steers
// whatever state the key map is in (a first start has none). It goes for prey it may eat and
// for stars and extra lives, and keeps away from whatever can eat it: every threat by its
// body and the way it moves, each way to swim weighed over the next moments. It sees only
// what is on the screen and in the display tree, as a player does.
//
// Wiring: start-up hands installIfRequested to Steering::setRunHook, so the bot takes the
// stick the first time a fish can be steered (it does nothing without --autoplay). Sharks,
// hazards, bombs and dropped stars come from probeLargeFish; more can be added with addProbe.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/types.h"

namespace game::autopilot {

// Positions are in the play area's coordinates (they do not move when the camera does).

// The bot thinks every other tick, as a thumb would; speeds are per decision.
inline constexpr int kThinkEvery = 2;

// Something in the water (centre and drawn size).
struct Thing {
  enum class Kind { Prey, Pickup, Threat };
  Kind kind = Kind::Prey;
  double x = 0, y = 0, w = 0, h = 0;
  double value = 1;  // how much it is worth going for (growth percent)
  // A threat: how near the fish's body may come to its drawn box.
  double danger = 25;
  // How it moves, per decision, when that is seen outright (a falling bomb, a shark's lane
  // that stays put); otherwise its speed is tracked from where it was.
  std::optional<engine::Point> velocity;
  double fall = 0;            // downward speed gained per decision
  const void* key = nullptr;  // identity across ticks
  const char* what = "";      // for traces
};

struct World {
  bool steerable = false;             // the player's fish takes steering now
  double x = 0, y = 0, w = 0, h = 0;  // the player's fish
  int levelFish = 1;
  double speed = 9;    // the fish's full speed, per tick
  bool isLeft = true;  // faces left: its mouth is on its left
  // Nothing can eat the fish any more (the level is won). The blinking after an entry is no
  // such thing: it ends at a moment the fish cannot choose, so it keeps clear all along.
  bool isProtected = false;
  engine::Bounds screen{0, 0, 800, 480};     // what the camera shows
  std::optional<engine::Bounds> background;  // the level's background
  std::vector<Thing> things;
};

// What the bot remembers from tick to tick.
struct Memory {
  const void* target = nullptr;
  int targetTicks = 0;
  double closest = 0;                         // nearest the fish has come to the target
  int sinceCloser = 0;                        // decisions since it last came nearer
  std::map<const void*, int> banned;          // targets given up on: ticks left
  std::map<const void*, engine::Point> last;  // positions last tick, for speeds
  std::map<const void*, engine::Point> speed;
  // The last decision's parts, for traces: where it aimed, and how far danger turned it from
  // that way (zero when the way was clear).
  engine::Point aim, flee;
};

// The way to steer, a unit vector (x right, y down), or nullopt to hold still.
std::optional<engine::Point> decide(const World& w, Memory& m);

// The world of the level being played, from the current scene's display tree.
World collectWorld();
// Sharks (their row ahead while warned or crossing), hazard angels' bodies, bombs and the
// stars angels drop (both falling), of the play area the large fish were made for.
void probeLargeFish(World& w);
using Probe = std::function<void(World&)>;
void addProbe(Probe p);
void clearProbes();

// The bot on the frame loop. install() is idempotent; uninstall() lets go of the finger.
void install();
void uninstall();
bool isInstalled();
// A new game: no bot, no probes. The finger is not lifted: the runtime it touched is gone.
void reset();
void installIfRequested();  // the "autoplay" setting (--autoplay)

// The touch id the bot's finger uses (the mouse is 0).
inline constexpr int kTouchId = 4242;

}  // namespace game::autopilot

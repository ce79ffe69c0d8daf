// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// keyController: turns the platform's raw key events into events of six logical buttons
// (left, right, up, down, select, back), keeps the key map in key_setup.sys and runs the
// assignment protocol that the key setup scene drives.
//
// Consumers listen with listen(...) (a ListenerSlot holds the id), act on the phases Began
// and Ended only, skip keys outside the map (controller false), and switch on the button:
// press() reads that out of an event.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"
#include "engine/input/touch.h"
#include "game/support/scene_clock.h"
#include "game/state/game_config.h"

namespace game::keyController {

inline constexpr const char* kFileName = "key_setup.sys";
// The device's own back key: start-up's back-key hook answers it (the scene's backPressed);
// no assignment may take it.
inline constexpr std::string_view kDeviceBackKey = "back";

// The six logical buttons, in the order of the map and of the assignment.
enum class Button { Left, Right, Up, Down, Select, Back };
// The button a record's name stands for; none for any other name.
std::optional<Button> buttonNamed(std::string_view name);
const char* nameOf(Button b);

// A key going down or up, as play and the screens' walks see it.
struct Key {
  std::optional<Button> button;  // none for a key outside the map that names no button
  bool began = false;            // down; false: up
  bool controller = true;        // false for a key outside the map (isNotController)

  bool is(Button b) const { return button == b; }
  bool horizontal() const { return is(Button::Left) || is(Button::Right); }
  bool vertical() const { return is(Button::Up) || is(Button::Down); }
  bool arrow() const { return horizontal() || vertical(); }
  // right and down walk forward through a list, left and up back.
  bool forward() const { return is(Button::Right) || is(Button::Down); }
  engine::TouchPhase phase() const { return began ? engine::TouchPhase::Began : engine::TouchPhase::Ended; }
};

enum class Phase { Setup, Began, Ended };
enum class SetupResult { NotAllowed, Identical, SetKey, LastKey, Confirm };

// What the controller tells its listeners about one raw key.
struct Event {
  std::string keyName;                               // the physical key
  engine::KeyPhase status = engine::KeyPhase::Down;  // the raw phase
  std::optional<Phase> phase;                        // none while unconfigured
  std::optional<SetupResult> result;                 // with Setup
  std::optional<std::string> keyIdentical;           // with Identical: the button holding this key
  std::optional<KeyRecord> keyNext;                  // with NotAllowed, Identical, SetKey: asked for next
  std::optional<KeyRecord> key;                      // with Confirm, Began, Ended

  // The key going down or up; none for the assignment protocol and for an event without a key.
  std::optional<Key> press() const;
  // The press came from the device's own back key, which start-up's hook has answered already.
  bool fromDeviceBack() const { return keyName == kDeviceBackKey; }
};

// Listeners hear every event in the order they were added; one returning true stops the rest.
using Listener = std::function<bool(const Event&)>;
engine::ListenerId listen(Listener fn);
void unlisten(engine::ListenerId id);
std::size_t listenerCount();
// Keeps in `slot` a listener that hands every event to the owner's handler while the owner
// lives (and hears nothing once it has gone).
template <class T>
void listen(ListenerSlot& slot, std::weak_ptr<T> owner, bool (T::*handler)(const Event&)) {
  slot.set(listen([owner = std::move(owner), handler](const Event& e) {
             auto o = owner.lock();
             return o ? (o.get()->*handler)(e) : false;
           }),
           unlisten);
}

// The module's fields, readable by every other module.
struct State {
  std::vector<KeyRecord> key_setup;                 // the live map, in button order
  std::optional<std::vector<KeyRecord>> array_key;  // pending buttons while assigning
  bool isStartSetup = false;
  bool isCompleteSetup = false;
  std::optional<std::string> sceneName;  // scene that was current at the last key press
};

const State& state();

// Reads key_setup.sys: a usable map makes the controller complete; anything else (no file,
// bad JSON, not a list, records of the wrong shape) leaves it unconfigured with every
// button pending. Then starts listening to raw keys (once).
void setupKey(const std::vector<KeyRecord>& defaults);
// The map becomes a field-by-field copy of the list; complete. Pending list untouched.
void setKeyDefault(const std::vector<KeyRecord>& list);
// Wipes every key from the map, every button pending again; neither started nor complete.
void clearKeySetup();
void startSetup();
// Writes the map to key_setup.sys and marks it complete (even when the write fails).
void saveSetup();
bool getStageSetup();
// The first record of the map (the "left" button), or nullopt for an empty map.
std::optional<KeyRecord> getKeyFirst();

// The raw key handler setupKey installs; always reports the key as not handled.
bool onKey(const engine::KeyEvent& e);

// A map read from text: nullopt unless it is a JSON list of key records, each with a
// button name (one of those in `buttons`, each at most once) and optional string keyName
// and whole-number keyCode. Buttons the text leaves out come back without a key, in the
// order of `buttons`.
std::optional<std::vector<KeyRecord>> parseKeyMap(const std::string& text, const std::vector<KeyRecord>& buttons);
std::string encodeKeyMap(const std::vector<KeyRecord>& map);

// Back to the initial state, stop listening and forget every listener (tests, runtime reset).
void reset();

}  // namespace game::keyController

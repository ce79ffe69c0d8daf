#pragma once
// keyController: turns the platform's raw key events into the one application-wide
// "keyController" event of six logical buttons ("left", "right", "up", "down", "select",
// "back"), keeps the key map in key_setup.sys and runs the assignment protocol that the key
// setup scene drives.
//
// Consumers listen with rt().events().add("keyController", ...), act on `phase` "began" and
// "ended" only, skip events whose key is marked isNotController, and switch on the key's
// name; eventKey(), eventPhase() and eventKeyPhase() below read the key record and the
// phases out of an event.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/input/touch.h"
#include "game/state/game_config.h"

namespace game::keyController {

inline constexpr const char* kEventName = "keyController";
inline constexpr const char* kFileName = "key_setup.sys";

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

nlohmann::json recordToJson(const KeyRecord& r);
// The phase of an event going down ("began") or up ("ended"); none for the assignment
// protocol's "setup" and for an event without one.
std::optional<engine::TouchPhase> eventPhase(const engine::Event& e);
// The raw key's phase an event carries (`status_key`: "down" or "up").
std::optional<engine::KeyPhase> eventKeyPhase(const engine::Event& e);
// The key record of an event's `key` (or any other member holding a record).
std::optional<KeyRecord> eventKey(const engine::Event& e, const char* member = "key");

// Back to the initial state and stop listening (tests, runtime reset).
void reset();

}  // namespace game::keyController

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/key_controller.h"

#include <cmath>
#include <set>

#include "engine/core/events.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"

namespace game::keyController {

namespace {

// Created at the first call and kept for the whole run. state() hands out this same object
// read-only, and reset() assigns a fresh State into it, so references to it stay valid.
State& st() {
  static State s;
  return s;
}

// 0 means no raw key listener is installed; setupKey and reset test for that before they remove
// one.
engine::ListenerId& listenerId() {
  static engine::ListenerId id = 0;
  return id;
}

engine::ListenerList<Listener>& listeners() {
  // Never destroyed: a slot let go at exit may still take its listener off.
  static auto* l = new engine::ListenerList<Listener>;
  return *l;
}

std::vector<KeyRecord> copyRecords(const std::vector<KeyRecord>& list) {
  std::vector<KeyRecord> out;
  out.reserve(list.size());
  for (const auto& r : list) out.push_back(KeyRecord{r.name, r.keyName, r.keyCode, r.isNotController});
  return out;
}

// The first match wins; a record without a key never matches, so buttons still pending are
// skipped.
const KeyRecord* findByKeyName(const std::vector<KeyRecord>& list, const std::string& keyName) {
  for (const auto& r : list)
    if (r.keyName && *r.keyName == keyName) return &r;
  return nullptr;
}

// The pointer leads into the list itself, so use it before the list grows or shrinks.
KeyRecord* findByName(std::vector<KeyRecord>& list, const std::string& name) {
  for (auto& r : list)
    if (r.name == name) return &r;
  return nullptr;
}

std::optional<std::string> readFile(const std::string& name) { return engine::rt().files().read(name); }

bool writeFile(const std::string& name, const std::string& text) {
  if (!engine::rt().files().write(name, text)) {
    engine::log(std::string("keyController: cannot write ") + name);
    return false;
  }
  return true;
}

std::optional<std::string> currentScene() { return engine::rt().scenes().currentId(); }

}  // namespace

const State& state() { return st(); }

std::optional<Button> buttonNamed(std::string_view name) {
  // The position in this table is cast straight to Button, so the order must be that of the enum:
  // "up" is found at 2 and becomes Button::Up.
  static constexpr std::string_view kNames[] = {"left", "right", "up", "down", "select", "back"};
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (kNames[i] == name) return static_cast<Button>(i);
  return std::nullopt;
}

const char* nameOf(Button b) {
  switch (b) {
    case Button::Left: return "left";
    case Button::Right: return "right";
    case Button::Up: return "up";
    case Button::Down: return "down";
    case Button::Select: return "select";
    case Button::Back: return "back";
  }
  return "";
}

// A key outside the map carries its physical name as the record's name, so it may still name a
// button: an unmapped key called "left" gives Button::Left with controller false. That is why
// consumers have to look at controller as well.
std::optional<Key> Event::press() const {
  if (!key || (phase != Phase::Began && phase != Phase::Ended)) return std::nullopt;
  return Key{buttonNamed(key->name), phase == Phase::Began, !key->isNotController};
}

engine::ListenerId listen(Listener fn) { return listeners().add(std::move(fn)); }
void unlisten(engine::ListenerId id) { listeners().remove(id); }
std::size_t listenerCount() {
  std::size_t n = 0;
  // The callback returns false so that the walk goes on to the end; true would stop it at the
  // first listener.
  listeners().each([&](auto&) {
    ++n;
    return false;
  });
  return n;
}

// All or nothing: one bad record rejects the whole text, and setupKey then treats the file as if
// it held no map.
std::optional<std::vector<KeyRecord>> parseKeyMap(const std::string& text, const std::vector<KeyRecord>& buttons) {
  nlohmann::json j = engine::parseJson(text);
  if (j.is_discarded() || !j.is_array() || j.empty()) return std::nullopt;

  std::set<std::string> known;
  for (const auto& b : buttons) known.insert(b.name);

  std::vector<KeyRecord> read;
  std::set<std::string> seen;
  for (const auto& item : j) {
    if (!item.is_object()) return std::nullopt;
    auto n = item.find("name");
    if (n == item.end() || !n->is_string()) return std::nullopt;
    KeyRecord r;
    r.name = n->get<std::string>();
    // insert().second is false for a name already seen, so a repeated button is refused just like
    // an unknown one.
    if (!known.count(r.name) || !seen.insert(r.name).second) return std::nullopt;
    // null counts as absent, because encodeKeyMap writes null for a button without a key.
    if (auto k = item.find("keyName"); k != item.end() && !k->is_null()) {
      if (!k->is_string()) return std::nullopt;
      r.keyName = k->get<std::string>();
    }
    if (auto c = item.find("keyCode"); c != item.end() && !c->is_null()) {
      // Codes were written as numbers; a whole number that fits is all that can be a code.
      if (!c->is_number()) return std::nullopt;
      double v = c->get<double>();
      // The range is tested before the cast, since converting a double that does not fit an int is
      // undefined. 21.0 passes, 21.5 and 3e9 do not.
      if (!std::isfinite(v) || v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0) return std::nullopt;
      r.keyCode = static_cast<int>(v);
    }
    read.push_back(std::move(r));
  }

  // Button order, whatever order the file had; a button it left out has no key.
  std::vector<KeyRecord> out;
  for (const auto& b : buttons) {
    KeyRecord* r = findByName(read, b.name);
    out.push_back(r ? *r : KeyRecord{b.name, std::nullopt, std::nullopt, false});
  }
  return out;
}

// isNotController is not written; parseKeyMap gives every record it returns false for it.
std::string encodeKeyMap(const std::vector<KeyRecord>& map) {
  nlohmann::json j = nlohmann::json::array();
  for (const auto& r : map) {
    nlohmann::json o = {{"name", r.name}};
    o["keyName"] = r.keyName ? nlohmann::json(*r.keyName) : nlohmann::json(nullptr);
    o["keyCode"] = r.keyCode ? nlohmann::json(*r.keyCode) : nlohmann::json(nullptr);
    j.push_back(std::move(o));
  }
  return j.dump();
}

void setupKey(const std::vector<KeyRecord>& defaults) {
  State& s = st();
  std::optional<std::vector<KeyRecord>> map;
  if (auto text = readFile(kFileName)) {
    map = parseKeyMap(*text, defaults);
    if (!map) engine::log(std::string("keyController: ") + kFileName + " is not a key map, ignored");
  }
  if (map) {
    s.key_setup = std::move(*map);
    s.array_key.reset();
    s.isCompleteSetup = true;
  } else {
    // The order matters: the defaults first supply the records and their names, then clearKeySetup
    // strips the keys and makes those names the pending list. On an empty map clearKeySetup would
    // return without doing anything.
    setKeyDefault(defaults);
    clearKeySetup();
  }
  auto& id = listenerId();
  // Takes off the handler of an earlier call, so that a second setup does not deliver each raw key
  // twice.
  if (id) engine::rt().input().removeKeyListener(id);
  id = engine::rt().input().addKeyListener([](const engine::KeyEvent& e) { return onKey(e); });
}

void setKeyDefault(const std::vector<KeyRecord>& list) {
  State& s = st();
  auto copy = copyRecords(list);
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (i < s.key_setup.size()) {
      s.key_setup[i] = copy[i];
    } else {
      s.key_setup.push_back(copy[i]);
    }
  }
  s.isCompleteSetup = true;
}

void clearKeySetup() {
  State& s = st();
  if (s.key_setup.empty()) return;
  for (auto& r : s.key_setup) {
    r.keyCode.reset();
    r.keyName.reset();
  }
  // Copied after the wipe, so pending records hold only names. It is a separate list: onKey erases
  // from it while key_setup keeps all its buttons.
  s.array_key = copyRecords(s.key_setup);
  s.isCompleteSetup = false;
  s.isStartSetup = false;
}

void startSetup() { st().isStartSetup = true; }

void saveSetup() {
  State& s = st();
  if (s.key_setup.empty()) return;
  writeFile(kFileName, encodeKeyMap(s.key_setup));  // a failed write leaves the map usable
  // isStartSetup may still be true here. With nothing pending and the map complete, onKey passes
  // over both assignment branches and reports Began and Ended.
  s.isCompleteSetup = true;
}

bool getStageSetup() { return st().isCompleteSetup; }

std::optional<KeyRecord> getKeyFirst() {
  const State& s = st();
  if (s.key_setup.empty()) return std::nullopt;
  return s.key_setup.front();
}

bool onKey(const engine::KeyEvent& e) {
  State& s = st();
  const std::string& K = e.keyName;
  if (K.empty()) return false;
  const engine::KeyPhase P = e.phase;
  // Set on the press only, so that the release is compared with the scene in which the key went
  // down.
  if (P == engine::KeyPhase::Down) s.sceneName = currentScene();

  Event ev{.keyName = K, .status = P};
  // Stays true when neither block below runs: an unconfigured controller outside the assignment
  // still publishes the key, with no phase, and press() gives nothing for it.
  bool publish = true;

  if (s.isStartSetup) {
    if (s.array_key && !s.array_key->empty()) {
      auto& pending = *s.array_key;
      ev.phase = Phase::Setup;
      if (K == kDeviceBackKey || K == "deleteBack") {
        ev.result = SetupResult::NotAllowed;
        ev.keyNext = pending.front();
      } else if (const KeyRecord* same = findByKeyName(s.key_setup, K)) {
        ev.result = SetupResult::Identical;
        ev.keyIdentical = same->name;
        ev.keyNext = pending.front();
      } else {
        // The key is stored on release. Stored on the press, it would be found in the map by its
        // own release and reported as Identical. With left and right pending, pressing "a" reports
        // SetKey with left next; releasing it stores "a" for left and reports SetKey with right
        // next.
        if (P == engine::KeyPhase::Up) {
          if (KeyRecord* r = findByName(s.key_setup, pending.front().name)) {
            r->keyCode = e.nativeKeyCode;
            r->keyName = K;
          }
          pending.erase(pending.begin());
        }
        if (!pending.empty()) {
          ev.result = SetupResult::SetKey;
          ev.keyNext = pending.front();
        } else {
          ev.result = SetupResult::LastKey;
        }
      }
    } else if (!s.isCompleteSetup) {
      ev.phase = Phase::Setup;
      ev.result = SetupResult::Confirm;
      if (const KeyRecord* r = findByKeyName(s.key_setup, K)) {
        ev.key = *r;
      } else {
        publish = false;
      }
    }
  }

  // A complete map has the last word: it replaces the phase and clears the setup fields that the
  // assignment block may have filled for the same key.
  if (s.isCompleteSetup) {
    ev.phase = P == engine::KeyPhase::Down ? Phase::Began : Phase::Ended;
    ev.result.reset();
    ev.keyIdentical.reset();
    ev.keyNext.reset();
    if (const KeyRecord* r = findByKeyName(s.key_setup, K)) {
      ev.key = *r;
    } else {
      ev.key = KeyRecord{K, K, e.nativeKeyCode, true};
    }
    publish = true;
  }

  // A key released after its scene has gone is nobody's business in the new one.
  if (publish && s.sceneName && *s.sceneName == engine::rt().scenes().currentId()) {
    listeners().each([&](auto& fn) { return fn(ev); });
  }
  return false;
}

void reset() {
  auto& id = listenerId();
  if (id) engine::rt().input().removeKeyListener(id);
  // Zeroed so that the next setupKey does not try to remove this listener again.
  id = 0;
  listeners().clear();
  st() = State{};
}

}  // namespace game::keyController

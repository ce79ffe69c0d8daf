/*
 * Learns which physical key stands for which game button and publishes key presses as events.
 * setupKey loads a saved map or, failing that, leaves the buttons without keys. startSetup then
 * lets onKey give each new key to the next waiting button until none is left, and saveSetup writes
 * the map and switches to normal use. The functions share one State, whose flags decide how onKey
 * treats a key. An event goes out only while the scene recorded at the latest key press is still
 * current.
 */
#include "game/support/key_controller.h"

#include <cmath>
#include <set>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"

namespace game::keyController {

namespace {

State& st() {
  static State s;
  return s;
}

// Kept outside State so that replacing the state can't lose the id of a registered listener; 0
// means none is registered.
engine::ListenerId& listenerId() {
  static engine::ListenerId id = 0;
  return id;
}

std::vector<KeyRecord> copyRecords(const std::vector<KeyRecord>& list) {
  std::vector<KeyRecord> out;
  out.reserve(list.size());
  for (const auto& r : list) out.push_back(KeyRecord{r.name, r.keyName, r.keyCode, r.isNotController});
  return out;
}

// Records still without a key match nothing. The pointer leads into the list and holds only until
// the list changes.
const KeyRecord* findByKeyName(const std::vector<KeyRecord>& list, const std::string& keyName) {
  for (const auto& r : list)
    if (r.keyName && *r.keyName == keyName) return &r;
  return nullptr;
}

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

nlohmann::json recordToJson(const KeyRecord& r) {
  nlohmann::json j = {{"name", r.name}};
  if (r.keyName) j["keyName"] = *r.keyName;
  if (r.keyCode) j["keyCode"] = *r.keyCode;
  if (r.isNotController) j["isNotController"] = true;
  return j;
}

std::optional<engine::TouchPhase> eventPhase(const engine::Event& e) {
  if (!e.data.is_object()) return std::nullopt;
  auto it = e.data.find("phase");
  if (it == e.data.end() || !it->is_string()) return std::nullopt;
  return engine::touchPhaseFromText(it->get_ref<const std::string&>());
}

std::optional<engine::KeyPhase> eventKeyPhase(const engine::Event& e) {
  if (!e.data.is_object()) return std::nullopt;
  auto it = e.data.find("status_key");
  if (it == e.data.end() || !it->is_string()) return std::nullopt;
  return engine::keyPhaseFromText(it->get_ref<const std::string&>());
}

// More lenient than parseKeyMap: once an object is found under the member, a field that is missing
// or of the wrong type just keeps its default, so the record can come back without its name.
std::optional<KeyRecord> eventKey(const engine::Event& e, const char* member) {
  if (!e.data.is_object()) return std::nullopt;
  auto it = e.data.find(member);
  if (it == e.data.end() || !it->is_object()) return std::nullopt;
  const auto& j = *it;
  KeyRecord r;
  if (auto n = j.find("name"); n != j.end() && n->is_string()) r.name = n->get<std::string>();
  if (auto k = j.find("keyName"); k != j.end() && k->is_string()) r.keyName = k->get<std::string>();
  if (auto c = j.find("keyCode"); c != j.end() && c->is_number_integer()) r.keyCode = c->get<int>();
  if (auto f = j.find("isNotController"); f != j.end() && f->is_boolean()) r.isNotController = f->get<bool>();
  return r;
}

// All or nothing: one unknown or repeated name, or one value of the wrong type, rejects the whole
// text, so the caller never gets half a map.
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
    if (!known.count(r.name) || !seen.insert(r.name).second) return std::nullopt;
    if (auto k = item.find("keyName"); k != item.end() && !k->is_null()) {
      if (!k->is_string()) return std::nullopt;
      r.keyName = k->get<std::string>();
    }
    if (auto c = item.find("keyCode"); c != item.end() && !c->is_null()) {
      // Codes were written as numbers; a whole number that fits is all that can be a code.
      if (!c->is_number()) return std::nullopt;
      double v = c->get<double>();
      // The range is tested before the cast because converting a double that doesn't fit an int is
      // undefined. 30.0 passes as 30, while 30.5 and 3e9 reject the map.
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

// A button without a key is written with nulls, which parseKeyMap reads back as no key.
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
    // The order matters: the defaults supply the button names, then clearKeySetup strips their
    // keys, queues the buttons for learning and takes back the completed flag that setKeyDefault
    // has just set.
    setKeyDefault(defaults);
    clearKeySetup();
  }
  auto& id = listenerId();
  // A repeated setupKey replaces the listener; with two of them each key would be handled twice.
  if (id) engine::rt().input().removeKeyListener(id);
  id = engine::rt().input().addKeyListener([](const engine::KeyEvent& e) { return onKey(e); });
}

// Overwrites by position and never shortens the map: two defaults over a map of three replace the
// first two records and leave the third.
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
  // Copied after the wipe, so the records onKey sends as keyNext carry no old key. Learning itself
  // waits for startSetup.
  s.array_key = copyRecords(s.key_setup);
  s.isCompleteSetup = false;
  s.isStartSetup = false;
}

void startSetup() { st().isStartSetup = true; }

void saveSetup() {
  State& s = st();
  if (s.key_setup.empty()) return;
  writeFile(kFileName, encodeKeyMap(s.key_setup));  // a failed write leaves the map usable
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
  if (P == engine::KeyPhase::Down) s.sceneName = currentScene();

  nlohmann::json ev = {{"keyName", K}, {"status_key", engine::toText(P)}};
  bool publish = true;

  if (s.isStartSetup) {
    if (s.array_key && !s.array_key->empty()) {
      auto& pending = *s.array_key;
      ev["phase"] = "setup";
      // During learning the back keys can't be assigned, and the waiting button stays first in the
      // queue.
      if (K == "back" || K == "deleteBack") {
        ev["result"] = "not_allowed";
        ev["keyNext"] = recordToJson(pending.front());
      } else if (const KeyRecord* same = findByKeyName(s.key_setup, K)) {
        // A key that already belongs to a button is refused, so two buttons can't learn the same
        // one.
        ev["result"] = "identical";
        ev["keyIdentical"] = same->name;
        ev["keyNext"] = recordToJson(pending.front());
      } else {
        // Only the release assigns; if the press did, the release of the same key would be
        // reported as identical. With up and down queued, pressing w reports up, releasing it
        // stores w for up and reports down, and releasing s then empties the queue and gives
        // last_key.
        if (P == engine::KeyPhase::Up) {
          if (KeyRecord* r = findByName(s.key_setup, pending.front().name)) {
            r->keyCode = e.nativeKeyCode;
            r->keyName = K;
          }
          pending.erase(pending.begin());
        }
        if (!pending.empty()) {
          ev["result"] = "set_key";
          ev["keyNext"] = recordToJson(pending.front());
        } else {
          ev["result"] = "last_key";
        }
      }
    } else if (!s.isCompleteSetup) {
      // Nothing is left to learn but the map isn't marked complete yet: keys that belong to a
      // button are reported with it, others are dropped, until saveSetup ends this stage.
      ev["phase"] = "setup";
      ev["result"] = "confirm";
      if (const KeyRecord* r = findByKeyName(s.key_setup, K)) {
        ev["key"] = recordToJson(*r);
      } else {
        publish = false;
      }
    }
  }

  if (s.isCompleteSetup) {
    ev["phase"] = engine::toText(P == engine::KeyPhase::Down ? engine::TouchPhase::Began : engine::TouchPhase::Ended);
    if (const KeyRecord* r = findByKeyName(s.key_setup, K)) {
      ev["key"] = recordToJson(*r);
    } else {
      // A key outside the map goes out under its own name, marked isNotController, so
      // focusNav::read drops it unless called with controllersOnly false.
      ev["key"] = recordToJson(KeyRecord{K, K, e.nativeKeyCode, true});
    }
    publish = true;
  }

  ev["name"] = kEventName;
  // A key released after its scene has gone is nobody's business in the new one.
  if (publish && s.sceneName && *s.sceneName == engine::rt().scenes().currentId()) {
    engine::rt().events().dispatch(engine::Event{kEventName, std::move(ev)});
  }
  return false;
}

void reset() {
  auto& id = listenerId();
  if (id) engine::rt().input().removeKeyListener(id);
  // Set back to 0 so that the next setupKey doesn't try to remove a listener that is already gone.
  id = 0;
  st() = State{};
}

}  // namespace game::keyController

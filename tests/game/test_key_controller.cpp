// SPDX-License-Identifier: GPL-3.0-or-later
// The key controller: modes and transitions, the assignment protocol as the key setup
// scene drives it, key_setup.sys (good, partial and bad files), and scene-bound releases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/support/key_controller.h"
#include "game/support/scene_clock.h"

namespace fs = std::filesystem;
namespace kc = game::keyController;
using nlohmann::json;

namespace {

// Optional members that are unset are left out instead of written as null, so whole-object
// comparisons and count() checks can tell a missing member from a present one. isNotController
// appears only when it is true.
json recordJson(const game::KeyRecord& r) {
  json j = {{"name", r.name}};
  if (r.keyName) j["keyName"] = *r.keyName;
  if (r.keyCode) j["keyCode"] = *r.keyCode;
  if (r.isNotController) j["isNotController"] = true;
  return j;
}

// An event as the key controller's record lays it out (the names and words of key_setup.sys
// and of the setup protocol), so the cases below read as that protocol.
json record(const kc::Event& e) {
  json j = {{"name", "keyController"}, {"keyName", e.keyName}, {"status_key", engine::toText(e.status)}};
  if (e.phase) j["phase"] = *e.phase == kc::Phase::Setup ? "setup" : *e.phase == kc::Phase::Began ? "began" : "ended";
  if (e.result) {
    // The names are indexed by the numeric value of the result, so they must stay in enumerator
    // order and cover each enumerator: a value of 2 reads "set_key".
    static const char* kResults[] = {"not_allowed", "identical", "set_key", "last_key", "confirm"};
    j["result"] = kResults[static_cast<int>(*e.result)];
  }
  if (e.keyIdentical) j["keyIdentical"] = *e.keyIdentical;
  if (e.keyNext) j["keyNext"] = recordJson(*e.keyNext);
  if (e.key) j["key"] = recordJson(*e.key);
  return j;
}

// Gives each test a freshly reset runtime, global state and controller, plus an emptied documents
// folder of its own. One listener turns the controller's events into JSON, which raw(), one() and
// press() hand to the test.
class KeyControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resets come before the folder and the listener are installed, so both are set up on the
    // new state.
    engine::rt().reset();
    game::resetGlobal();
    kc::reset();
    // The process id and the test name keep test processes that run side by side out of each
    // other's files. The folder is removed first in case an earlier run left one with the same
    // name.
    dir = fs::temp_directory_path() / ("reefbite_keys_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    ASSERT_TRUE(engine::rt().files().setDocumentsDir(dir.string()));
    listener.set(kc::listen([this](const kc::Event& e) {
                   events.push_back(record(e));
                   // Returning false leaves the key unclaimed; raw() checks that the input layer
                   // then reports it as unhandled.
                   return false;
                 }),
                 kc::unlisten);
  }
  void TearDown() override {
    kc::reset();
    engine::rt().reset();
    fs::remove_all(dir);
  }

  // std::ofstream creates no folders and fails silently here, so the documents folder must exist
  // before this is called.
  void writeFile(const std::string& text) { std::ofstream(dir / "key_setup.sys") << text; }
  const std::vector<game::KeyRecord>& defaults() { return game::config().key_controller; }

  // One raw key event; returns what the controller published for it.
  std::vector<json> raw(engine::KeyPhase phase, const std::string& name, int code = 7) {
    events.clear();
    EXPECT_FALSE(engine::rt().input().key(phase, name, code));  // never handled
    return events;
  }
  json one(engine::KeyPhase phase, const std::string& name, int code = 7) {
    // EXPECT is used because ASSERT cannot return from a non-void function. With no event the
    // caller gets a null json, on which lookups such as e["phase"] give null, so the test fails
    // its comparison instead of indexing an empty vector.
    auto e = raw(phase, name, code);
    EXPECT_EQ(e.size(), 1u) << engine::toText(phase) << " " << name;
    return e.empty() ? json() : e[0];
  }
  // Press and release of a key during assignment: both events.
  std::pair<json, json> press(const std::string& name, int code = 7) {
    // The press has to come first, because a configured controller drops a release it saw no press
    // for. Both halves must publish exactly one event, so cases where the release is silent use
    // raw() instead.
    json d = one(engine::KeyPhase::Down, name, code);
    json u = one(engine::KeyPhase::Up, name, code);
    return {d, u};
  }

  fs::path dir;
  std::vector<json> events;
  // Declared after events, so it is destroyed before the vector its callback writes to.
  game::ListenerSlot listener;
};

TEST_F(KeyControllerTest, NoFileLeavesTheControllerUnconfigured) {
  kc::setupKey(defaults());
  EXPECT_FALSE(kc::getStageSetup());
  auto first = kc::getKeyFirst();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "left");
  EXPECT_FALSE(first->keyName);
  // array_key is the queue of buttons still waiting for a key: six entries here, empty once the
  // last one is assigned, and unset when a stored map was loaded.
  ASSERT_TRUE(kc::state().array_key);
  EXPECT_EQ(kc::state().array_key->size(), 6u);
  EXPECT_FALSE(kc::state().isStartSetup);
  // The defaults themselves keep their keys.
  EXPECT_EQ(defaults()[4].keyName, "center");

  json e = one(engine::KeyPhase::Down, "left");
  // Comparing the whole object also proves that an unconfigured controller adds no phase, result
  // or key record.
  EXPECT_EQ(e, (json{{"name", "keyController"}, {"keyName", "left"}, {"status_key", "down"}}));
  EXPECT_FALSE(fs::exists(dir / "key_setup.sys"));
}

TEST_F(KeyControllerTest, BadFilesAreNoKeyMap) {
  // The cases run from empty and unparsable text through wrong top-level shapes to bad records: no
  // name, an unknown button, wrong value types, a duplicate button. One bad record rejects the
  // whole file: in the case ending in null, the valid "left" record before it is not kept either.
  const std::vector<std::string> bad = {
      "",
      "   ",
      "not json at all",
      "{\"name\":\"left\"}",
      "[]",
      "[1, 2, 3]",
      "[{\"keyName\":\"left\"}]",
      "[{\"name\":\"jump\",\"keyName\":\"a\"}]",
      "[{\"name\":\"left\",\"keyName\":5}]",
      "[{\"name\":\"left\",\"keyCode\":\"x\"}]",
      "[{\"name\":\"left\",\"keyCode\":1.5}]",
      "[{\"name\":\"left\",\"keyName\":\"a\"},{\"name\":\"left\",\"keyName\":\"b\"}]",
      "[{\"name\":\"left\",\"keyName\":\"a\"}, null]",
      "[{\"name\":\"left\",\"keyName\":\"a\"}",
  };
  std::vector<std::string> logged;
  // The sink holds a reference to the local vector, so it must be removed before the test returns.
  // The loop therefore uses EXPECT, since a failing ASSERT would leave early with the sink still
  // installed.
  engine::setLogSink([&](const std::string& l) { logged.push_back(l); });
  for (const auto& text : bad) {
    kc::reset();
    writeFile(text);
    logged.clear();
    kc::setupKey(defaults());
    EXPECT_FALSE(kc::getStageSetup()) << text;
    EXPECT_EQ(kc::state().key_setup.size(), 6u) << text;
    EXPECT_FALSE(kc::getKeyFirst()->keyName) << text;
    EXPECT_FALSE(logged.empty()) << text;
  }
  engine::setLogSink(nullptr);
}

TEST_F(KeyControllerTest, AStoredMapMakesTheControllerComplete) {
  // Member order is free, and the records may come in any order.
  writeFile(R"([{"keyCode":40,"name":"right","keyName":"d"},{"name":"left","keyName":"a","keyCode":38},
               {"name":"up","keyName":"w","keyCode":1},{"name":"down","keyName":"s","keyCode":2},
               {"name":"select","keyName":"buttonA","keyCode":3},{"name":"back","keyName":"buttonB","keyCode":4}])");
  kc::setupKey(defaults());
  EXPECT_TRUE(kc::getStageSetup());
  EXPECT_FALSE(kc::state().array_key);
  EXPECT_EQ(kc::getKeyFirst()->keyName, "a");
  // The map follows the button order of the defaults, not of the file: "right" is stored first but
  // lands at index 1.
  EXPECT_EQ(kc::state().key_setup[1].name, "right");
  EXPECT_EQ(kc::state().key_setup[1].keyCode, 40);

  // Keys are matched by name, not by code: the raw code is 99, yet the event carries the stored
  // record with code 40.
  json d = one(engine::KeyPhase::Down, "d", 99);
  EXPECT_EQ(d["phase"], "began");
  EXPECT_EQ(d["key"], (json{{"name", "right"}, {"keyName", "d"}, {"keyCode", 40}}));
  EXPECT_EQ(d["status_key"], "down");
  json u = one(engine::KeyPhase::Up, "d", 99);
  EXPECT_EQ(u["phase"], "ended");

  // A key outside the map still reaches listeners, marked as such.
  json o = one(engine::KeyPhase::Down, "left", 1073741904);
  EXPECT_EQ(o["phase"], "began");
  EXPECT_EQ(o["key"],
            (json{{"name", "left"}, {"keyName", "left"}, {"keyCode", 1073741904}, {"isNotController", true}}));
}

TEST_F(KeyControllerTest, APartialFileLeavesTheMissingButtonsWithoutKeys) {
  // A null keyCode counts as absent and is accepted, unlike the string and the fraction among the
  // bad files.
  writeFile(R"([{"name":"up","keyName":"w","keyCode":1},{"name":"left","keyName":"a","keyCode":null}])");
  kc::setupKey(defaults());
  // Two assigned buttons out of six are enough for the controller to count as configured.
  ASSERT_TRUE(kc::getStageSetup());
  const auto& map = kc::state().key_setup;
  ASSERT_EQ(map.size(), 6u);
  std::vector<std::string> names;
  for (const auto& r : map) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"left", "right", "up", "down", "select", "back"}));
  EXPECT_EQ(map[0].keyName, "a");
  EXPECT_FALSE(map[0].keyCode);
  EXPECT_FALSE(map[1].keyName);
  EXPECT_EQ(map[2].keyName, "w");
}

TEST_F(KeyControllerTest, FullAssignmentConfirmAndSave) {
  kc::setupKey(defaults());
  auto [dx, ux] = press("x");
  EXPECT_EQ(ux.count("phase"), 0u);  // unconfigured: no phase
  kc::startSetup();

  // The first button is asked for; a new key's press names it, its release assigns it.
  auto [d1, u1] = press("a", 101);
  EXPECT_EQ(d1["phase"], "setup");
  EXPECT_EQ(d1["result"], "set_key");
  EXPECT_EQ(d1["keyNext"]["name"], "left");
  EXPECT_EQ(u1["result"], "set_key");
  EXPECT_EQ(u1["keyNext"]["name"], "right");
  EXPECT_EQ(kc::state().key_setup[0].keyName, "a");
  EXPECT_EQ(kc::state().key_setup[0].keyCode, 101);

  // The platform back key is never assigned.
  for (const char* back : {"back", "deleteBack"}) {
    auto [d, u] = press(back);
    EXPECT_EQ(d["result"], "not_allowed");
    EXPECT_EQ(u["result"], "not_allowed");
    EXPECT_EQ(u["keyNext"]["name"], "right");
  }

  auto [d2, u2] = press("d", 102);
  EXPECT_EQ(u2["keyNext"]["name"], "up");

  // A key already given to "left" while "up" is asked for.
  auto [di, ui] = press("a");
  // A duplicate key changes nothing: press and release both name the button that owns it, and "up"
  // stays the one asked for.
  for (const json& e : {di, ui}) {
    EXPECT_EQ(e["result"], "identical");
    EXPECT_EQ(e["keyIdentical"], "left");
    EXPECT_EQ(e["keyNext"]["name"], "up");
  }

  press("w", 103);
  press("s", 104);
  press("buttonA", 105);
  auto [dl, ul] = press("buttonB", 106);
  EXPECT_EQ(dl["result"], "set_key");
  // The last press still names "back" as the button asked for; its release empties the queue and
  // so has no next button to report.
  EXPECT_EQ(dl["keyNext"]["name"], "back");
  EXPECT_EQ(ul["result"], "last_key");
  EXPECT_EQ(ul.count("keyNext"), 0u);
  EXPECT_TRUE(kc::state().array_key->empty());
  // An empty queue does not complete the setup. The controller stays in its confirming stage until
  // saveSetup() is called.
  EXPECT_FALSE(kc::getStageSetup());

  // Confirming: only the six assigned keys speak.
  EXPECT_TRUE(raw(engine::KeyPhase::Down, "z").empty());
  EXPECT_TRUE(raw(engine::KeyPhase::Up, "back").empty());
  // A release with no press before it is published while confirming, whereas a configured
  // controller drops it.
  json c = one(engine::KeyPhase::Up, "buttonA");
  EXPECT_EQ(c["phase"], "setup");
  EXPECT_EQ(c["result"], "confirm");
  EXPECT_EQ(c["key"]["name"], "select");

  kc::saveSetup();
  EXPECT_TRUE(kc::getStageSetup());
  auto text = engine::rt().files().read("key_setup.sys");
  ASSERT_TRUE(text);
  json file = json::parse(*text);
  ASSERT_TRUE(file.is_array());
  ASSERT_EQ(file.size(), 6u);
  EXPECT_EQ(file[5], (json{{"name", "back"}, {"keyName", "buttonB"}, {"keyCode", 106}}));

  json b = one(engine::KeyPhase::Down, "w");
  EXPECT_EQ(b["phase"], "began");
  EXPECT_EQ(b["key"]["name"], "up");

  // The next start reads the same map back.
  kc::reset();
  kc::setupKey(defaults());
  EXPECT_TRUE(kc::getStageSetup());
  EXPECT_EQ(kc::state().key_setup[3].keyName, "s");
  EXPECT_EQ(kc::state().key_setup[3].keyCode, 104);
}

TEST_F(KeyControllerTest, ClearingMidAssignmentKeepsTheOldFileForTheNextStart) {
  writeFile(R"([{"name":"left","keyName":"a","keyCode":1}])");
  kc::setupKey(defaults());
  // Clearing affects the map in memory and leaves the file alone. "q" is then assigned but never
  // saved, so the next start reads "a" again.
  kc::clearKeySetup();
  EXPECT_FALSE(kc::getStageSetup());
  EXPECT_FALSE(kc::state().isStartSetup);
  EXPECT_EQ(kc::state().array_key->size(), 6u);
  kc::startSetup();
  press("q");
  EXPECT_EQ(kc::state().key_setup[0].keyName, "q");

  kc::reset();
  kc::setupKey(defaults());
  EXPECT_EQ(kc::getKeyFirst()->keyName, "a");
}

TEST_F(KeyControllerTest, DefaultsCompleteTheMapWithoutWritingIt) {
  kc::setupKey(defaults());
  kc::clearKeySetup();
  kc::setKeyDefault(defaults());
  EXPECT_TRUE(kc::getStageSetup());
  EXPECT_EQ(kc::state().key_setup[4].keyName, "center");
  EXPECT_FALSE(fs::exists(dir / "key_setup.sys"));
  json e = one(engine::KeyPhase::Down, "center");
  EXPECT_EQ(e["key"]["name"], "select");
  // The default record has no key code, and the raw code 7 sent by one() is not filled in for it.
  EXPECT_EQ(e["key"].count("keyCode"), 0u);
}

TEST_F(KeyControllerTest, AReleaseWithoutAPressIsNotPublished) {
  kc::setupKey(defaults());
  kc::setKeyDefault(defaults());
  EXPECT_TRUE(raw(engine::KeyPhase::Up, "left").empty());  // pressed before the controller was listening
}

TEST_F(KeyControllerTest, EmptyMapOperationsDoNothing) {
  // Without setupKey() there are no buttons to ask for, so clearing starts no queue and saving
  // neither completes the map nor writes a file.
  kc::clearKeySetup();
  EXPECT_FALSE(kc::state().array_key);
  kc::saveSetup();
  EXPECT_FALSE(kc::getStageSetup());
  EXPECT_FALSE(fs::exists(dir / "key_setup.sys"));
  EXPECT_FALSE(kc::getKeyFirst());
}

TEST_F(KeyControllerTest, AFailedSaveStillCompletesTheMap) {
  kc::setupKey(defaults());
  kc::startSetup();
  // The six keys go to the buttons in default order, so "c", the third, belongs to "up"; the last
  // check relies on this.
  for (const char* k : {"a", "b", "c", "d", "e", "f"}) press(k);
  // A documents folder that cannot be written: a file stands where the folder should be.
  const fs::path blocker = dir / "blocker";
  std::ofstream(blocker) << "x";
  engine::setLogSink([](const std::string&) {});
  // A folder cannot be created beneath a regular file, so the save that follows has nowhere to
  // write. The result is ignored here, unlike in SetUp().
  engine::rt().files().setDocumentsDir((blocker / "sub").string());
  kc::saveSetup();
  engine::setLogSink(nullptr);
  EXPECT_TRUE(kc::getStageSetup());
  EXPECT_EQ(one(engine::KeyPhase::Down, "c")["key"]["name"], "up");
}

class KeyControllerScenes : public KeyControllerTest {
 protected:
  class Plain : public engine::Scene {};
  void SetUp() override {
    // The base SetUp() resets the runtime, so it has to run before the scenes are registered on
    // it.
    KeyControllerTest::SetUp();
    engine::rt().scenes().registerScene("scripts.a", [] { return std::make_shared<Plain>(); });
    engine::rt().scenes().registerScene("scripts.b", [] { return std::make_shared<Plain>(); });
    engine::rt().scenes().gotoScene("scripts.a");
    engine::rt().tick();
  }
};

TEST_F(KeyControllerScenes, AReleaseAfterTheSceneChangedIsNotPublished) {
  kc::setupKey(defaults());
  kc::setKeyDefault(defaults());
  EXPECT_EQ(one(engine::KeyPhase::Down, "left")["phase"], "began");
  engine::rt().scenes().gotoScene("scripts.b");
  engine::rt().tick();
  ASSERT_EQ(engine::rt().scenes().currentId(), "scripts.b");
  // The press was made in the first scene, so its release is dropped in the second. A new press
  // and release there are published as usual, which shows the dropped key is not left stuck.
  EXPECT_TRUE(raw(engine::KeyPhase::Up, "left").empty());
  EXPECT_EQ(one(engine::KeyPhase::Down, "left")["phase"], "began");
  EXPECT_EQ(one(engine::KeyPhase::Up, "left")["phase"], "ended");
}

TEST_F(KeyControllerScenes, AnAssignmentIsMadeEvenWhenItsReleaseIsNotPublished) {
  kc::setupKey(defaults());
  kc::startSetup();
  one(engine::KeyPhase::Down, "a");
  engine::rt().scenes().gotoScene("scripts.b");
  engine::rt().tick();
  // The listener hears nothing, yet the release still does its work: "left" receives the key and
  // the queue moves on to "right". Code that follows the assignment through events alone would
  // miss this step.
  EXPECT_TRUE(raw(engine::KeyPhase::Up, "a").empty());
  EXPECT_EQ(kc::state().key_setup[0].keyName, "a");
  EXPECT_EQ(kc::state().array_key->front().name, "right");
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's own door: what a run shows from its first tick, what the flags accept, and
// what a held slider writes.
#include <gtest/gtest.h>

#include "test_faults_run.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class DriverFaults : public faults::GameRunTest<> {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    if (IsSkipped()) return;
    // a player who has set up the keys before: loading goes to the menu
    std::ofstream(docs() / "data.txt") << R"({"isGamepad":false})";
  }
  faults::RunResult run(const std::string& script, std::vector<std::string> flags = {}, int limitSec = 120,
                        const std::string& killWhen = "") {
    flags.insert(flags.end(), {"--ads-server", "http://127.0.0.1:9", "--score-server", "http://127.0.0.1:9"});
    return faults::runGame(work_ / "run", docs(), script, flags, limitSec, killWhen);
  }
  json savedFile() const { return json::parse(faults::slurp(docs() / "data.txt"), nullptr, false); }
};

TEST_F(DriverFaults, TheAudioFieldIsThereFromTheFirstTick) {
  auto r = run("dump start.json\nwait 34\ndump final.json\nquit\n");
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  for (const json& d : {readDump("start.json"), r.dump}) {
    ASSERT_TRUE(d.is_object());
    ASSERT_TRUE(d["audio"].is_object()) << d["audio"].dump();
    EXPECT_EQ(d["audio"]["1"]["playing"], false);
  }
}

// A flag value the game cannot use stops the start: a message naming the flag and the value,
// exit code 2, nothing run.
TEST_F(DriverFaults, BadFlagValuesStopTheStartWithAMessage) {
  const std::vector<std::vector<std::string>> cases = {{"--level", "abc"},
                                                       {"--level", "2.5"},
                                                       {"--level", "99"},
                                                       {"--level", "0"},
                                                       {"--level", "-3"},
                                                       {"--level="},
                                                       {"--seed", "-1"},
                                                       {"--seed", "123456789012345678901234567890"},
                                                       {"--ads", "maybe"},
                                                       {"--score-server", "ftp://x"},
                                                       {"--ads-server", "nowhere"},
                                                       {"--window", "10x10"},
                                                       {"--assets", "/no/such/folder"},
                                                       {"--art", "3"},
                                                       {"--frame-cap", "fast"},
                                                       {"--steering", "mouse"}};
  for (const auto& flags : cases) {
    const std::string shown = flags[0] + (flags.size() > 1 ? " " + flags[1] : "");
    SCOPED_TRACE(shown);
    auto r = faults::runGame(work_ / "run", docs(), "dump final.json\nquit\n", flags, 30);
    EXPECT_EQ(r.exitCode, 2) << r.log;
    const std::string name = flags[0].substr(0, flags[0].find('='));
    EXPECT_NE(r.log.find(name), std::string::npos) << r.log;
    if (flags.size() > 1) {
      EXPECT_NE(r.log.find(flags[1]), std::string::npos) << r.log;
    }
    EXPECT_TRUE(r.dump.is_null()) << "the game ran";
  }
  // the last level is one
  auto r = run("until scene scripts.level 30000\ndump final.json\nquit\n", {"--level", "44"});
  EXPECT_EQ(r.exitCode, 0) << faults::tail(r.log);
  EXPECT_EQ(r.dump["global"]["level"], 44);
}

// A volume held on a key is saved when the knob rests (against its end, key still down),
// when the key is let go and when the popup closes; not on every tick it moves. The last
// change is on disk even when the game is killed the moment after.
TEST_F(DriverFaults, AHeldSliderIsSavedWhenItRestsNotEveryTick) {
  const std::string open =
      "until scene scripts.menu 30000\n"
      "wait 1500\n"
      "key press right\nkey press right\nkey press right\nkey press center\n"
      "wait 1000\n"
      "expect popup.kind option\n"
      "key press down\nkey press down\n"
      "expect popup.focus 2\n";
  auto r = run(open +
               "key down right\n"
               "wait 1000\n"
               "dump moving.json\n"
               "wait 4000\n"
               "dump resting.json\n"
               "key up right\n"
               "key press down\n"
               "expect popup.focus 3\n"
               "key down left\n"
               "wait 1000\n"
               "back\n"
               "wait 300\n"
               "dump final.json\n"
               "quit\n");
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  const json moving = readDump("moving.json"), resting = readDump("resting.json");
  ASSERT_TRUE(moving.is_object() && resting.is_object());
  EXPECT_GT(moving["global"]["volumeMusic"].get<double>(), 0.55);
  EXPECT_FALSE(moving["saved"].contains("volumeMusic")) << "saved while it moved: " << moving["saved"].dump();
  EXPECT_EQ(resting["global"]["volumeMusic"], 1.0);
  EXPECT_EQ(resting["saved"]["volumeMusic"], 1.0) << "not saved once it rested";
  ASSERT_TRUE(r.dump.is_object());
  EXPECT_EQ(r.dump["overlay"], nullptr);
  const double sound = r.dump["global"]["volumeSound"].get<double>();
  EXPECT_LT(sound, 0.95);
  EXPECT_EQ(savedFile()["volumeSound"], sound) << "not saved when the popup closed";

  // let go and killed at once
  fs::remove(docs() / "data.txt");
  std::ofstream(docs() / "data.txt") << R"({"isGamepad":false})";
  auto killed = run(open +
                        "key down right\n"
                        "wait 1000\n"
                        "key up right\n"
                        "dump final.json\n"
                        "dump written.json\n"
                        "wait 3600000\n",
                    {}, 120, "written.json");
  EXPECT_NE(killed.exitCode, 0) << "the run should have been killed";
  ASSERT_TRUE(killed.dump.is_object()) << faults::tail(killed.log);
  const double music = killed.dump["global"]["volumeMusic"].get<double>();
  EXPECT_GT(music, 0.55);
  EXPECT_EQ(savedFile()["volumeMusic"], music);
}

}  // namespace

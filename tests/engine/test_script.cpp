// SPDX-License-Identifier: GPL-3.0-or-later
// The headless driver: script parsing and its errors, dump paths and comparisons, running a
// script against the runtime, and flag parsing.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/driver/app.h"
#include "engine/driver/script.h"
#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

// Tests the headless driver from script text to exit code. Parsing gives a list of commands, or an
// error and no commands; a runner then steps the runtime through them, looking up dump fields by
// dotted path and comparing them as text. The run tests mostly go through play() and check its 0
// or 1 along with what reached the listeners and the log. A failed command is remembered while the
// run goes on, whereas quit and an exit request end it. Running in slices and command-line flags
// have tests of their own.
TEST(ScriptParse, AcceptsEveryCommand) {
  auto p = parseScript(
      "# comment\n"
      "\n"
      "wait 500\n"
      "until scene scripts.menu\n"
      "until global.level 3 2000\n"
      "key down left\n"
      "key press center 13\n"
      "back\n"
      "touch began 10.5 20\n"
      "tap 400 240\n"
      "screenshot out.png\n"
      "dump out.json\n"
      "expect texts.0 Level  1 \r\n"
      "focus lost\n"
      "quit\n");
  ASSERT_FALSE(p.error) << p.error->message;
  ASSERT_EQ(p.commands.size(), 13u);
  auto& c = p.commands;
  EXPECT_EQ(c[0].ms, 500);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].value, "scripts.menu");
  EXPECT_EQ(c[1].ms, 60000);
  EXPECT_EQ(c[2].value, "3");
  EXPECT_EQ(c[2].ms, 2000);
  EXPECT_EQ(c[4].code, 13);
  EXPECT_EQ(c[6].x, 10.5);
  EXPECT_EQ(c[10].value, "Level  1");  // the rest of the line, inner spaces kept
  EXPECT_EQ(c[11].kind, ScriptCommand::Kind::Focus);
  EXPECT_FALSE(c[11].gained);
  EXPECT_EQ(c[12].kind, ScriptCommand::Kind::Quit);
}

TEST(ScriptParse, MalformedLinesGiveTheirLineNumber) {
  // Each text has one bad line: an argument missing or left over, a wrong word or number, or an
  // unknown command. Lines count from 1, comments and blanks included, so the bad tap after two
  // such lines is on 3.
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"wait\n", 1},          {"wait 1\nwait soon\n", 2},
      {"wait -5\n", 1},       {"wait 1 2\n", 1},
      {"until scene\n", 1},   {"key hold left\n", 1},
      {"key down\n", 1},      {"key down left x\n", 1},
      {"back now\n", 1},      {"touch pressed 1 2\n", 1},
      {"touch began 1\n", 1}, {"# fine\n\ntap 1 y\n", 3},
      {"screenshot\n", 1},    {"dump a b\n", 1},
      {"expect scene\n", 1},  {"quit 0\n", 1},
      {"jump 3\n", 1},        {"focus\n", 1},
      {"focus away\n", 1},
  };
  for (auto& c : cases) {
    auto p = parseScript(c.text);
    ASSERT_TRUE(p.error) << c.text;
    EXPECT_EQ(p.error->line, c.line) << c.text;
    EXPECT_FALSE(p.error->message.empty());
    // One bad line drops the whole script: the good "wait 1" before "wait soon" is not kept
    // either, so no half of a script can run.
    EXPECT_TRUE(p.commands.empty());
  }
}

TEST(ScriptDump, FieldsAndCompactValues) {
  nlohmann::json d = {{"global", {{"level", 3}, {"isPause", false}, {"speed", 0.5}}},
                      {"audio", {{"1", {{"sound", "nhacnen1"}}}}},
                      {"texts", {"READY", "Level 1"}},
                      {"whole", 3.0}};
  EXPECT_EQ(dumpField(d, "global.level"), 3);
  // A path part is a key in an object and an index in an array: this 1 is a key, while the one in
  // texts.1 picks the second element.
  EXPECT_EQ(dumpField(d, "audio.1.sound"), "nhacnen1");
  EXPECT_EQ(dumpField(d, "texts.1"), "Level 1");
  EXPECT_TRUE(dumpField(d, "texts.2").is_null());
  // A lookup that fails part of the way down also gives null, so a script can expect null for
  // something that is absent.
  EXPECT_TRUE(dumpField(d, "global.missing.deeper").is_null());
  EXPECT_TRUE(valueMatches(dumpField(d, "global.level"), "3"));
  EXPECT_TRUE(valueMatches(dumpField(d, "global.isPause"), "false"));
  EXPECT_TRUE(valueMatches(dumpField(d, "global.speed"), "0.5"));
  // A whole double is written without its fraction, so 3.0 matches 3.
  EXPECT_TRUE(valueMatches(dumpField(d, "whole"), "3"));
  EXPECT_TRUE(valueMatches(dumpField(d, "texts.1"), "Level 1"));
  EXPECT_TRUE(valueMatches(dumpField(d, "nothing"), "null"));
  EXPECT_FALSE(valueMatches(dumpField(d, "global.level"), "4"));
  // Strings are compared bare; quotes in the expected text count as part of it.
  EXPECT_FALSE(valueMatches(dumpField(d, "texts.1"), "\"Level 1\""));
  // The keys come out sorted, as nlohmann::json keeps its objects, not in the order they were
  // given.
  EXPECT_EQ(compactValue(d["global"]), R"({"isPause":false,"level":3,"speed":0.5})");
}

// Runs scripts against a headless runtime. The engine's own dump providers are registered for each
// test, next to any the test adds.
class ScriptRun : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt().setHeadless(true);
    registerEngineDumpProviders();
  }
  int play(const std::string& text) {
    auto p = parseScript(text);
    // EXPECT, because ASSERT returns without a value and does not compile in a function that
    // returns int.
    EXPECT_FALSE(p.error);
    ScriptRunner r;
    return r.run(p.commands);
  }
};

TEST_F(ScriptRun, WaitsTapsKeysAndExpects) {
  int counter = 0;
  // Asked anew for each lookup, so the script sees the counter as it is at that moment.
  rt().dumpProviders().add("game", [&] { return nlohmann::json{{"counter", counter}}; });
  rt().addEnterFrame([&] { ++counter; });
  auto r = Rect::create(nullptr, 100, 100, 50, 50);
  std::vector<std::string> touches;
  r->addTouchListener([&](TouchEvent& e) {
    touches.push_back(toText(e.phase));
    return true;
  });
  std::vector<std::string> keys;
  rt().input().addKeyListener([&](const KeyEvent& e) {
    keys.push_back(e.keyName + ":" + engine::toText(e.phase) + ":" + std::to_string(e.nativeKeyCode));
    return false;
  });
  Text::create(nullptr, "Hello", 400, 40, "", 20);
  auto hidden = Text::create(nullptr, "Hidden", 400, 80, "", 20);
  hidden->isVisible = false;
  // 1000 ms at about 33.3 ms a tick is 30 enterFrame calls. until stops on the first tick that
  // matches, so the counter is exactly 45 afterwards. The hidden text is left out of texts, which
  // makes texts.1 null.
  EXPECT_EQ(play("wait 1000\n"
                 "expect game.counter 30\n"
                 "until game.counter 45\n"
                 "expect game.counter 45\n"
                 "tap 100 100\n"
                 "key press left 7\n"
                 "back\n"
                 "expect texts.0 Hello\n"
                 "expect texts.1 null\n"
                 "expect nosuch null\n"),
            0);
  EXPECT_EQ(touches, (std::vector<std::string>{"began", "ended"}));
  // A press is a down and an up with the same code. back names no code in the script and arrives
  // as 27.
  EXPECT_EQ(keys, (std::vector<std::string>{"left:down:7", "left:up:7", "back:down:27", "back:up:27"}));
}

// Each phase word of a script line reaches the listeners as that phase, and no other.
TEST_F(ScriptRun, EveryPhaseWordArrivesAsItsPhase) {
  // Spans 75 to 125 both ways, so the moves to 110 below stay inside it.
  auto r = Rect::create(nullptr, 100, 100, 50, 50);
  std::vector<TouchPhase> touches;
  r->addTouchListener([&](TouchEvent& e) {
    touches.push_back(e.phase);
    return true;
  });
  std::vector<KeyPhase> keys;
  rt().input().addKeyListener([&](const KeyEvent& e) {
    keys.push_back(e.phase);
    return false;
  });
  EXPECT_EQ(play("touch began 100 100\n"
                 "touch moved 110 100\n"
                 "touch ended 110 100\n"
                 "touch began 100 100\n"
                 "touch cancelled 100 100\n"
                 "key down left\n"
                 "key up left\n"),
            0);
  EXPECT_EQ(touches, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended,
                                              TouchPhase::Began, TouchPhase::Cancelled}));
  EXPECT_EQ(keys, (std::vector<KeyPhase>{KeyPhase::Down, KeyPhase::Up}));
}
TEST_F(ScriptRun, FailuresSetTheExitCodeButTheRunGoesOn) {
  int after = 0;
  rt().dumpProviders().add("x", [&] { return nlohmann::json(1); });
  rt().addEnterFrame([&] { ++after; });
  EXPECT_EQ(play("expect x 2\nwait 100\n"), 1);
  // The failed expect did not stop the script: the wait still ran its 100 ms, which is three
  // ticks.
  EXPECT_EQ(after, 3);
  EXPECT_EQ(logsContaining("script line 1: expect x: it is 1, expected 2"), 1);
  double before = rt().clock().now();
  EXPECT_EQ(play("until x 5 500\n"), 1);
  // The timeout counts from the start of the until line, not from the clock's zero, and may be off
  // by up to a tick.
  EXPECT_NEAR(rt().clock().now() - before, 500, kTickMs);
  EXPECT_EQ(logsContaining("timed out"), 1);
}

TEST_F(ScriptRun, QuitAndExitRequestsStopTheScript) {
  int n = 0;
  rt().addEnterFrame([&] {
    // n counts on across both scripts: 3 ticks in the first, then 7 more in the second until the
    // exit request.
    if (++n == 10) rt().requestExit();
  });
  EXPECT_EQ(play("wait 100\nquit\nwait 1000\n"), 0);
  EXPECT_EQ(n, 3);
  // The expect would fail and give 1, so a result of 0 shows that it was not run.
  EXPECT_EQ(play("wait 100000\nexpect scene nowhere\n"), 0);  // the app ended during the wait
  EXPECT_EQ(n, 10);
}

TEST_F(ScriptRun, DumpAndScreenshotFiles) {
  auto dir = tempDir("script-files");
  rt().scenes().registerScene("s", [] { return std::make_shared<Scene>(); });
  rt().scenes().gotoScene("s");
  EXPECT_EQ(play("dump " + dir + "/d.json\nscreenshot " + dir + "/s.png\n"), 0);
  std::ifstream in(dir + "/d.json");
  // With exceptions turned off, a broken dump gives a discarded value, which the assert below
  // catches.
  auto j = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(j.is_discarded());
  EXPECT_EQ(j["scene"], "s");
  EXPECT_TRUE(j["overlay"].is_null());
  EXPECT_EQ(j["display"]["dxScale"], 1.0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/s.png"));
  // A file that cannot be written is a failed command with result 1, not an exception.
  EXPECT_EQ(play("screenshot /nonexistent-dir/s.png\n"), 1);
}

TEST_F(ScriptRun, InFlightRequestsKeepTheClockToRealTime) {
  // Marks a request as in flight until ioEnd. Meanwhile the script must not outrun real time, or
  // its waits would be over before an answer could arrive.
  rt().ioBegin();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(play("wait 300\n"), 0);
  double real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rt().ioEnd();
  EXPECT_GE(real, 250);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(play("wait 3000\n"), 0);
  real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(real, 1500);  // nothing in flight: as fast as it can
}

TEST(Flags, ParsesEngineAndGameFlags) {
  AppConfig cfg;
  cfg.name = "reefbite";
  // In order: the flag's name, its help text, the key its value is stored under, whether it takes
  // a value, and the placeholder shown in the help. Name and key can differ: --score-server fills
  // scoreServer.
  cfg.flags = {{"level", "go to level N", "level", true, "N"},
               {"autoplay", "the autopilot steers", "autoplay", false, ""},
               {"score-server", "score server", "scoreServer", true, "URL"}};
  // A value may be the next argument or follow an equals sign. A flag that takes none is stored as
  // "true".
  auto f = parseFlags(
      {"--headless", "--seed", "42", "--level=7", "--autoplay", "--score-server", "http://x", "--window", "1280x720"},
      cfg);
  ASSERT_TRUE(f.error.empty()) << f.error;
  EXPECT_EQ(f.values["headless"], "true");
  EXPECT_EQ(f.values["seed"], "42");
  EXPECT_EQ(f.values["level"], "7");
  EXPECT_EQ(f.values["autoplay"], "true");
  EXPECT_EQ(f.values["scoreServer"], "http://x");
  EXPECT_EQ(f.values["window"], "1280x720");
  // In turn: an unknown flag, a missing value, two values of the wrong form, a value for a flag
  // that takes none, and an argument that is no flag.
  for (auto bad : std::vector<std::vector<std::string>>{
           {"--nope"}, {"--seed"}, {"--seed", "x"}, {"--window", "big"}, {"--autoplay=1"}, {"stray"}}) {
    EXPECT_FALSE(parseFlags(bad, cfg).error.empty()) << bad[0];
  }
  EXPECT_TRUE(parseFlags({"--help"}, cfg).help);
  auto help = helpText(cfg);
  for (auto name : {"--headless", "--script FILE", "--level N", "--score-server URL", "--version"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

// The browser runs a script in slices, one per frame: a slice of no time at all still moves
// the run on by a tick, and the sliced run ends where the whole run ends, with its failures.
TEST_F(ScriptRun, ResumedInSlicesTheScriptEndsAsAWholeRunDoes) {
  int counter = 0;
  rt().dumpProviders().add("game", [&] { return nlohmann::json{{"counter", counter}}; });
  rt().addEnterFrame([&] { ++counter; });
  // Traced: 500 ms is 15 ticks, the until goes on to 40, and the two expects take no tick, the
  // second failing. The next until times out after 300 ms, 9 ticks, at 49, and the last wait adds
  // 3 to make 52.
  auto p = parseScript(
      "wait 500\nuntil game.counter 40\nexpect game.counter 40\nexpect game.counter 1\n"
      "until game.counter 9999 300\nwait 100\nexpect game.counter 52\n");
  ASSERT_FALSE(p.error);
  // Keeps its place in the script between calls, so one runner has to see the whole run through
  // with the same commands.
  ScriptRunner r;
  // Starts at 1 because the final resume, the one that returns true, ends the loop without being
  // counted in it.
  int slices = 1;
  while (!r.resume(p.commands, 0)) ++slices;
  EXPECT_EQ(counter, 52);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(logsContaining("expect game.counter: it is 40, expected 1"), 1);
  EXPECT_EQ(logsContaining("until game.counter timed out"), 1);
  EXPECT_GE(slices, 50);                 // about one tick a slice: the page gets control back in between
  EXPECT_TRUE(r.resume(p.commands, 0));  // ended: nothing runs again
  EXPECT_EQ(counter, 52);
}

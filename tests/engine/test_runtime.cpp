// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime's own rules: tick order, enterFrame, systems, deferred work, events, settings,
// random numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/json.h"
#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

// Runs one runtime through the fixture's rt() and checks the order and edge cases of its parts:
// the callbacks of a tick, listener lists changed while they are being run, the seeded random
// generator, and settings layered from defaults, a file, the environment and flags. The callback
// tests collect what ran in a local vector or counter and compare it whole, so an extra call fails
// just as a missing one does. The last test needs no runtime: it feeds text straight to the JSON
// depth check and the parser.
class RuntimeTest : public EngineTest {};

struct Recorder : System {
  // Not owned. The vector must outlive the runtime's use of this system, because shutdown() still
  // writes to it on a reset.
  std::vector<std::string>* out;
  explicit Recorder(std::vector<std::string>* o) : out(o) {}
  void beforeTick() override { out->push_back("before"); }
  void afterTick() override { out->push_back("after"); }
  void shutdown() override { out->push_back("shutdown"); }
};

TEST_F(RuntimeTest, TickOrder) {
  std::vector<std::string> order;
  rt().addSystem(std::make_shared<Recorder>(&order));
  rt().addEnterFrame([&] { order.push_back("enterFrame"); });
  // A delay of 0 here and a tween time of 0 below make both come due in the first tick, so a
  // single tick() shows the whole order.
  rt().timers().performWithDelay(0, [&](int) { order.push_back("timer"); });
  rt().tweens().value(0, 1, {.time = 0}, [&](double) { order.push_back("tween"); });
  // Queued during enterFrame, yet it lands last: deferred work waits until the systems' afterTick
  // has run.
  rt().addEnterFrame([&] { rt().defer([&] { order.push_back("deferred"); }); });
  rt().tick();
  EXPECT_EQ(order, (std::vector<std::string>{"before", "enterFrame", "timer", "tween", "after", "deferred"}));
  order.clear();
  rt().reset();
  EXPECT_EQ(order, (std::vector<std::string>{"shutdown"}));
}

TEST_F(RuntimeTest, EnterFrameRemovalInsideDispatch) {
  int a = 0, b = 0;
  // Declared ahead of both listeners because the first captures it by reference. It gets its real
  // value before any tick runs.
  ListenerId idb = 0;
  ListenerId ida = rt().addEnterFrame([&] {
    ++a;
    // Ticks 2 and 3 repeat this with an id that is already gone, so that has to be harmless.
    rt().removeEnterFrame(idb);  // b never runs
  });
  idb = rt().addEnterFrame([&] { ++b; });
  ticks(3);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 0);
  rt().removeEnterFrame(ida);
  ticks(3);
  EXPECT_EQ(a, 3);
}

TEST_F(RuntimeTest, EventsRunInOrderAndStopWhenHandled) {
  std::vector<int> seen;
  ListenerId second = 0;
  rt().events().add("keyController", [&](const Event& e) {
    seen.push_back(1);
    // Takes out a listener that is still to come in the same dispatch. It must be skipped at once,
    // which is why 2 is missing from seen.
    rt().events().remove(second);
    return e.data.value("stop", false);
  });
  second = rt().events().add("keyController", [&](const Event&) {
    seen.push_back(2);
    return false;
  });
  rt().events().add("keyController", [&](const Event&) {
    seen.push_back(3);
    return true;
  });
  rt().events().add("other", [&](const Event&) {
    seen.push_back(99);
    return false;
  });
  EXPECT_TRUE(rt().events().dispatch({"keyController", {{"stop", false}}}));
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));
  seen.clear();
  // With stop true the first listener handles the event itself, so 3 is not reached.
  EXPECT_TRUE(rt().events().dispatch({"keyController", {{"stop", true}}}));
  EXPECT_EQ(seen, (std::vector<int>{1}));
  EXPECT_EQ(rt().events().listenerCount("keyController"), 2u);
}

TEST_F(RuntimeTest, RandomIsInclusiveAndRepeatable) {
  auto& r = rt().random();
  r.seed(7);
  std::vector<int> first;
  bool lo = false, hi = false;
  for (int i = 0; i < 2000; ++i) {
    int v = r.random(1, 4);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 4);
    lo |= v == 1;
    hi |= v == 4;
    if (i < 20) first.push_back(v);
  }
  EXPECT_TRUE(lo && hi);
  // Starts the sequence from 7 again, so these 20 draws must equal the ones kept in first.
  r.fixSeed(7);
  r.seedFromClock();  // ignored once the seed is fixed
  for (int i = 0; i < 20; ++i) EXPECT_EQ(r.random(1, 4), first[i]);
  EXPECT_EQ(r.random(5, 5), 5);
  int v = r.random(9, 3);  // either order
  EXPECT_TRUE(v >= 3 && v <= 9);
}

TEST_F(RuntimeTest, SettingsLayers) {
  auto dir = tempDir("settings");
  { std::ofstream(dir + "/settings.json") << R"({"score-server": "http://file", "volume": 0.5, "fast": true})"; }
  auto& s = rt().settings();
  s.setDefault("score-server", "http://default");
  s.setDefault("ads-server", "http://ads-default");
  s.setDefault("level", "1");
  ASSERT_TRUE(s.loadFile(dir + "/settings.json"));
  EXPECT_EQ(s.getOr("score-server", ""), "http://file");
  EXPECT_EQ(s.getDouble("volume"), 0.5);
  EXPECT_TRUE(s.getBool("fast"));
  ::setenv("TESTAPP_SCORE_SERVER", "http://env", 1);
  ::setenv("TESTAPP_ADS_SERVER", "http://ads-env", 1);
  s.loadEnvironment("TESTAPP");
  EXPECT_EQ(s.getOr("score-server", ""), "http://env");
  // score-server has now climbed from file to environment to flag, each hiding the layer below,
  // while ads-server has no flag and keeps its environment value.
  s.set("score-server", "http://flag", Settings::Layer::Flag);
  EXPECT_EQ(s.getOr("score-server", ""), "http://flag");
  EXPECT_EQ(s.getOr("ads-server", ""), "http://ads-env");
  EXPECT_EQ(s.getInt("level"), 1);
  // Text that is no number gives nullopt, not 0, so a caller can tell the two apart.
  EXPECT_EQ(s.getInt("score-server"), std::nullopt);
  EXPECT_EQ(Settings::envName("REEFBITE", "score-server"), "REEFBITE_SCORE_SERVER");
  ::unsetenv("TESTAPP_SCORE_SERVER");
  ::unsetenv("TESTAPP_ADS_SERVER");
}

TEST_F(RuntimeTest, BadSettingsFileIsLoggedAndIgnored) {
  auto dir = tempDir("settings-bad");
  rt().settings().setDefault("k", "v");
  // the deep one is the same object nested past the limit, with k at the top
  const std::string deep = "{\"k\":\"deep\",\"x\":" + std::string(50000, '[') + std::string(50000, ']') + "}";
  for (const std::string& bad : {std::string("{ not json"), deep}) {
    { std::ofstream(dir + "/settings.json") << bad; }
    EXPECT_FALSE(rt().settings().loadFile(dir + "/settings.json"));
  }
  // A missing file counts as success and logs nothing, so the log count below is 2, one for each
  // bad text.
  EXPECT_TRUE(rt().settings().loadFile(dir + "/missing.json"));
  EXPECT_EQ(rt().settings().getOr("k", ""), "v");
  EXPECT_EQ(logsContaining("not a JSON object"), 2);
}

// Outside JSON is refused past a fixed nesting depth before any value is built; brackets in
// strings (escaped quotes included) are text, not nesting.
TEST(JsonDepth, RefusesOnlyWhatNestsTooDeep) {
  // Wraps inner in n levels, arrays at even i and objects at odd i, then closes them in reverse:
  // nest(3) gives [{"a":[0]}].
  auto nest = [](int n, const std::string& inner = "") {
    std::string s;
    for (int i = 0; i < n; ++i) s += i % 2 ? "{\"a\":" : "[";
    s += inner.empty() ? "0" : inner;
    for (int i = n - 1; i >= 0; --i) s += i % 2 ? "}" : "]";
    return s;
  };
  struct Case {
    std::string text;
    // within is the answer of the depth check alone, parses whether parseJson gives a value. The
    // last row tells them apart: it nests one deep, but its extra closers are not JSON.
    bool within, parses;
  } cases[] = {
      {nest(kMaxJsonDepth), true, true},
      {nest(kMaxJsonDepth + 1), false, false},
      {nest(kMaxJsonDepth, "\"[[[[{{{{\\\"[[[[\""), true, true},
      {"{\"a\":\"" + std::string(100, '[') + "\"}", true, true},
      {std::string(kMaxJsonDepth + 1, '['), false, false},
      // closers buy no depth back; the parser refuses the text anyway
      {std::string(200000, ']') + std::string(kMaxJsonDepth + 1, '['), false, false},
      {"[" + std::string(200000, ']'), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(jsonDepthWithin(c.text), c.within);
    EXPECT_EQ(!parseJson(c.text).is_discarded(), c.parses);
  }
}

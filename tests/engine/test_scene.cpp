// SPDX-License-Identifier: GPL-3.0-or-later
// Scene manager: hook order, effects on the virtual clock, overlays and their modality.
#include <gtest/gtest.h>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {
// Checks the scene manager by what it makes scenes do: probe scenes append their hooks and touches
// to this one shared log, and the tests compare it after a scene change, an overlay or a step of
// the virtual clock. A change without an effect runs its hooks within the call. With an effect,
// those up to willShow run at once, and didHide and didShow wait until the clock has played the
// effect out. SetUp empties the log for each test, and later clears drop the steps a test does not
// look at.
std::vector<std::string> hooks;

// Logs each hook as the scene's name, a dot and the hook, so that several scenes can share one log
// and still be told apart.
class Probe : public Scene {
 public:
  explicit Probe(std::string n) : n_(std::move(n)) {}
  void create(const nlohmann::json& p) override {
    // A parameter k is added after a colon, which shows that the params got through: {"k": "v"}
    // gives a.create:v. It has to be a string, as get throws on another type.
    hooks.push_back(n_ + ".create" + (p.contains("k") ? ":" + p["k"].get<std::string>() : ""));
    // Centred on 400,240 and 800 by 480 in size, it covers 0 to 800 by 0 to 480, so a touch that
    // reaches this scene there hits it.
    auto r = Rect::create(view(), 400, 240, 800, 480);
    r->addTouchListener([this](TouchEvent& e) {
      if (e.phase == engine::TouchPhase::Began) hooks.push_back(n_ + ".touch");
      return true;
    });
  }
  void willShow(const nlohmann::json&) override { hooks.push_back(n_ + ".willShow"); }
  void didShow(const nlohmann::json&) override { hooks.push_back(n_ + ".didShow"); }
  void willHide() override { hooks.push_back(n_ + ".willHide"); }
  void didHide() override { hooks.push_back(n_ + ".didHide"); }
  void destroy() override { hooks.push_back(n_ + ".destroy"); }
  void overlayBegan(const std::string& id, const nlohmann::json&) override {
    hooks.push_back(n_ + ".overlayBegan:" + id);
  }
  void overlayEnded(const std::string& id) override { hooks.push_back(n_ + ".overlayEnded:" + id); }
  bool backPressed() override {
    hooks.push_back(n_ + ".back");
    return true;
  }
  std::string n_;
};
}  // namespace

class SceneTest : public EngineTest {
 protected:
  // Registers factories, not scenes: each call makes a new Probe, so a scene that was destroyed
  // starts fresh when it is loaded again. The captured id points to a string literal and so
  // outlives the loop.
  void SetUp() override {
    EngineTest::SetUp();
    hooks.clear();
    for (const char* id : {"a", "b", "pop", "pop2"})
      rt().scenes().registerScene(id, [id] { return std::make_shared<Probe>(id); });
  }
  SceneManager& sm() { return rt().scenes(); }
};

TEST_F(SceneTest, GotoHookOrderWithoutEffect) {
  EXPECT_TRUE(sm().gotoScene("a", {.params = {{"k", "v"}}}));
  EXPECT_EQ(hooks, (std::vector<std::string>{"a.create:v", "a.willShow", "a.didShow"}));
  hooks.clear();
  EXPECT_TRUE(sm().gotoScene("b"));
  // The two scenes interleave: the old one hears willHide before the new one is created, and
  // didHide only after the new one's willShow.
  EXPECT_EQ(hooks, (std::vector<std::string>{"a.willHide", "b.create", "b.willShow", "a.didHide", "b.didShow"}));
  EXPECT_EQ(sm().currentId(), "b");
  EXPECT_FALSE(sm().gotoScene("b"));  // already there
  EXPECT_FALSE(sm().gotoScene("nowhere"));
  // Back again: a is still loaded, so no second create.
  hooks.clear();
  sm().gotoScene("a");
  EXPECT_EQ(hooks, (std::vector<std::string>{"b.willHide", "a.willShow", "b.didHide", "a.didShow"}));
}

TEST_F(SceneTest, FadeRunsOnTheClockAndBlocksTouches) {
  sm().gotoScene("a");
  hooks.clear();
  sm().gotoScene("b", {.effect = "fade", .time = 400});
  EXPECT_EQ(hooks, (std::vector<std::string>{"a.willHide", "b.create", "b.willShow"}));
  EXPECT_TRUE(sm().isTransitioning());
  // The new scene counts as current from the start of the change, not from the end of the effect.
  EXPECT_EQ(sm().currentId(), "b");
  rt().input().touch(engine::TouchPhase::Began, 400, 240);  // swallowed while the scenes move
  // The fade has two halves: a goes out in the first 200 ms, b comes in over the next 200. At 300
  // ms b is therefore near 0.5, with some slack for where the ticks fall.
  advance(200);
  EXPECT_NEAR(sm().get("a")->view()->alpha, 0, 1e-9);
  EXPECT_EQ(sm().get("b")->view()->alpha, 0);
  advance(100);
  EXPECT_NEAR(sm().get("b")->view()->alpha, 0.5, 0.1);
  advance(200);
  EXPECT_FALSE(sm().isTransitioning());
  // No b.touch or a.touch in the log: the touch sent at the start was dropped, not kept for later.
  EXPECT_EQ(hooks, (std::vector<std::string>{"a.willHide", "b.create", "b.willShow", "a.didHide", "b.didShow"}));
  EXPECT_EQ(sm().get("b")->view()->alpha, 1);
  EXPECT_FALSE(sm().get("a")->view()->isVisible);
  rt().input().touch(engine::TouchPhase::Began, 400, 240);
  EXPECT_EQ(hooks.back(), "b.touch");
}

// What a go-to effect, a tween and a timer do is counted from their own start: begun late in
// the clock's life (another try at a level, an hour into a session) they play out tick for
// tick, to the last bit, as they do at its start.
TEST_F(SceneTest, EffectsTweensAndTimersPlayTheSameWhateverTheClocksAge) {
  // What one run did, counted in ticks from its own start, so that runs begun at different clock
  // ages can be compared.
  struct Trace {
    std::vector<double> x;   // the tween's value after each tick
    std::vector<int> fired;  // ticks the timer fired on
    int effectTicks = 0;     // ticks until the fade was over
    // Compares the doubles exactly, with no tolerance; this is what holds the runs to the last
    // bit.
    bool operator==(const Trace&) const = default;
  };
  // Starts a tween, a timer and a fade in the same tick and steps 20 ticks, about 667 ms. That
  // covers the tween's 50 + 400 ms and the fade's 400, so neither runs on into the next round.
  auto play = [&](bool toB) {
    Trace t;
    auto r = Rect::create(nullptr, 0, 0, 10, 10);
    rt().tweens().to(r, {.x = 0.7}, {.time = 400, .delay = 50, .easing = Easing::OutQuad});
    int tick = 0;
    // Captures the locals t and tick by reference, so its last firing has to come before play
    // returns. Six firings 50 ms apart take about 300 ms of the 667.
    rt().timers().performWithDelay(
        50, [&](int) { t.fired.push_back(tick); }, 6);
    sm().gotoScene(toB ? "b" : "a", {.effect = "fade", .time = 400});
    for (tick = 1; tick <= 20; ++tick) {
      rt().tick();
      t.x.push_back(r->x);
      // Keeps the first tick on which the fade was over. 0 can mean "not yet" because ticks count
      // from 1.
      if (!t.effectTicks && !sm().isTransitioning()) t.effectTicks = tick;
    }
    return t;
  };
  sm().gotoScene("a");
  const Trace first = play(true);
  // 400 ms at about 33.3 ms a tick makes 12. The later runs are only compared with this one.
  EXPECT_EQ(first.effectTicks, 12);
  // The first run ended on b, so the next must go to a. The target alternates because going to the
  // current scene is refused and would start no fade.
  bool toB = false;
  // The gaps are 1, 4, 13, 40 and so on up to 29524, ten in all, so the last run begins more than
  // 44000 ticks into the clock's life.
  for (int age = 1; age < 40000; age = age * 3 + 1) {
    ticks(age);
    EXPECT_EQ(play(toB), first) << "begun at tick " << rt().clock().ticks();
    toB = !toB;
  }
}

TEST_F(SceneTest, SlideEffectsPutViewsBack) {
  sm().gotoScene("a");
  for (const char* e : {"slideLeft", "slideRight", "slideUp", "slideDown", "crossFade", "fromTop"}) {
    std::string next = sm().currentId() == "a" ? "b" : "a";
    sm().gotoScene(next, {.effect = e, .time = 300});
    advance(150);
    auto v = sm().get(next)->view();
    // Which of the three differs half-way depends on the effect. Afterwards all three must be
    // exactly at rest, because the view stays loaded and is shown again in a later round.
    EXPECT_TRUE(v->x != 0 || v->y != 0 || v->alpha < 1) << e;
    advance(300);
    EXPECT_EQ(v->x, 0) << e;
    EXPECT_EQ(v->y, 0) << e;
    EXPECT_EQ(v->alpha, 1) << e;
    EXPECT_EQ(sm().currentId(), next);
  }
}

TEST_F(SceneTest, LoadRemoveAndPurge) {
  // Loading creates the scene but leaves it hidden, with no willShow or didShow.
  EXPECT_TRUE(sm().loadScene("b", {{"k", "pre"}}));
  EXPECT_EQ(hooks, (std::vector<std::string>{"b.create:pre"}));
  EXPECT_FALSE(sm().get("b")->view()->isVisible);
  sm().gotoScene("a");
  EXPECT_TRUE(sm().removeScene("b"));
  EXPECT_EQ(hooks.back(), "b.destroy");
  EXPECT_FALSE(sm().isLoaded("b"));
  EXPECT_FALSE(sm().removeScene("a"));  // the current scene stays
  hooks.clear();
  // With this on, the scene left is destroyed right after its didHide, before the new scene's
  // didShow.
  sm().purgeOnSceneChange = true;
  sm().gotoScene("b");
  EXPECT_EQ(hooks,
            (std::vector<std::string>{"a.willHide", "b.create", "b.willShow", "a.didHide", "a.destroy", "b.didShow"}));
  EXPECT_FALSE(sm().isLoaded("a"));
}

TEST_F(SceneTest, RemovingTheSceneLeftFromDidShowIsSafe) {
  // Removes the scene named in its own params from inside didShow, while the manager is still
  // finishing the change that called it.
  struct Remover : Probe {
    Remover() : Probe("r") {}
    void didShow(const nlohmann::json& p) override {
      Probe::didShow(p);
      rt().scenes().removeScene(p.value("nameFile", ""));
    }
  };
  sm().registerScene("r", [] { return std::make_shared<Remover>(); });
  sm().gotoScene("a");
  sm().gotoScene("r", {.effect = "fade", .time = 200, .params = {{"nameFile", "a"}}});
  advance(300);
  EXPECT_FALSE(sm().isLoaded("a"));
  EXPECT_EQ(hooks.back(), "a.destroy");
}

TEST_F(SceneTest, OverlayHooksAndModality) {
  sm().gotoScene("a");
  hooks.clear();
  // The slide has not moved yet, so pop.didShow is still missing, but the scene below hears of the
  // overlay at once.
  EXPECT_TRUE(sm().showOverlay("pop", {.isModal = true, .effect = "slideUp", .time = 300, .params = {{"k", "x"}}}));
  EXPECT_EQ(hooks, (std::vector<std::string>{"pop.create:x", "pop.willShow", "a.overlayBegan:pop"}));
  EXPECT_EQ(sm().overlayId(), "pop");
  EXPECT_EQ(sm().currentId(), "a");  // the overlay is not the current scene
  advance(150);
  EXPECT_GT(sm().overlay()->view()->y, 0);
  advance(200);
  EXPECT_EQ(hooks.back(), "pop.didShow");
  // Modal: only the overlay takes touches; here it covers the screen and takes them.
  hooks.clear();
  rt().input().touch(engine::TouchPhase::Began, 10, 10);
  EXPECT_EQ(hooks, (std::vector<std::string>{"pop.touch"}));
  hooks.clear();
  // The overlay's id is cleared and the scene below is told right away, while the view still
  // slides out. didHide and destroy wait for the end of the slide.
  EXPECT_TRUE(sm().hideOverlay("slideDown", 300));
  EXPECT_EQ(hooks, (std::vector<std::string>{"pop.willHide", "a.overlayEnded:pop"}));
  EXPECT_EQ(sm().overlayId(), "");
  advance(400);
  EXPECT_EQ(hooks, (std::vector<std::string>{"pop.willHide", "a.overlayEnded:pop", "pop.didHide", "pop.destroy"}));
  EXPECT_FALSE(sm().isLoaded("pop"));
  hooks.clear();
  rt().input().touch(engine::TouchPhase::Began, 10, 10);
  EXPECT_EQ(hooks, (std::vector<std::string>{"a.touch"}));
  EXPECT_FALSE(sm().hideOverlay());
}

TEST_F(SceneTest, ModalOverlaySwallowsTouchesOutsideItsObjects) {
  // Covers only 350 to 450 by 190 to 290, so a touch at 10,10 misses it. It logs nothing itself.
  struct Small : Scene {
    void create(const nlohmann::json&) override {
      Rect::create(view(), 400, 240, 100, 100)->addTouchListener([](TouchEvent&) { return true; });
    }
  };
  sm().registerScene("small", [] { return std::make_shared<Small>(); });
  sm().gotoScene("a");
  sm().showOverlay("small", {.isModal = true});
  hooks.clear();
  // True with an empty log: the modal overlay took the touch although it hit no object. Without
  // isModal the same touch falls through to a.
  EXPECT_TRUE(rt().input().touch(engine::TouchPhase::Began, 10, 10));
  EXPECT_TRUE(hooks.empty());
  sm().hideOverlay();
  sm().showOverlay("small", {.isModal = false});
  hooks.clear();
  rt().input().touch(engine::TouchPhase::Began, 10, 10);
  EXPECT_EQ(hooks, (std::vector<std::string>{"a.touch"}));
}

TEST_F(SceneTest, OneOverlayAtATimeAndGotoHidesIt) {
  sm().gotoScene("a");
  sm().showOverlay("pop");
  hooks.clear();
  // pop is hidden and destroyed in full before pop2 is created. No tick follows, so pop2's fade is
  // unfinished and its didShow still due at the gotoScene below.
  sm().showOverlay("pop2", {.effect = "fade", .time = 200});
  EXPECT_EQ(hooks, (std::vector<std::string>{"pop.willHide", "a.overlayEnded:pop", "pop.didHide", "pop.destroy",
                                             "pop2.create", "pop2.willShow", "a.overlayBegan:pop2"}));
  hooks.clear();
  sm().gotoScene("b");  // finishes pop2's fade, hides it, then changes scene
  EXPECT_EQ(hooks, (std::vector<std::string>{"pop2.didShow", "pop2.willHide", "a.overlayEnded:pop2", "pop2.didHide",
                                             "pop2.destroy", "a.willHide", "b.create", "b.willShow", "a.didHide",
                                             "b.didShow"}));
  EXPECT_EQ(sm().overlayId(), "");
}

TEST_F(SceneTest, ScenesDrawBelowObjectsOnTheStage) {
  sm().gotoScene("a");
  // With a null parent the rect goes straight on the stage. It has to stay the last child, in
  // front, even though the overlay is shown after it.
  auto cursor = Rect::create(nullptr, 10, 10, 5, 5);
  sm().showOverlay("pop");
  auto& kids = rt().stage()->children();
  EXPECT_EQ(kids.back(), cursor);
  EXPECT_LT(rt().stage()->indexOf(sm().sceneLayer().get()), rt().stage()->indexOf(sm().overlayLayer().get()));
}

TEST_F(SceneTest, GameCancellingEveryTweenDoesNotStrandAChange) {
  sm().gotoScene("a");
  sm().gotoScene("b", {.effect = "crossFade", .time = 300});
  // The change must end without the game's tweens; otherwise it would stay in transition and go on
  // blocking touches.
  rt().tweens().cancelAll();
  advance(400);
  EXPECT_FALSE(sm().isTransitioning());
  EXPECT_EQ(hooks.back(), "b.didShow");
}

TEST_F(SceneTest, GotoFromCreateOrWillShowWins) {
  // Asks for another scene in the middle of its own change, from create or from willShow as the
  // flag says. The later request must win, and b must end up visible.
  struct Bouncer : Probe {
    explicit Bouncer(bool inCreate) : Probe("bounce"), inCreate_(inCreate) {}
    void create(const nlohmann::json& p) override {
      Probe::create(p);
      if (inCreate_) rt().scenes().gotoScene("b");
    }
    void willShow(const nlohmann::json& p) override {
      Probe::willShow(p);
      if (!inCreate_) rt().scenes().gotoScene("b");
    }
    bool inCreate_;
  };
  for (bool inCreate : {true, false}) {
    // Without the reset the second round would begin on b with scenes already loaded.
    rt().reset();
    for (const char* id : {"a", "b"}) sm().registerScene(id, [id] { return std::make_shared<Probe>(id); });
    sm().registerScene("bounce", [inCreate] { return std::make_shared<Bouncer>(inCreate); });
    sm().gotoScene("a");
    sm().gotoScene("bounce");
    EXPECT_EQ(sm().currentId(), "b") << inCreate;
    EXPECT_TRUE(sm().get("b")->view()->isVisible);
  }
}

TEST_F(SceneTest, OverlayShownAgainFromItsOwnDidHideIsFresh) {
  // Static because a local class cannot use the test's automatic variables. The count lets only
  // the first didHide show the overlay again, which keeps it from going round forever.
  static int rounds = 0;
  struct Again : Probe {
    Again() : Probe("again") {}
    void didHide() override {
      Probe::didHide();
      if (++rounds == 1) rt().scenes().showOverlay("again");
    }
  };
  sm().registerScene("again", [] { return std::make_shared<Again>(); });
  sm().gotoScene("a");
  sm().showOverlay("again");
  // Holding the old overlay keeps its address in use, so the new one cannot land there and the
  // comparison below means something.
  auto first = sm().overlay();
  sm().hideOverlay();
  EXPECT_EQ(sm().overlayId(), "again");
  EXPECT_NE(sm().overlay(), first);
  EXPECT_TRUE(sm().overlay()->view()->isOnStage());
}

TEST_F(SceneTest, SceneLeftFromItsOwnHandlerLivesUntilTheTickEnds) {
  struct Popup : Scene {
    void create(const nlohmann::json&) override {
      auto r = Rect::create(view(), 400, 240, 100, 100);
      r->addTouchListener([this](TouchEvent&) {
        rt().scenes().gotoScene("b");  // hides and lets go of this overlay
        marker = 42;                   // still safe to touch our own fields
        return true;
      });
    }
    int marker = 0;
  };
  sm().registerScene("p", [] { return std::make_shared<Popup>(); });
  sm().gotoScene("a");
  sm().showOverlay("p");
  // Weak, so that the test does not itself keep the overlay alive.
  std::weak_ptr<Scene> weak = sm().overlay();
  rt().input().touch(engine::TouchPhase::Began, 400, 240);
  EXPECT_EQ(sm().currentId(), "b");
  ASSERT_FALSE(weak.expired());
  EXPECT_EQ(std::static_pointer_cast<Popup>(weak.lock())->marker, 42);
  // The end of this tick drops the last hold on the overlay; until then the handler's this stayed
  // valid.
  ticks(1);
  EXPECT_TRUE(weak.expired());
}

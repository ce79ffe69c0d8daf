// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/web/browser.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/input/input.h"

namespace engine {

namespace {

struct BrowserApp {
  AppConfig cfg;
  std::vector<ScriptCommand> script;
  bool scripted = false;
  bool scriptDone = false;
  std::unique_ptr<WindowLoop> window;
  ScriptRunner runner;
  double last = -1, acc = 0;
  // Counters the page reads (Module.reefbiteStats): ticks run, ticks given up after a stall,
  // frames drawn.
  double ticks = 0, dropped = 0, frames = 0;
  // The page has said it is away (a phone held upright): the window's own focus coming back
  // does not bring the game back until the page says so.
  bool pageAway = false;
  std::string dumpText;
};

BrowserApp* app = nullptr;  // lives as long as the page

void scriptFrame(BrowserApp& a) {
  if (a.scriptDone) return;
  // A slice per frame keeps the page answering; the virtual clock runs as fast as it can.
  if (!a.runner.resume(a.script, 12)) return;
  a.scriptDone = true;
  int code = a.runner.failed() ? 1 : 0;
  // clang-format off
  EM_ASM({ if (Module.reefbiteExit) Module.reefbiteExit($0); }, code);
  // clang-format on
}

void frame(void*) {
  BrowserApp& a = *app;
  if (a.scripted) {
    scriptFrame(a);
    return;
  }
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    if (a.pageAway && ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) continue;
    a.window->handle(ev);
  }
  double now = emscripten_get_now();
  if (a.last < 0) a.last = now;
  a.acc += now - a.last;
  a.last = now;
  if (a.acc > 250) {
    // After a stall (a hidden tab, a long frame) the game does not race to catch up.
    a.dropped += std::floor((a.acc - 250) / kTickMs);
    a.acc = 250;
  }
  auto& disp = rt().display();
  int n = 0;
  for (; a.acc >= kTickMs && n < 8 && !rt().exitRequested(); ++n) {
    for (int k = 0; k < rt().pace() && !rt().exitRequested(); ++k) {
      disp.beginTick();
      rt().tick();
    }
    a.acc -= kTickMs;
  }
  a.ticks += n;
  // The browser calls this once per display refresh: every call draws, between the last two
  // ticks by the part of a tick that has passed since.
  disp.render(std::min(1.0, a.acc / kTickMs));
  // clang-format off
  if (a.frames == 0) EM_ASM({ if (Module.reefbiteFirstFrame) Module.reefbiteFirstFrame(); });
  // clang-format on
  ++a.frames;
  if (rt().exitRequested()) {
    // A page cannot close itself: the game has ended, say so and stop the loop.
    emscripten_cancel_main_loop();
    // clang-format off
    EM_ASM({ if (Module.reefbiteExit) Module.reefbiteExit(0); });
    // clang-format on
  }
}

}  // namespace

int runInBrowser(const AppConfig& cfg, std::vector<ScriptCommand> script, bool scripted) {
  app = new BrowserApp;
  app->cfg = cfg;
  app->script = std::move(script);
  app->scripted = scripted;
  if (!scripted) {
    app->window = std::make_unique<WindowLoop>(app->cfg);
    // Drawn between ticks like the desktop window; scripts keep the tick's own state.
    rt().display().setInterpolation(true);
  }
  // A finger is a touch and only that: no mouse events made up from it.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // clang-format off
  EM_ASM({ if (Module.reefbiteRunning) Module.reefbiteRunning(); });
  // clang-format on
  emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
  return 0;
}

}  // namespace engine

// Called by the page.
extern "C" {

// The state as JSON text, the same as the driver's dump.
EMSCRIPTEN_KEEPALIVE const char* reefbite_dump() {
  if (!engine::app) return "null";
  engine::app->dumpText =
      engine::rt().dumpProviders().all().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return engine::app->dumpText.c_str();
}

// The browser's back gesture: the platform back key, down then up.
EMSCRIPTEN_KEEPALIVE void reefbite_back() {
  if (!engine::app || engine::app->scripted) return;
  engine::KeyEvent e{"back", SDLK_ESCAPE, engine::KeyPhase::Down, "browser"};
  bool handled = engine::rt().input().key(e);
  e.phase = engine::KeyPhase::Up;
  engine::rt().input().key(e);
  if (!handled && engine::app->cfg.backExitsWhenUnhandled) engine::rt().requestExit();
}

// The page is away or back (a phone held upright shows only the hint to turn it): the same
// as the window's focus, so a level in play pauses and the sounds hold.
EMSCRIPTEN_KEEPALIVE void reefbite_focus(int gained) {
  if (!engine::app || engine::app->scripted) return;
  engine::app->pageAway = gained == 0;
  engine::windowFocusChanged(gained != 0);
}

EMSCRIPTEN_KEEPALIVE double reefbite_stat(int which) {
  if (!engine::app) return 0;
  switch (which) {
    case 0: return engine::app->ticks;
    case 1: return engine::app->dropped;
    case 2: return engine::app->frames;
    default: return engine::rt().clock().now();
  }
}
}

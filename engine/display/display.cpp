// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "engine/display/text.h"

namespace engine {

// Owns the SDL window or off-screen surface, its renderer and the textures, and draws the stage
// through them. Each way of opening closes what was open, hands the new renderer to draw_ and ends
// in setPixelSize, which picks the texture density and tells the resize listeners. render maps the
// canvas onto the output, draws the stage, then the letterbox bars and the frame counter, and
// presents only in a window. For drawing between ticks, beginTick must run before each tick to
// store the poses that render blends from.
void bumpRendererGeneration();

Display::Display() = default;
Display::~Display() { close(); }

StretchFactors Display::stretchFactors(int pixelW, int pixelH) {
  // An unusable size gives the default factors, (1, 1). Otherwise the larger scale is brought to
  // 1: at 1600 x 480 the scales are 0.5 and 1, giving (0.5, 1).
  if (pixelW <= 0 || pixelH <= 0) return {};
  double sx = double(kCanvasW) / pixelW, sy = double(kCanvasH) / pixelH;
  double m = std::max(sx, sy);
  return {sx / m, sy / m};
}

std::pair<int, int> Display::fitSize(int w, int h, int roomW, int roomH) {
  if (w <= 0 || h <= 0 || (w <= roomW && h <= roomH)) return {w, h};
  // For 1600 x 960 in a room of 1366 x 700 the height decides: s is about 0.729, giving 1166 x
  // 699. The height is worked out from the rounded width to hold the shape. No room at all still
  // gives 200 x 120.
  const double s = std::max(0.0, std::min(double(roomW) / w, double(roomH) / h));
  // Never below the smallest window the game allows.
  const int fw = std::max(kCanvasW / 4, static_cast<int>(std::floor(w * s)));
  const int fh = std::max(kCanvasH / 4, static_cast<int>(std::floor(double(fw) * h / w)));
  return {fw, fh};
}

bool Display::openWindow(const std::string& title, int w, int h, bool fullscreen, bool fitScreen) {
  close();
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log(std::string("display: no video: ") + SDL_GetError());
    return false;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // The free part of the first screen: panels and docks are not ours to cover.
  SDL_Rect room{};
  // When the free area cannot be read or is empty, the window opens centred at the size asked for.
  const bool fit = fitScreen && SDL_GetDisplayUsableBounds(0, &room) == 0 && room.w > 0 && room.h > 0;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (fit) {
    std::tie(w, h) = fitSize(w, h, room.w, room.h);
    // Centred in the free area, which need not start at (0, 0). A window larger than the area
    // starts at its corner, not before it.
    x = room.x + std::max(0, (room.w - w) / 2);
    y = room.y + std::max(0, (room.h - h) / 2);
  }
  window_ = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
  if (!window_) {
    log(std::string("display: cannot open a window: ") + SDL_GetError());
    return false;
  }
  // The frame a window manager puts round it is known only once the window is up and the
  // manager has taken it: the first frames look for it (fitFrame).
  fitRoom_ = {room.x, room.y, room.w, room.h};
  // A fullscreen window has no frame to allow for, so it gets no later checks.
  fitChecks_ = fit && !fullscreen ? kFitFrameChecks : 0;
  if (fit)
    log("display: window " + std::to_string(w) + "x" + std::to_string(h) + " in a free area of " +
        std::to_string(room.w) + "x" + std::to_string(room.h));
  SDL_SetWindowMinimumSize(window_, kCanvasW / 4, kCanvasH / 4);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // The software renderer is the fallback. If that fails too, the window is destroyed again, so a
  // failed open leaves nothing half open.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    log(std::string("display: no renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // SDL reads this hint when a texture is created, so it has to be set before any picture is
  // loaded.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  fullscreen_ = fullscreen;
  draw_.setTarget(renderer_);
  // On a high-density screen the output has more pixels than the window has units, so the renderer
  // is asked. w and h remain if it cannot tell.
  int ow = w, oh = h;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  setPixelSize(ow, oh);
  return true;
}

bool Display::setWindowIcon(const std::string& imageFile) {
  if (!window_) return false;
  SDL_Surface* icon = IMG_Load(imageFile.c_str());
  if (!icon) return false;
  SDL_SetWindowIcon(window_, icon);
  // SDL keeps its own copy of the icon, so the surface can go at once.
  SDL_FreeSurface(icon);
  return true;
}

bool Display::openHeadless(int w, int h) {
  // The bare canvas is drawn at its own size: nearest sampling, as it always was.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // The surface stays 800 x 480 whatever is passed. openHeadless(1600, 960) changes only the
  // reported size, and so the content scale, to 0.5.
  return openCanvas(kCanvasW, kCanvasH, w, h);
}
bool Display::openOffscreen(int w, int h) {
  // Sampled as the window samples, so its frames and their cost are the window's.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  return openCanvas(w, h, w, h);
}

bool Display::openCanvas(int cw, int ch, int w, int h) {
  // Runs before the new surface is made, because close would free it.
  close();
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, cw, ch, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface_) {
    log(std::string("display: no off-screen canvas: ") + SDL_GetError());
    return false;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    log(std::string("display: no software renderer: ") + SDL_GetError());
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  draw_.setTarget(renderer_);
  setPixelSize(w > 0 ? w : kCanvasW, h > 0 ? h : kCanvasH);
  return true;
}

// The order matters: the renderer goes before the surface or window it draws on. Pointers are
// nulled as they go, so a second call finds nothing left to free.
void Display::close() {
  if (renderer_) {
    draw_.setTarget(nullptr);        // its own copies first, while the renderer is there
    SDL_DestroyRenderer(renderer_);  // takes its textures with it
    renderer_ = nullptr;
    bumpRendererGeneration();
  }
  textures_.clear();
  // The counter's text belongs to the old renderer's time; drawCounter builds a new one when
  // needed.
  counter_.reset();
  draw_.setTarget(nullptr);
  if (surface_) {
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
}

SDL_Renderer* Display::sdlRenderer() {
  // Passing the current size keeps a pretended size through the reopening. The result is still
  // null if that fails, so callers check it.
  if (!renderer_) openHeadless(pw_, ph_);
  return renderer_;
}

void Display::setPixelSize(int w, int h) {
  // Keeping the last good size matters, as the content scales divide by it.
  if (w <= 0 || h <= 0) return;
  pw_ = w;
  ph_ = h;
  // Twice-size art once the canvas is drawn at 1.5 times or more on either axis.
  // The "art" setting (1 or 2) fixes the choice.
  auto art = rt().settings().getInt("art");
  // A setting wins outright. Otherwise the larger stretch decides: 1200 x 600 gives 1.5 and
  // density 2, 1000 x 600 gives 1.25 and density 1. Listeners run after this, so they see the new
  // size and density.
  textures_.setDensity(art ? int(*art) : std::max(double(w) / kCanvasW, double(h) / kCanvasH) >= 1.5 ? 2 : 1);
  resize_.each([](auto& fn) {
    fn();
    return false;
  });
}

void Display::setLetterbox(bool on) {
  if (letterbox_ == on) return;
  // Set before the listeners run, so that getScale already answers for the new mode when they ask.
  letterbox_ = on;
  resize_.each([](auto& fn) {
    fn();
    return false;
  });
}

namespace {
// Where the canvas lands in an area of w x h: the largest 5:3 box, centred.
Transform letterboxRoot(double w, double h) {
  constexpr double kCanvasW = Display::kCanvasW, kCanvasH = Display::kCanvasH;
  // The tighter axis sets the scale: an area of 1000 x 480 gives s = 1 and a shift of 100 to the
  // right, leaving 100 free on each side.
  const double s = std::min(w / kCanvasW, h / kCanvasH);
  return Transform::translate((w - kCanvasW * s) / 2, (h - kCanvasH * s) / 2) * Transform::scale(s, s);
}
}  // namespace

Point Display::windowToCanvas(double wx, double wy) const {
  if (!window_) return {wx, wy};
  int w = 0, h = 0;
  // Asks for the size in window units rather than using pw_ and ph_, which are pixels and can
  // differ on a high-density screen.
  SDL_GetWindowSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return {wx, wy};
  if (letterbox_) {
    const Transform t = letterboxRoot(w, h);
    // The reverse of letterboxRoot. In a window of 1000 x 480, x = 300 becomes 200, and x = 50,
    // over a bar, becomes -50: points there fall outside the canvas.
    return {(wx - t.tx) / t.a, (wy - t.ty) / t.d};
  }
  return {wx * kCanvasW / w, wy * kCanvasH / h};
}

double Display::textScale() const {
  // A surface of canvas width is drawn at 1:1 even when a larger window is pretended, so sharper
  // text would gain nothing.
  if (!window_ && (!surface_ || surface_->w == kCanvasW)) return 1.0;
  return std::clamp(std::min(double(pw_) / kCanvasW, double(ph_) / kCanvasH), 1.0, 4.0);
}

void Display::setFullscreen(bool on) {
  if (!window_) {
    fullscreen_ = on;
    return;
  }
  // The flag follows only a switch that worked, so toggleFullscreen starts from the real state.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void Display::setInterpolation(bool on) {
  interpolate_ = on;
  stamp_ = 0;
}

// Every shown object's pose, before the tick moves it. A hidden subtree is skipped: when
// it shows again it is drawn where it is, with nothing old to blend from.
void Display::remember(DisplayObject& o, std::uint64_t stamp) {
  if (!o.isVisible) return;
  o.prev_ = o.pose();
  o.prevStamp_ = stamp;
  if (o.isGroup())
    for (auto& c : static_cast<Group&>(o).children()) remember(*c, stamp);
}

void Display::beginTick() {
  if (!interpolate_) return;
  // Numbers are not reused: after snapAll sets stamp_ to 0, the next tick takes the next number,
  // not 1, so a pose left from an earlier tick cannot pass for a new one.
  stamp_ = ++stamps_;
  remember(*rt().stage(), stamp_);
}

void Display::setFrameCounter(bool show, bool logEachSecond) {
  showCounter_ = show;
  logCounter_ = logEachSecond;
  if (!show) counter_.reset();
}

void Display::countFrame(double drawMs) {
  double now = double(SDL_GetTicks64());
  std::uint64_t pc = SDL_GetPerformanceCounter();
  // The first frame has no earlier one to measure from. lastFrame is kept when a second rolls
  // over, so a long frame across the boundary still counts.
  if (stats_.lastFrame != 0)
    stats_.longestMs =
        std::max(stats_.longestMs, double(pc - stats_.lastFrame) * 1000.0 / double(SDL_GetPerformanceFrequency()));
  stats_.lastFrame = pc;
  if (stats_.since == 0) stats_.since = now;
  ++stats_.frames;
  stats_.sumMs += drawMs;
  // Figures change only after a full second, and are divided by the time that really passed: 61
  // frames in 1016 ms give 60 fps.
  if (now - stats_.since < 1000) return;
  stats_.fps = stats_.frames * 1000.0 / (now - stats_.since);
  stats_.drawMs = stats_.sumMs / stats_.frames;
  stats_.worstMs = stats_.longestMs;
  stats_.frames = 0;
  stats_.sumMs = 0;
  stats_.longestMs = 0;
  stats_.since = now;
  char line[64];
  std::snprintf(line, sizeof line, "%.0f fps, draw %.1f ms", stats_.fps, stats_.drawMs);
  counterText_ = line;
  if (logCounter_) {
    char worst[32];
    std::snprintf(worst, sizeof worst, ", worst %.0f ms", stats_.worstMs);
    log(std::string("frames: ") + line + worst);
  }
  if (counter_) counter_->setText(counterText_);
}

void Display::drawCounter(const Transform& root) {
  if (!counter_) {
    // Bottom left, clear of the game's top bar.
    counter_ = std::make_shared<Text>();
    counter_->setFont("", 14);
    counter_->anchorX = 0;
    counter_->anchorY = 1;
    counter_->x = 6;
    counter_->y = kCanvasH - 4;
    counter_->setFillColor(1, 1, 0.4);
    counter_->setText(counterText_.empty() ? "... fps" : counterText_);
  }
  // A dark plate behind it so it reads on any water.
  Bounds b = counter_->localBox();
  // The plate reaches 4 units past the text at the sides and 2 above and below, and is drawn first
  // so the text lies on top.
  double x0 = counter_->x - 4, x1 = counter_->x + b.xMax + 4;
  double y0 = counter_->y + b.yMin - 2, y1 = counter_->y + 2;
  Point plate[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  draw_.convex(root, plate, 4, {0, 0, 0, 150});
  drawChild(draw_, *counter_, root, {1, 1, 1, 1}, 1.0);
}

void Display::fitFrame() {
  if (fitChecks_ <= 0 || !window_) return;
  // Each frame without a known border uses up one try, so the search ends even where no border is
  // ever reported.
  --fitChecks_;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (fullscreen_ || SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 ||
      (top + bottom + left + right) == 0)
    return;
  // Done once the frame is known, so a size the user picks later is left alone.
  fitChecks_ = 0;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const auto& room = fitRoom_;
  // The borders come off the room: with a 30 pixel title bar, 1166 x 699 in 1366 x 700 has 670
  // left for its height and becomes 1117 x 669.
  const auto [fw, fh] = fitSize(w, h, room.w - left - right, room.h - top - bottom);
  if (fw == w && fh == h) return;
  SDL_SetWindowSize(window_, fw, fh);
  SDL_SetWindowPosition(window_, room.x + left + std::max(0, (room.w - left - right - fw) / 2),
                        room.y + top + std::max(0, (room.h - top - bottom - fh) / 2));
  log("display: window " + std::to_string(fw) + "x" + std::to_string(fh) + " with its frame (" + std::to_string(top) +
      " above, " + std::to_string(bottom) + " below)");
}

void Display::render(double fraction) {
  // Comes before the output size is read, since it may resize the window.
  fitFrame();
  SDL_Renderer* r = sdlRenderer();
  if (!r) return;
  Uint64 start = SDL_GetPerformanceCounter();
  int ow = kCanvasW, oh = kCanvasH;
  SDL_GetRendererOutputSize(r, &ow, &oh);
  Transform root = letterbox_ ? letterboxRoot(ow, oh) : Transform::scale(double(ow) / kCanvasW, double(oh) / kCanvasH);
  draw_.begin(root, clear_);
  draw_.setBlend(interpolate_ ? stamp_ : 0, std::clamp(fraction, 0.0, 1.0));
  auto stage = rt().stage();
  drawChild(draw_, *stage, root, {1, 1, 1, 1}, 1.0);
  // Blending is for the stage alone; the bars and the counter are drawn as they stand.
  draw_.setBlend(0, 1);
  if (letterbox_) {
    // Whatever the stage draws past the canvas's edges goes under the bars.
    const double x0 = root.tx, y0 = root.ty, x1 = ow - root.tx, y1 = oh - root.ty;
    const Point bars[4][4] = {{{0, 0}, {double(ow), 0}, {double(ow), y0}, {0, y0}},
                              {{0, y1}, {double(ow), y1}, {double(ow), double(oh)}, {0, double(oh)}},
                              {{0, 0}, {x0, 0}, {x0, double(oh)}, {0, double(oh)}},
                              {{x1, 0}, {double(ow), 0}, {double(ow), double(oh)}, {x1, double(oh)}}};
    for (const auto& bar : bars) draw_.convex(Transform{}, bar, 4, {0, 0, 0, 255});
  }
  if (showCounter_ && window_) drawCounter(root);
  draw_.end();
  // Off screen the finished picture is already in surface_, and there is nothing to present.
  if (!window_) return;
  // The draw time is the work of the frame (the renderer may queue it: flush), not the
  // wait for the screen's refresh that presenting may add.
  if (showCounter_ || logCounter_) SDL_RenderFlush(r);
  double ms = double(SDL_GetPerformanceCounter() - start) * 1000.0 / double(SDL_GetPerformanceFrequency());
  if (showCounter_ || logCounter_) countFrame(ms);
  SDL_RenderPresent(r);
}

bool Display::screenshot(const std::string& path) {
  SDL_Renderer* r = sdlRenderer();
  if (!r) return false;
  render();
  bool ok = false;
  if (surface_) {
    // The surface is saved at its own size; the window branch below scales its pixels to 800 x 480
    // first.
    ok = IMG_SavePNG(surface_, path.c_str()) == 0;
  } else {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    SDL_Surface* full = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, kCanvasW, kCanvasH, 32, SDL_PIXELFORMAT_RGBA32);
    // The first step that fails ends the chain with ok still false, and both surfaces are released
    // below in either case.
    if (full && canvas && SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, full->pixels, full->pitch) == 0 &&
        SDL_BlitScaled(full, nullptr, canvas, nullptr) == 0) {
      ok = IMG_SavePNG(canvas, path.c_str()) == 0;
    }
    if (full) SDL_FreeSurface(full);
    if (canvas) SDL_FreeSurface(canvas);
  }
  if (!ok) log("screenshot: cannot write " + path + ": " + SDL_GetError());
  return ok;
}

}  // namespace engine

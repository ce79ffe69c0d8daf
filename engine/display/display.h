// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window (or the headless off-screen canvas), the stretch of the 800 x 480 canvas onto
// it, and drawing. Each axis is stretched on its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/events.h"
#include "engine/core/types.h"
#include "engine/display/renderer.h"
#include "engine/display/texture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

struct StretchFactors {
  double dxScale = 1, dyScale = 1;
};

class Display {
 public:
  static constexpr int kCanvasW = 800, kCanvasH = 480;

  Display();
  ~Display();

  // A resizable window of w x h pixels. With fitScreen, w x h is the most it may be: a screen
  // whose free area (less panels and the window's frame) is smaller gets the largest window
  // of the same shape that fits there.
  bool openWindow(const std::string& title, int w, int h, bool fullscreen, bool fitScreen = false);
  // The largest size of the shape w : h, at most w x h, that fits room.
  static std::pair<int, int> fitSize(int w, int h, int roomW, int roomH);
  // An off-screen software canvas of 800 x 480; (w, h) is the window size to pretend, which
  // sets the content scale just as a real window of that size would.
  bool openHeadless(int w = kCanvasW, int h = kCanvasH);
  // The window's icon from an image file; false (nothing changes) when it cannot be read or
  // no window is open.
  bool setWindowIcon(const std::string& imageFile);
  // An off-screen software canvas of w x h pixels, drawn to as a window of that size would
  // be (benchmarks). Screenshots of it are w x h.
  bool openOffscreen(int w, int h);
  bool isOpen() const { return renderer_ != nullptr; }
  bool isHeadless() const { return window_ == nullptr; }
  void close();
  SDL_Renderer* sdlRenderer();  // opens a headless canvas on first use when nothing is open
  SDL_Window* window() const { return window_; }

  int pixelWidth() const { return pw_; }
  int pixelHeight() const { return ph_; }
  // Window resized (SDL event) or pretended size changed; recomputes the content scale.
  void setPixelSize(int w, int h);
  // Content units per device pixel, horizontally and vertically.
  double contentScaleX() const { return double(kCanvasW) / pw_; }
  double contentScaleY() const { return double(kCanvasH) / ph_; }
  // The stretch-compensation factors for the current size.
  // Letterboxed, the canvas keeps its own shape: (1, 1).
  StretchFactors getScale() const { return letterbox_ ? StretchFactors{} : stretchFactors(pw_, ph_); }
  // Letterbox: the canvas drawn at its own 5:3 shape, centred, black bars filling the rest,
  // so every window shows the same play area at the same proportions. Resize listeners hear it.
  void setLetterbox(bool on);
  bool isLetterbox() const { return letterbox_; }
  // For a screen of w x h pixels: sx, sy content units per pixel, m the larger; (sx/m, sy/m).
  static StretchFactors stretchFactors(int pixelW, int pixelH);
  Point windowToCanvas(double wx, double wy) const;
  // How many device pixels a canvas unit of text gets: texts are rasterised at this size so
  // they stay sharp in a large window (1 headless).
  double textScale() const;

  void setFullscreen(bool on);
  void toggleFullscreen() { setFullscreen(!fullscreen_); }
  bool isFullscreen() const { return fullscreen_; }
  // Called after every size change (the game recomputes its scale factors).
  ListenerId addResizeListener(std::function<void()> fn) { return resize_.add(std::move(fn)); }
  void removeResizeListener(ListenerId id) { resize_.remove(id); }
  void clearListeners() { resize_.clear(); }

  void setClearColor(Color c) { clear_ = c; }
  // Draws the stage. In a window also presents it. fraction is how far the clock is into
  // the next tick (0..1): with between-ticks drawing on, every object is drawn that far from
  // its pose at the last tick to its pose now. 1 draws the tick's own state.
  void render(double fraction = 1);

  // Between-ticks drawing (the window turns it on; headless stays off). beginTick, called
  // before each tick, remembers every shown object's pose; snapAll makes everything drawn as
  // it is until the next tick (a scene change).
  void setInterpolation(bool on);
  bool interpolation() const { return interpolate_; }
  void beginTick();
  void snapAll() { stamp_ = 0; }

  // The frame counter: frames a second and the mean draw time, measured over each second
  // of window drawing. Shown in the top left corner, logged once a second, or both.
  // The log line adds the second's longest frame, from one frame's end to the next's: ticks,
  // loading and drawing together, so a hitch shows whatever caused it.
  struct FrameStats {
    double fps = 0, drawMs = 0, worstMs = 0;  // the last full second
    int frames = 0;                           // frames drawn so far in this second
    double sumMs = 0, since = 0;              // draw time so far, and when the second began (ms)
    double longestMs = 0;                     // the longest frame so far in this second
    std::uint64_t lastFrame = 0;              // performance counter at the last frame's end
  };
  void setFrameCounter(bool show, bool logEachSecond);
  const FrameStats& frameStats() const { return stats_; }
  // Draws the stage off screen and writes it as an 800 x 480 PNG.
  bool screenshot(const std::string& path);

  TextureCache& textures() { return textures_; }
  Renderer& renderer() { return draw_; }

 private:
  SDL_Window* window_ = nullptr;
  // The first window fitted to the screen: its free area, and how many more frames look for
  // the window manager's frame to fit that in too.
  static constexpr int kFitFrameChecks = 300;
  void fitFrame();
  struct {
    int x = 0, y = 0, w = 0, h = 0;
  } fitRoom_;
  int fitChecks_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // headless canvas
  int pw_ = kCanvasW, ph_ = kCanvasH;
  bool fullscreen_ = false;
  bool letterbox_ = false;
  Color clear_{0, 0, 0, 1};
  bool openCanvas(int canvasW, int canvasH, int w, int h);
  static void remember(class DisplayObject& o, std::uint64_t stamp);
  void countFrame(double drawMs);
  void drawCounter(const Transform& root);
  TextureCache textures_;
  Renderer draw_;
  bool interpolate_ = false;
  std::uint64_t stamp_ = 0, stamps_ = 0;
  bool showCounter_ = false, logCounter_ = false;
  FrameStats stats_;
  std::shared_ptr<class Text> counter_;
  std::string counterText_;
  ListenerList<std::function<void()>> resize_;
};

}  // namespace engine

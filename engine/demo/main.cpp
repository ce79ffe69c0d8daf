// SPDX-License-Identifier: GPL-3.0-or-later
// A small scene that exercises the engine: groups, images, tweens, a button and a modal
// overlay. It draws its own pictures on first run, so it needs no generated assets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/driver/app.h"
#include "engine/engine.h"

using namespace engine;

namespace {

// Paints four PNG files pixel by pixel, then runs two scenes that use them: a main scene with
// moving parts and a popup laid over it as a modal overlay. main fills in the configuration, and
// its start callback sets the resource folder, paints what is missing there, registers both scenes
// and enters the first. Button callbacks open and close the popup through the scene manager, and
// the main scene hears of it in overlayBegan and overlayEnded. This counter sits outside the
// scenes because both the status line and the dump provider read it.
int gOpened = 0;

// Pictures the demo paints for itself.
bool paint(const std::string& path, int w, int h, Uint32 (*pixel)(int x, int y, int w, int h)) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  auto* px = static_cast<Uint32*>(s->pixels);
  // pitch is a row's length in bytes, so a quarter of it is the length in 32-bit pixels. SDL may
  // pad rows, so w cannot stand in for it.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * (s->pitch / 4) + x] = pixel(x, y, w, h);
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

Uint32 rgba(int r, int g, int b, int a) {
  // SDL_PIXELFORMAT_RGBA32 is byte order R, G, B, A.
  Uint8 bytes[4] = {Uint8(r), Uint8(g), Uint8(b), Uint8(a)};
  // Copying the bytes, rather than shifting them into place, keeps the memory order the same on
  // little-endian and big-endian machines.
  Uint32 v;
  std::memcpy(&v, bytes, 4);
  return v;
}

Uint32 ballPixel(int x, int y, int w, int h) {
  // Offsets of the pixel's centre from the middle, as fractions of the half size: with w = 64, x =
  // 0 gives -0.984.
  double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
  double d = std::sqrt(dx * dx + dy * dy);
  if (d > 1) return rgba(0, 0, 0, 0);
  // The highlight lies up and left of the middle, at (-0.35, -0.35). The middle itself gets 1.1 -
  // 0.495 = 0.605, and the lower right edge is held at 0.2 instead of going negative.
  double light = std::clamp(1.1 - std::hypot(dx + 0.35, dy + 0.35), 0.2, 1.0);
  // The outer twentieth of the radius fades out, which smooths the edge: d = 0.975 gives an alpha
  // of 127.
  int a = d > 0.95 ? int((1 - d) / 0.05 * 255) : 255;
  return rgba(int(255 * light), int(170 * light), int(40 * light), a);
}

Uint32 buttonPixel(int x, int y, int w, int h) {
  int r = 18;
  // The nearest point of a box set in by r. Pixel (0, 0) is about 25.5 from (18, 18) and stays
  // clear, while (100, 0) is exactly 18 from (100, 18) and is painted. Both sides must be at least
  // 37, or the limits of clamp cross.
  int cx = std::clamp(x, r, w - 1 - r), cy = std::clamp(y, r, h - 1 - r);
  if (std::hypot(x - cx, y - cy) > r) return rgba(0, 0, 0, 0);
  double t = double(y) / h;
  return rgba(40, int(120 + 80 * (1 - t)), int(200 + 40 * (1 - t)), 255);
}

Uint32 buttonOverPixel(int x, int y, int w, int h) {
  // Only the colour is halved. Keeping the alpha gives both button pictures the same outline, so
  // swapping them does not shift the edge.
  Uint32 c = buttonPixel(x, y, w, h);
  Uint8 b[4];
  std::memcpy(b, &c, 4);
  return rgba(b[0] / 2, b[1] / 2, b[2] / 2, b[3]);
}

Uint32 stripPixel(int x, int y, int w, int h) {
  // Four frames side by side, each a differently coloured diamond.
  int fw = w / 4, f = x / fw, lx = x % fw;
  // Distance in steps along the axes, which makes a diamond. At 160 x 40, x = 90 is frame 2 with
  // lx = 10, so rows 10 to 30 are painted. w must be a multiple of 4 to keep f within the four
  // colours.
  int d = std::abs(lx - fw / 2) + std::abs(y - h / 2);
  if (d > fw / 2) return rgba(0, 0, 0, 0);
  static const int colours[4][3] = {{230, 60, 60}, {60, 200, 90}, {70, 110, 230}, {240, 220, 60}};
  return rgba(colours[f][0], colours[f][1], colours[f][2], 255);
}

void ensurePictures(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir + "/images", ec);
  // A picture already on disk is kept, so a change to a pixel function shows only once the old
  // file is deleted.
  auto need = [&](const char* name, int w, int h, Uint32 (*fn)(int, int, int, int)) {
    std::string p = dir + "/images/" + name;
    if (!fs::exists(p, ec)) paint(p, w, h, fn);
  };
  need("ball.png", 64, 64, ballPixel);
  need("button.png", 200, 60, buttonPixel);
  need("button_over.png", 200, 60, buttonOverPixel);
  // Four frames of 40 x 40 in a row: the size must agree with the grid that MainScene::create cuts
  // from this file.
  need("strip.png", 160, 40, stripPixel);
}

class MainScene : public Scene {
 public:
  void create(const nlohmann::json&) override {
    auto v = view();
    auto bg = Rect::create(v, 400, 240, 800, 480);
    bg->setFillColor(0.05, 0.2, 0.35);
    auto title = Text::create(v, "Engine demo", 400, 40, "", 32);
    title->name = "title";
    status_ = Text::create(v, "Overlay opened 0 times", 400, 440, "", 20);
    status_->setFillColor(0.8, 0.9, 1.0);

    // A ring of balls in a group that turns every tick; each ball pulses by tween.
    ring_ = Group::create(v);
    ring_->x = 250;
    ring_->y = 240;
    for (int i = 0; i < 6; ++i) {
      auto b = Image::create(ring_, "images/ball.png");
      // Sixty degrees apart, in radians, on a circle of radius 110 about the group's origin: ball
      // 1 lands at about (55, 95).
      double a = i * 60 * 3.14159265 / 180;
      b->x = std::cos(a) * 110;
      b->y = std::sin(a) * 110;
      b->alpha = 0.6 + 0.4 * (i % 2);
      // Starts are staggered by 80 ms, from 0 to 400, so the pulse travels round the ring. Later
      // rounds pass no delay.
      pulse(b, i * 80.0);
    }
    auto centre = Circle::create(ring_, 0, 0, 30);
    centre->setFillColor(0.9, 0.4, 0.3);
    centre->strokeWidth = 4;
    centre->setStrokeColor(1, 1, 1);

    // Frames from one picture, stepped by a timer.
    auto sheet = ImageSheet::grid("images/strip.png", 40, 40, 4);
    // Without a sheet frames_ stays null. The timer set up in didShow then finds nothing to lock
    // and does nothing.
    if (sheet) {
      frames_ = SheetImage::create(v, sheet, 0);
      frames_->x = 600;
      frames_->y = 150;
      frames_->xScale = frames_->yScale = 2;
    }
    auto line = Line::create(v, {520, 230, 680, 230, 680, 260});
    line->strokeWidth = 3;
    line->setStrokeColor(1, 1, 0.5);

    // A clipped box with a label sliding through it.
    auto clip = Container::create(v, 200, 40);
    clip->x = 600;
    clip->y = 300;
    // The container's anchors are 0.5, so its box runs from (-100, -20) to (100, 20) and a
    // rectangle at (0, 0) fills it.
    auto clipBg = Rect::create(clip, 0, 0, 200, 40, 8);
    clipBg->setFillColor(0.1, 0.1, 0.1, 0.6);
    slider_ = Text::create(clip, "clipped text", -150, 0, "", 18);

    auto open = Button::create(v, {.defaultFile = "images/button.png",
                                   .overFile = "images/button_over.png",
                                   .name = "open",
                                   .onEvent =
                                       [](ButtonEvent& e) {
                                         // A press sends several phases; acting on the last alone
                                         // opens the popup once for each press.
                                         if (e.phase != TouchPhase::Ended) return;
                                         rt().scenes().showOverlay("demo.popup",
                                                                   {.isModal = true, .effect = "slideUp", .time = 300});
                                       },
                                   .label = "Open",
                                   .fontSize = 24,
                                   .x = 600,
                                   .y = 380});
  }

  void didShow(const nlohmann::json&) override {
    // The listener holds the ring weakly, so it does not keep the group alive by itself.
    std::weak_ptr<Group> ring = ring_;
    spin_ = rt().addEnterFrame([ring] {
      if (auto r = ring.lock()) r->rotation += 2;
    });
    std::weak_ptr<SheetImage> frames = frames_;
    frameTimer_ = rt().timers().performWithDelay(
        200,
        [frames](int n) {
          // The remainder keeps the index within the sheet's four frames, 0 to 3, however high the
          // count goes.
          if (auto f = frames.lock()) f->setFrame(n % 4);
        },
        0);
    slide(slider_);
  }

  // Undoes what didShow registered with the runtime, using the id and the timer it stored.
  void willHide() override {
    rt().removeEnterFrame(spin_);
    if (frameTimer_) frameTimer_->cancel();
  }

  // Both halves of a pulse carry this tag, so the balls stop wherever they are. The sliding label
  // has no tag and moves on under the popup.
  void overlayBegan(const std::string&, const nlohmann::json&) override { rt().tweens().pauseTag("pulse"); }
  void overlayEnded(const std::string&) override {
    // Counted when the overlay ends, so the status line keeps its old number while the popup is
    // up.
    ++gOpened;
    status_->setText("Overlay opened " + std::to_string(gOpened) + (gOpened == 1 ? " time" : " times"));
    rt().tweens().resumeTag("pulse");
  }

  // An open overlay is closed first; with none open, the press asks the application to exit. True
  // is returned either way, and the key listener in main passes it on.
  bool backPressed() override {
    if (!rt().scenes().overlayId().empty()) {
      rt().scenes().hideOverlay("slideDown", 300);
    } else {
      rt().device().requestExit();
    }
    return true;
  }

 private:
  // Grows and shrinks a ball for ever; the callbacks hold the ball weakly, never the scene.
  static void pulse(const std::shared_ptr<Image>& b, double delay) {
    std::weak_ptr<Image> weak = b;
    // One round is 600 ms up to 1.3 and 600 ms back to 1, each half started by the end of the one
    // before. The chain ends when a callback finds the ball gone.
    rt().tweens().to(b, {.xScale = 1.3, .yScale = 1.3},
                     {.time = 600,
                      .delay = delay,
                      .easing = Easing::OutQuad,
                      .onComplete =
                          [weak] {
                            auto me = weak.lock();
                            if (!me) return;
                            rt().tweens().to(me, {.xScale = 1, .yScale = 1},
                                             {.time = 600,
                                              .easing = Easing::OutQuad,
                                              .onComplete =
                                                  [weak] {
                                                    if (auto again = weak.lock()) pulse(again, 0);
                                                  },
                                              .tag = "pulse"});
                          },
                      .tag = "pulse"});
  }

  static void slide(const std::shared_ptr<Text>& t) {
    if (!t) return;
    std::weak_ptr<Text> weak = t;
    // Back to 50 units left of the clip box before each run. The tween then covers 300 units in 3
    // seconds at an even speed and calls this again.
    t->x = -150;
    rt().tweens().to(t, {.x = 150}, {.time = 3000, .onComplete = [weak] {
                                       if (auto me = weak.lock()) slide(me);
                                     }});
  }

  std::shared_ptr<Group> ring_;
  std::shared_ptr<Text> status_, slider_;
  std::shared_ptr<SheetImage> frames_;
  std::shared_ptr<Timer> frameTimer_;
  ListenerId spin_ = 0;
};

class PopupScene : public Scene {
 public:
  void create(const nlohmann::json&) override {
    auto v = view();
    // A half-transparent black sheet over the whole canvas, so the main scene shows dimmed behind
    // the panel.
    auto dim = Rect::create(v, 400, 240, 800, 480);
    dim->setFillColor(0, 0, 0, 0.5);
    auto panel = Rect::create(v, 400, 240, 420, 260, 24);
    panel->setFillColor(0.95, 0.95, 0.9);
    panel->strokeWidth = 3;
    panel->setStrokeColor(0.2, 0.3, 0.5);
    auto msg = Text::create(v, "Hello from the overlay", 400, 180, "", 26);
    msg->setFillColor(0.1, 0.1, 0.2);
    Button::create(v, {.defaultFile = "images/button.png",
                       .overFile = "images/button_over.png",
                       .name = "close",
                       .onEvent =
                           [](ButtonEvent& e) {
                             if (e.phase == TouchPhase::Ended) rt().scenes().hideOverlay("slideDown", 300);
                           },
                       .label = "Close",
                       .fontSize = 24,
                       .x = 400,
                       .y = 300});
  }
};

}  // namespace

int main(int argc, char** argv) {
  AppConfig cfg;
  cfg.name = "engine-demo";
  cfg.title = "Engine demo";
  cfg.version = "1.0.0";
  cfg.onStart = [argv] {
    // The demo paints its pictures next to itself unless --assets names a folder.
    if (rt().settings().getOr("assets", "").empty()) {
      std::filesystem::path exe = std::filesystem::absolute(argv[0]).parent_path();
      rt().files().setResourceDir((exe / "demo-resources").string());
    }
    // Needs the resource folder chosen above, and must come before gotoScene, since
    // MainScene::create loads these pictures.
    ensurePictures(rt().files().resourceDir());
    rt().display().setClearColor({0.02, 0.05, 0.1, 1});
    rt().scenes().registerScene("demo.main", [] { return std::make_shared<MainScene>(); });
    rt().scenes().registerScene("demo.popup", [] { return std::make_shared<PopupScene>(); });
    rt().dumpProviders().add("demo", [] { return nlohmann::json{{"opened", gOpened}}; });
    rt().input().addKeyListener([](const KeyEvent& e) {
      // Only the press counts, not the release, so one keystroke does not go back twice. Other
      // keys return false.
      if (e.keyName != "back" || e.phase != KeyPhase::Down) return false;
      auto s = rt().scenes().current();
      return s && s->backPressed();
    });
    rt().scenes().gotoScene("demo.main");
  };
  return runApp(argc, argv, cfg);
}

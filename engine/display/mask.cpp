// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/mask.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/files.h"

namespace engine {

// Reduces a mask picture to one rectangle, the box around its light pixels, measured from the
// picture's centre. Only that box and the picture's size are kept; the surfaces are freed before
// load() returns.
std::shared_ptr<Mask> Mask::load(const std::string& path) {
  std::string full = rt().files().resourcePath(path);
  SDL_Surface* raw = IMG_Load(full.c_str());
  if (!raw) {
    log("mask not found: " + path);
    return nullptr;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return nullptr;
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  SDL_LockSurface(s);
  for (int yy = 0; yy < s->h; ++yy) {
    auto* row = static_cast<const Uint8*>(s->pixels) + yy * s->pitch;
    for (int xx = 0; xx < s->w; ++xx) {
      const Uint8* p = row + xx * 4;
      // Brightness is scaled by alpha: opaque green gives 153 and counts as light, opaque red
      // gives 76 and does not.
      int lum = (p[0] * 3 + p[1] * 6 + p[2]) / 10 * p[3] / 255;
      if (lum >= 128) {
        x0 = std::min(x0, xx);
        y0 = std::min(y0, yy);
        x1 = std::max(x1, xx);
        y1 = std::max(y1, yy);
      }
    }
  }
  SDL_UnlockSurface(s);
  auto m = std::make_shared<Mask>();
  m->w_ = s->w;
  m->h_ = s->h;
  double hw = s->w / 2.0, hh = s->h / 2.0;
  // x1 is still -1 if no pixel was light. Otherwise the 1 added takes in the last pixel: columns
  // 20 to 79 of 100 become -30 to 30.
  if (x1 < 0)
    m->shown_ = {0, 0, 0, 0};  // all black: hides everything
  else
    m->shown_ = {x0 - hw, y0 - hh, x1 + 1 - hw, y1 + 1 - hh};
  SDL_FreeSurface(s);
  return m;
}

std::shared_ptr<Mask> Mask::fromBox(double w, double h, Bounds shown) {
  auto m = std::make_shared<Mask>();
  m->w_ = w;
  m->h_ = h;
  m->shown_ = shown;
  return m;
}

}  // namespace engine

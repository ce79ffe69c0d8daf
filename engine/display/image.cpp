// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/image.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/renderer.h"

namespace engine {

// Draws whole pictures and single frames of a sheet, with textures taken from the display's shared
// cache. Image and ImageSheet each remember the cache epoch of their last request and ask again
// when it has changed or the texture is no longer valid: Image inside draw(), ImageSheet inside
// texture(), which SheetImage::draw() calls. The shown size is kept apart from texture pixels and
// follows the picture or frame until setSize() fixes it.
std::shared_ptr<Image> Image::create(const std::shared_ptr<Group>& parent, const std::string& path) {
  auto img = std::make_shared<Image>();
  img->load(path);
  parentOrStage(parent)->insert(img);
  return img;
}

std::shared_ptr<Image> Image::create(const std::shared_ptr<Group>& parent, const std::string& path, double w,
                                     double h) {
  auto img = std::make_shared<Image>();
  img->load(path);
  img->setSize(w, h);
  parentOrStage(parent)->insert(img);
  return img;
}

bool Image::load(const std::string& path) {
  path_ = path;
  auto& cache = rt().display().textures();
  epoch_ = cache.epoch();
  // A failed load replaces the earlier picture with an empty one, so the old one does not stay on
  // show.
  pic_ = cache.picture(path).value_or(Picture{});
  if (!sized_) {
    w_ = pic_.fullW;
    h_ = pic_.fullH;
  }
  return pic_.tex != nullptr;
}

double Image::naturalWidth() const { return pic_.fullW; }
double Image::naturalHeight() const { return pic_.fullH; }

void Image::draw(Renderer& r, const Transform& world, const Color& tint, double alpha) {
  // An image without a texture stops here, ahead of the epoch check, so drawing does not ask for a
  // failed picture every frame; load() has to be called again.
  if (!pic_.tex) return;
  auto& cache = rt().display().textures();
  if (!pic_.tex->valid() || epoch_ != cache.epoch()) {
    // Made for a renderer that has been replaced, or for another window scale.
    epoch_ = cache.epoch();
    // The reload leaves w_ and h_ alone, so the object keeps its size on the canvas.
    auto p = cache.picture(path_);
    if (!p) {
      pic_ = {};
      return;
    }
    pic_ = *p;
  }
  if (pic_.fullW <= 0 || pic_.fullH <= 0) return;
  Bounds b = localBox();
  // The ink's part of the box, at the size the image is shown.
  double kx = (b.xMax - b.xMin) / pic_.fullW, ky = (b.yMax - b.yMin) / pic_.fullH;
  // With fullW 100, ox 10 and w 60 shown in a box from -100 to 100, kx is 2 and the quad runs from
  // -80 to 40.
  double x0 = b.xMin + pic_.ox * kx, y0 = b.yMin + pic_.oy * ky;
  auto& t = *pic_.tex;
  r.quad(t.sdl(), t.opaque(), t.width(), t.height(), world, x0, y0, x0 + pic_.w * kx, y0 + pic_.h * ky, pic_.sx,
         pic_.sy, pic_.sw, pic_.sh, Renderer::color(tint, alpha));
}

std::shared_ptr<ImageSheet> ImageSheet::load(const std::string& path, std::vector<FrameRect> frames) {
  auto& cache = rt().display().textures();
  int density = 1;
  auto tex = cache.get(path, density);
  if (!tex) return nullptr;
  auto s = std::make_shared<ImageSheet>();
  s->tex_ = std::move(tex);
  s->density_ = density;
  s->epoch_ = cache.epoch();
  s->frames_ = std::move(frames);
  s->path_ = path;
  return s;
}

std::shared_ptr<ImageSheet> ImageSheet::deferred(const std::string& path, std::vector<FrameRect> frames) {
  auto s = std::make_shared<ImageSheet>();
  s->frames_ = std::move(frames);
  s->path_ = path;
  // Makes the first texture() call fetch the picture. Until then the cache is not asked, so a
  // sheet is returned even for a missing file.
  s->read_ = false;
  return s;
}

std::shared_ptr<ImageSheet> ImageSheet::grid(const std::string& path, int frameW, int frameH, int count) {
  int density = 1;
  auto tex = rt().display().textures().get(path, density);
  if (!tex || frameW <= 0 || frameH <= 0) return nullptr;
  std::vector<FrameRect> frames;
  // Frame sizes are in units, not texture pixels: a 256 pixel wide texture at density 2 with
  // frameW 32 has 4 columns, so frame 5 starts at x 32 in the second row. A partial column at the
  // right is dropped.
  int cols = tex->width() / density / frameW;
  if (cols <= 0) return nullptr;
  for (int i = 0; i < count; ++i) frames.push_back({(i % cols) * frameW, (i / cols) * frameH, frameW, frameH});
  return load(path, std::move(frames));
}

const std::shared_ptr<Texture>& ImageSheet::texture() {
  auto& cache = rt().display().textures();
  if (!read_ || (tex_ && (epoch_ != cache.epoch() || !tex_->valid()))) {
    // Set before the request, so a deferred picture that cannot be read is not requested on every
    // call. If a later reload fails, the old texture and its density stay together.
    read_ = true;
    epoch_ = cache.epoch();
    int density = 1;
    if (auto t = cache.get(path_, density)) {
      tex_ = std::move(t);
      density_ = density;
    }
  }
  return tex_;
}

const FrameRect* ImageSheet::frame(int i) const {
  if (i < 0 || i >= frameCount()) return nullptr;
  return &frames_[i];
}

std::shared_ptr<SheetImage> SheetImage::create(const std::shared_ptr<Group>& parent, std::shared_ptr<ImageSheet> sheet,
                                               int frameIndex) {
  auto img = std::make_shared<SheetImage>();
  // The sheet must be in place before setFrame(), which does nothing without one.
  img->sheet_ = std::move(sheet);
  img->setFrame(frameIndex);
  parentOrStage(parent)->insert(img);
  return img;
}

void SheetImage::setFrame(int i) {
  if (!sheet_) return;
  const FrameRect* f = sheet_->frame(i);
  if (!f) {
    log("sheet " + sheet_->path() + ": no frame " + std::to_string(i));
    return;
  }
  frame_ = i;
  if (!sized_) {
    w_ = f->w;
    h_ = f->h;
  }
}

void SheetImage::draw(Renderer& r, const Transform& world, const Color& tint, double alpha) {
  if (!sheet_ || !sheet_->texture() || !sheet_->texture()->valid()) return;
  const FrameRect* f = sheet_->frame(frame_);
  if (!f) return;
  auto& t = *sheet_->texture();
  // Read after texture(), which may have reloaded the picture at another density. At density 2 a
  // frame at x 32 starts at texture pixel 64.
  int k = sheet_->density();
  Bounds b = localBox();
  r.quad(t.sdl(), t.opaque(), t.width(), t.height(), world, b.xMin, b.yMin, b.xMax, b.yMax, f->x * k, f->y * k,
         f->w * k, f->h * k, Renderer::color(tint, alpha));
}

}  // namespace engine

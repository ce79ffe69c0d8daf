#include "engine/display/image.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/renderer.h"

namespace engine {

std::shared_ptr<Image> Image::create(const std::shared_ptr<Group>& parent, const std::string& path) {
  auto img = std::make_shared<Image>();
  img->load(path);
  parentOrStage(parent)->insert(img);
  return img;
}

std::shared_ptr<Image> Image::create(const std::shared_ptr<Group>& parent, const std::string& path,
                                     double w, double h) {
  auto img = std::make_shared<Image>();
  img->load(path);
  img->setSize(w, h);
  parentOrStage(parent)->insert(img);
  return img;
}

bool Image::load(const std::string& path) {
  path_ = path;
  tex_ = rt().display().textures().get(path);
  if (!sized_) {
    w_ = tex_ ? tex_->width() : 0;
    h_ = tex_ ? tex_->height() : 0;
  }
  return tex_ != nullptr;
}

double Image::naturalWidth() const { return tex_ ? tex_->width() : 0; }
double Image::naturalHeight() const { return tex_ ? tex_->height() : 0; }

void Image::draw(Renderer& r, const Transform& world, const Color& tint, double alpha) {
  if (!tex_) return;
  if (!tex_->valid()) {  // made for a renderer that has been replaced
    tex_ = rt().display().textures().get(path_);
    if (!tex_) return;
  }
  Bounds b = localBox();
  r.quad(tex_->sdl(), tex_->width(), tex_->height(), world, b.xMin, b.yMin, b.xMax, b.yMax, 0, 0,
         tex_->width(), tex_->height(), Renderer::color(tint, alpha));
}

std::shared_ptr<ImageSheet> ImageSheet::load(const std::string& path, std::vector<FrameRect> frames) {
  auto tex = rt().display().textures().get(path);
  if (!tex) return nullptr;
  auto s = std::make_shared<ImageSheet>();
  s->tex_ = std::move(tex);
  s->frames_ = std::move(frames);
  s->path_ = path;
  return s;
}

std::shared_ptr<ImageSheet> ImageSheet::grid(const std::string& path, int frameW, int frameH, int count) {
  auto tex = rt().display().textures().get(path);
  if (!tex || frameW <= 0 || frameH <= 0) return nullptr;
  std::vector<FrameRect> frames;
  int cols = tex->width() / frameW;
  if (cols <= 0) return nullptr;
  for (int i = 0; i < count; ++i) frames.push_back({(i % cols) * frameW, (i / cols) * frameH, frameW, frameH});
  return load(path, std::move(frames));
}

const FrameRect* ImageSheet::frame(int i) const {
  if (i < 0 || i >= frameCount()) return nullptr;
  return &frames_[i];
}

std::shared_ptr<SheetImage> SheetImage::create(const std::shared_ptr<Group>& parent,
                                               std::shared_ptr<ImageSheet> sheet, int frameIndex) {
  auto img = std::make_shared<SheetImage>();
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
  Bounds b = localBox();
  r.quad(t.sdl(), t.width(), t.height(), world, b.xMin, b.yMin, b.xMax, b.yMax, f->x, f->y, f->w, f->h,
         Renderer::color(tint, alpha));
}

}  // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/display/group.h"
#include "engine/display/texture.h"

namespace engine {

// A picture at its natural size or at a given size. A missing file draws nothing.
class Image : public DisplayObject {
 public:
  static std::shared_ptr<Image> create(const std::shared_ptr<Group>& parent, const std::string& path);
  static std::shared_ptr<Image> create(const std::shared_ptr<Group>& parent, const std::string& path, double w,
                                       double h);
  bool load(const std::string& path);  // false (and logged once) when it cannot be read
  bool isLoaded() const { return pic_.tex != nullptr; }
  const std::string& path() const { return path_; }
  double naturalWidth() const;
  double naturalHeight() const;

  double width() const override { return w_; }
  double height() const override { return h_; }
  void setSize(double w, double h) override {
    w_ = w;
    h_ = h;
    sized_ = true;
  }
  void draw(Renderer& r, const Transform& world, const Color& tint, double alpha) override;
  // The texture and part of it on show (an atlas page's frame, or the file of its own).
  const Picture& picture() const { return pic_; }

 protected:
  Picture pic_;
  unsigned epoch_ = 0;  // the texture cache's epoch when loaded
  std::string path_;
  double w_ = 0, h_ = 0;
  bool sized_ = false;
};

struct FrameRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Frames cut from one picture (font glyphs, animation strips).
class ImageSheet {
 public:
  static std::shared_ptr<ImageSheet> load(const std::string& path, std::vector<FrameRect> frames);
  // The same, its picture read at its first texture() (a missing one draws nothing): for
  // sheets whose frames are known without it, decoded ahead meanwhile (fonts).
  static std::shared_ptr<ImageSheet> deferred(const std::string& path, std::vector<FrameRect> frames);
  // Equal frames in rows, left to right then top to bottom.
  static std::shared_ptr<ImageSheet> grid(const std::string& path, int frameW, int frameH, int count);
  int frameCount() const { return static_cast<int>(frames_.size()); }
  const FrameRect* frame(int i) const;        // 0-based; null out of range
  const std::shared_ptr<Texture>& texture();  // loaded again when the density changed
  int density() const { return density_; }    // texture pixels to a frame unit
  const std::string& path() const { return path_; }

 private:
  std::shared_ptr<Texture> tex_;
  int density_ = 1;
  unsigned epoch_ = 0;
  bool read_ = true;  // false until a deferred sheet's picture has been asked for
  std::vector<FrameRect> frames_;
  std::string path_;
};

class SheetImage : public DisplayObject {
 public:
  static std::shared_ptr<SheetImage> create(const std::shared_ptr<Group>& parent, std::shared_ptr<ImageSheet> sheet,
                                            int frameIndex = 0);
  void setFrame(int i);  // 0-based; out of range is logged and ignored
  int frame() const { return frame_; }
  const std::shared_ptr<ImageSheet>& sheet() const { return sheet_; }
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setSize(double w, double h) override {
    w_ = w;
    h_ = h;
    sized_ = true;
  }
  void draw(Renderer& r, const Transform& world, const Color& tint, double alpha) override;

 protected:
  std::shared_ptr<ImageSheet> sheet_;
  int frame_ = 0;
  double w_ = 0, h_ = 0;
  bool sized_ = false;
};

}  // namespace engine

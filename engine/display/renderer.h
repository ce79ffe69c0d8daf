// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws the display tree with SDL_RenderGeometry, batching runs that share a texture.
// Buffers are kept between frames, so a steady scene allocates nothing per frame.
//
// On SDL's software renderer a stretched or mirrored picture costs a full-size scratch copy
// (and for a mirror, a pass through the triangle filler) every time it is drawn, and a large
// one that crosses the window's edge is stretched whole before it is clipped: the backdrop
// alone is several million pixels a frame. There, a picture shown at the same size on two
// frames running is stretched (and mirrored) once into a copy of that size, and drawn from
// it with a plain copy until it has gone unused for a while.
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/core/types.h"
#include "engine/display/transform.h"

namespace engine {

class Texture;
class DisplayObject;

class Renderer {
 public:
  explicit Renderer(SDL_Renderer* r = nullptr) { setTarget(r); }
  ~Renderer() { dropCopies(); }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  void setTarget(SDL_Renderer* r);
  SDL_Renderer* sdl() const { return r_; }

  // Root transform (canvas -> pixels) and the whole-frame clear.
  void begin(const Transform& root, Color clear);
  void end();  // flushes what is batched
  const Transform& root() const { return root_; }
  // Between-ticks drawing: objects whose pose was taken at stamp are drawn that fraction of
  // the way from it to their pose now. Stamp 0 draws every object as it is.
  void setBlend(std::uint64_t stamp, double fraction) {
    stamp_ = stamp;
    fraction_ = fraction;
  }
  std::uint64_t stamp() const { return stamp_; }
  double fraction() const { return fraction_; }

  // A textured quad: the local box (x0,y0)-(x1,y1) mapped by world, texture rect in pixels.
  // opaque: the texture has no transparent pixel (it may then be drawn without blending).
  void quad(SDL_Texture* tex, bool opaque, int texW, int texH, const Transform& world, double x0, double y0, double x1,
            double y1, int sx, int sy, int sw, int sh, SDL_Color c);
  // Untextured triangles (already in pixel coordinates).
  void triangles(const SDL_Vertex* v, int nv, const int* idx, int ni);
  // Filled convex polygon given in local coordinates (triangle fan).
  void convex(const Transform& world, const Point* pts, int n, SDL_Color c);
  // A thick segment in local coordinates.
  void segment(const Transform& world, Point p0, Point p1, double width, SDL_Color c);

  // Axis-aligned clip in pixels, intersected with the current one. pop restores.
  void pushClip(const Bounds& pixels);
  void popClip();

  static SDL_Color color(const Color& tint, double alpha);
  int drawCalls() const { return calls_; }

  // The stretched copies of the software renderer (on by default; off draws every picture
  // through SDL's own stretch, as a renderer with a GPU does).
  void setStretchedCopies(bool on);
  bool stretchedCopies() const { return copiesOn_; }
  int stretchedCopyCount() const { return static_cast<int>(copies_.size()); }
  std::size_t stretchedCopyBytes() const { return copyBytes_; }
  // Frees the copies (before the SDL renderer goes, which would take them with it).
  void dropCopies();

 private:
  // A picture's part, at one size in pixels and one facing.
  struct CopyKey {
    std::uint64_t tex;  // the source texture's serial: an address can come back for another texture
    int sx, sy, sw, sh, w, h;
    bool flipX, flipY;
    bool operator<(const CopyKey& o) const {
      return std::tie(tex, sx, sy, sw, sh, w, h, flipX, flipY) <
             std::tie(o.tex, o.sx, o.sy, o.sw, o.sh, o.w, o.h, o.flipX, o.flipY);
    }
  };
  struct Copy {
    SDL_Texture* tex = nullptr;
    std::size_t bytes = 0;
    std::uint64_t used = 0;  // the frame it was last drawn in
  };
  bool drawFromCopy(SDL_Texture* tex, bool opaque, int texW, int texH, Point p0, Point p2, float u0, float v0, float u1,
                    float v1, SDL_Color c);
  SDL_Texture* makeCopy(SDL_Texture* src, const SDL_Rect& s, const CopyKey& k);
  void trimCopies();
  bool culled(const Point* p) const;
  void flush();
  void applyClip();
  SDL_Renderer* r_;
  bool software_ = false;
  bool copiesOn_ = true;
  int outW_ = 0, outH_ = 0;
  std::uint64_t frame_ = 0;
  std::map<CopyKey, Copy> copies_;
  std::map<CopyKey, std::uint64_t> wanted_;  // asked for, not yet made: the frame last asked in
  std::size_t copyBytes_ = 0;
  Transform root_;
  SDL_Texture* batchTex_ = nullptr;
  bool batchOpaque_ = false;  // every quad of the batch covers its pixels fully
  std::vector<SDL_Vertex> verts_;
  std::vector<int> idx_;
  std::vector<Bounds> clips_;
  std::vector<Point> scratch_;
  int calls_ = 0;
  std::uint64_t stamp_ = 0;
  double fraction_ = 1;
};

// Draws one child of a group: visibility, alpha, tint, transform and mask composed.
void drawChild(Renderer& r, DisplayObject& child, const Transform& parentWorld, const Color& tint, double alpha);

// Bumps each time the SDL renderer is replaced: textures of an older one are already gone.
int rendererGeneration();

}  // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws the display tree with SDL_RenderGeometry, batching runs that share a texture.
// Buffers are kept between frames, so a steady scene allocates nothing per frame.
#include <cstdint>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/core/types.h"
#include "engine/display/transform.h"

namespace engine {

class Texture;
class DisplayObject;

class Renderer {
 public:
  explicit Renderer(SDL_Renderer* r = nullptr) : r_(r) {}
  void setTarget(SDL_Renderer* r) { r_ = r; }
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

 private:
  void flush();
  void applyClip();
  SDL_Renderer* r_;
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

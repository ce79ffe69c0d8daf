// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
int gGeneration = 1;
}
int rendererGeneration() { return gGeneration; }
void bumpRendererGeneration() { ++gGeneration; }

SDL_Color Renderer::color(const Color& t, double alpha) {
  auto ch = [](double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {ch(t.r), ch(t.g), ch(t.b), ch(t.a * alpha)};
}

void Renderer::begin(const Transform& root, Color clear) {
  root_ = root;
  calls_ = 0;
  verts_.clear();
  idx_.clear();
  clips_.clear();
  batchTex_ = nullptr;
  if (!r_) return;
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_Color c = color(clear, 1);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, 255);
  SDL_RenderClear(r_);
}

void Renderer::end() {
  flush();
  if (r_) SDL_RenderSetClipRect(r_, nullptr);
}

void Renderer::flush() {
  if (verts_.empty() || !r_) {
    verts_.clear();
    idx_.clear();
    return;
  }
  if (batchTex_) {
    // Blending costs the software renderer ten times a plain copy; an opaque picture that
    // nothing fades needs none.
    SDL_SetTextureBlendMode(batchTex_, batchOpaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  }
  SDL_RenderGeometry(r_, batchTex_, verts_.data(), static_cast<int>(verts_.size()), idx_.data(),
                     static_cast<int>(idx_.size()));
  ++calls_;
  verts_.clear();
  idx_.clear();
}

void Renderer::quad(SDL_Texture* tex, bool opaque, int texW, int texH, const Transform& world, double x0, double y0,
                    double x1, double y1, int sx, int sy, int sw, int sh, SDL_Color c) {
  if (!tex || texW <= 0 || texH <= 0 || c.a == 0) return;
  if (tex != batchTex_) {
    flush();
    batchTex_ = tex;
    batchOpaque_ = true;
  }
  batchOpaque_ = batchOpaque_ && opaque && c.a == 255;
  float u0 = float(sx) / texW, v0 = float(sy) / texH;
  float u1 = float(sx + sw) / texW, v1 = float(sy + sh) / texH;
  Point p0 = world.apply(x0, y0), p1 = world.apply(x1, y0), p2 = world.apply(x1, y1), p3 = world.apply(x0, y1);
  int base = static_cast<int>(verts_.size());
  verts_.push_back({{float(p0.x), float(p0.y)}, c, {u0, v0}});
  verts_.push_back({{float(p1.x), float(p1.y)}, c, {u1, v0}});
  verts_.push_back({{float(p2.x), float(p2.y)}, c, {u1, v1}});
  verts_.push_back({{float(p3.x), float(p3.y)}, c, {u0, v1}});
  int q[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
  idx_.insert(idx_.end(), q, q + 6);
}

void Renderer::triangles(const SDL_Vertex* v, int nv, const int* idx, int ni) {
  if (batchTex_ != nullptr) {
    flush();
    batchTex_ = nullptr;
  }
  int base = static_cast<int>(verts_.size());
  verts_.insert(verts_.end(), v, v + nv);
  if (idx) {
    for (int i = 0; i < ni; ++i) idx_.push_back(base + idx[i]);
  } else {
    for (int i = 0; i < nv; ++i) idx_.push_back(base + i);
  }
}

void Renderer::convex(const Transform& world, const Point* pts, int n, SDL_Color c) {
  if (n < 3 || c.a == 0) return;
  if (batchTex_ != nullptr) {
    flush();
    batchTex_ = nullptr;
  }
  int base = static_cast<int>(verts_.size());
  for (int i = 0; i < n; ++i) {
    Point p = world.apply(pts[i].x, pts[i].y);
    verts_.push_back({{float(p.x), float(p.y)}, c, {0, 0}});
  }
  for (int i = 1; i + 1 < n; ++i) {
    idx_.push_back(base);
    idx_.push_back(base + i);
    idx_.push_back(base + i + 1);
  }
}

void Renderer::segment(const Transform& world, Point a, Point b, double width, SDL_Color c) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0) return;
  double nx = -dy / len * width / 2, ny = dx / len * width / 2;
  Point q[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  convex(world, q, 4, c);
}

void Renderer::pushClip(const Bounds& px) {
  flush();
  Bounds b = px;
  if (!clips_.empty()) {
    const Bounds& o = clips_.back();
    b.xMin = std::max(b.xMin, o.xMin);
    b.yMin = std::max(b.yMin, o.yMin);
    b.xMax = std::min(b.xMax, o.xMax);
    b.yMax = std::min(b.yMax, o.yMax);
  }
  clips_.push_back(b);
  applyClip();
}

void Renderer::popClip() {
  flush();
  if (!clips_.empty()) clips_.pop_back();
  applyClip();
}

void Renderer::applyClip() {
  if (!r_) return;
  if (clips_.empty()) {
    SDL_RenderSetClipRect(r_, nullptr);
    return;
  }
  const Bounds& b = clips_.back();
  int x0 = static_cast<int>(std::floor(b.xMin)), y0 = static_cast<int>(std::floor(b.yMin));
  int x1 = static_cast<int>(std::ceil(b.xMax)), y1 = static_cast<int>(std::ceil(b.yMax));
  SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (r.w == 0 || r.h == 0) r = {-10, -10, 1, 1};  // nothing shows (an empty rect would mean "no clip")
  SDL_RenderSetClipRect(r_, &r);
}

}  // namespace engine

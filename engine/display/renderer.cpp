// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {
int gGeneration = 1;

// Copies unused for this many frames (two seconds at 60) are freed: long enough for a
// fish's swim cycle to come round again.
constexpr std::uint64_t kCopyKeepFrames = 120;

// A serial for each SDL texture, kept in its user data: the copies are found by it.
std::uint64_t textureSerial(SDL_Texture* t) {
  static std::uint64_t next = 0;
  if (void* v = SDL_GetTextureUserData(t)) return reinterpret_cast<std::uintptr_t>(v);
  std::uint64_t id = ++next;
  SDL_SetTextureUserData(t, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
  return id;
}
}  // namespace
int rendererGeneration() { return gGeneration; }
void bumpRendererGeneration() { ++gGeneration; }

SDL_Color Renderer::color(const Color& t, double alpha) {
  auto ch = [](double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {ch(t.r), ch(t.g), ch(t.b), ch(t.a * alpha)};
}

void Renderer::setTarget(SDL_Renderer* r) {
  if (r == r_) return;
  dropCopies();
  r_ = r;
  software_ = false;
  SDL_RendererInfo info{};
  if (r_ && SDL_GetRendererInfo(r_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void Renderer::setStretchedCopies(bool on) {
  copiesOn_ = on;
  if (!on) dropCopies();
}

void Renderer::dropCopies() {
  for (auto& [k, c] : copies_)
    if (r_) SDL_DestroyTexture(c.tex);
  copies_.clear();
  wanted_.clear();
  copyBytes_ = 0;
}

void Renderer::begin(const Transform& root, Color clear) {
  root_ = root;
  calls_ = 0;
  ++frame_;
  verts_.clear();
  idx_.clear();
  clips_.clear();
  batchTex_ = nullptr;
  if (!r_) return;
  if (SDL_GetRendererOutputSize(r_, &outW_, &outH_) != 0) outW_ = outH_ = 0;
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_Color c = color(clear, 1);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, 255);
  SDL_RenderClear(r_);
}

void Renderer::end() {
  flush();
  if (r_) SDL_RenderSetClipRect(r_, nullptr);
  trimCopies();
}

void Renderer::trimCopies() {
  for (auto it = copies_.begin(); it != copies_.end();) {
    if (frame_ - it->second.used >= kCopyKeepFrames) {
      SDL_DestroyTexture(it->second.tex);
      copyBytes_ -= it->second.bytes;
      it = copies_.erase(it);
    } else {
      ++it;
    }
  }
  // What was asked for once and not again is forgotten (a size that a tween is changing).
  for (auto it = wanted_.begin(); it != wanted_.end();) it = frame_ - it->second >= 1 ? wanted_.erase(it) : ++it;
}

bool Renderer::culled(const Point* p) const {
  double x0 = 0, y0 = 0, x1 = outW_, y1 = outH_;
  if (!clips_.empty()) {
    const Bounds& b = clips_.back();
    x0 = std::max(x0, b.xMin);
    y0 = std::max(y0, b.yMin);
    x1 = std::min(x1, b.xMax);
    y1 = std::min(y1, b.yMax);
  }
  double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, p[i].x);
    maxX = std::max(maxX, p[i].x);
    minY = std::min(minY, p[i].y);
    maxY = std::max(maxY, p[i].y);
  }
  return maxX <= x0 || minX >= x1 || maxY <= y0 || minY >= y1;
}

// The copy is what SDL's own stretch makes on the way to the screen (the same filter into a
// scratch picture of the shown size, mirrored after), so a picture looks as it does
// stretched directly; it is kept instead of remade each frame.
SDL_Texture* Renderer::makeCopy(SDL_Texture* src, const SDL_Rect& s, const CopyKey& k) {
  Uint32 format = 0;
  if (SDL_QueryTexture(src, &format, nullptr, nullptr, nullptr) != 0 || SDL_BYTESPERPIXEL(format) != 4) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_TARGET, k.w, k.h);
  if (!t) return nullptr;
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  Uint8 alpha = 255, cr = 255, cg = 255, cb = 255;
  SDL_GetTextureBlendMode(src, &blend);
  SDL_GetTextureAlphaMod(src, &alpha);
  SDL_GetTextureColorMod(src, &cr, &cg, &cb);
  SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(src, 255);
  SDL_SetTextureColorMod(src, 255, 255, 255);
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  bool ok = SDL_SetRenderTarget(r_, t) == 0 && SDL_RenderCopy(r_, src, &s, nullptr) == 0;
  if (ok && (k.flipX || k.flipY)) {
    std::vector<Uint32> px(static_cast<std::size_t>(k.w) * k.h), out(px.size());
    ok = SDL_RenderReadPixels(r_, nullptr, format, px.data(), k.w * 4) == 0;
    for (int y = 0; ok && y < k.h; ++y) {
      const Uint32* row = &px[static_cast<std::size_t>(k.flipY ? k.h - 1 - y : y) * k.w];
      Uint32* to = &out[static_cast<std::size_t>(y) * k.w];
      if (k.flipX)
        std::reverse_copy(row, row + k.w, to);
      else
        std::copy(row, row + k.w, to);
    }
    ok = ok && SDL_UpdateTexture(t, nullptr, out.data(), k.w * 4) == 0;
  }
  SDL_SetRenderTarget(r_, before);
  SDL_SetTextureBlendMode(src, blend);
  SDL_SetTextureAlphaMod(src, alpha);
  SDL_SetTextureColorMod(src, cr, cg, cb);
  if (!ok) {
    SDL_DestroyTexture(t);
    return nullptr;
  }
  return t;
}

bool Renderer::drawFromCopy(SDL_Texture* tex, bool opaque, int texW, int texH, Point p0, Point p2, float u0, float v0,
                            float u1, float v1, SDL_Color c) {
  // Where SDL would put it: the source rectangle as it reads it from the texture
  // coordinates, the box's corner cut to whole pixels; the size rounded, so a box moved by
  // a fraction of a pixel keeps its size and its copy.
  const float fx0 = float(p0.x), fy0 = float(p0.y), fx1 = float(p2.x), fy1 = float(p2.y);
  const bool flipX = fx1 < fx0, flipY = fy1 < fy0;
  const int w = static_cast<int>(std::lround(std::fabs(fx1 - fx0)));
  const int h = static_cast<int>(std::lround(std::fabs(fy1 - fy0)));
  SDL_Rect s;
  s.x = static_cast<int>(u0 * texW);
  s.y = static_cast<int>(v0 * texH);
  s.w = static_cast<int>(u1 * texW - s.x);
  s.h = static_cast<int>(v1 * texH - s.y);
  if (w <= 0 || h <= 0 || s.w <= 0 || s.h <= 0 || w > 16384 || h > 16384) return false;
  if (!flipX && !flipY && w == s.w && h == s.h) return false;  // drawn as it is: nothing to stretch
  const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
  // At most eight screens' worth of copies, never under 32 MB.
  const std::size_t budget = std::max<std::size_t>(32u << 20, std::size_t(8) * 4 * outW_ * outH_);
  if (bytes > budget / 2) return false;
  const CopyKey k{textureSerial(tex), s.x, s.y, s.w, s.h, w, h, flipX, flipY};
  auto it = copies_.find(k);
  if (it == copies_.end()) {
    // Made on the second frame running that shows it at this size (or its second showing
    // in one frame): a picture whose size a tween changes every frame is never copied.
    auto want = wanted_.find(k);
    if (want == wanted_.end()) {
      wanted_.emplace(k, frame_);
      return false;
    }
    want->second = frame_;
    // Room first: the copies used longest ago go.
    while (copyBytes_ + bytes > budget) {
      auto oldest = copies_.end();
      for (auto i = copies_.begin(); i != copies_.end(); ++i)
        if (i->second.used < frame_ && (oldest == copies_.end() || i->second.used < oldest->second.used)) oldest = i;
      if (oldest == copies_.end()) return false;
      SDL_DestroyTexture(oldest->second.tex);
      copyBytes_ -= oldest->second.bytes;
      copies_.erase(oldest);
    }
    flush();
    SDL_Texture* t = makeCopy(tex, s, k);
    if (!t) return false;
    wanted_.erase(want);
    it = copies_.emplace(k, Copy{t, bytes, frame_}).first;
    copyBytes_ += bytes;
  }
  flush();
  batchTex_ = nullptr;
  Copy& cp = it->second;
  cp.used = frame_;
  SDL_SetTextureBlendMode(cp.tex, opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(cp.tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(cp.tex, c.a);
  const SDL_Rect d{static_cast<int>(std::min(fx0, fx1)), static_cast<int>(std::min(fy0, fy1)), w, h};
  SDL_RenderCopy(r_, cp.tex, nullptr, &d);
  ++calls_;
  return true;
}

void Renderer::flush() {
  // Without a target the geometry is dropped, so the buffers do not grow, and no draw call is
  // counted.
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
  float u0 = float(sx) / texW, v0 = float(sy) / texH;
  float u1 = float(sx + sw) / texW, v1 = float(sy + sh) / texH;
  Point p0 = world.apply(x0, y0), p1 = world.apply(x1, y0), p2 = world.apply(x1, y1), p3 = world.apply(x0, y1);
  const Point corners[4] = {p0, p1, p2, p3};
  if (r_ && outW_ > 0 && culled(corners)) return;
  if (software_ && copiesOn_ && world.b == 0 && world.c == 0 &&
      drawFromCopy(tex, opaque, texW, texH, p0, p2, u0, v0, u1, v1, c))
    return;
  if (tex != batchTex_) {
    flush();
    batchTex_ = tex;
    batchOpaque_ = true;
  }
  batchOpaque_ = batchOpaque_ && opaque && c.a == 255;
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
  // The caller's indices count from its own first vertex, so they are shifted past those already
  // batched. Without indices, each run of three vertices is a triangle.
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
  // All triangles share the first point, which fills the outline correctly because it is convex.
  // Five points give (0,1,2), (0,2,3) and (0,3,4).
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
  // Half the width, at right angles to the segment. From (0,0) to (10,0) with width 4 this is
  // (0,2), so the quad covers y from -2 to 2.
  double nx = -dy / len * width / 2, ny = dx / len * width / 2;
  Point q[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  convex(world, q, 4, c);
}

void Renderer::pushClip(const Bounds& px) {
  // What is batched so far belongs under the old clip, so it must be drawn before the clip
  // changes.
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
  // Rounds outwards so that partly covered pixels stay in: 10.2 to 19.5 becomes 10 to 20.
  int x0 = static_cast<int>(std::floor(b.xMin)), y0 = static_cast<int>(std::floor(b.yMin));
  int x1 = static_cast<int>(std::ceil(b.xMax)), y1 = static_cast<int>(std::ceil(b.yMax));
  SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (r.w == 0 || r.h == 0) r = {-10, -10, 1, 1};  // nothing shows (an empty rect would mean "no clip")
  SDL_RenderSetClipRect(r_, &r);
}

}  // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/texture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/renderer.h"
#include "engine/system/files.h"

namespace engine {

Texture::Texture(SDL_Texture* t, int w, int h, std::string path)
    : tex_(t), w_(w), h_(h), path_(std::move(path)), generation_(rendererGeneration()) {}

Texture::~Texture() {
  // A texture of a renderer that has been destroyed went with it.
  if (tex_ && generation_ == rendererGeneration()) SDL_DestroyTexture(tex_);
}

bool Texture::valid() const { return tex_ && generation_ == rendererGeneration(); }

namespace {
bool allOpaque(SDL_Surface* s) {
  if (!SDL_ISPIXELFORMAT_ALPHA(s->format->format) && !s->format->palette) return true;
  if (s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return false;
  Uint32 amask = s->format->Amask;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] & amask) != amask) return false;
  }
  return true;
}
}  // namespace

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* s, const std::string& label) {
  if (!s) return nullptr;
  SDL_Renderer* r = rt().display().sdlRenderer();
  if (!r) return nullptr;
  // One 32-bit layout for every texture, the one whose channels sit where the screen's do:
  // the software renderer's blits are many times faster from it than from 24-bit or
  // paletted pictures, or from another channel order.
  Uint32 want = SDL_PIXELFORMAT_RGBA32;
  if (SDL_Window* w = rt().display().window()) {
    Uint32 screen = SDL_GetWindowPixelFormat(w);
    if (screen == SDL_PIXELFORMAT_RGB888 || screen == SDL_PIXELFORMAT_ARGB8888) want = SDL_PIXELFORMAT_ARGB8888;
  }
  SDL_Surface* conv = s->format->format == want ? s : SDL_ConvertSurfaceFormat(s, want, 0);
  if (!conv) conv = s;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, conv);
  bool opaque = allOpaque(conv);
  int w = conv->w, h = conv->h;
  if (conv != s) SDL_FreeSurface(conv);
  if (!t) {
    log("display: cannot make a texture for " + label + ": " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  auto tex = std::make_shared<Texture>(t, w, h, label);
  tex->opaque_ = opaque;
  return tex;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& path) { return load(path, false); }

std::shared_ptr<Texture> TextureCache::load(const std::string& path, bool quiet) {
  auto it = cache_.find(path);
  if (it != cache_.end()) {
    if (auto t = it->second.lock(); t && t->valid()) return t;
  }
  if (missing_.count(path)) return nullptr;
  std::string full = rt().files().resourcePath(path);
  SDL_Surface* s = IMG_Load(full.c_str());
  if (!s) {
    missing_.insert(path);  // logged once; later uses draw nothing quietly
    if (!quiet) log("image not found: " + path);
    return nullptr;
  }
  auto t = Texture::fromSurface(s, path);
  SDL_FreeSurface(s);
  if (!t) {
    missing_.insert(path);
    return nullptr;
  }
  // Forget entries whose textures were released, so the map does not grow without end.
  if (cache_.size() > 64 && cache_.size() % 64 == 0) {
    std::erase_if(cache_, [](auto& kv) { return kv.second.expired(); });
  }
  cache_[path] = t;
  return t;
}

std::string TextureCache::twinPath(const std::string& path) {
  auto dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return path + "@2x";
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}

std::shared_ptr<Texture> TextureCache::get(const std::string& path, int& density) {
  if (density_ == 2) {
    // A picture without a twice-size file falls back to its own, quietly.
    if (auto t = load(twinPath(path), true)) {
      density = 2;
      density_of_[twinPath(path)] = 2;
      return t;
    }
  }
  density = 1;
  auto t = load(path, false);
  if (t) density_of_[path] = 1;
  return t;
}

void TextureCache::setDensity(int k) {
  k = k >= 2 ? 2 : 1;
  if (k == density_) return;
  density_ = k;
  ++epoch_;
}

std::pair<int, int> TextureCache::liveByDensity() const {
  std::pair<int, int> n{0, 0};
  for (auto& [k, w] : cache_) {
    if (w.expired()) continue;
    auto d = density_of_.find(k);
    if (d == density_of_.end()) continue;  // masks and other pictures used as data
    (d->second == 2 ? n.second : n.first) += 1;
  }
  return n;
}

std::vector<std::string> TextureCache::liveFiles(int density) const {
  std::vector<std::string> out;
  for (auto& [k, w] : cache_) {
    auto d = density_of_.find(k);
    if (!w.expired() && d != density_of_.end() && d->second == density) out.push_back(k);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void TextureCache::loadAtlases() {
  const std::string& dir = rt().files().resourceDir();
  if (atlasRead_ && atlasDir_ == dir) return;
  atlasRead_ = true;
  atlasDir_ = dir;
  pages_.clear();
  frames_.clear();
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path folder = rt().files().resourcePath("atlas");
  // "atlases" off: every frame from its own file (to compare draw calls).
  if (!rt().settings().getBool("atlases", true) || !fs::is_directory(folder, ec)) return;
  std::vector<fs::path> tables;
  for (auto& f : fs::directory_iterator(folder, ec))
    if (f.path().extension() == ".json") tables.push_back(f.path());
  std::sort(tables.begin(), tables.end());
  constexpr std::uintmax_t kMaxTable = 1 << 20;
  constexpr std::size_t kMaxTables = 256, kMaxPages = 16, kMaxFrames = 4096;
  if (tables.size() > kMaxTables) tables.resize(kMaxTables);
  for (auto& t : tables) {
    auto size = fs::file_size(t, ec);
    if (ec || size > kMaxTable) {
      log("atlas: " + t.filename().string() + " is too large, ignored");
      continue;
    }
    std::ifstream in(t, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    auto bad = [&] { log("atlas: " + t.filename().string() + " is not an atlas table, ignored"); };
    if (j.is_discarded() || !j.is_object() || !j["pages"].is_array() || !j["frames"].is_object() ||
        j["pages"].size() > kMaxPages || j["frames"].size() > kMaxFrames) {
      bad();
      continue;
    }
    std::size_t first = pages_.size();
    std::vector<std::string> pages;
    bool ok = true;
    for (auto& p : j["pages"]) {
      if (!p.is_object() || !p["file"].is_string())
        ok = false;
      else
        pages.push_back(p["file"].get<std::string>());
    }
    std::vector<std::pair<std::string, AtlasFrame>> frames;
    for (auto& item : j["frames"].items()) {
      const nlohmann::json& f = item.value();
      // A number out of reason (past any texture's size) is as bad as none.
      auto num = [&f](const char* k) {
        if (!f.is_object()) return -1;
        auto v = f.find(k);
        if (v == f.end() || !v->is_number_integer()) return -1;
        auto n = v->get<long long>();
        return n < 0 || n > 16384 ? -1 : static_cast<int>(n);
      };
      const std::string name = item.key();
      AtlasFrame a{num("page"), num("x"),  num("y"),     num("w"),     num("h"),
                   num("ox"),   num("oy"), num("width"), num("height")};
      if (a.page < 0 || a.page >= static_cast<int>(pages.size()) || a.x < 0 || a.y < 0 || a.w <= 0 || a.h <= 0 ||
          a.ox < 0 || a.oy < 0 || a.width <= 0 || a.height <= 0 || a.ox + a.w > a.width || a.oy + a.h > a.height) {
        ok = false;
        break;
      }
      a.page += static_cast<int>(first);
      frames.push_back({name, a});
    }
    if (!ok) {
      bad();
      continue;
    }
    pages_.insert(pages_.end(), pages.begin(), pages.end());
    for (auto& [name, a] : frames) frames_[name] = a;
  }
}

std::optional<Picture> TextureCache::picture(const std::string& path) {
  loadAtlases();
  Picture p;
  auto f = frames_.find(path);
  if (f != frames_.end()) {
    const AtlasFrame& a = f->second;
    p.tex = get(pages_[a.page], p.density);
    if (p.tex) {
      int k = p.density;
      p.sx = a.x * k;
      p.sy = a.y * k;
      p.sw = a.w * k;
      p.sh = a.h * k;
      p.ox = a.ox;
      p.oy = a.oy;
      p.w = a.w;
      p.h = a.h;
      p.fullW = a.width;
      p.fullH = a.height;
      return p;
    }
  }
  p.tex = get(path, p.density);
  if (!p.tex) return std::nullopt;
  p.sw = p.tex->width();
  p.sh = p.tex->height();
  p.w = p.fullW = double(p.sw) / p.density;
  p.h = p.fullH = double(p.sh) / p.density;
  return p;
}

std::size_t TextureCache::liveCount() const {
  std::size_t n = 0;
  for (auto& [k, w] : cache_) n += !w.expired();
  return n;
}

void TextureCache::clear() {
  cache_.clear();
  density_of_.clear();
  missing_.clear();
  atlasRead_ = false;
}

}  // namespace engine

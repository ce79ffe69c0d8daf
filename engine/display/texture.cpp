#include "engine/display/texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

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

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* s, const std::string& label) {
  if (!s) return nullptr;
  SDL_Renderer* r = rt().display().sdlRenderer();
  if (!r) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  if (!t) {
    log("display: cannot make a texture for " + label + ": " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return std::make_shared<Texture>(t, s->w, s->h, label);
}

std::shared_ptr<Texture> TextureCache::get(const std::string& path) {
  auto it = cache_.find(path);
  if (it != cache_.end()) {
    if (auto t = it->second.lock(); t && t->valid()) return t;
  }
  if (missing_.count(path)) return nullptr;
  std::string full = rt().files().resourcePath(path);
  SDL_Surface* s = IMG_Load(full.c_str());
  if (!s) {
    missing_.insert(path);  // logged once; later uses draw nothing quietly
    log("image not found: " + path);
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

std::size_t TextureCache::liveCount() const {
  std::size_t n = 0;
  for (auto& [k, w] : cache_) n += !w.expired();
  return n;
}

void TextureCache::clear() {
  cache_.clear();
  missing_.clear();
}

}  // namespace engine

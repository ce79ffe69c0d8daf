#pragma once
// Textures cached by path; a texture is freed when its last user lets go of it.
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

struct SDL_Texture;
struct SDL_Surface;

namespace engine {

class Texture {
 public:
  Texture(SDL_Texture* t, int w, int h, std::string path);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  SDL_Texture* sdl() const { return tex_; }
  int width() const { return w_; }
  int height() const { return h_; }
  const std::string& path() const { return path_; }
  // False once the renderer it was made for has gone (its SDL texture went with it).
  bool valid() const;
  // A texture made from a surface (text, generated art); takes no ownership of it.
  static std::shared_ptr<Texture> fromSurface(SDL_Surface* s, const std::string& label = "");

 private:
  SDL_Texture* tex_;
  int w_, h_;
  std::string path_;
  int generation_;
};

class TextureCache {
 public:
  // path relative to the resource folder (or absolute). Null for a missing or bad file,
  // logged once per path.
  std::shared_ptr<Texture> get(const std::string& path);
  std::size_t liveCount() const;  // textures still in use
  void clear();                   // forget everything (renderer going away)
  bool wasMissing(const std::string& path) const { return missing_.count(path) != 0; }

 private:
  std::unordered_map<std::string, std::weak_ptr<Texture>> cache_;
  std::set<std::string> missing_;
};

}  // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Textures cached by path; a texture is freed when its last user lets go of it.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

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
  // Every pixel fully opaque (a background): drawn without blending when nothing fades it.
  bool opaque() const { return opaque_; }
  // A texture made from a surface (text, generated art); takes no ownership of it.
  static std::shared_ptr<Texture> fromSurface(SDL_Surface* s, const std::string& label = "");
  // The same for a surface already in textureFormat() whose opacity is known.
  static std::shared_ptr<Texture> fromPrepared(SDL_Surface* s, const std::string& label, bool opaque);
  // The pixel layout textures are made in (SDL_PIXELFORMAT_*), the one the screen uses.
  static std::uint32_t textureFormat();
  // Converts s to format (a new surface, or s itself when it is in it already); null when it cannot.
  static SDL_Surface* prepare(SDL_Surface* s, std::uint32_t format);
  static bool allOpaque(SDL_Surface* s);

 private:
  SDL_Texture* tex_;
  int w_, h_;
  std::string path_;
  int generation_;
  bool opaque_ = false;
};

// A picture as drawn: a texture, the part of it that holds the picture's ink, and where that
// ink sits in the picture. Positions and sizes are canvas units; the texture has density
// pixels to the unit.
struct Picture {
  std::shared_ptr<Texture> tex;
  int density = 1;
  int sx = 0, sy = 0, sw = 0, sh = 0;   // source rectangle, texture pixels
  double ox = 0, oy = 0, w = 0, h = 0;  // the source's box inside the picture
  double fullW = 0, fullH = 0;          // the picture's whole size
};

class TextureCache {
 public:
  // path relative to the resource folder (or absolute). Null for a missing or bad file,
  // logged once per path.
  std::shared_ptr<Texture> get(const std::string& path);
  // The same, at the cache's density when a twice-size file (NAME@2x.png) exists; density
  // says which was found.
  std::shared_ptr<Texture> get(const std::string& path, int& density);
  // A picture by name: a frame of an atlas when one packs it, else its own file.
  std::optional<Picture> picture(const std::string& path);

  // Pixels to the canvas unit that pictures are chosen for: 2 for a window drawn at 1.5
  // times the canvas or more, else 1. A change bumps the epoch, so pictures load again.
  void setDensity(int k);
  int density() const { return density_; }
  unsigned epoch() const { return epoch_; }
  // Live file textures by density, for the state dump: {1x, 2x}.
  std::pair<int, int> liveByDensity() const;
  // Live file textures of one density, by path, sorted.
  std::vector<std::string> liveFiles(int density) const;
  static std::string twinPath(const std::string& path);  // "a/b.png" -> "a/b@2x.png"

  // Decodes the files of these pictures (each one's atlas page, or its own file, at the
  // cache's density) on a worker thread, in place of those asked for before and not used
  // yet, so that their get() later only makes the texture. What get() gives never depends on
  // how far the worker has come: a decode not yet begun is done on the spot, one under way
  // is waited for. Pictures already loaded, and more than kMaxAhead files, are left out.
  void prefetch(const std::vector<std::string>& pictures);
  static constexpr std::size_t kMaxAhead = 48;
  // Files asked for ahead and not yet taken by a get() (decoded, made or neither), sorted.
  std::vector<std::string> aheadFiles() const;
  // The window calls this once a frame, after drawing: makes the textures of files decoded
  // ahead, for up to budgetMs, so the screen that takes them only finds them. They are held
  // until a get() takes them or a new list replaces theirs, and counted in use only then.
  // Headless nothing calls it, and a get() makes the same texture itself.
  void uploadAhead(double budgetMs);
  std::size_t madeAhead() const { return warm_.size(); }
  std::size_t liveCount() const;  // textures still in use
  void clear();                   // forget everything (renderer going away)
  bool wasMissing(const std::string& path) const { return missing_.count(path) != 0; }

 private:
  struct AtlasFrame {
    int page = 0, x = 0, y = 0, w = 0, h = 0, ox = 0, oy = 0, width = 0, height = 0;
  };
  class Decoder;
  void loadAtlases();
  std::string fileOf(const std::string& picture);  // the file a get() of the picture reads
  std::shared_ptr<Texture> load(const std::string& path, bool quiet);
  std::unordered_map<std::string, std::weak_ptr<Texture>> cache_;
  std::unordered_map<std::string, int> density_of_;  // by cache key
  std::set<std::string> missing_;
  int density_ = 1;
  unsigned epoch_ = 1;
  std::string atlasDir_;  // the resource folder the atlas table was read from
  bool atlasRead_ = false;
  std::vector<std::string> pages_;
  std::unordered_map<std::string, AtlasFrame> frames_;
  std::shared_ptr<Decoder> decoder_;
  std::map<std::string, std::shared_ptr<Texture>> warm_;  // made ahead, not yet taken
  bool onlyAhead(const std::string& key) const;           // held by warm_ alone

 public:
  TextureCache();
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
};

}  // namespace engine

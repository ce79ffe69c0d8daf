// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/texture.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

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

// False once the renderer has been replaced, even though the pointer is still set; callers use it
// to decide on a reload.
bool Texture::valid() const { return tex_ && generation_ == rendererGeneration(); }

bool Texture::allOpaque(SDL_Surface* s) {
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

std::uint32_t Texture::textureFormat() {
  // One 32-bit layout for every texture, the one whose channels sit where the screen's do:
  // the software renderer's blits are many times faster from it than from 24-bit or
  // paletted pictures, or from another channel order.
  Uint32 want = SDL_PIXELFORMAT_RGBA32;
  if (SDL_Window* w = rt().display().window()) {
    Uint32 screen = SDL_GetWindowPixelFormat(w);
    if (screen == SDL_PIXELFORMAT_RGB888 || screen == SDL_PIXELFORMAT_ARGB8888) want = SDL_PIXELFORMAT_ARGB8888;
  }
  return want;
}

SDL_Surface* Texture::prepare(SDL_Surface* s, std::uint32_t format) {
  if (!s) return nullptr;
  return s->format->format == format ? s : SDL_ConvertSurfaceFormat(s, format, 0);
}

std::shared_ptr<Texture> Texture::fromPrepared(SDL_Surface* s, const std::string& label, bool opaque) {
  if (!s) return nullptr;
  SDL_Renderer* r = rt().display().sdlRenderer();
  if (!r) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  if (!t) {
    log("display: cannot make a texture for " + label + ": " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  auto tex = std::make_shared<Texture>(t, s->w, s->h, label);
  tex->opaque_ = opaque;
  return tex;
}

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* s, const std::string& label) {
  if (!s || !rt().display().sdlRenderer()) return nullptr;
  SDL_Surface* conv = prepare(s, textureFormat());
  if (!conv) conv = s;
  auto tex = fromPrepared(conv, label, allOpaque(conv));
  if (conv != s) SDL_FreeSurface(conv);
  return tex;
}

// Files decoded ahead on worker threads: the pixels read, converted to the textures' layout
// and their opacity found, all of it work that touches no renderer.
class TextureCache::Decoder {
 public:
  struct Result {
    SDL_Surface* surface = nullptr;  // null: the file could not be read
    bool opaque = false;
  };

  ~Decoder() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
    for (auto& [path, job] : jobs_) SDL_FreeSurface(job->result.surface);
  }

  // Keeps the jobs for `paths` (full paths beside them), drops the rest not begun or done.
  void replace(const std::vector<std::pair<std::string, std::string>>& paths, std::uint32_t format) {
    std::lock_guard<std::mutex> lock(m_);
    std::map<std::string, std::shared_ptr<Job>> kept;
    for (const auto& [path, full] : paths) {
      if (kept.count(path) || kept.size() >= kMaxAhead) continue;
      auto it = jobs_.find(path);
      if (it != jobs_.end() && it->second->format == format) {
        kept[path] = it->second;
        jobs_.erase(it);
        continue;
      }
      auto job = std::make_shared<Job>();
      job->full = full;
      job->format = format;
      queue_.push_back(job);
      kept[path] = job;
    }
    for (auto& [path, job] : jobs_) abandon(*job);
    jobs_ = std::move(kept);
    std::erase_if(queue_, [](const std::shared_ptr<Job>& j) { return j->abandoned; });
    // Two workers: the decodes of a screen are a handful of large files.
    while (threads_.size() < 2 && !queue_.empty()) threads_.emplace_back([this] { work(); });
    cv_.notify_all();
  }

  // The decoded file, when it was asked for ahead in this format: decoded here if no worker
  // has begun it, waited for if one has.
  std::optional<Result> take(const std::string& path, std::uint32_t format) {
    std::unique_lock<std::mutex> lock(m_);
    auto it = jobs_.find(path);
    if (it == jobs_.end()) return std::nullopt;
    auto job = it->second;
    jobs_.erase(it);
    if (job->format != format) {
      abandon(*job);
      return std::nullopt;
    }
    if (job->state == Job::Queued) {
      std::erase(queue_, job);
      lock.unlock();
      decode(*job);
      return job->result;
    }
    cv_.wait(lock, [&] { return job->state == Job::Done; });
    return job->result;
  }

  void clear() {
    std::lock_guard<std::mutex> lock(m_);
    for (auto& [path, job] : jobs_) abandon(*job);
    jobs_.clear();
    queue_.clear();
  }

  // A file decoded and ready, taken without waiting; none when nothing is ready (a file
  // that could not be read stays for its get(), which logs it).
  std::optional<std::pair<std::string, Result>> takeReady(std::uint32_t format) {
    std::lock_guard<std::mutex> lock(m_);
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
      auto& job = *it->second;
      if (job.state != Job::Done || !job.result.surface || job.format != format) continue;
      std::pair<std::string, Result> out{it->first, job.result};
      jobs_.erase(it);
      return out;
    }
    return std::nullopt;
  }

  std::vector<std::string> pending() const {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<std::string> out;
    for (auto& [path, job] : jobs_) out.push_back(path);
    return out;
  }

 private:
  struct Job {
    enum State { Queued, Running, Done } state = Queued;
    std::string full;
    std::uint32_t format = 0;
    Result result;
    bool abandoned = false;
  };

  // Called with the lock held: the job is nobody's now. A worker busy with it frees what
  // it makes; otherwise it goes here.
  static void abandon(Job& job) {
    job.abandoned = true;
    if (job.state == Job::Done) {
      SDL_FreeSurface(job.result.surface);
      job.result.surface = nullptr;
    }
  }

  static void decode(Job& job) {
    SDL_Surface* s = IMG_Load(job.full.c_str());
    SDL_Surface* conv = Texture::prepare(s, job.format);
    if (conv != s) SDL_FreeSurface(s);
    job.result.surface = conv;
    job.result.opaque = conv && Texture::allOpaque(conv);
    job.state = Job::Done;
  }

  void work() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) {
        // SDL keeps a thread's error text for it; a thread SDL did not start frees it here.
        SDL_TLSCleanup();
        return;
      }
      auto job = queue_.front();
      queue_.pop_front();
      job->state = Job::Running;
      lock.unlock();
      Job done;
      done.full = job->full;
      done.format = job->format;
      decode(done);
      lock.lock();
      job->result = done.result;
      job->state = Job::Done;
      if (job->abandoned) {
        SDL_FreeSurface(job->result.surface);
        job->result.surface = nullptr;
      }
      cv_.notify_all();
    }
  }

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::map<std::string, std::shared_ptr<Job>> jobs_;  // by resource path
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

TextureCache::TextureCache() = default;
TextureCache::~TextureCache() = default;

std::shared_ptr<Texture> TextureCache::get(const std::string& path) { return load(path, false); }

std::shared_ptr<Texture> TextureCache::load(const std::string& path, bool quiet) {
  auto it = cache_.find(path);
  if (it != cache_.end()) {
    if (auto t = it->second.lock(); t && t->valid()) {
      warm_.erase(path);  // made ahead in a frame with time to spare: the screen has it now
      return t;
    }
  }
  if (missing_.count(path)) return nullptr;
  std::shared_ptr<Texture> t;
  auto ahead = decoder_ ? decoder_->take(path, Texture::textureFormat()) : std::nullopt;
  if (ahead) {
    if (!ahead->surface) {
      missing_.insert(path);
      if (!quiet) log("image not found: " + path);
      return nullptr;
    }
    t = Texture::fromPrepared(ahead->surface, path, ahead->opaque);
    SDL_FreeSurface(ahead->surface);
  } else {
    std::string full = rt().files().resourcePath(path);
    SDL_Surface* s = IMG_Load(full.c_str());
    if (!s) {
      missing_.insert(path);  // logged once; later uses draw nothing quietly
      if (!quiet) log("image not found: " + path);
      return nullptr;
    }
    t = Texture::fromSurface(s, path);
    SDL_FreeSurface(s);
  }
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

// Reports in density how many texture pixels make up one unit of the picture, and sets it even
// when null is returned. It also records the density of each file loaded, which liveByDensity()
// and liveFiles() use to tell drawn pictures from those loaded as data.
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
  if (decoder_) decoder_->clear();  // what was decoded ahead was for the other density
  warm_.clear();
}

std::string TextureCache::fileOf(const std::string& picture) {
  loadAtlases();
  auto f = frames_.find(picture);
  const std::string& file = f != frames_.end() ? pages_[f->second.page] : picture;
  if (density_ == 2) {
    std::string twin = twinPath(file);
    std::error_code ec;
    if (!missing_.count(twin) && std::filesystem::exists(rt().files().resourcePath(twin), ec)) return twin;
  }
  return file;
}

void TextureCache::prefetch(const std::vector<std::string>& pictures) {
#ifdef __EMSCRIPTEN__
  // No threads in the browser build: pictures are decoded where they are first used.
  (void)pictures;
#else
  if (!rt().display().sdlRenderer()) return;
  std::vector<std::pair<std::string, std::string>> files;
  std::set<std::string> warm;
  for (const auto& p : pictures) {
    std::string file = fileOf(p);
    if (missing_.count(file)) continue;
    if (warm_.count(file)) {
      warm.insert(file);
      continue;
    }
    if (auto it = cache_.find(file); it != cache_.end())
      if (auto t = it->second.lock(); t && t->valid()) continue;  // loaded already
    files.emplace_back(file, rt().files().resourcePath(file));
  }
  if (!decoder_) {
    if (files.empty()) return;
    decoder_ = std::make_shared<Decoder>();
  }
  decoder_->replace(files, Texture::textureFormat());
  // Textures made ahead for the list before and not used are let go.
  std::erase_if(warm_, [&](const auto& kv) { return warm.count(kv.first) == 0; });
#endif
}

void TextureCache::uploadAhead(double budgetMs) {
  if (!decoder_ || !rt().display().sdlRenderer()) return;
  const Uint64 start = SDL_GetPerformanceCounter();
  const double perMs = double(SDL_GetPerformanceFrequency()) / 1000.0;
  const std::uint32_t format = Texture::textureFormat();
  while (double(SDL_GetPerformanceCounter() - start) / perMs < budgetMs) {
    auto ready = decoder_->takeReady(format);
    if (!ready) return;
    auto& [path, r] = *ready;
    auto t = Texture::fromPrepared(r.surface, path, r.opaque);
    SDL_FreeSurface(r.surface);
    if (!t) continue;  // its get() reads the file again and says why
    cache_[path] = t;
    warm_[path] = std::move(t);
  }
}

std::vector<std::string> TextureCache::aheadFiles() const {
  std::vector<std::string> out = decoder_ ? decoder_->pending() : std::vector<std::string>{};
  for (const auto& [path, t] : warm_) out.push_back(path);
  std::sort(out.begin(), out.end());
  return out;
}

bool TextureCache::onlyAhead(const std::string& key) const {
  auto w = warm_.find(key);
  return w != warm_.end() && w->second.use_count() == 1;
}

std::pair<int, int> TextureCache::liveByDensity() const {
  std::pair<int, int> n{0, 0};
  for (auto& [k, w] : cache_) {
    if (w.expired() || onlyAhead(k)) continue;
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
    if (!w.expired() && !onlyAhead(k) && d != density_of_.end() && d->second == density) out.push_back(k);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void TextureCache::loadAtlases() {
  const std::string& dir = rt().files().resourceDir();
  // The tables are read once for each resource folder, and again after clear() or when the folder
  // changes.
  if (atlasRead_ && atlasDir_ == dir) return;
  // Set before the checks below, so that a missing folder is not looked for on every picture()
  // call.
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
  // Directory order is not fixed. Sorting makes the outcome repeatable when two tables name the
  // same frame: the later file name wins.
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
    // Parsing without exceptions marks bad input as discarded. The object test must come before
    // the lookups, because [] throws on other kinds of value; on an object a missing key becomes
    // null and fails its type test.
    if (j.is_discarded() || !j.is_object() || !j["pages"].is_array() || !j["frames"].is_object() ||
        j["pages"].size() > kMaxPages || j["frames"].size() > kMaxFrames) {
      bad();
      continue;
    }
    std::size_t first = pages_.size();
    // Pages and frames are gathered here and merged after the whole table has passed, so a bad
    // table leaves nothing behind.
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
      // Since num() gives -1 for a missing or unusable number, the sign tests reject those too.
      // The cut-out must also fit in the full picture: ox 10 with w 50 fits a width of 60, but not
      // 59.
      if (a.page < 0 || a.page >= static_cast<int>(pages.size()) || a.x < 0 || a.y < 0 || a.w <= 0 || a.h <= 0 ||
          a.ox < 0 || a.oy < 0 || a.width <= 0 || a.height <= 0 || a.ox + a.w > a.width || a.oy + a.h > a.height) {
        ok = false;
        break;
      }
      // A table numbers its pages from 0, so with three pages already loaded its page 1 becomes 4.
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
    // If the page cannot be loaded, the code goes on to the picture's own file.
    p.tex = get(pages_[a.page], p.density);
    if (p.tex) {
      int k = p.density;
      // The source rectangle is in texture pixels and grows with the density, while offsets and
      // sizes stay in picture units. At density 2 a frame with x 30 and w 40 reads 80 pixels from
      // 60 and still has width 40.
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
  // A twice-size file 200 pixels wide gives a picture 100 wide, so the layout does not depend on
  // which file was found.
  p.w = p.fullW = double(p.sw) / p.density;
  p.h = p.fullH = double(p.sh) / p.density;
  return p;
}

std::size_t TextureCache::liveCount() const {
  std::size_t n = 0;
  for (auto& [k, w] : cache_) n += !w.expired() && !onlyAhead(k);
  return n;
}

void TextureCache::clear() {
  if (decoder_) decoder_->clear();
  warm_.clear();
  cache_.clear();
  density_of_.clear();
  missing_.clear();
  atlasRead_ = false;
}

}  // namespace engine

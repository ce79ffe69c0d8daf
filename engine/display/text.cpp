// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display/text.h"

#include <cmath>
#include <map>
#include <set>
#include <sys/stat.h>

#include <SDL2/SDL_ttf.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/renderer.h"
#include "engine/system/files.h"

namespace engine {

namespace {
// Turns strings into white textures with SDL_ttf and draws them tinted. The setters only store
// values and mark the text dirty; width, height and draw call measure first, which renders again
// if the text, the display's text scale or the texture's validity has changed. Fonts come from a
// cache shared between Text objects, keyed by file and pixel size, with a default font standing in
// for a missing file. Rendering works in pixels, and the measured sizes are divided back by the
// scale.
bool fileExists(const std::string& p) {
  struct stat st {};
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Never destroyed: the runtime closes the fonts from its own destructor, at exit.
std::map<std::pair<std::string, int>, TTF_Font*>& fontMap() {
  static auto* fonts = new std::map<std::pair<std::string, int>, TTF_Font*>();
  return *fonts;
}

// Fonts by (resolved path, pixel size), opened once and kept.
TTF_Font* font(const std::string& requested, int size) {
  auto& fonts = fontMap();
  static std::set<std::string> warned;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    log(std::string("text: SDL_ttf failed: ") + TTF_GetError());
    return nullptr;
  }
  std::string path;
  if (requested.empty()) {
    path = Text::defaultFontPath();
  } else if (requested[0] == '/') {
    path = requested;
  } else {
    path = rt().files().resourcePath(requested);
    // A name not found among the resources is tried as given, relative to the working directory.
    if (!fileExists(path)) path = requested;
  }
  if (!fileExists(path)) {
    if (warned.insert(requested).second) log("font not found: " + requested + ", using the default");
    path = Text::defaultFontPath();
  }
  auto key = std::make_pair(path, size);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(path.c_str(), size);
  if (!f && warned.insert(path).second) log("text: cannot open font " + path + ": " + TTF_GetError());
  // A failed open is stored as null too, so the same file and size is not tried again until
  // closeFonts clears the map.
  fonts[key] = f;
  return f;
}
}  // namespace

void Text::closeFonts() {
  for (auto& [k, f] : fontMap())
    if (f) TTF_CloseFont(f);
  // The pointers are dead once closed; with the map cleared and SDL_ttf shut down, a later font()
  // call starts both afresh.
  fontMap().clear();
  if (TTF_WasInit()) TTF_Quit();
}

std::string Text::defaultFontPath() {
  static const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                     "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                     "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
  for (auto* c : candidates)
    if (fileExists(c)) return c;
  return candidates[0];
}

std::shared_ptr<Text> Text::create(const std::shared_ptr<Group>& parent, const std::string& text, double x, double y,
                                   const std::string& fontPath, double size) {
  auto t = std::make_shared<Text>();
  t->text_ = text;
  t->font_ = fontPath;
  t->size_ = size;
  t->x = x;
  t->y = y;
  parentOrStage(parent)->insert(t);
  return t;
}

void Text::setText(const std::string& s) {
  if (s == text_) return;
  text_ = s;
  dirty_ = true;
}

void Text::setFont(const std::string& fontPath, double size) {
  font_ = fontPath;
  size_ = size;
  dirty_ = true;
}

void Text::setWrap(double width, const std::string& align) {
  wrap_ = width;
  align_ = align;
  dirty_ = true;
}

void Text::measure() const {
  double k = rt().display().textScale();
  // Having no texture counts as up to date, so empty text or a failed render is not repeated on
  // every call, only after a change or a new scale.
  if (!dirty_ && k == scale_ && (!tex_ || tex_->valid())) return;
  dirty_ = false;
  scale_ = k;
  tex_.reset();
  w_ = h_ = 0;
  // A size of 20 at a scale of 1.5 opens a 30 pixel font, and text 300 pixels wide then measures
  // 200.
  int px = std::max(1, static_cast<int>(std::lround(size_ * k)));
  TTF_Font* f = font(font_, px);
  if (!f) return;
  if (text_.empty()) {
    h_ = TTF_FontHeight(f) / k;
    return;
  }
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = nullptr;
  if (wrap_ > 0) {
    // The alignment is state of the font, which other Text objects may share, so it is set before
    // each wrapped render.
    TTF_SetFontWrappedAlign(f, align_ == "center"  ? TTF_WRAPPED_ALIGN_CENTER
                               : align_ == "right" ? TTF_WRAPPED_ALIGN_RIGHT
                                                   : TTF_WRAPPED_ALIGN_LEFT);
    s = TTF_RenderUTF8_Blended_Wrapped(f, text_.c_str(), white, static_cast<Uint32>(wrap_ * k));
  } else {
    s = TTF_RenderUTF8_Blended(f, text_.c_str(), white);
  }
  if (!s) {
    log(std::string("text: cannot render: ") + TTF_GetError());
    return;
  }
  // A wrap of 200 reports 200 for text 150 wide, but 230 if the rendered text comes out at 230.
  w_ = wrap_ > 0 ? std::max<double>(wrap_, s->w / k) : s->w / k;
  h_ = s->h / k;
  tex_ = Texture::fromSurface(s, "text");
  SDL_FreeSurface(s);
}

double Text::width() const {
  measure();
  return w_;
}

double Text::height() const {
  measure();
  return h_;
}

void Text::draw(Renderer& r, const Transform& world, const Color& tint, double alpha) {
  measure();
  if (!tex_) return;
  Bounds b = localBox();
  double tw = tex_->width() / scale_, th = tex_->height() / scale_;
  double x0 = b.xMin;
  if (wrap_ > 0 && tw < w_) {  // a wrapped box wider than its text: place the text in it
    // With a wrap of 200 and text 150 wide, centring adds 25 and right alignment 50; other values
    // leave it at the left.
    if (align_ == "center")
      x0 += (w_ - tw) / 2;
    else if (align_ == "right")
      x0 += w_ - tw;
  }
  r.quad(tex_->sdl(), false, tex_->width(), tex_->height(), world, x0, b.yMin, x0 + tw, b.yMin + th, 0, 0,
         tex_->width(), tex_->height(), Renderer::color(tint, alpha));
}

}  // namespace engine

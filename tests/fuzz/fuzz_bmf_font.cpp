// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap font's glyph table (bitfont/<name>.json) as loadFont reads it, then a text
// laid out with whatever font came of it. Input: the table, a NUL byte, the text.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "fuzz_common.h"
#include "game/support/bmf_font.h"

namespace bmf = game::libBmf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  // A small white picture for the glyph rectangles to cut from.
  const auto dir = fuzz::scratchDir("bmf_font");
  std::filesystem::create_directories(dir / "bitfont");
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 256, 32, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
  IMG_SavePNG(s, (dir / "bitfont" / "f.png").string().c_str());
  SDL_FreeSurface(s);
  engine::rt().files().setResourceDir(dir.string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::asText(data, size);
  const auto cut = in.find('\0');
  const std::string_view table = in.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? std::string_view{} : in.substr(cut + 1);

  fuzz::putFile(fuzz::scratchDir("bmf_font") / "bitfont" / "f.json", table);
  auto font = bmf::loadFont("bitfont/f");
  if (!font) return 0;
  for (const auto& [key, index] : font->mapping) {
    FUZZ_CHECK(index >= 1 && static_cast<std::size_t>(index) <= font->frames.size());
    FUZZ_CHECK(font->glyph(key) != nullptr);
  }
  FUZZ_CHECK(font->info.size > 0);

  for (const char* align : {"left", "center", "right"}) {
    auto t = bmf::newText(nullptr, std::string(text), font, {.align = align, .width = 300});
    FUZZ_CHECK(t->lines().size() >= 1 || text.empty());
    for (std::size_t i = 0; i <= t->lines().size(); ++i) t->lineWidth(i);
    t->setTextSize(37);
    t->setParagraphWidth(std::nullopt);
    t->textForDump();
    t->removeText();
  }
  auto e = bmf::newEmbossedText(nullptr, {.text = std::string(text), .font = font, .width = 200});
  e->setEmbossed(3, "topleft");
  e->removeSelf();
  engine::rt().tick();
  return 0;
}

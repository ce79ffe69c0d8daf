// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/common/png.hpp"

#include <libdeflate.h>
#include <libimagequant.h>
#include <omp.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

namespace assetgen {

namespace {

// The straight RGBA of an ARGB32 or RGB24 surface (cairo keeps colour premultiplied).
bool straightRgba(cairo_surface_t* s, std::vector<std::uint8_t>& out, int& w, int& h) {
  const cairo_format_t f = cairo_image_surface_get_format(s);
  // Other formats and empty surfaces are refused; writePng then leaves them to cairo's own writer.
  if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) return false;
  w = cairo_image_surface_get_width(s);
  h = cairo_image_surface_get_height(s);
  if (w <= 0 || h <= 0) return false;
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  out.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = row[x];
      // The top byte of an RGB24 pixel is unused, so the pixel counts as opaque.
      const unsigned a = f == CAIRO_FORMAT_ARGB32 ? v >> 24 : 255;
      // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A fully
      // clear pixel has no colour to recover and becomes 0.
      auto un = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
      std::uint8_t* p = &out[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(un((v >> 16) & 255));
      p[1] = static_cast<std::uint8_t>(un((v >> 8) & 255));
      p[2] = static_cast<std::uint8_t>(un(v & 255));
      p[3] = static_cast<std::uint8_t>(a);
    }
  }
  return true;
}

// 256 colours or fewer for the picture, dithered; false when none could be made.
bool quantise(const std::vector<std::uint8_t>& rgba, int w, int h, std::vector<std::uint8_t>& index,
              std::vector<std::uint8_t>& palette) {
  // The quantiser splits its work over threads, and how the threads' sums meet depends on
  // how many there are: one thread gives the same palette on every machine.
  omp_set_num_threads(1);
  liq_attr* attr = liq_attr_create();
  if (!attr) return false;
  liq_set_max_colors(attr, 256);
  liq_set_speed(attr, 4);
  // The image reads rgba's pixels in place, so rgba must stay unchanged until liq_image_destroy.
  liq_image* img = liq_image_create_rgba(attr, rgba.data(), w, h, 0);
  liq_result* res = nullptr;
  bool ok = img && liq_image_quantize(img, attr, &res) == LIQ_OK;
  if (ok) {
    liq_set_dithering_level(res, 1.0f);
    index.assign(static_cast<std::size_t>(w) * h, 0);
    ok = liq_write_remapped_image(res, img, index.data(), index.size()) == LIQ_OK;
  }
  if (ok) {
    const liq_palette* pal = liq_get_palette(res);  // final once the picture is mapped
    // Copied, because the palette belongs to res and goes with it.
    palette.clear();
    for (unsigned i = 0; i < pal->count; ++i) {
      const liq_color& c = pal->entries[i];
      palette.insert(palette.end(), {c.r, c.g, c.b, c.a});
    }
    ok = !palette.empty();
  }
  if (ok) {
    // Dithering can leave a speck of colour (alpha 1 or 2) in empty space: what was empty
    // stays empty, so trimming, masks and the file's size see nothing there.
    int clear = -1;
    for (std::size_t i = 0; i < palette.size() / 4 && clear < 0; ++i)
      if (palette[i * 4 + 3] == 0) clear = static_cast<int>(i);
    // With no clear entry one is added, if there is room; with 256 entries in use, the pixels stay
    // as they were mapped.
    if (clear < 0 && palette.size() / 4 < 256) {
      clear = static_cast<int>(palette.size() / 4);
      palette.insert(palette.end(), {0, 0, 0, 0});
    }
    if (clear >= 0)
      for (std::size_t k = 0; k < index.size(); ++k)
        if (rgba[k * 4 + 3] == 0) index[k] = static_cast<std::uint8_t>(clear);
  }
  if (res) liq_result_destroy(res);
  if (img) liq_image_destroy(img);
  liq_attr_destroy(attr);
  return ok;
}

// Full colour through libpng, which picks each row's filter.
bool writeRgba(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgba) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return false;
  }
  // Built before setjmp, so an error jump does not skip over its construction and it is freed on
  // each return.
  std::vector<png_bytep> rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(rgba.data() + static_cast<std::size_t>(y) * w * 4);
  // With no error handler given, libpng jumps back here when a later call fails, and setjmp then
  // returns non-zero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose flushes the last bytes, so its result decides too.
  return std::fclose(f) == 0;
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // PNG numbers are big-endian: 288 is stored as 0, 0, 1, 32.
  out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  putU32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so it starts here.
  const std::size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putU32(out, libdeflate_crc32(0, out.data() + at, out.size() - at));
}

// With a palette, the chunks written here: the pixel data is packed by libdeflate at its
// strongest level, some 5 % smaller than zlib's best. Palette indices do not predict from
// their neighbours, so the rows go unfiltered.
bool writeIndexed(const std::string& path, int w, int h, const std::vector<std::uint8_t>& index,
                  const std::vector<std::uint8_t>& palette) {
  const int n = static_cast<int>(palette.size() / 4);
  if (n < 1 || n > 256) return false;
  std::vector<std::uint8_t> raw;
  // One filter byte leads each row: 4 by 3 pixels take (4 + 1) * 3 = 15 bytes.
  raw.reserve(static_cast<std::size_t>(w + 1) * h);
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    const auto row = index.begin() + static_cast<std::ptrdiff_t>(y) * w;
    raw.insert(raw.end(), row, row + w);
  }
  libdeflate_compressor* c = libdeflate_alloc_compressor(12);
  if (!c) return false;
  std::vector<std::uint8_t> packed(libdeflate_zlib_compress_bound(c, raw.size()));
  // The compressor returns 0 when it fails, which leaves packed empty for the test below.
  packed.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), packed.data(), packed.size()));
  libdeflate_free_compressor(c);
  if (packed.empty()) return false;

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> ihdr;
  putU32(ihdr, static_cast<std::uint32_t>(w));
  putU32(ihdr, static_cast<std::uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, no filter set, no interlace
  putChunk(out, "IHDR", ihdr);
  std::vector<std::uint8_t> plte, trns;
  int alphaCount = 0;  // only the entries up to the last with any transparency need an alpha
  for (int i = 0; i < n; ++i) {
    plte.insert(plte.end(), {palette[i * 4], palette[i * 4 + 1], palette[i * 4 + 2]});
    trns.push_back(palette[i * 4 + 3]);
    // Entries past the end of tRNS count as opaque: alphas 255, 0, 255 need only the first two.
    if (palette[i * 4 + 3] != 255) alphaCount = i + 1;
  }
  trns.resize(static_cast<std::size_t>(alphaCount));
  // PNG requires this order: palette, then transparency, then pixel data.
  putChunk(out, "PLTE", plte);
  if (alphaCount > 0) putChunk(out, "tRNS", trns);
  putChunk(out, "IDAT", packed);
  putChunk(out, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose comes first so the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// Compares a picture with its palette version in two ways. blurred is the root mean square, over
// inked pixels, of the difference averaged with its neighbours; block is the largest mean
// difference in any 8 by 8 tile. The first passes over dithering noise, the second finds a flat
// area whose shade has shifted. Sizes that do not fit give a default result.
PaletteError paletteError(const std::vector<std::uint8_t>& rgba, int w, int h, const std::vector<std::uint8_t>& index,
                          const std::vector<std::uint8_t>& palette) {
  PaletteError e;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  if (w <= 0 || h <= 0 || rgba.size() < n * 4 || index.size() < n) return e;
  // Premultiplied difference, four channels a pixel; a pixel is ink when either side shows it.
  std::vector<float> d(n * 4);
  std::vector<char> ink(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t p = static_cast<std::size_t>(index[k]) * 4;
    // An index past the palette counts as fully clear.
    std::uint8_t q[4] = {0, 0, 0, 0};
    if (p + 3 < palette.size()) std::copy(palette.begin() + p, palette.begin() + p + 4, q);
    const double oa = rgba[k * 4 + 3], qa = q[3];
    ink[k] = oa > 0 || qa > 0;
    // Weighted by alpha, so faint pixels count for less: 200 at alpha 51 enters as 200 * 51 / 255
    // = 40.
    for (int c = 0; c < 3; ++c) d[k * 4 + c] = float(rgba[k * 4 + c] * oa / 255.0 - q[c] * qa / 255.0);
    d[k * 4 + 3] = float(oa - qa);
  }
  double sum = 0;
  std::size_t inked = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!ink[static_cast<std::size_t>(y) * w + x]) continue;
      ++inked;
      for (int c = 0; c < 4; ++c) {
        double s = 0;
        int m = 0;
        // Signed differences cancel between neighbours, which is how dithering hides its error.
        // The window is cut at the picture's edge, so a corner averages at most 4 pixels, not 9; m
        // counts them.
        for (int j = std::max(0, y - 1); j <= std::min(h - 1, y + 1); ++j)
          for (int i = std::max(0, x - 1); i <= std::min(w - 1, x + 1); ++i, ++m)
            s += d[(static_cast<std::size_t>(j) * w + i) * 4 + c];
        s /= m;
        sum += s * s;
      }
    }
  e.blurred = inked ? std::sqrt(sum / (inked * 4.0)) : 0;
  for (int by = 0; by < h; by += 8)
    for (int bx = 0; bx < w; bx += 8)
      for (int c = 0; c < 4; ++c) {
        double s = 0;
        int m = 0;
        // Tiles at the right and bottom may be smaller: a width of 20 gives 8, 8 and 4. Clear
        // pixels count here too.
        for (int y = by; y < std::min(h, by + 8); ++y)
          for (int x = bx; x < std::min(w, bx + 8); ++x, ++m) s += d[(static_cast<std::size_t>(y) * w + x) * 4 + c];
        e.block = std::max(e.block, std::fabs(s / m));
      }
  return e;
}

bool writePng(cairo_surface_t* s, const std::string& path, bool fewerColours, PngChoice* choice) {
  cairo_surface_flush(s);
  PngChoice made;
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!straightRgba(s, rgba, w, h)) {
    if (choice) *choice = made;
    return cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  }
  std::vector<std::uint8_t> index, palette;
  if (fewerColours && quantise(rgba, w, h, index, palette)) {
    made.colours = static_cast<int>(palette.size() / 4);
    // Measured on the final index and palette, after clear pixels were set, so it judges what
    // would be written.
    made.error = paletteError(rgba, w, h, index, palette);
    // Both bounds must hold; one bad tile is enough to send the picture to full colour.
    made.palette = made.error.blurred <= kMaxBlurredError && made.error.block <= kMaxBlockError;
  }
  // Filled in before writing, so the choice is reported even if the write fails.
  if (choice) *choice = made;
  return made.palette ? writeIndexed(path, w, h, index, palette) : writeRgba(path, w, h, rgba);
}

}  // namespace assetgen

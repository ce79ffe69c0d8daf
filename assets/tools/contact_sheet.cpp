// SPDX-License-Identifier: GPL-3.0-or-later
// Contact sheets for review: every image of the manifest drawn onto numbered PNG sheets,
// with its name, over a checkerboard so transparency shows; and a list of the sounds with
// their lengths and peaks.
//   contact_sheet --resources DIR --manifest FILE --out DIR [--filter TEXT] [--cell N]
#include <cmath>
#include <cstdio>
#include <cstdlib>
// jpeglib needs FILE and size_t declared first.
#include <jpeglib.h>
#include <lame/lame.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <array>

#include "assets/common/gen.hpp"

using namespace assetgen;

namespace {

// Builds pictures and a listing for judging the generated assets by eye. The main routine reads
// the manifest, may first compose mock game screens, then lays the matching images out in a grid
// of labelled cells and finally prints one line for each matching MP3. Pictures pass through one
// loader that picks JPEG or PNG by extension and returns null on failure, so a missing picture
// leaves a gap instead of stopping the run. Surfaces from that loader belong to the caller, which
// destroys them after drawing.
cairo_surface_t* loadJpeg(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  // This must come after jpeg_read_header, which sets the default output format. With RGB asked
  // for, each pixel is three bytes, as the row buffer and the packing loop below expect.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, d.output_width, d.output_height);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  std::vector<unsigned char> row(d.output_width * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = row.data();
    int y = d.output_scanline;
    jpeg_read_scanlines(&d, &r, 1);
    // Rows are found through the stride because cairo may pad them. An RGB24 pixel is one native
    // 32-bit word with red in bits 16 to 23, so the bytes 255, 128, 0 become 0xFFFF8000.
    auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (unsigned x = 0; x < d.output_width; ++x)
      px[x] = 0xFF000000u | (row[x * 3] << 16) | (row[x * 3 + 1] << 8) | row[x * 3 + 2];
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  // Cairo has to be told that the pixels were written behind its back, or it may draw from stale
  // data.
  cairo_surface_mark_dirty(s);
  return s;
}

// Anything not ending in .jpg is read as PNG. Cairo reports a failed load through an error
// surface, not a null pointer, so the status is checked and the error surface released to give
// callers one simple null test.
cairo_surface_t* loadImage(const std::string& path) {
  if (endsWith(path, ".jpg")) return loadJpeg(path);
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Decodes an MP3 into its length in seconds and its peak (0..1).
bool mp3Stats(const std::string& path, double* seconds, double* peak, int* rate) {
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  bytes.resize(bytes.size() + 4096, 0);  // the decoder finishes a frame only when it sees more data
  hip_t hip = hip_decode_init();
  // A frame holds at most 1152 samples per channel, so these buffers have ample room for the one
  // frame a call can return.
  std::vector<short> l(1152 * 8), r(1152 * 8);
  long samples = 0;
  int p = 0;
  mp3data_struct info{};
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t n = std::min<std::size_t>(4096, bytes.size() - pos);
    int got = hip_decode1_headers(hip, bytes.data() + pos, n, l.data(), r.data(), &info);
    pos += n;
    // One call decodes at most one frame: drain what the decoder holds before feeding more.
    while (got >= 0) {
      for (int i = 0; i < got; ++i)
        p = std::max({p, std::abs(static_cast<int>(l[i])), std::abs(static_cast<int>(r[i]))});
      // The count is per channel, so dividing it by the sample rate later gives seconds: 441000
      // samples at 44100 Hz are 10 s.
      samples += got;
      got = hip_decode1_headers(hip, nullptr, 0, l.data(), r.data(), &info);
      if (got == 0) break;
    }
    // A negative result leaves the inner loop too and ends decoding here. Zero only means that the
    // decoder wants the next chunk. The figures then cover whatever was decoded up to this point.
    if (got < 0) break;
  }
  hip_decode_exit(hip);
  *rate = info.samplerate;
  *seconds = info.samplerate ? static_cast<double>(samples) / info.samplerate : 0;
  *peak = p / 32768.0;
  return true;
}

// Mock screens at 800 x 480, put together the way the game places the pieces, to judge how
// the art reads on the canvas.
struct Screen {
  std::string res;
  Canvas canvas{800, 480};
  // Draws an image centred on (cx, cy). A positive w or h stretches it to that size before scale
  // applies. A negative scale mirrors it left to right only, since the vertical factor uses the
  // absolute value: -0.8 gives a flipped fish at 80% that is still upright. Images that fail to
  // load are skipped.
  void put(const std::string& name, double cx, double cy, double scale = 1, double alpha = 1, double w = 0,
           double h = 0) {
    cairo_surface_t* img = loadImage(res + "/images/" + name);
    if (!img) return;
    double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
    double sx = (w > 0 ? w / iw : 1) * scale, sy = (h > 0 ? h / ih : 1) * std::fabs(scale);
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, img, -iw / 2, -ih / 2);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(img);
  }
  // Darkens everything drawn so far, so call it after the backdrop and before the pieces that
  // should stay bright.
  void dim(double a) {
    cairo_set_source_rgba(canvas.cr(), 0, 0, 0, a);
    cairo_paint(canvas.cr());
  }
};

// Each block builds its own screen and saves it. Pieces are painted in call order, so later ones
// cover earlier ones, and backgrounds have to come first.
void mockScreens(const std::string& res, const std::string& out) {
  {
    Screen s{res};
    s.put("bgmain1.jpg", 400, 240);
    s.put("img_fish6_1.png", 150, 220, 0.74);
    s.put("img_fish16_3.png", 620, 260, -0.8);
    s.put("bgmain2.png", 400, 380);
    s.put("img_fish1_5.png", 560, 330, 0.42);
    s.put("bgmain3.png", 400, 405);
    s.put("titlegame_en.png", 400, 150);
    s.put("txttaptostart.png", 500, 300);
    s.put("btnface1.png", 70, 420);
    s.put("btncredit1.png", 170, 420);
    s.put("btnleaderboard1.png", 630, 420);
    s.put("btnoption1.png", 730, 420, 1, 1, 90, 90);
    savePng(s.canvas.surface(), out + "/mock_menu.png", false);
  }
  {
    Screen s{res};
    // The backdrop is centred at (640, 384) in level coordinates and the view is shifted by 200
    // both ways, which puts it at (440, 184). The sea floor below uses the same shift.
    s.put("bg4.jpg", 640 - 200, 384 - 200);
    s.put("img_fish6_2.png", 120, 300, 0.74);
    s.put("img_fish6_8.png", 190, 330, -0.74);
    s.put("img_fish7_4.png", 520, 200, 0.62);
    s.put("img_fish2_3.png", 650, 330, -0.72);
    s.put("img_fish8_5.png", 330, 250, -0.28);
    s.put("img_star.png", 420, 120);
    s.put("img_botnuoc1.png", 310, 230, 0.5);
    s.put("bgbottom4.png", 640 - 200, 768 - 128 - 200);
    s.put("bg_menu.png", 400, 24, 1, 0.85);
    s.put("bar_menu.png", 400, 13);
    // Marks a quarter of a 340 wide bar that starts at x = 230: 230 + 85 - 3 = 312.
    s.put("bar_limit.png", 400 - 170 + 0.25 * 340 - 3, 13, 1, 0.85);
    s.put("char_51.png", 697, 14, 0.7, 0.8);
    s.put("char_49.png", 56, 32, 0.7, 0.8);
    s.put("char_53.png", 77, 32, 0.7, 0.8);
    s.put("char_52.png", 186, 13, 0.72, 0.8);
    s.put("btnpause1.png", 770, 30, 1, 0.85);
    s.put("img_soap1.png", 310, 120, 0.5);
    s.put("char_82.png", 310, 120, 0.6);
    s.put("img_soap1.png", 400, 120, 0.5);
    s.put("char_69.png", 400, 120, 0.6);
    s.put("img_soap4.png", 490, 120, 0.5);
    s.put("joystickDial.png", 95, 415, 1, 0.6);
    s.put("joystickInner.png", 110, 405, 1, 0.6);
    savePng(s.canvas.surface(), out + "/mock_level.png", false);
  }
  {
    Screen s{res};
    s.put("bg2.jpg", 440, 184);
    s.put("bgbottom2.png", 440, 440);
    s.dim(0.5);
    s.put("img_popup.png", 400, 250);
    s.put("img_popuptitle.png", 400, 65);
    s.put("txtpause_vn.png", 400, 65);
    s.put("img_fish6.png", 240, 150, 0.74);
    s.put("img_fish7.png", 480, 150, 0.5);
    s.put("btnhome1.png", 200, 425);
    s.put("btnoption1.png", 400, 425);
    s.put("btnreload1.png", 600, 425);
    s.put("btnclose1.png", 692, 58);
    s.put("btnyes11_vn.png", 280, 330);
    s.put("btnno31_vn.png", 520, 330);
    savePng(s.canvas.surface(), out + "/mock_popup.png", false);
  }
  {
    Screen s{res};
    s.put("img_map.jpg", 400, 240);
    s.put("txtnamemap_en.png", 125, 60);
    const double places[][2] = {{158, 258}, {140, 290}, {145, 328}, {175, 355}, {257, 348}, {288, 318}, {323, 294}};
    for (auto& p : places) s.put("img_point1.png", p[0], p[1]);
    for (auto& p : std::vector<std::array<double, 2>>{{364, 280}, {405, 283}, {434, 308}, {465, 380}, {463, 415}})
      s.put("img_point2.png", p[0], p[1]);
    s.put("img_point3.png", 323, 294);
    s.put("img_map_fish1.png", 200, 245);
    s.put("img_map_fish2.png", 217, 355);
    s.put("img_map_fish3_dis.png", 460, 340);
    s.put("img_map_fish4_dis.png", 715, 360);
    s.put("img_map_fish5_dis.png", 395, 135);
    s.put("img_map_fish6_dis.png", 740, 50);
    s.put("btnback1.png", 50, 430, 1, 1, 80, 80);
    s.put("btnplay1.png", 750, 430);
    savePng(s.canvas.surface(), out + "/mock_map.png", false);
  }
  std::cout << "mock screens in " << out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string res, manifestFile, out = "contact-sheets", filter;
  int cell = 180;
  bool mock = true;
  // Options come in pairs of name and value. A last name without a value is ignored, and so is an
  // unknown pair.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k == "--resources")
      res = argv[i + 1];
    else if (k == "--manifest")
      manifestFile = argv[i + 1];
    else if (k == "--out")
      out = argv[i + 1];
    else if (k == "--filter")
      filter = argv[i + 1];
    else if (k == "--cell")
      cell = std::atoi(argv[i + 1]);
    else if (k == "--mock")
      mock = std::string(argv[i + 1]) == "1";
  }
  std::string error;
  auto entries = loadManifest(manifestFile, &error);
  if (!entries || res.empty()) {
    std::cerr << (error.empty() ? "usage: contact_sheet --resources DIR --manifest FILE --out DIR" : error) << "\n";
    return 2;
  }
  std::filesystem::create_directories(out);
  // A filter asks for a few assets only, so the mock screens are left out then, whatever --mock
  // says.
  if (mock && filter.empty()) mockScreens(res, out);
  // The grid aims at 1600 by 1200 pixels, within 1 to 8 columns and 1 to 6 rows. The default cell
  // of 180 gives 8 by 6, so 48 images on a sheet of 1440 by 1176 with the label strips.
  const int cols = std::max(1, std::min(8, 1600 / cell)), rows = std::max(1, std::min(6, 1200 / cell)), label = 16;
  const int sheetW = cols * cell, sheetH = rows * (cell + label);
  // These pointers refer into the loaded entries, which must stay alive and unchanged until the
  // sheets are done. An empty filter is found in every path.
  std::vector<const Entry*> images;
  for (const auto& e : *entries)
    if ((endsWith(e.path, ".png") || endsWith(e.path, ".jpg")) && e.path.find(filter) != std::string::npos)
      images.push_back(&e);
  int sheets = 0;
  for (std::size_t start = 0; start < images.size(); start += cols * rows) {
    Canvas c(sheetW, sheetH);
    cairo_t* cr = c.cr();
    for (int y = 0; y < sheetH; y += 10)
      for (int x = 0; x < sheetW; x += 10) {
        double v = ((x / 10 + y / 10) % 2) ? 0.55 : 0.42;
        cairo_set_source_rgb(cr, v, v * 1.05, v * 1.15);
        cairo_rectangle(cr, x, y, 10, 10);
        cairo_fill(cr);
      }
    for (std::size_t i = start; i < std::min(images.size(), start + cols * rows); ++i) {
      int k = static_cast<int>(i - start);
      int cx = (k % cols) * cell, cy = (k / cols) * (cell + label);
      cairo_surface_t* img = loadImage(res + "/" + images[i]->path);
      if (img) {
        double w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
        // Fits the image into the cell with 3 pixels free on each side, but enlarges at most four
        // times. In a 180 cell, a 348 by 174 image is halved, while a 32 by 32 one stops at 128
        // pixels.
        double s = std::min(4.0, std::min((cell - 6) / w, (cell - 6) / h));
        cairo_save(cr);
        cairo_translate(cr, cx + (cell - w * s) / 2, cy + (cell - h * s) / 2);
        cairo_scale(cr, s, s);
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(img);
      }
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_rectangle(cr, cx, cy + cell, cell, label);
      cairo_fill(cr);
      // The label turns red when the image could not be loaded, which tells a failed load from an
      // empty picture.
      cairo_set_source_rgb(cr, img ? 1 : 1, img ? 1 : 0.3, img ? 1 : 0.3);
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 10);
      cairo_move_to(cr, cx + 3, cy + cell + 12);
      cairo_show_text(cr, stem(images[i]->path).c_str());
    }
    char name[64];
    std::snprintf(name, sizeof name, "/sheet%02d.png", ++sheets);
    savePng(c.surface(), out + name, false);
  }
  std::cout << images.size() << " images on " << sheets << " sheets in " << out << "\n";
  for (const auto& e : *entries) {
    if (!endsWith(e.path, ".mp3") || e.path.find(filter) == std::string::npos) continue;
    double sec = 0, peak = 0;
    int rate = 0;
    if (!mp3Stats(res + "/" + e.path, &sec, &peak, &rate)) {
      std::cout << e.path << "  unreadable\n";
      continue;
    }
    // Peaks are shown relative to full scale, so 0.5 prints as -6.0. Silence has no logarithm and
    // prints as -99.
    std::printf("%-28s %7.2f s  peak %5.1f dBFS  %d Hz\n", e.path.c_str(), sec,
                peak > 0 ? 20 * std::log10(peak) : -99.0, rate);
  }
  return 0;
}

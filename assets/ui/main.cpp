// SPDX-License-Identifier: GPL-3.0-or-later
// Interface art: buttons (normal, pressed, grey), titles and labels with their words in each
// language, letter and digit images, the top bar, pickups, bubbles and the small controls.
#include <cctype>
#include <cmath>
#include <map>

#include "assets/common/gen.hpp"
#include "assets/fish/fish.hpp"

using namespace assetgen;

namespace {

// Draws the interface images one at a time, each on a canvas of the size its manifest entry asks
// for. The produce function is the hub: it takes the file's stem apart into base name, language
// and state, calls the matching drawing routine and saves the result as PNG. An unknown name makes
// it return false without saving. The drawing routines share no data beyond the fonts, the word
// table and the cairo context they are handed, so each has to leave path and transform fit for
// whatever is drawn next on that canvas. Random details use fixed seeds, so they repeat from run
// to run.
const std::string kRounded = findFont(
    {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
// Used for the short marks "1UP" and "!", while the other texts here use the rounded font.
const std::string kSansBold = findFont({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});

// ---------------------------------------------------------------- words per language
struct Words {
  // Both members point at string literals, which live for the whole run, so the table frees
  // nothing.
  const char* en;
  const char* vn;
};
// Keys are file stems without the language suffix and, for buttons, without the state:
// "btnyes11_en" is looked up as "btnyes". A stem with a language suffix that has no entry here is
// refused by produce, so a new translated image needs its words added first. The table is built on
// the first call and then shared.
const std::map<std::string, Words>& words() {
  static const std::map<std::string, Words> w = {
      {"btnyes", {"YES", "CÓ"}},
      {"btnno", {"NO", "KHÔNG"}},
      {"btnok", {"OK", "ĐỒNG Ý"}},
      {"btnreset", {"RESET", "XÓA DỮ LIỆU"}},
      {"btncontinue", {"CONTINUE", "TIẾP TỤC"}},
      {"btnnewgame", {"NEW GAME", "CHƠI MỚI"}},
      {"btncancel", {"CANCEL", "HỦY"}},
      {"txtpause", {"PAUSED", "TẠM DỪNG"}},
      {"txtcomplete", {"COMPLETE", "HOÀN THÀNH"}},
      {"txthappy", {"CONGRATULATIONS", "CHÚC MỪNG"}},
      {"txtgameover", {"GAME OVER", "THUA CUỘC"}},
      {"txtoption", {"OPTIONS", "TÙY CHỌN"}},
      {"txtcredit", {"CREDITS", "THÔNG TIN"}},
      {"txtnamemap", {"OCEAN MAP", "BẢN ĐỒ BIỂN"}},
      {"txtmusic", {"Music", "Nhạc nền"}},
      {"txtsound", {"Sound", "Âm thanh"}},
      {"txtspeed", {"Speed", "Tốc độ"}},
      {"titlegame", {"Eat and grow!", "Ăn để lớn nhanh!"}},
  };
  return w;
}

// ---------------------------------------------------------------- buttons
enum class Tone { Green, Red, Orange, Blue, Grey };

// Grey has no case of its own and takes the default colour.
Rgb toneColour(Tone t) {
  switch (t) {
    case Tone::Green: return hex(0x3fbf3f);
    case Tone::Red: return hex(0xe5483a);
    case Tone::Orange: return hex(0xf59a1b);
    case Tone::Blue: return hex(0x2a9df4);
    default: return hex(0x9aa0a8);
  }
}

void glossyShape(cairo_t* cr, double x, double y, double w, double h, double r, Rgb c, bool pressed) {
  // Drop shadow, body, rim and the gloss on the upper half.
  double dy = pressed ? 2 : 0;
  // The lowest 3 pixels of the box are kept for the shadow. A pressed shape loses the shadow and
  // moves down by 2, which makes it look pushed in while it still ends inside the box.
  if (!pressed) {
    roundedRect(cr, x + 1, y + 3, w - 2, h - 3, r);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
  }
  roundedRect(cr, x, y + dy, w, h - 3, r);
  // Normal shapes run from a lighter top to a darker bottom. Pressed ones are darker at both ends.
  Rgb top = pressed ? darken(c, 0.15) : lighten(c, 0.25), bottom = pressed ? darken(c, 0.4) : darken(c, 0.2);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, g);
  // The path is kept so that the rim below follows exactly the same outline.
  cairo_fill_preserve(cr);
  // The context holds its own reference to the source, so the pattern can be released as soon as
  // it has been used.
  cairo_pattern_destroy(g);
  setRgb(cr, darken(c, 0.55));
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  roundedRect(cr, x + 3, y + dy + 3, w - 6, h - 9, std::max(1.0, r - 3));
  cairo_set_source_rgba(cr, 1, 1, 1, pressed ? 0.25 : 0.55);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // The gloss covers 42% of the body's height: in a box 60 high the body is 57 and the gloss about
  // 24. Its gradient spans just that strip and fades almost to nothing at the lower edge.
  roundedRect(cr, x + 6, y + dy + 4, w - 12, (h - 3) * 0.42, std::max(1.0, r - 5));
  cairo_pattern_t* gl = cairo_pattern_create_linear(0, y + dy + 4, 0, y + dy + 4 + (h - 3) * 0.42);
  cairo_pattern_add_color_stop_rgba(gl, 0, 1, 1, 1, pressed ? 0.2 : 0.45);
  cairo_pattern_add_color_stop_rgba(gl, 1, 1, 1, 1, 0.05);
  cairo_set_source(cr, gl);
  cairo_fill(cr);
  cairo_pattern_destroy(gl);
}

// The menu's card for the day's reef: a glossy plate in the buttons' blue with a calendar
// page on the left; the game writes the day's level, time left, best and streak on the rest.
void dailyCard(cairo_t* cr, int w, int h, bool pressed) {
  const Rgb c = toneColour(Tone::Blue);
  // The 2 pixel margin leaves room for the half of the 2.5 wide rim that falls outside the shape.
  glossyShape(cr, 2, 2, w - 4, h - 4, 18, c, pressed);
  // Has to match the shift inside glossyShape, or the calendar page would slide against the plate
  // when pressed.
  const double dy = pressed ? 2 : 0;
  // All sizes follow the height. For h = 100 the page is 62 square at x = 16, y = 18. The 1 taken
  // off lifts it a little, because the plate's body ends above its box to leave space for the
  // shadow.
  const double s = h * 0.62, x = h * 0.16, y = (h - s) / 2 - 1 + dy;
  // The page, its red band with two rings, and a star for the day.
  roundedRect(cr, x, y, s, s, s * 0.14);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  setRgb(cr, darken(c, 0.6));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_save(cr);
  // The stroke used up the page's path, so it is built again as a clip that gives the red band the
  // page's rounded upper corners. A clip can only be widened again by restoring, hence the save
  // before it.
  roundedRect(cr, x, y, s, s, s * 0.14);
  cairo_clip(cr);
  cairo_rectangle(cr, x, y, s, s * 0.28);
  setRgb(cr, hex(0xe5483a));
  cairo_fill(cr);
  cairo_restore(cr);
  for (double rx : {x + s * 0.3, x + s * 0.7}) {
    roundedRect(cr, rx - s * 0.05, y - s * 0.08, s * 0.1, s * 0.2, s * 0.05);
    setRgb(cr, darken(c, 0.5));
    cairo_fill(cr);
  }
  const double cx = x + s / 2, cy = y + s * 0.64, r = s * 0.26;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart, starting straight up, alternate between the outer radius and
    // 45% of it, which makes a star with five tips.
    double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
    if (i == 0)
      cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    else
      cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
  setRgb(cr, hex(0xffc21a));
  cairo_fill_preserve(cr);
  setRgb(cr, hex(0xb26a00));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// A corner radius of half the height gives the button fully round ends. The word is fitted to a
// box 30 narrower and 16 lower than the image, so long translations such as "XÓA DỮ LIỆU" stay off
// the rim.
void wordButton(cairo_t* cr, int w, int h, const std::string& word, Tone tone, bool pressed) {
  Rgb c = toneColour(tone);
  glossyShape(cr, 2, 2, w - 4, h - 4, (h - 4) / 2.0, c, pressed);
  TextStyle st;
  st.fontFile = kRounded;
  st.size = h * 0.46;
  st.top = {1, 1, 1};
  st.bottom = tone == Tone::Grey ? Rgb{0.85, 0.85, 0.85} : Rgb{1, 0.97, 0.85};
  st.outline = darken(c, 0.6);
  st.outlineWidth = 2.5;
  st.shadow = 1.5;
  st = fitText(cr, st, word, w - 30, h - 16);
  // The word moves down by the same 2 pixels as the pressed body. The constant 1 upwards makes up
  // for the shadow strip at the bottom.
  drawText(cr, st, word, w / 2.0, h / 2.0 - 1 + (pressed ? 2 : 0));
}

// Icons on round buttons, drawn in a 100-unit box centred on the origin.
void icon(cairo_t* cr, const std::string& name) {
  // This function only builds a path, and the caller strokes and fills it. Clearing first keeps
  // leftovers out of the icon. A name without a branch leaves the path empty, so the button shows
  // no symbol.
  cairo_new_path(cr);
  if (name == "btnpause") {
    roundedRect(cr, -26, -30, 18, 60, 5);
    roundedRect(cr, 8, -30, 18, 60, 5);
  } else if (name == "btnplay" || name == "btnnext") {
    if (name == "btnnext") {
      cairo_move_to(cr, -34, -28);
      cairo_line_to(cr, 2, 0);
      cairo_line_to(cr, -34, 28);
      cairo_close_path(cr);
      cairo_move_to(cr, -2, -28);
      cairo_line_to(cr, 34, 0);
      cairo_line_to(cr, -2, 28);
      cairo_close_path(cr);
    } else {
      cairo_move_to(cr, -20, -32);
      cairo_line_to(cr, 34, 0);
      cairo_line_to(cr, -20, 32);
      cairo_close_path(cr);
    }
  } else if (name == "btnback") {
    cairo_move_to(cr, -34, 0);
    cairo_line_to(cr, -4, -30);
    cairo_line_to(cr, -4, -13);
    cairo_line_to(cr, 32, -13);
    cairo_line_to(cr, 32, 13);
    cairo_line_to(cr, -4, 13);
    cairo_line_to(cr, -4, 30);
    cairo_close_path(cr);
  } else if (name == "btnclose") {
    // One bar turned by 45 and by 135 degrees makes the cross. Path points are stored already
    // transformed, so restoring the rotation does not move the bar just added.
    for (int k = 0; k < 2; ++k) {
      cairo_save(cr);
      cairo_rotate(cr, M_PI / 4 + k * M_PI / 2);
      roundedRect(cr, -34, -9, 68, 18, 8);
      cairo_restore(cr);
    }
  } else if (name == "btnhome") {
    cairo_move_to(cr, 0, -36);
    cairo_line_to(cr, 38, -2);
    cairo_line_to(cr, 26, -2);
    cairo_line_to(cr, 26, 32);
    cairo_line_to(cr, 8, 32);
    cairo_line_to(cr, 8, 12);
    cairo_line_to(cr, -8, 12);
    cairo_line_to(cr, -8, 32);
    cairo_line_to(cr, -26, 32);
    cairo_line_to(cr, -26, -2);
    cairo_line_to(cr, -38, -2);
    cairo_close_path(cr);
  } else if (name == "btnreload") {
    // The outer arc runs forward and the inner one back, so closing them gives a band and not a
    // disc. It sweeps from -63 to 261 degrees, which leaves a 36 degree gap for the arrow head.
    cairo_arc(cr, 0, 0, 30, -M_PI * 0.35, M_PI * 1.45);
    cairo_arc_negative(cr, 0, 0, 16, M_PI * 1.45, -M_PI * 0.35);
    cairo_close_path(cr);
    cairo_move_to(cr, 14, -40);
    cairo_line_to(cr, 40, -22);
    cairo_line_to(cr, 12, -10);
    cairo_close_path(cr);
  } else if (name == "btnoption") {
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
      // Sixteen sectors of 22.5 degrees alternate between radius 37 for a tooth and 28 for a gap.
      // The straight lines between sectors form the sides of the teeth.
      double a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
      double r = i % 2 ? 28 : 37;
      if (i == 0) cairo_move_to(cr, r * std::cos(a0), r * std::sin(a0));
      cairo_line_to(cr, r * std::cos(a0), r * std::sin(a0));
      cairo_line_to(cr, r * std::cos(a1), r * std::sin(a1));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    // The hub circle runs against the outline's direction. Under cairo's default winding rule that
    // cancels out and leaves a hole, where a circle in the same direction would be filled. The new
    // sub-path avoids a line from the outline to the circle.
    cairo_arc_negative(cr, 0, 0, 12, 2 * M_PI, 0);
  } else if (name == "btnleaderboard") {
    // A podium of three steps with a star above.
    cairo_rectangle(cr, -36, 0, 24, 32);
    cairo_rectangle(cr, -12, -14, 24, 46);
    cairo_rectangle(cr, 12, 8, 24, 24);
    for (int i = 0; i < 10; ++i) {
      double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 7 : 16;
      if (i == 0)
        cairo_move_to(cr, r * std::cos(a), -32 + r * std::sin(a));
      else
        cairo_line_to(cr, r * std::cos(a), -32 + r * std::sin(a));
    }
    cairo_close_path(cr);
  } else if (name == "btnwatch") {
    // An eye: watching a run played back.
    cairo_move_to(cr, -40, 0);
    cairo_curve_to(cr, -20, -30, 20, -30, 40, 0);
    cairo_curve_to(cr, 20, 30, -20, 30, -40, 0);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    // The iris runs against the lid's outline and so becomes a hole. The pupil runs with it again
    // and is filled, which leaves a white dot inside a ring.
    cairo_arc_negative(cr, 0, 0, 13, 2 * M_PI, 0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 6, 0, 2 * M_PI);
  } else if (name == "btncredit") {
    // A dot, a stem and two short bars together form a letter i.
    cairo_arc(cr, 0, -26, 9, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    roundedRect(cr, -9, -10, 18, 44, 4);
    cairo_rectangle(cr, -17, -10, 10, 8);
    cairo_rectangle(cr, -17, 26, 34, 8);
  } else if (name == "btnface") {
    // Two people: the social page.
    cairo_arc(cr, -14, -16, 12, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 16, -12, 10, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, -36, 32);
    cairo_curve_to(cr, -36, 0, 8, 0, 8, 32);
    cairo_close_path(cr);
    cairo_move_to(cr, 2, 10);
    cairo_curve_to(cr, 10, -2, 36, 0, 36, 28);
    cairo_line_to(cr, 12, 28);
    cairo_close_path(cr);
  }
}

// Draws the disc, its rims, the gloss and then the symbol, each over the last. Only one size is
// passed, so the layout follows the image's width. The name decides both the base colour and the
// symbol: close is red, play and next are green, the rest are blue.
void iconButton(cairo_t* cr, int size, const std::string& name, bool pressed) {
  double c = size / 2.0, r = size / 2.0 - 3;
  Rgb base = name == "btnclose"                       ? hex(0xe5483a)
             : name == "btnplay" || name == "btnnext" ? hex(0x3fbf3f)
                                                      : hex(0x1fa2e8);
  double dy = pressed ? 1.5 : 0;
  if (!pressed) {
    cairo_arc(cr, c, c + 2, r, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
  }
  cairo_arc(cr, c, c + dy, r - 1, 0, 2 * M_PI);
  Rgb top = pressed ? darken(base, 0.1) : lighten(base, 0.3), bottom = pressed ? darken(base, 0.4) : darken(base, 0.2);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, size);
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, std::max(2.0, size / 22.0));
  cairo_stroke(cr);
  // The white stroke consumed the path, so the circle is added again. The thin dark line runs
  // along the middle of the white rim.
  cairo_arc(cr, c, c + dy, r - 1, 0, 2 * M_PI);
  setRgb(cr, darken(base, 0.6));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Gloss.
  cairo_save(cr);
  // The transform is undone before the fill, so only the path is flattened into an ellipse and the
  // gradient stays in canvas coordinates. The ellipse reaches from about 0.82 r to 0.02 r above
  // the disc's centre, just within the gradient's span.
  cairo_translate(cr, c, c + dy - r * 0.42);
  cairo_scale(cr, 1, 0.55);
  cairo_arc(cr, 0, 0, r * 0.72, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_pattern_t* gl = cairo_pattern_create_linear(0, c - r, 0, c);
  cairo_pattern_add_color_stop_rgba(gl, 0, 1, 1, 1, pressed ? 0.25 : 0.55);
  cairo_pattern_add_color_stop_rgba(gl, 1, 1, 1, 1, 0);
  cairo_set_source(cr, gl);
  cairo_fill(cr);
  cairo_pattern_destroy(gl);
  // Icon: white with a dark edge.
  cairo_save(cr);
  cairo_translate(cr, c, c + dy);
  // Maps the icon's units onto the disc. At size 80, r is 37 and a unit is about 0.70 pixels, so a
  // shape reaching 40 units out ends some 28 pixels from the centre. A pressed icon shrinks
  // slightly.
  double k = r * (pressed ? 0.9 : 0.95) / 50.0;
  cairo_scale(cr, k, k);
  if (name == "btnweb") {
    // A globe of lines: drawn as strokes, dark under light.
    for (int pass = 0; pass < 2; ++pass) {
      // The globe is all lines, so fill cannot give it a dark edge. The same path is stroked twice
      // instead: 13 units wide in dark, then 7 in white, which leaves 3 units of edge on each
      // side.
      cairo_new_path(cr);
      cairo_arc(cr, 0, 0, 32, 0, 2 * M_PI);
      cairo_new_sub_path(cr);
      // The squeeze applies to the meridian's path only. Restoring before the stroke keeps the
      // line equally thick all round.
      cairo_save(cr);
      cairo_scale(cr, 0.45, 1);
      cairo_arc(cr, 0, 0, 32, 0, 2 * M_PI);
      cairo_restore(cr);
      cairo_move_to(cr, 0, -32);
      cairo_line_to(cr, 0, 32);
      cairo_move_to(cr, -32, 0);
      cairo_line_to(cr, 32, 0);
      cairo_move_to(cr, -27, -16);
      cairo_line_to(cr, 27, -16);
      cairo_move_to(cr, -27, 16);
      cairo_line_to(cr, 27, 16);
      if (pass == 0)
        setRgb(cr, darken(base, 0.6));
      else
        cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, pass == 0 ? 13 : 7);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_stroke(cr);
    }
    // Leaving early still has to undo the save made before the icon's translation.
    cairo_restore(cr);
    return;
  }
  icon(cr, name);
  setRgb(cr, darken(base, 0.6));
  cairo_set_line_width(cr, 7);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The dark line goes first and the white fill then covers its inner half, so 3.5 of the 7 units
  // remain as an edge. Preserving the path is what lets the fill use it.
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_restore(cr);
}

// ---------------------------------------------------------------- titles and labels
void titleText(cairo_t* cr, int w, int h, const std::string& text, Rgb top, Rgb bottom, Rgb outline, Align align) {
  TextStyle st;
  st.fontFile = kRounded;
  st.size = h * 0.7;
  st.top = top;
  st.bottom = bottom;
  st.outline = outline;
  // Outline and shadow grow with the height but keep a minimum so small labels stay readable: h =
  // 56 gives an outline of 4, and anything up to 28 gives 2.
  st.outlineWidth = std::max(2.0, h / 14.0);
  st.shadow = std::max(1.5, h / 22.0);
  st.align = align;
  st = fitText(cr, st, text, w - 10, h - 6);
  // The x position is the text's left edge for left alignment and its centre otherwise, so it has
  // to change with the alignment.
  drawText(cr, st, text, align == Align::Left ? 4 : w / 2.0, h / 2.0);
}

void gameTitle(cairo_t* cr, int w, int h, const std::string& sub) {
  // Big rounded letters on a wave, with a fish under the name.
  TextStyle st;
  st.fontFile = kRounded;
  st.size = 110;
  st.top = hex(0xfff27a);
  st.bottom = hex(0xff8a1a);
  st.outline = hex(0x0b3a74);
  st.outlineWidth = 8;
  st.shadow = 5;
  const std::string name = "REEFBITE";
  // The whole name is fitted first, and each letter then reuses the resulting style, so all
  // letters share one size.
  st = fitText(cr, st, name, w - 30, h * 0.62);
  double tw, th;
  textExtents(cr, st, name, &tw, &th);
  // Letters ride a gentle wave, one at a time.
  double x = (w - tw) / 2 + 10;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Takes one byte per letter, which works because the name is plain ASCII. A name with accented
    // letters would need splitting by UTF-8 character.
    std::string ch(1, name[i]);
    double cw, chh;
    TextStyle one = st;
    one.align = Align::Left;
    textExtents(cr, one, ch, &cw, &chh);
    double y = h * 0.36 + 8 * std::sin(i * 0.9);
    cairo_save(cr);
    cairo_translate(cr, x + cw / 2, y);
    // The tilt uses the cosine of the angle whose sine sets the height, so each letter leans along
    // the slope of the wave. The height varies by 8 pixels at most and the tilt by 0.06 radians,
    // about 3.4 degrees.
    cairo_rotate(cr, 0.06 * std::cos(i * 0.9));
    one.align = Align::Center;
    drawText(cr, one, ch, 0, 0);
    cairo_restore(cr);
    // Moves on by the letter's width less 0.9 of the outline width, which draws neighbouring
    // letters closer together.
    x += cw - st.outlineWidth * 0.9;
  }
  TextStyle sb;
  sb.fontFile = kRounded;
  sb.size = h * 0.2;
  sb.top = {1, 1, 1};
  sb.bottom = hex(0xc8f0ff);
  sb.outline = hex(0x0b3a74);
  sb.outlineWidth = 4;
  sb.shadow = 2;
  sb = fitText(cr, sb, sub, w * 0.7, h * 0.26);
  drawText(cr, sb, sub, w / 2.0 + 30, h * 0.82);
  // The hero fish beside the subtitle.
  fishart::Style f = fishart::style(8);
  cairo_save(cr);
  // Scales the fish to 30% of the image's height.
  double k = h * 0.3 / f.h;
  double sw, shh;
  textExtents(cr, sb, sub, &sw, &shh);
  // The fish's box ends 6 pixels before the subtitle's measured left edge, so it keeps its
  // distance in each language. It is centred on the subtitle's line at 82% of the height.
  cairo_translate(cr, w / 2.0 + 30 - sw / 2 - f.w * k - 6, h * 0.82 - f.h * k / 2);
  cairo_scale(cr, k, k);
  fishart::drawFish(cr, f, fishart::Pose{});
  cairo_restore(cr);
}

// ---------------------------------------------------------------- letter and digit images
void charImage(cairo_t* cr, int w, int h, int code) {
  // The number in the file name is a character code: char_51 shows "3" and char_82 shows "R". It
  // becomes a single byte, so codes have to stay within ASCII.
  std::string ch(1, static_cast<char>(code));
  // Images more than 60 pixels high get the warm title colours with a heavy outline. Lower ones
  // get white to yellow with a thin one, which would otherwise fill in the small shapes.
  bool big = h > 60;
  TextStyle st;
  st.fontFile = kRounded;
  st.size = h * 0.95;
  st.top = big ? hex(0xfff7a0) : Rgb{1, 1, 1};
  st.bottom = big ? hex(0xff9a1f) : hex(0xffe27a);
  st.outline = big ? hex(0x8a2a00) : hex(0x153a66);
  st.outlineWidth = big ? 7 : 3;
  st.shadow = big ? 4 : 1.5;
  st = fitText(cr, st, ch, w - 4, h - 6);
  drawText(cr, st, ch, w / 2.0, h / 2.0);
}

// ---------------------------------------------------------------- misc pieces
void popupPanel(cairo_t* cr, int w, int h) {
  // The shadow has the panel's own shape, 4 pixels lower, and the panel is painted over it.
  roundedRect(cr, 4, 8, w - 8, h - 10, 34);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  roundedRect(cr, 4, 4, w - 8, h - 10, 34);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.2, 0.62, 0.86);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.05, 0.24, 0.5);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 1, 0.87, 0.45);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  roundedRect(cr, 16, 16, w - 32, h - 34, 24);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  Rng rng(77);
  for (int i = 0; i < 18; ++i) {
    // The three values are drawn in this order for each circle. Another draw from the generator
    // here would move all the circles after it.
    double x = rng.range(30, w - 30), y = rng.range(30, h - 30), r = rng.range(3, 10);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
}

void titlePlate(cairo_t* cr, int w, int h) {
  // Ribbon ends behind the plate.
  for (int side = 0; side < 2; ++side) {
    // The sign d mirrors the left ribbon end for the right side. Each end is 50 long with a notch
    // 16 deep. The left one spans x = 4 to 54 and the plate starts at 34, so the inner 20 pixels
    // are hidden and the two look joined.
    double x = side ? w - 4 : 4, d = side ? -1 : 1;
    cairo_move_to(cr, x, h * 0.3);
    cairo_line_to(cr, x + d * 50, h * 0.3);
    cairo_line_to(cr, x + d * 50, h * 0.9);
    cairo_line_to(cr, x, h * 0.9);
    cairo_line_to(cr, x + d * 16, h * 0.6);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.78, 0.35, 0.05);
    cairo_fill(cr);
  }
  glossyShape(cr, 34, 4, w - 68, h - 10, (h - 10) / 2.0, hex(0xf5a623), false);
}

void topBar(cairo_t* cr, int w, int h) {
  // The rectangle starts 20 pixels outside the image at the top and reaches 20 beyond both sides,
  // so the rounded corners and three of the edges are cut off. What shows is a full-width band
  // with its light line at h - 2.
  roundedRect(cr, -20, -20, w + 40, h + 18, 18);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgba(g, 0, 0.02, 0.15, 0.32, 0.9);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.3, 0.55, 0.75);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // The groove the growth bar sits in, centred at (400, 13).
  roundedRect(cr, 400 - 174, 13 - 11, 348, 22, 11);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // A small fish beside the lives, a star beside the score's place.
  fishart::Style f = fishart::style(8);
  cairo_save(cr);
  // Makes the fish 22 pixels high; the translation below centres it on y = 14.
  double k = 22.0 / f.h;
  cairo_translate(cr, 650, 14 - f.h * k / 2);
  cairo_scale(cr, k, k);
  fishart::drawFish(cr, f, fishart::Pose{});
  cairo_restore(cr);
  TextStyle st;
  st.fontFile = kRounded;
  st.size = 15;
  st.outlineWidth = 2;
  st.shadow = 0;
  st.align = Align::Right;
  // Right alignment makes 174 the label's end, so the space to the right of it stays free for the
  // level number.
  drawText(cr, st, "LV", 174, 13);
}

void growthBar(cairo_t* cr, int w, int h) {
  // The colours run along the bar from green through yellow to orange. As the mask uncovers the
  // bar from the left, the colour at its visible end warms with growth.
  roundedRect(cr, 0, 0, w, h, h / 2.0);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.2, 0.85, 0.3);
  cairo_pattern_add_color_stop_rgb(g, 0.6, 1, 0.9, 0.2);
  cairo_pattern_add_color_stop_rgb(g, 1, 1, 0.45, 0.15);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  roundedRect(cr, 3, 2, w - 6, h * 0.4, h * 0.2);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
  cairo_fill(cr);
}

// A luminance mask three bars wide, white on its left third: placed on the bar and moved
// right by the offset, it shows the bar from its left end up to the offset.
void barMask(cairo_t* cr, int w, int h) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, w / 3.0, h);
  cairo_fill(cr);
}

// Builds the star's path without painting it, so callers choose fill and stroke. The inner
// argument is a fraction of r: 0.45 with r = 20 puts the notches at 9. The path is cleared first,
// so nothing drawn earlier joins in.
void starShape(cairo_t* cr, double cx, double cy, double r, double inner) {
  cairo_new_path(cr);
  for (int i = 0; i < 10; ++i) {
    double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * inner : r;
    if (i == 0)
      cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    else
      cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
}

void star(cairo_t* cr, int w, int h) {
  double c = w / 2.0;
  // The glow reaches zero opacity at radius c, and cairo carries the last stop on beyond it.
  // Painting the whole canvas therefore leaves the corners transparent.
  cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 2, c, c, c);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 0.6, 0.6);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.9, 0.3, 0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  starShape(cr, c, c + 1, c * 0.86, 0.45);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.96, 0.5);
  cairo_pattern_add_color_stop_rgb(g, 1, 1, 0.62, 0.05);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 0.6, 0.3, 0);
  cairo_set_line_width(cr, 2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  // A small pale star up and to the left serves as the highlight.
  starShape(cr, c - 3, c - 3, c * 0.35, 0.45);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
  cairo_fill(cr);
}

void oneUp(cairo_t* cr, int w, int h) {
  double c = w / 2.0;
  cairo_new_path(cr);
  cairo_move_to(cr, c, h * 0.9);
  // The heart is two mirrored curves, from the tip up to the notch and back down. Some control
  // points lie outside the image, but they only pull the curve, which itself stays inside.
  cairo_curve_to(cr, -w * 0.1, h * 0.5, w * 0.1, -h * 0.05, c, h * 0.25);
  cairo_curve_to(cr, w * 0.9, -h * 0.05, w * 1.1, h * 0.5, c, h * 0.9);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.45, 0.55);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.8, 0.05, 0.2);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  TextStyle st;
  st.fontFile = kSansBold;
  st.size = 15;
  st.outline = hex(0x6a0018);
  st.outlineWidth = 2;
  st.shadow = 0;
  drawText(cr, st, "1UP", c, h * 0.5);
}

void warningSign(cairo_t* cr, int w, int h) {
  cairo_new_path(cr);
  cairo_move_to(cr, w / 2.0, 4);
  cairo_line_to(cr, w - 3, h - 6);
  cairo_line_to(cr, 3, h - 6);
  cairo_close_path(cr);
  // Round joins keep the 4 wide outline from ending in long spikes at the triangle's sharp
  // corners.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr, 1, 0.8, 0.1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.55, 0.1, 0);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  TextStyle st;
  st.fontFile = kSansBold;
  st.size = h * 0.55;
  st.top = hex(0x301000);
  st.bottom = hex(0x000000);
  st.outlineWidth = 0;
  st.shadow = 0;
  // The mark sits below the middle, where the triangle is wide enough to hold it.
  drawText(cr, st, "!", w / 2.0, h * 0.6);
}

void noticeBoard(cairo_t* cr, int w, int h) {
  // The board stops short of the image's lower edge so the pointer has room below it.
  roundedRect(cr, 3, 3, w - 6, h - 8, 14);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  cairo_fill(cr);
  roundedRect(cr, 2, 2, w - 6, h - 8, 14);
  cairo_set_source_rgb(cr, 0.55, 0.33, 0.16);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.3, 0.16, 0.06);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  roundedRect(cr, 10, 10, w - 22, h - 24, 9);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 10, 0, h - 14);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.97, 0.86);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.93, 0.85, 0.66);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Pointer under the board, towards the fish.
  cairo_move_to(cr, w / 2.0 - 10, h - 7);
  cairo_line_to(cr, w / 2.0, h);
  cairo_line_to(cr, w / 2.0 + 10, h - 7);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.55, 0.33, 0.16);
  cairo_fill(cr);
}

// Opacity rises from 0.15 near the upper left to 0.75 at the rim, so the background shows through
// the middle. The alpha argument scales every part, the highlight included.
void bubble(cairo_t* cr, double cx, double cy, double r, double alpha) {
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.15 * alpha);
  cairo_pattern_add_color_stop_rgba(g, 0.8, 0.7, 0.95, 1, 0.2 * alpha);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.9, 1, 1, 0.75 * alpha);
  cairo_set_source(cr, g);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // The colour is set before the save because restoring also brings back the old source. The
  // highlight is filled after the restore, from a path that was already turned and flattened.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9 * alpha);
  cairo_save(cr);
  cairo_translate(cr, cx - r * 0.38, cy - r * 0.42);
  cairo_rotate(cr, -0.7);
  cairo_scale(cr, 1, 0.55);
  cairo_arc(cr, 0, 0, r * 0.22, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);
}

// Soap bubble behind a title letter: whole on frame 1, bursting over frames 2 to 8.
void soap(cairo_t* cr, int w, int frame) {
  // The margin of 6 keeps the whole bubble clear of the edge and gives the flying drops some room.
  double c = w / 2.0, r = w / 2.0 - 6;
  if (frame == 1) {
    bubble(cr, c, c, r, 1);
    // Rainbow sheen.
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 1, 0.6, 0.9, 0.35);
    cairo_arc(cr, c, c, r - 4, 0.2, 1.6);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0.5, 1, 0.8, 0.35);
    cairo_arc(cr, c, c, r - 4, 3.3, 4.4);
    cairo_stroke(cr);
    return;
  }
  // Frame 2 gives 0, frame 5 gives 0.5 and frame 8 gives 1.
  double t = (frame - 2) / 6.0;  // 0 .. 1
  // The film tears into drops flying out and fading.
  Rng rng(500);
  // The generator restarts from the same seed for every frame and each drop takes three numbers,
  // so a drop keeps its direction and relative size throughout. Drawing a different count in some
  // frames would make the drops jump about.
  for (int i = 0; i < 18; ++i) {
    double a = i * 2 * M_PI / 18 + rng.range(-0.1, 0.1);
    // The drops start near the film at 0.9 r and drift out to 1.4 r, each with its own variation.
    // Their opacity falls to zero at t = 1, so frame 8 shows none.
    double d = r * (0.9 + 0.5 * t) * rng.range(0.85, 1.1);
    double dr = std::max(1.0, (5 - 4 * t) * rng.range(0.7, 1.3));
    cairo_set_source_rgba(cr, 0.9, 1, 1, 0.9 * (1 - t));
    cairo_arc(cr, c + std::cos(a) * d, c + std::sin(a) * d, dr, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // Shreds of the film appear in frames 2 to 4 only. Their opacity, 0.6 * (1 - 2t), would reach
  // zero at frame 5, and past that it would be negative.
  if (t < 0.5) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6 * (1 - 2 * t));
    cairo_set_line_width(cr, 3 * (1 - t));
    for (int i = 0; i < 6; ++i) {
      double a0 = i * M_PI / 3 + t, a1 = a0 + 0.6 * (1 - t);
      cairo_arc(cr, c, c, r * (1 + 0.3 * t), a0, a1);
      cairo_stroke(cr);
    }
  }
}

// Bomb: a round bomb with a lit fuse on frame 1, then a blast over frames 2 to 6.
void bomb(cairo_t* cr, int w, int frame) {
  double c = w / 2.0;
  if (frame == 1) {
    double r = 30;
    // The gradient's bright centre lies up and to the left of the ball's, which makes the ball
    // look round and lit from there.
    cairo_pattern_t* g = cairo_pattern_create_radial(c - 10, c - 8, 2, c, c + 4, r);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.5, 0.5, 0.6);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.05, 0.05, 0.1);
    cairo_set_source(cr, g);
    cairo_arc(cr, c, c + 4, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.3);
    cairo_rectangle(cr, c - 8, c - r - 2, 16, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.55, 0.4, 0.2);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, c, c - r - 2);
    cairo_curve_to(cr, c + 4, c - r - 12, c + 14, c - r - 6, c + 16, c - r - 14);
    cairo_stroke(cr);
    // The spark sits at the end of the fuse curve, so the two have to be moved together.
    starShape(cr, c + 17, c - r - 15, 8, 0.4);
    cairo_set_source_rgb(cr, 1, 0.85, 0.2);
    cairo_fill(cr);
    // A red skull-free warning band.
    cairo_set_source_rgba(cr, 0.9, 0.15, 0.1, 0.9);
    cairo_set_line_width(cr, 5);
    cairo_arc(cr, c, c + 4, r - 9, 0.3, M_PI - 0.3);
    cairo_stroke(cr);
    return;
  }
  // Five blast frames: frame 2 gives 0, frame 4 gives 0.5 and frame 6 gives 1.
  double t = (frame - 2) / 4.0;  // 0 .. 1
  // The blast grows from 45% to the full half width less 2. In an image 120 wide the radius goes
  // from about 26 to 58.
  double r = (0.45 + 0.55 * t) * (w / 2.0 - 2);
  Rng rng(900);
  cairo_pattern_t* g = cairo_pattern_create_radial(c, c, 1, c, c, r);
  // The centre fades fastest and is gone at t = 1, while the orange ring still has an opacity of
  // 0.19, so the blast hollows out as it spreads. The outermost stop is clear to soften the rim.
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.8, 1 - t);
  cairo_pattern_add_color_stop_rgba(g, 0.4, 1, 0.75, 0.2, 0.95 * (1 - t * 0.8));
  cairo_pattern_add_color_stop_rgba(g, 0.8, 0.9, 0.25, 0.05, 0.8 * (1 - t * 0.7));
  cairo_pattern_add_color_stop_rgba(g, 1, 0.3, 0.2, 0.2, 0);
  cairo_set_source(cr, g);
  cairo_new_path(cr);
  for (int i = 0; i < 16; ++i) {
    // Every second point is pulled in to 70% for a jagged burst. The seed is the same in each
    // frame, so one ragged shape grows instead of flickering between shapes.
    double a = i * M_PI / 8, rr = r * (i % 2 ? 0.7 : 1.0) * rng.range(0.9, 1.05);
    if (i == 0)
      cairo_move_to(cr, c + rr * std::cos(a), c + rr * std::sin(a));
    else
      cairo_line_to(cr, c + rr * std::cos(a), c + rr * std::sin(a));
  }
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Smoke puffs at the end.
  for (int i = 0; i < 8; ++i) {
    double a = i * M_PI / 4 + 0.3;
    // The smoke is strongest midway: its opacity is 0.375 at frame 4 and zero at frames 2 and 6.
    cairo_set_source_rgba(cr, 0.35, 0.35, 0.4, 0.5 * t * (1 - t) * 3);
    cairo_arc(cr, c + std::cos(a) * r * 0.75, c + std::sin(a) * r * 0.75, r * 0.25, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

void dial(cairo_t* cr, int w) {
  double c = w / 2.0, r = c - 4;
  cairo_arc(cr, c, c, r, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.05, 0.2, 0.4, 0.55);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  cairo_arc(cr, c, c, r * 0.6, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  for (int i = 0; i < 4; ++i) {
    // Each arrow is drawn pointing up and then turned by a quarter more than the last. Saving and
    // restoring per arrow keeps the turns from adding up.
    cairo_save(cr);
    cairo_translate(cr, c, c);
    cairo_rotate(cr, i * M_PI / 2);
    cairo_move_to(cr, 0, -r + 8);
    cairo_line_to(cr, 12, -r + 24);
    cairo_line_to(cr, -12, -r + 24);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void knob(cairo_t* cr, int w) {
  double c = w / 2.0, r = c - 3;
  // The bright spot is moved up and to the left, so the flat disc reads as a raised knob.
  cairo_pattern_t* g = cairo_pattern_create_radial(c - r * 0.3, c - r * 0.35, 2, c, c, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.75, 0.9);
  cairo_set_source(cr, g);
  cairo_arc(cr, c, c, r, 0, 2 * M_PI);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.5);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

void cursorArrow(cairo_t* cr, int w, int h) {
  // Tip at the top-left corner: the cursor's position.
  cairo_new_path(cr);
  // The tip lies 3 pixels in from the corner so that the outline around it is not cut off.
  cairo_move_to(cr, 3, 3);
  cairo_line_to(cr, w - 4, h * 0.6);
  cairo_line_to(cr, w * 0.55, h * 0.64);
  cairo_line_to(cr, w * 0.72, h - 5);
  cairo_line_to(cr, w * 0.52, h - 2);
  cairo_line_to(cr, w * 0.36, h * 0.7);
  cairo_line_to(cr, 4, h * 0.85);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.95, 0.4);
  cairo_pattern_add_color_stop_rgb(g, 1, 1, 0.6, 0.1);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 0.3, 0.12, 0);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
}

void ring(cairo_t* cr, int w) {
  double c = w / 2.0;
  // A wide faint stroke under a narrow bright one gives a glow. At radius c - 6 the wide stroke
  // ends 2 pixels inside the edge.
  cairo_set_source_rgba(cr, 1, 0.85, 0.2, 0.35);
  cairo_set_line_width(cr, 8);
  cairo_arc(cr, c, c, c - 6, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 1, 0.95, 0.5);
  cairo_set_line_width(cr, 3.5);
  cairo_arc(cr, c, c, c - 6, 0, 2 * M_PI);
  cairo_stroke(cr);
}

void radio(cairo_t* cr, int w, bool on) {
  double c = w / 2.0;
  // The circle is set up once. Both branches fill it with the path kept, because the white rim
  // after them strokes the same circle.
  cairo_arc(cr, c, c, c - 3, 0, 2 * M_PI);
  if (on) {
    cairo_pattern_t* g = cairo_pattern_create_radial(c - 3, c - 3, 1, c, c, c);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.95, 0.55);
    cairo_pattern_add_color_stop_rgb(g, 1, 1, 0.6, 0.1);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
  } else {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_fill_preserve(cr);
  }
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// Draws one pill shape in two ways, bright orange for the filled bar and dark translucent blue for
// the empty track. With the outline the same, two images of equal size line up when laid over each
// other.
void sliderBar(cairo_t* cr, int w, int h, bool fill) {
  roundedRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2.0);
  if (fill) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.85, 0.3);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.45, 0.05);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
  } else {
    cairo_set_source_rgba(cr, 0.02, 0.1, 0.25, 0.7);
    cairo_fill_preserve(cr);
  }
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void fishKnob(cairo_t* cr, int w, int h, bool grey) {
  fishart::Style f = fishart::style(8);
  if (grey) {
    // Only this local copy of the style is recoloured, so the fish in other images keeps its
    // colours.
    f.top = hex(0x8a8f96), f.belly = hex(0xd8dadd), f.fin = hex(0xa8adb4), f.finEdge = hex(0x50555c);
    f.iris = hex(0x60656c);
  }
  // The smaller of the two ratios keeps the fish's proportions and fits it within a 1 pixel
  // margin. The transform set below is not undone, so nothing else should be drawn on this canvas
  // afterwards.
  double k = std::min((w - 2.0) / f.w, (h - 2.0) / f.h);
  cairo_translate(cr, (w - f.w * k) / 2, (h - f.h * k) / 2);
  cairo_scale(cr, k, k);
  fishart::drawFish(cr, f, fishart::Pose{});
}

// The app icon: the player's fish on a deep-water tile, kept inside the middle 80% so a
// phone may cut it to a circle.
void appIcon(cairo_t* cr, int w) {
  cairo_pattern_t* sea = cairo_pattern_create_linear(0, 0, 0, w);
  cairo_pattern_add_color_stop_rgb(sea, 0, 0.16, 0.62, 0.86);
  cairo_pattern_add_color_stop_rgb(sea, 1, 0.02, 0.20, 0.36);
  // The water fills the square right to its corners, so no gap appears whatever outline the icon
  // is cut to.
  cairo_rectangle(cr, 0, 0, w, w);
  cairo_set_source(cr, sea);
  cairo_fill(cr);
  cairo_pattern_destroy(sea);
  for (int i = 0; i < 3; ++i) {
    // Three bubbles get smaller as they rise to the left: at a width of 192 their radii are about
    // 6.7, 5.2 and 3.6.
    double r = w * (0.035 - i * 0.008);
    cairo_arc(cr, w * (0.78 - i * 0.07), w * (0.28 - i * 0.09), r, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_set_line_width(cr, std::max(1.0, w / 96.0));
    cairo_stroke(cr);
  }
  fishart::Style f = fishart::style(8);
  // Neither side of the fish exceeds 62% of the tile. The translation below centres it and then
  // lowers it by 3% of the width, away from the bubbles.
  double k = std::min(w * 0.62 / f.w, w * 0.62 / f.h);
  cairo_save(cr);
  cairo_translate(cr, (w - f.w * k) / 2, (w - f.h * k) / 2 + w * 0.03);
  cairo_scale(cr, k, k);
  fishart::drawFish(cr, f, fishart::Pose{});
  cairo_restore(cr);
}

void checkBox(cairo_t* cr, int w, bool tick) {
  // The two states are separate pictures: one is the empty box, the other the tick alone with no
  // box around it.
  if (!tick) {
    roundedRect(cr, 4, 4, w - 8, w - 8, 8);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.5);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return;
  }
  cairo_new_path(cr);
  cairo_move_to(cr, w * 0.18, w * 0.5);
  cairo_line_to(cr, w * 0.42, w * 0.75);
  cairo_line_to(cr, w * 0.88, w * 0.15);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr, 0.05, 0.3, 0.05);
  cairo_set_line_width(cr, 10);
  // The dark stroke is 10 wide and the green one over it 6, so the tick gets an edge of 2 pixels
  // on each side.
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 0.3, 0.85, 0.2);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
}

// The desktop icon (applications menu, window, package): the hero fish chasing a small
// fish in a rounded square of sea. Drawn at every size from the same shapes; the small
// sizes leave out the bubbles and the prey, which would only blur.
void desktopIcon(cairo_t* cr, int size) {
  double s = size;
  // At 16 pixels and below there is no margin, as every pixel is needed for the fish. At 48 the
  // margin is about 2 pixels.
  double pad = s <= 16 ? 0 : s * 0.04, r = s * 0.2;
  roundedRect(cr, pad, pad, s - 2 * pad, s - 2 * pad, r);
  cairo_pattern_t* sea = cairo_pattern_create_linear(0, pad, 0, s - pad);
  Rgb top = hex(0x38c8f0), mid = hex(0x1479c9), deep = hex(0x0a2e6e);
  cairo_pattern_add_color_stop_rgb(sea, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(sea, 0.55, mid.r, mid.g, mid.b);
  cairo_pattern_add_color_stop_rgb(sea, 1, deep.r, deep.g, deep.b);
  cairo_set_source(cr, sea);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(sea);
  if (s >= 32) {
    setRgb(cr, hex(0x06204f));
    cairo_set_line_width(cr, std::max(1.0, s / 64));
    cairo_stroke(cr);
  } else {
    // Below 32 pixels there is no outline, so no stroke clears the path that the fill kept. It has
    // to be dropped here before the clip shape is built.
    cairo_new_path(cr);
  }
  cairo_save(cr);
  roundedRect(cr, pad, pad, s - 2 * pad, s - 2 * pad, r);
  // Keeps the light and the fish inside the rounded tile. Everything up to the last restore is
  // drawn under this clip.
  cairo_clip(cr);
  if (s >= 48) {
    // Light from the surface and a few bubbles.
    cairo_pattern_t* g = cairo_pattern_create_radial(s * 0.3, -s * 0.2, s * 0.1, s * 0.3, -s * 0.2, s * 0.9);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    bubble(cr, s * 0.22, s * 0.24, s * 0.06, 1);
    bubble(cr, s * 0.32, s * 0.12, s * 0.035, 1);
    bubble(cr, s * 0.16, s * 0.40, s * 0.025, 1);
  }
  // The hero, facing the prey on the left, mouth open.
  fishart::Style hero = fishart::style(8);
  // From 48 pixels up the hero takes 66% of the width and sits right of the middle, spanning 0.27
  // to 0.93 of the tile. That leaves the left free for the prey at 0.04 to 0.24. Smaller icons
  // show the hero alone, larger and centred.
  double k = s * (s >= 48 ? 0.66 : 0.86) / hero.w;
  cairo_save(cr);
  cairo_translate(cr, s * (s >= 48 ? 0.60 : 0.5) - hero.w * k / 2, s * 0.56 - hero.h * k / 2);
  cairo_scale(cr, k, k);
  fishart::Pose open;
  // The mouth is opened less on small icons, where the prey is missing too.
  open.mouth = s >= 48 ? 0.8 : 0.3;
  fishart::drawFish(cr, hero, open);
  cairo_restore(cr);
  if (s >= 48) {
    fishart::Style prey = fishart::style(3);
    double kp = s * 0.2 / prey.w;
    cairo_save(cr);
    cairo_translate(cr, s * 0.14 - prey.w * kp / 2, s * 0.60 - prey.h * kp / 2);
    cairo_scale(cr, kp, kp);
    fishart::drawFish(cr, prey, fishart::Pose{});
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

// Picks the drawing from the file's stem, and the order of the tests matters, since some names
// would match more than one. Returns false for a name that nothing matches, for a word missing
// from the table and when saving fails. In the first two cases nothing is written.
bool produce(const Entry& e, const std::string& out) {
  Canvas c(e.width, e.height);
  cairo_t* cr = c.cr();
  std::string name = stem(e.path);
  std::vector<int> n;
  // Names with a language: "btnyes11_en", "btnreset_dis_vn", "txtpause_en", "titlegame_vn".
  std::string lang, base = name;
  // Both suffixes are three characters long. After this, lang holds "en" or "vn" and base the
  // rest, while names without a language keep lang empty.
  if (endsWith(name, "_en") || endsWith(name, "_vn")) {
    lang = name.substr(name.size() - 2);
    base = name.substr(0, name.size() - 3);
  }
  if (!lang.empty() && startsWith(base, "btn")) {
    std::string kind;
    if (endsWith(base, "_dis")) {
      kind = "_dis";
      base = base.substr(0, base.size() - 4);
    } else {
      // Takes the digits off the end of the name, putting each in front of those already found so
      // their order is kept: "btnyes11" becomes base "btnyes" and kind "11".
      while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) {
        kind.insert(kind.begin(), base.back());
        base.pop_back();
      }
    }
    auto it = words().find(base);
    // A word button needs a state, either digits or "_dis", so "btnyes_en" is refused even though
    // its word is known.
    if (it == words().end() || kind.empty()) return false;
    Tone tone = base == "btnno" || base == "btncancel" ? Tone::Red : base == "btnreset" ? Tone::Orange : Tone::Green;
    // Comes after the choice by name so that a disabled button is grey whatever its usual colour.
    if (kind == "_dis") tone = Tone::Grey;
    // Only the exact state "2" is drawn pressed. Others such as "11" or "31" get the normal look.
    wordButton(cr, e.width, e.height, lang == "vn" ? it->second.vn : it->second.en, tone, kind == "2");
  } else if (name == "btndaily1" || name == "btndaily2") {
    // Has to be tested before the general button branch, which would also accept these names and
    // draw a round button without a symbol.
    dailyCard(cr, e.width, e.height, name == "btndaily2");
  } else if (lang.empty() && startsWith(name, "btn") && (endsWith(name, "1") || endsWith(name, "2"))) {
    // The last digit is the state, 2 meaning pressed, and it is cut off because the icon names
    // carry none: "btnplay2" draws a pressed "btnplay".
    iconButton(cr, e.width, name.substr(0, name.size() - 1), endsWith(name, "2"));
  } else if (!lang.empty()) {
    auto it = words().find(base);
    // Translated names that are not buttons end up here, and they need an entry in the word table
    // as well.
    if (it == words().end()) return false;
    std::string text = lang == "vn" ? it->second.vn : it->second.en;
    if (base == "titlegame")
      gameTitle(cr, e.width, e.height, text);
    else if (base == "txtmusic" || base == "txtsound" || base == "txtspeed")
      titleText(cr, e.width, e.height, text, {1, 1, 1}, hex(0xd8f2ff), hex(0x0b3a74), Align::Left);
    else
      titleText(cr, e.width, e.height, text, hex(0xffffff), hex(0xfff0b0), hex(0x8a3a00), Align::Center);
  } else if (name == "txttaptostart") {
    titleText(cr, e.width, e.height, "TAP TO START", hex(0xffffff), hex(0xffe27a), hex(0x0b3a74), Align::Center);
  } else if (name == "txten" || name == "txtvi") {
    titleText(cr, e.width, e.height, name == "txten" ? "English" : "Tiếng Việt", {1, 1, 1}, hex(0xd8f2ff),
              hex(0x0b3a74), Align::Left);
  } else if (matchNumbers(name, "char_#", &n)) {
    charImage(cr, e.width, e.height, n[0]);
  } else if (matchNumbers(name, "img_soap#", &n)) {
    soap(cr, e.width, n[0]);
  } else if (matchNumbers(name, "img_bom_#", &n)) {
    bomb(cr, e.width, n[0]);
  } else if (matchNumbers(name, "icon_#", &n) && n[0] == e.width && e.width == e.height) {
    // Reached only when the number in the name equals both sides of the image, so icon_48 has to
    // be 48 by 48. Otherwise no later test matches and the entry fails.
    desktopIcon(cr, e.width);
  } else if (name == "img_popup")
    popupPanel(cr, e.width, e.height);
  else if (name == "img_popuptitle")
    titlePlate(cr, e.width, e.height);
  else if (name == "bg_menu")
    topBar(cr, e.width, e.height);
  else if (name == "bar_menu")
    growthBar(cr, e.width, e.height);
  else if (name == "mask_bar" || name == "mask_bar_option")
    barMask(cr, e.width, e.height);
  else if (name == "bar_limit") {
    // The half pixel inset centres the 1 pixel outline on whole pixels, which keeps the straight
    // edges of this tiny marker sharp.
    roundedRect(cr, 0.5, 0.5, e.width - 1, e.height - 1, 2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.7, 0.1, 0.1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  } else if (name == "img_star")
    star(cr, e.width, e.height);
  else if (name == "img_1up")
    oneUp(cr, e.width, e.height);
  else if (name == "img_warning")
    warningSign(cr, e.width, e.height);
  else if (name == "notice")
    noticeBoard(cr, e.width, e.height);
  else if (name == "img_botnuoc1")
    bubble(cr, e.width / 2.0, e.height / 2.0, e.width / 2.0 - 1, 1);
  else if (name == "joystickDial")
    dial(cr, e.width);
  else if (name == "joystickInner")
    knob(cr, e.width);
  else if (name == "cursor")
    cursorArrow(cr, e.width, e.height);
  else if (name == "round")
    ring(cr, e.width);
  else if (name == "radio1" || name == "radio2")
    radio(cr, e.width, name == "radio2");
  else if (name == "bar_option1" || name == "bar_option2")
    sliderBar(cr, e.width, e.height, name == "bar_option1");
  else if (name == "fish_option" || name == "fish_option_dis")
    fishKnob(cr, e.width, e.height, name == "fish_option_dis");
  else if (name == "btncheck" || name == "btnuncheck")
    checkBox(cr, e.width, name == "btncheck");
  else if (name == "appicon192" || name == "appicon512")
    appIcon(cr, e.width);
  else
    return false;
  return savePng(c.surface(), out);
}

}  // namespace

int main(int argc, char** argv) { return runJob(argc, argv, produce); }

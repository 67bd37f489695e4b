// orvalen-hudgen <out.tga>: draws the GUI texture of the program's skin
// with cairo and writes it as a 32-bit top-left TGA. Every picture sits at
// the rectangle the skin and the catalogue read it from; the palette is
// the interface's: cream marks on the dark red panels, crisp one-pixel
// edges, soft highlights.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 256, kHeight = 512;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kCream{0.93, 0.98, 0.90};     // text and marks
constexpr Rgb kPaper{0.97, 0.96, 0.93};     // fields
constexpr Rgb kLine{0.55, 0.36, 0.34};      // field edges
constexpr Rgb kDeep{0.27, 0.0, 0.0};        // panel red
constexpr Rgb kAccent{0.86, 0.30, 0.22};    // the active mark
constexpr Rgb kDark{0.13, 0.05, 0.05};

void Color(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// A rectangle (left, top, right, bottom) inset by d, on pixel edges.
void Box(cairo_t* cr, int l, int t, int r, int b, double d = 0.0) {
  cairo_rectangle(cr, l + d, t + d, (r - l) - 2 * d, (b - t) - 2 * d);
}

void RoundBox(cairo_t* cr, double x, double y, double w, double h, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Fill(cairo_t* cr, int l, int t, int r, int b, Rgb c, double a = 1.0) {
  Box(cr, l, t, r, b);
  Color(cr, c, a);
  cairo_fill(cr);
}

// A square box of a check box or radio inside (l, t, r, b): rounded for
// radios, with a one-pixel border.
void CheckFrame(cairo_t* cr, int l, int t, int r, int b, bool round, Rgb fill, Rgb edge) {
  const double s = r - l, cx = l + s / 2.0, cy = t + (b - t) / 2.0;
  if (round) cairo_arc(cr, cx, cy, s / 2.0 - 4.5, 0, 2 * M_PI);
  else RoundBox(cr, l + 4.5, t + 4.5, s - 9, (b - t) - 9, 2.5);
  Color(cr, fill);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.0);
  Color(cr, edge);
  cairo_stroke(cr);
}

void Tick(cairo_t* cr, int l, int t, int r, Rgb c, double width = 2.2) {
  const double s = r - l;
  cairo_move_to(cr, l + s * 0.30, t + s * 0.52);
  cairo_line_to(cr, l + s * 0.45, t + s * 0.67);
  cairo_line_to(cr, l + s * 0.72, t + s * 0.35);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Color(cr, c);
  cairo_stroke(cr);
}

void Dot(cairo_t* cr, int l, int t, int r, int b, double radius, Rgb c) {
  cairo_arc(cr, (l + r) / 2.0, (t + b) / 2.0, radius, 0, 2 * M_PI);
  Color(cr, c);
  cairo_fill(cr);
}

// A right-pointing chevron bullet centred in the rectangle.
void Bullet(cairo_t* cr, int l, int t, int r, int b) {
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, s = (r - l) / 2.0;
  cairo_arc(cr, cx, cy, s - 1.0, 0, 2 * M_PI);
  Color(cr, kCream);
  cairo_fill(cr);
  cairo_move_to(cr, cx - s * 0.25, cy - s * 0.42);
  cairo_line_to(cr, cx + s * 0.28, cy);
  cairo_line_to(cr, cx - s * 0.25, cy + s * 0.42);
  cairo_set_line_width(cr, 3.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Color(cr, kDeep);
  cairo_stroke(cr);
}

void Arrow(cairo_t* cr, int l, int t, int r, int b, int direction /*0 up 1 down 2 left 3 right*/) {
  RoundBox(cr, l + 1.5, t + 1.5, (r - l) - 3, (b - t) - 3, 3);
  Color(cr, kCream, 0.9);
  cairo_fill(cr);
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, s = (r - l) * 0.22;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, (direction == 0 ? 0 : direction == 1 ? M_PI : direction == 2 ? -M_PI / 2 : M_PI / 2));
  cairo_move_to(cr, -s, s * 0.5);
  cairo_line_to(cr, 0, -s * 0.6);
  cairo_line_to(cr, s, s * 0.5);
  cairo_restore(cr);
  cairo_set_line_width(cr, 2.0);
  Color(cr, kDeep);
  cairo_stroke(cr);
}

void VerticalGradient(cairo_t* cr, int l, int t, int r, int b, Rgb top, Rgb bottom, double a = 1.0) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, t, 0, b);
  cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, a);
  cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, a);
  Box(cr, l, t, r, b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void Draw(cairo_t* cr) {
  // Default button face (31,6,59,34) and its hover overlay (136,0,252,54).
  RoundBox(cr, 31.5, 6.5, 27, 27, 4);
  Color(cr, kDeep);
  cairo_fill_preserve(cr);
  Color(cr, kCream, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Flat pictures are stretched over whole controls: each gets a margin of
  // its own colour so that filtering at its edges finds no transparency.
  // Fields: edit boxes and combo boxes (10,10,15,15), the combo selection
  // (30,10,35,15).
  Fill(cr, 7, 7, 18, 18, kPaper);
  Fill(cr, 28, 8, 37, 17, kAccent);
  VerticalGradient(cr, 136, 0, 252, 54, kCream, kCream, 0.25);
  // Panel header face (68,3,97,32): a soft raised band with a hairline.
  VerticalGradient(cr, 66, 3, 99, 32, {0.52, 0.10, 0.09}, {0.36, 0.03, 0.03});
  Fill(cr, 66, 3, 99, 4, {0.72, 0.35, 0.32});
  Fill(cr, 66, 31, 99, 32, kDark);
  // Top-bar edge (110,5,122,17): a vertical shade at the bar's right edge.
  cairo_pattern_t* edge = cairo_pattern_create_linear(110, 0, 122, 0);
  cairo_pattern_add_color_stop_rgba(edge, 0, 0.30, 0.02, 0.02, 1);
  cairo_pattern_add_color_stop_rgba(edge, 0.8, 0.12, 0.01, 0.01, 1);
  cairo_pattern_add_color_stop_rgba(edge, 1, 0.55, 0.25, 0.22, 1);
  Box(cr, 110, 3, 122, 19);
  cairo_set_source(cr, edge);
  cairo_fill(cr);
  cairo_pattern_destroy(edge);
  // Section mark (130,5,154,29): a cream diamond.
  cairo_move_to(cr, 142, 10);
  cairo_line_to(cr, 149, 17);
  cairo_line_to(cr, 142, 24);
  cairo_line_to(cr, 135, 17);
  cairo_close_path(cr);
  Color(cr, kCream);
  cairo_fill(cr);
  // Bottom bar (160,3,170,27): a light status band.
  VerticalGradient(cr, 158, 3, 172, 27, {0.86, 0.83, 0.78}, {0.74, 0.70, 0.66});
  Fill(cr, 158, 3, 172, 4, {0.45, 0.20, 0.18});
  // Thumbnail placeholder (202,12,238,48): a framed landscape.
  Fill(cr, 202, 12, 238, 48, {0.36, 0.10, 0.09});
  Box(cr, 202, 12, 238, 48, 0.5);
  cairo_set_line_width(cr, 1);
  Color(cr, kCream, 0.7);
  cairo_stroke(cr);
  cairo_move_to(cr, 206, 42);
  cairo_line_to(cr, 215, 28);
  cairo_line_to(cr, 222, 36);
  cairo_line_to(cr, 227, 31);
  cairo_line_to(cr, 234, 42);
  cairo_close_path(cr);
  Color(cr, kCream, 0.75);
  cairo_fill(cr);
  Dot(cr, 226, 18, 232, 24, 2.5, kCream);
  // Drop marker (250,5,255,10).
  Fill(cr, 250, 5, 255, 10, kAccent);

  // Check box and radio: box (0,40,25,65), mark (30,40,55,65).
  CheckFrame(cr, 0, 40, 25, 65, false, {0.20, 0.03, 0.03}, kCream);
  Tick(cr, 30, 40, 55, kCream);
  // List and progress: background (65,40,75,50), selection and bar
  // (65,56,75,64).
  Fill(cr, 63, 38, 77, 52, {0.93, 0.90, 0.85});
  VerticalGradient(cr, 63, 54, 77, 66, {0.85, 0.33, 0.25}, {0.64, 0.16, 0.12});
  // Scroll bar track (90,40,100,50) and thumb (105,40,115,50); the slider
  // thumb shares it.
  Fill(cr, 88, 38, 102, 52, {0.22, 0.03, 0.03});
  RoundBox(cr, 105.5, 40.5, 9, 9, 3);
  Color(cr, kCream);
  cairo_fill(cr);
  // Scroll arrows: left (90,55,115,80), right (115,55,140,80), down
  // (90,80,115,105, also the combo's drop button), up (115,80,140,105).
  Arrow(cr, 90, 55, 115, 80, 2);
  Arrow(cr, 115, 55, 140, 80, 3);
  Arrow(cr, 90, 80, 115, 105, 1);
  Arrow(cr, 115, 80, 140, 105, 0);
  // Square check box (0,70,25,95) and mark (30,70,55,95).
  CheckFrame(cr, 0, 70, 25, 95, false, kPaper, kLine);
  Tick(cr, 30, 70, 55, kAccent, 2.6);
  // Header check box (0,100,25,125): a plus; its mark (30,100,55,125): a
  // minus (the menu is open).
  // They are drawn 10 pixels wide: bold strokes that survive the scaling.
  for (int i = 0; i < 2; ++i) {
    const int l = 30 * i;
    RoundBox(cr, l + 1.5, 101.5, 22, 22, 4);
    Color(cr, kCream);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    Fill(cr, l + 6, 110, l + 19, 115, kCream);
    if (i == 0) Fill(cr, 10, 106, 15, 119, kCream);
  }
  // Bullet (0,125,25,150).
  Bullet(cr, 0, 125, 25, 150);
  // Slider track (0,160,150,172): a thin groove.
  RoundBox(cr, 1.5, 163.5, 147, 5, 2.5);
  Color(cr, kDark);
  cairo_fill_preserve(cr);
  Color(cr, kCream, 0.5);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Enable box (0,180,25,205) and mark (30,180,55,205): an eye.
  CheckFrame(cr, 0, 180, 25, 205, false, {0.20, 0.03, 0.03}, kCream);
  cairo_save(cr);
  cairo_translate(cr, 42.5, 192.5);
  cairo_scale(cr, 1.0, 0.55);
  cairo_arc(cr, 0, 0, 8, 0, 2 * M_PI);
  cairo_restore(cr);
  Color(cr, kCream);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  Dot(cr, 38, 188, 47, 197, 2.6, kCream);
  // Replacing-layer mark (68,182,90,204) and its check (103,182,125,204):
  // two stacked cards.
  for (int i = 0; i < 2; ++i) {
    const int l = i ? 103 : 68;
    RoundBox(cr, l + 3.5, 185.5, 11, 13, 1.5);
    RoundBox(cr, l + 7.5, 188.5, 11, 13, 1.5);
    Color(cr, i ? kAccent : kCream);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  // Anaglyph swatches (0,240,29,265), (29,240,58,265), (58,240,87,265):
  // red and cyan lenses in colour, half colour and grey.
  const Rgb lefts[3] = {{0.90, 0.10, 0.10}, {0.80, 0.35, 0.30}, {0.60, 0.60, 0.60}};
  const Rgb rights[3] = {{0.05, 0.80, 0.85}, {0.30, 0.70, 0.72}, {0.35, 0.35, 0.35}};
  for (int i = 0; i < 3; ++i) {
    const int l = 29 * i;
    RoundBox(cr, l + 1.5, 241.5, 26, 22, 4);
    Color(cr, kDark);
    cairo_fill(cr);
    cairo_arc(cr, l + 9.5, 252.5, 5.5, 0, 2 * M_PI);
    Color(cr, lefts[i]);
    cairo_fill(cr);
    cairo_arc(cr, l + 19.5, 252.5, 5.5, 0, 2 * M_PI);
    Color(cr, rights[i]);
    cairo_fill(cr);
  }
  // Window caption (17,269,241,287).
  VerticalGradient(cr, 15, 268, 243, 288, {0.45, 0.08, 0.07}, {0.30, 0.02, 0.02});
  // Colour-editor thumbs: hue (2,280,42,289), square (5,300,18,313); black
  // outlines with a white core show on any colour.
  RoundBox(cr, 2.5, 280.5, 39, 8, 2);
  Color(cr, {1, 1, 1});
  cairo_fill_preserve(cr);
  Color(cr, {0, 0, 0});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_arc(cr, 11.5, 306.5, 5.0, 0, 2 * M_PI);
  Color(cr, {0, 0, 0});
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_arc(cr, 11.5, 306.5, 3.5, 0, 2 * M_PI);
  Color(cr, {1, 1, 1});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Colour-editor cells: the swatch (6,320,7,321) is one white texel that
  // the cell tints with its colour; the check mark (3,331,103,346), drawn
  // over the swatch, is a frame with a white core and black edges.
  // Its neighbours are white too, so that filtering keeps a stretched
  // swatch solid to its edges.
  Fill(cr, 2, 316, 12, 326, {1, 1, 1});
  Fill(cr, 3, 331, 103, 346, {0, 0, 0});
  Fill(cr, 5, 333, 101, 344, {1, 1, 1});
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, 8, 335, 90, 7);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Thumbnail frame (0,352,64,416): a selection border.
  RoundBox(cr, 1, 353, 62, 62, 4);
  Color(cr, kAccent);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // Plus box (32,416,64,448), its mark (0,416,32,448).
  for (int i = 0; i < 2; ++i) {
    const int l = i ? 0 : 32;
    RoundBox(cr, l + 7.5, 423.5, 17, 17, 3);
    Color(cr, kCream);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Fill(cr, l + 11, 431, l + 21, 433, kCream);
    if (!i) Fill(cr, l + 15, 427, l + 17, 437, kCream);
  }
  // Automatic-depth radio: box (96,416,128,448), mark (64,416,96,448).
  cairo_arc(cr, 112, 432, 9.5, 0, 2 * M_PI);
  Color(cr, kCream);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  Dot(cr, 64, 416, 96, 448, 5, kAccent);
  // Radio button: a round box (0,460,25,485) and its dot (30,460,55,485),
  // so that a choice of one never looks like a check box.
  CheckFrame(cr, 0, 460, 25, 485, true, {0.20, 0.03, 0.03}, kCream);
  Dot(cr, 30, 460, 55, 485, 4.0, kCream);
}

bool WriteTga(const char* path, cairo_surface_t* surface) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const std::uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   kWidth & 0xFF, kWidth >> 8, kHeight & 0xFF, kHeight >> 8, 32, 0x28};
  std::fwrite(header, 1, sizeof header, f);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<std::uint8_t> row(kWidth * 4);
  for (int y = 0; y < kHeight; ++y) {
    const auto* px = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < kWidth; ++x) {
      // Cairo keeps premultiplied ARGB; the texture wants straight B, G, R, A.
      const std::uint32_t p = px[x];
      const unsigned a = p >> 24;
      auto straight = [a](unsigned c) { return a ? static_cast<std::uint8_t>((c * 255 + a / 2) / a) : 0; };
      row[x * 4 + 0] = straight(p & 0xFF);
      row[x * 4 + 1] = straight((p >> 8) & 0xFF);
      row[x * 4 + 2] = straight((p >> 16) & 0xFF);
      row[x * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvalen-hudgen <out.tga>\n");
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  Draw(cr);
  cairo_destroy(cr);
  const bool ok = WriteTga(argv[1], surface);
  cairo_surface_destroy(surface);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", argv[1]);
  return ok ? 0 : 1;
}

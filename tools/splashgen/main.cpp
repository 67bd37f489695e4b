// orvalen-splashgen OUT.bmp
//
// Draws the program's splash picture (640 x 480, 24 bits a pixel) from
// this source: a night-blue ground, the ribbed sheen of a lens sheet, and
// the program's name printed twice in red and cyan as an anaglyph. The
// version and notice lines are drawn over it by the program at run time,
// at (20, 175) and along the bottom edge, so those places are kept quiet.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

void Draw(cairo_t* cr) {
  cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, 0, kHeight);
  cairo_pattern_add_color_stop_rgb(ground, 0.0, 0.08, 0.12, 0.24);
  cairo_pattern_add_color_stop_rgb(ground, 0.6, 0.04, 0.07, 0.16);
  cairo_pattern_add_color_stop_rgb(ground, 1.0, 0.02, 0.03, 0.08);
  cairo_set_source(cr, ground);
  cairo_paint(cr);
  cairo_pattern_destroy(ground);

  // The lens sheet: narrow vertical ribs whose sheen rises to the right.
  for (int x = 0; x < kWidth; x += 6) {
    const double sheen = 0.03 + 0.07 * x / kWidth;
    cairo_set_source_rgba(cr, 0.6, 0.75, 1.0, sheen);
    cairo_rectangle(cr, x, 0, 2, kHeight - 40);
    cairo_fill(cr);
  }

  // A band of depth planes behind the name.
  for (int i = 0; i < 5; ++i) {
    cairo_set_source_rgba(cr, 0.9, 0.85, 0.7, 0.05 + 0.03 * i);
    cairo_rectangle(cr, 300 + i * 34, 230 - i * 22, 300 - i * 40, 140 - i * 16);
    cairo_fill(cr);
  }

  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 88);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);  // left eye
  cairo_move_to(cr, 20 - 5, 140);
  cairo_show_text(cr, "Orvalen");
  cairo_set_source_rgb(cr, 0.05, 0.7, 0.75);  // right eye
  cairo_move_to(cr, 20 + 5, 140);
  cairo_show_text(cr, "Orvalen");
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 20);
  cairo_set_source_rgb(cr, 0.75, 0.8, 0.9);
  cairo_move_to(cr, 22, 330);
  cairo_show_text(cr, "Lenticular prints and anaglyphs");
  cairo_move_to(cr, 22, 358);
  cairo_show_text(cr, "from layered artwork");

  // A thin rule above the notice line.
  cairo_set_source_rgba(cr, 0.97, 0.95, 0.9, 0.4);
  cairo_rectangle(cr, 20, 448, kWidth - 40, 1);
  cairo_fill(cr);
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvalen-splashgen OUT.bmp\n");
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  Draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);

  // A Windows bitmap file: 24 bits, rows bottom-up, each padded to 4 bytes.
  const std::uint32_t rowBytes = (kWidth * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * kHeight;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, kWidth);
  Put32(out, kHeight);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageBytes);
  Put32(out, 3780);  // 96 dots per inch
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = kHeight - 1; y >= 0; --y) {
    const unsigned char* row = data + y * stride;
    for (int x = 0; x < kWidth; ++x) {
      out.push_back(row[4 * x + 0]);
      out.push_back(row[4 * x + 1]);
      out.push_back(row[4 * x + 2]);
    }
    for (std::uint32_t pad = kWidth * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  cairo_surface_destroy(surface);

  const std::string part = std::string(argv[1]) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !ok || std::rename(part.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    std::remove(part.c_str());
    return 1;
  }
  return 0;
}

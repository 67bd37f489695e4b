// orvalen-icongen OUT.bmp OUT.png
//
// Draws the program's icon (256 x 256 with alpha) from this source: a
// rounded tile of a ribbed lens sheet in night blue, with three depth
// planes whose edges are offset in red and cyan as an anaglyph shows them. OUT.bmp is the
// window icon (a 32-bit bitmap with an alpha mask, the program's icon
// resource); OUT.png is the same picture for the desktop entry.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 256;

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Draw(cairo_t* cr) {
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  // The tile: the splash's night blue.
  RoundedRect(cr, 8, 8, kSize - 16, kSize - 16, 40);
  cairo_pattern_t* ground = cairo_pattern_create_linear(0, 8, 0, kSize - 8);
  cairo_pattern_add_color_stop_rgb(ground, 0.0, 0.12, 0.18, 0.34);
  cairo_pattern_add_color_stop_rgb(ground, 1.0, 0.03, 0.05, 0.13);
  cairo_set_source(cr, ground);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(ground);
  cairo_save(cr);
  cairo_clip(cr);
  // The lens sheet's ribs, brighter to the right.
  for (int x = 8; x < kSize - 8; x += 10) {
    cairo_set_source_rgba(cr, 0.6, 0.75, 1.0, 0.05 + 0.12 * x / kSize);
    cairo_rectangle(cr, x, 8, 4, kSize - 16);
    cairo_fill(cr);
  }
  cairo_restore(cr);

  // Three depth planes, nearest last: a pale sheet each, its edge drawn
  // twice, left eye red and right eye cyan, the farther plane the wider
  // apart, as an anaglyph shows depth.
  struct Plane {
    double x, y, w, h, shift;
  } planes[] = {{50, 56, 116, 88, 9}, {84, 98, 116, 88, 5}, {118, 140, 100, 78, 2}};
  for (const Plane& p : planes) {
    RoundedRect(cr, p.x, p.y, p.w, p.h, 10);
    cairo_set_source_rgba(cr, 0.92, 0.88, 0.76, 0.55);
    cairo_fill(cr);
    cairo_set_line_width(cr, 7);
    RoundedRect(cr, p.x - p.shift, p.y, p.w, p.h, 10);
    cairo_set_source_rgba(cr, 0.92, 0.14, 0.12, 0.95);
    cairo_stroke(cr);
    RoundedRect(cr, p.x + p.shift, p.y, p.w, p.h, 10);
    cairo_set_source_rgba(cr, 0.05, 0.75, 0.82, 0.9);
    cairo_stroke(cr);
  }

  // A light rim keeps the tile apart from dark desktops.
  RoundedRect(cr, 9, 9, kSize - 18, kSize - 18, 39);
  cairo_set_source_rgba(cr, 0.75, 0.85, 1.0, 0.45);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void PutU16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

// A bottom-up 32-bit bitmap with a version-4 header whose masks include
// alpha, so that readers keep the transparency. Cairo's pixels are
// premultiplied: they are unpremultiplied here.
bool WriteBmp(const char* path, cairo_surface_t* surface) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const std::uint32_t headerSize = 108, pixelsAt = 14 + headerSize, imageSize = kSize * kSize * 4;
  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  PutU32(b, pixelsAt + imageSize);
  PutU32(b, 0);
  PutU32(b, pixelsAt);
  PutU32(b, headerSize);
  PutU32(b, kSize);
  PutU32(b, kSize);
  PutU16(b, 1);
  PutU16(b, 32);
  PutU32(b, 3);  // bit fields
  PutU32(b, imageSize);
  PutU32(b, 2835);
  PutU32(b, 2835);
  PutU32(b, 0);
  PutU32(b, 0);
  PutU32(b, 0x00FF0000);
  PutU32(b, 0x0000FF00);
  PutU32(b, 0x000000FF);
  PutU32(b, 0xFF000000);
  PutU32(b, 0x73524742);  // "sRGB"
  for (int i = 0; i < 12; ++i) PutU32(b, 0);  // end points and gamma, unused
  for (int y = kSize - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < kSize; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      auto un = [a](std::uint32_t c) { return a ? static_cast<std::uint8_t>((c * 255 + a / 2) / a) : 0; };
      b.push_back(un(p & 0xFF));
      b.push_back(un((p >> 8) & 0xFF));
      b.push_back(un((p >> 16) & 0xFF));
      b.push_back(static_cast<std::uint8_t>(a));
    }
  }
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvalen-icongen OUT.bmp OUT.png\n");
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  Draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  int status = 0;
  if (!WriteBmp(argv[1], surface)) {
    std::fprintf(stderr, "orvalen-icongen: cannot write %s\n", argv[1]);
    status = 1;
  }
  if (cairo_surface_write_to_png(surface, argv[2]) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "orvalen-icongen: cannot write %s\n", argv[2]);
    status = 1;
  }
  cairo_surface_destroy(surface);
  return status;
}

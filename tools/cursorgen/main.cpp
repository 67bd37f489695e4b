// orvalen-cursorgen OUTDIR: draws the work area's resource cursors as
// Windows cursor files OUTDIR/<id>.cur: eight rotate cursors (a curved
// two-headed arrow along a side or corner, 24-bit), the pan cursor (an open
// hand, monochrome) and the depth cursor (a thin cross that inverts the
// screen, monochrome).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr double kPi = 3.14159265358979323846;

// A pixel: 0 transparent, 1 black, 2 white, 3 inverted.
using Picture = std::vector<int>;

void Put16(std::vector<std::uint8_t>& b, int v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// The image part: header, palette (1-bit only), colour rows and the AND
// mask, both bottom-up.
std::vector<std::uint8_t> Image(const Picture& p, int bits) {
  std::vector<std::uint8_t> b;
  Put32(b, 40);
  Put32(b, kSize);
  Put32(b, kSize * 2);
  Put16(b, 1);
  Put16(b, bits);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  if (bits == 1) {
    Put32(b, 0x00000000);
    Put32(b, 0x00FFFFFF);
  }
  for (int y = kSize - 1; y >= 0; --y) {
    if (bits == 24) {
      for (int x = 0; x < kSize; ++x) {
        const int v = p[y * kSize + x];
        const std::uint8_t c = v == 2 ? 0xFF : 0x00;
        for (int k = 0; k < 3; ++k) b.push_back(c);
      }
    } else {
      for (int x = 0; x < kSize; x += 8) {
        std::uint8_t byte = 0;
        for (int k = 0; k < 8; ++k) {
          const int v = p[y * kSize + x + k];
          if (v == 2 || v == 3) byte |= static_cast<std::uint8_t>(0x80 >> k);
        }
        b.push_back(byte);
      }
    }
  }
  for (int y = kSize - 1; y >= 0; --y)
    for (int x = 0; x < kSize; x += 8) {
      std::uint8_t byte = 0;
      for (int k = 0; k < 8; ++k) {
        const int v = p[y * kSize + x + k];
        if (v == 0 || v == 3) byte |= static_cast<std::uint8_t>(0x80 >> k);
      }
      b.push_back(byte);
    }
  return b;
}

bool Write(const std::string& path, const Picture& p, int bits, int hotX, int hotY) {
  const std::vector<std::uint8_t> image = Image(p, bits);
  std::vector<std::uint8_t> b;
  Put16(b, 0);
  Put16(b, 2);  // cursor
  Put16(b, 1);
  b.push_back(kSize);
  b.push_back(kSize);
  b.push_back(bits == 1 ? 2 : 0);
  b.push_back(0);
  Put16(b, hotX);
  Put16(b, hotY);
  Put32(b, static_cast<std::uint32_t>(image.size()));
  Put32(b, 22);
  b.insert(b.end(), image.begin(), image.end());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// Black strokes with a white rim: every pixel within `inner` of the shape
// black, within `inner` + 1 white.
Picture Outlined(double (*distance)(double, double, double), double direction) {
  Picture p(kSize * kSize, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double d = distance(x + 0.5, y + 0.5, direction);
      p[y * kSize + x] = d <= 1.0 ? 1 : d <= 2.2 ? 2 : 0;
    }
  return p;
}

double Segment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// An arc of radius 11 about the centre, 100 degrees wide, facing
// `direction`, with an arrowhead at each end.
double CurvedArrow(double x, double y, double direction) {
  const double cx = 16, cy = 16, r = 11, half = 50 * kPi / 180;
  double best = 1e9;
  const double a = std::atan2(y - cy, x - cx);
  double da = std::remainder(a - direction, 2 * kPi);
  if (std::fabs(da) <= half) best = std::fabs(std::hypot(x - cx, y - cy) - r);
  for (int end : {-1, 1}) {
    const double e = direction + end * half;
    const double ex = cx + r * std::cos(e), ey = cy + r * std::sin(e);
    // The tangent at the end, pointing away from the arc.
    const double tx = -std::sin(e) * end, ty = std::cos(e) * end;
    const double nx = std::cos(e), ny = std::sin(e);
    for (int side : {-1, 1}) {
      const double bx = ex - tx * 5 + nx * side * 4, by = ey - ty * 5 + ny * side * 4;
      best = std::min(best, Segment(x, y, ex, ey, bx, by));
    }
  }
  return best;
}

Picture Hand() {
  Picture p(kSize * kSize, 0);
  auto inside = [](double x, double y) {
    if (x >= 6 && x <= 18 && y >= 14 && y <= 26) return true;                 // palm
    const double fingers[4] = {7, 10, 13, 16};
    for (int i = 0; i < 4; ++i)
      if (x >= fingers[i] && x <= fingers[i] + 2 && y >= 5 + (i == 0 || i == 3 ? 2 : 0) && y <= 14) return true;
    return Segment(x, y, 18, 21, 23, 15) <= 1.3;  // thumb
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (inside(x + 0.5, y + 0.5)) {
        p[y * kSize + x] = 2;
        continue;
      }
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (inside(x + 0.5 + dx, y + 0.5 + dy)) p[y * kSize + x] = 1;
    }
  return p;
}

Picture Cross() {
  Picture p(kSize * kSize, 0);
  for (int i = 4; i < 29; ++i)
    if (i < 14 || i > 18) {
      p[16 * kSize + i] = 3;
      p[i * kSize + 16] = 3;
    }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvalen-cursorgen OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Directions in screen angles (y down): top, top-right, right, ...
  const struct {
    int id;
    double degrees;
  } rotate[8] = {{114, -90}, {118, -45}, {113, 0}, {116, 45}, {111, 90}, {115, 135}, {112, 180}, {117, -135}};
  bool ok = true;
  for (const auto& r : rotate)
    ok = ok && Write(dir + "/" + std::to_string(r.id) + ".cur", Outlined(CurvedArrow, r.degrees * kPi / 180), 24, 16, 16);
  ok = ok && Write(dir + "/102.cur", Hand(), 1, 7, 20);
  ok = ok && Write(dir + "/108.cur", Cross(), 1, 16, 16);
  if (!ok) std::fprintf(stderr, "orvalen-cursorgen: cannot write to %s\n", dir.c_str());
  return ok ? 0 : 1;
}

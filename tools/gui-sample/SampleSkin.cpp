#include "tools/gui-sample/SampleSkin.h"

#include <algorithm>
#include <cmath>

namespace {

struct Canvas {
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(kSampleSkinSize * kSampleSkinSize, 0);

  // Blends colour c with coverage a (0..1) over the texel, alpha included.
  void Blend(int x, int y, std::uint32_t c, float a) {
    if (x < 0 || y < 0 || x >= kSampleSkinSize || y >= kSampleSkinSize || a <= 0) return;
    std::uint32_t& d = px[y * kSampleSkinSize + x];
    const float sa = ((c >> 24) & 0xFF) / 255.0f * std::min(a, 1.0f);
    const float da = ((d >> 24) & 0xFF) / 255.0f;
    const float oa = sa + da * (1 - sa);
    std::uint32_t out = static_cast<std::uint32_t>(oa * 255 + 0.5f) << 24;
    for (int s : {0, 8, 16}) {
      const float sc = ((c >> s) & 0xFF) / 255.0f, dc = ((d >> s) & 0xFF) / 255.0f;
      const float oc = oa > 0 ? (sc * sa + dc * da * (1 - sa)) / oa : 0;
      out |= static_cast<std::uint32_t>(oc * 255 + 0.5f) << s;
    }
    d = out;
  }
};

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t) {
  std::uint32_t out = 0;
  for (int s : {0, 8, 16, 24}) {
    const float ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
    out |= static_cast<std::uint32_t>(ca + (cb - ca) * t + 0.5f) << s;
  }
  return out;
}

// Coverage of pixel (x, y) by a rounded rectangle [l, r) x [t, b) with
// corner radius rad, one sample per sub-pixel of a 4 x 4 grid.
float RoundRectCoverage(float x, float y, float l, float t, float r, float b, float rad) {
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
      if (px < l || px >= r || py < t || py >= b) continue;
      const float cx = std::clamp(px, l + rad, r - rad), cy = std::clamp(py, t + rad, b - rad);
      if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= rad * rad) ++inside;
    }
  return inside / 16.0f;
}

// A rounded panel: border colour, then a vertical gradient inside it.
void Panel(Canvas& c, int l, int t, int r, int b, float rad, std::uint32_t border, std::uint32_t top,
           std::uint32_t bottom, float borderWidth = 1.5f) {
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      c.Blend(x, y, border, RoundRectCoverage(x, y, l, t, r, b, rad));
      const float f = b - t > 1 ? static_cast<float>(y - t) / (b - t - 1) : 0;
      c.Blend(x, y, Mix(top, bottom, f),
              RoundRectCoverage(x, y, l + borderWidth, t + borderWidth, r - borderWidth, b - borderWidth,
                                std::max(rad - borderWidth, 0.5f)));
    }
}

// Distance-based thick line from (x0, y0) to (x1, y1) of half width w.
void Line(Canvas& c, float x0, float y0, float x1, float y1, float w, std::uint32_t color) {
  const int l = static_cast<int>(std::min(x0, x1) - w - 1), r = static_cast<int>(std::max(x0, x1) + w + 1);
  const int t = static_cast<int>(std::min(y0, y1) - w - 1), b = static_cast<int>(std::max(y0, y1) + w + 1);
  const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float u = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f);
      const float ex = x0 + u * dx - px, ey = y0 + u * dy - py;
      c.Blend(x, y, color, std::clamp(w + 0.5f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f));
    }
}

void Disc(Canvas& c, float cx, float cy, float rad, std::uint32_t color) {
  for (int y = static_cast<int>(cy - rad - 1); y <= cy + rad + 1; ++y)
    for (int x = static_cast<int>(cx - rad - 1); x <= cx + rad + 1; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      c.Blend(x, y, color, std::clamp(rad + 0.5f - d, 0.0f, 1.0f));
    }
}

// A filled triangle pointing up (dir -1) or down (dir 1) centred on (cx, cy).
void Arrow(Canvas& c, float cx, float cy, float half, int dir, std::uint32_t color) {
  for (int y = static_cast<int>(cy - half - 1); y <= cy + half + 1; ++y)
    for (int x = static_cast<int>(cx - half - 1); x <= cx + half + 1; ++x) {
      int inside = 0;
      for (int s = 0; s < 16; ++s) {
        const float px = x + (s % 4 + 0.5f) / 4 - cx, py = (y + (s / 4 + 0.5f) / 4 - cy) * dir;
        // Apex at py = +half/2, base at py = -half/2.
        const float t = (half / 2 - py) / half;
        if (py <= half / 2 && py >= -half / 2 && std::fabs(px) <= t * half) ++inside;
      }
      c.Blend(x, y, color, inside / 16.0f);
    }
}

}  // namespace

std::vector<std::uint32_t> DrawSampleSkin() {
  Canvas c;
  const std::uint32_t border = 0xFF1C2636, light = 0xFFE8EEF6, shade = 0xFF9FB0C8;
  // Button face and its hover overlay.
  Panel(c, 2, 2, 134, 52, 10, border, 0xFF6F8FB8, 0xFF3B5578, 2.0f);
  Panel(c, 138, 2, 250, 52, 10, 0x00FFFFFF, 0x90FFFFFF, 0x20FFFFFF, 2.0f);
  // Check box and its mark.
  Panel(c, 2, 56, 25, 79, 4, border, light, shade);
  Line(c, 32, 67, 38, 74, 1.8f, 0xFF1E6E2E);
  Line(c, 38, 74, 49, 58, 1.8f, 0xFF1E6E2E);
  // Radio button and its dot.
  Disc(c, 67.5f, 67.5f, 11.5f, border);
  Disc(c, 67.5f, 67.5f, 10.0f, light);
  Disc(c, 94.5f, 67.5f, 5.0f, 0xFF1E6E2E);
  // Combo field and edit box (the edit box's nine pieces lie inside it).
  Panel(c, 8, 82, 246, 121, 6, border, 0xFFFFFFFF, 0xFFE4EAF2);
  // Drop-down list and its highlight (also the list box's).
  Panel(c, 13, 123, 241, 160, 3, border, 0xFFF4F7FB, 0xFFE6ECF4);
  Panel(c, 12, 163, 240, 183, 3, 0xFF2A4C7E, 0xFF4A76B8, 0xFF2E5690);
  // Combo button with its arrow.
  Panel(c, 98, 189, 151, 238, 6, border, 0xFF6F8FB8, 0xFF3B5578);
  Arrow(c, 124.5f, 213.5f, 14, 1, 0xFFFFFFFF);
  // Slider track and knob.
  Panel(c, 4, 203, 90, 212, 4, border, shade, light);
  Disc(c, 171.5f, 213.5f, 17, border);
  Disc(c, 171.5f, 213.5f, 15.5f, 0xFF5B7BA6);
  // Scroll bar: up arrow, track, down arrow, thumb.
  Panel(c, 196, 192, 218, 212, 3, border, 0xFF6F8FB8, 0xFF3B5578);
  Arrow(c, 207, 202, 10, -1, 0xFFFFFFFF);
  Panel(c, 196, 212, 218, 223, 0.5f, 0xFF7D8CA3, 0xFFC9D3E2, 0xFFC9D3E2);
  Panel(c, 196, 223, 218, 244, 3, border, 0xFF6F8FB8, 0xFF3B5578);
  Arrow(c, 207, 233.5f, 10, 1, 0xFFFFFFFF);
  Panel(c, 220, 192, 238, 234, 5, border, 0xFF8FAAD0, 0xFF5B7BA6);
  return c.px;
}

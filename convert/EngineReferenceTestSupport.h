// A plain CPU reference of the engine's pages, for the tests: what each
// output pixel of a lens print or an anaglyph should show, worked from the
// layout's formulas without the GPU. Layers are axis-aligned rectangles of
// the photo, each surface one solid colour or one picture given as a
// function; every surface of a layer fills it. A height-map layer moves
// each picture point sideways by its height, as a depth would.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine_reference {

struct Colour {
  double r = 0, g = 0, b = 0, a = 0;
};

inline Colour FromArgb(std::uint32_t c) {
  return {double(c >> 16 & 0xFF), double(c >> 8 & 0xFF), double(c & 0xFF), double(c >> 24) / 255.0};
}

// "Over" as the engine's blend stores it: colour = top x top alpha + the
// stored colour x (1 - top alpha), starting from transparent black.
inline Colour Over(const Colour& top, const Colour& under) {
  const double a = top.a + under.a * (1 - top.a);
  return {top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
          top.b * top.a + under.b * (1 - top.a), a};
}

struct Layer {
  double depth = 0;                     // lens widths between the outer views (lens print)
  double cx = 0.5, cy = 0.5, sx = 1, sy = 1;  // photo fractions
  std::vector<std::uint32_t> surfaces;  // ARGB, one colour each
  // One picture shown by every view instead of the solid surfaces: its
  // colour at layer fractions (u, v), and the u where its slope changes
  // (filtering rounds the colour off there).
  std::function<Colour(double u, double v)> picture;
  std::vector<double> kinks;
  // A height-map layer: height 0..1 at layer fractions, and the depth in
  // lenses that height 1 adds.
  std::function<double(double u, double v)> height;
  double heightMapHeight = 0;
};

// The page of a lens print with vertical lenses, or of an anaglyph.
struct Page {
  int outputType = 0;  // 0 lens print, 1 anaglyph
  int width = 4251, height = 2834, margin = 141;
  int printableWidth = 3969, printableHeight = 2552;
  double lensesPerInch = 60;
  double photoWidthMm = 140;
  int antialiasing = 1;
  int anaglyphType = 0;
  std::vector<Layer> layers;

  double PixelsPerLens() const { return 720.0 / lensesPerInch; }
  int Rounded() const { return static_cast<int>(std::ceil(PixelsPerLens())); }
  int Views(const Layer& l) const {
    if (outputType == 1) return 2;  // the eyes
    return l.picture || l.surfaces.size() == 1 ? Rounded() : static_cast<int>(l.surfaces.size());
  }
  int InterlaceWidth(const Layer& l) const {
    const int n = Views(l);
    return n * ((Rounded() + n - 1) / n);
  }

  // Colour of a layer's view at a position of the printable area (pixels,
  // continuous); `edge` is set when the position lies within `guard`
  // pixels of the layer's edge across the lenses, or of a kink of its
  // picture.
  Colour ViewColour(const Layer& l, int view, double x, double y, double guard, bool* edge) const {
    const int n = Views(l);
    const double fraction = n < 2 ? 0.0 : double(view) / (n - 1);
    double shift;  // page pixels the view's picture is moved left by
    if (outputType == 0)
      shift = (0.5 - fraction) * l.depth * PixelsPerLens();
    else
      shift = l.depth * 25.4 / lensesPerInch / photoWidthMm * (fraction - 0.5) * printableWidth;
    const double X = x + shift, Y = y;
    const double left = (l.cx - l.sx / 2) * printableWidth, right = (l.cx + l.sx / 2) * printableWidth;
    const double top = (l.cy - l.sy / 2) * printableHeight, bottom = (l.cy + l.sy / 2) * printableHeight;
    double u = (X - left) / (right - left);
    const double v = (Y - top) / (bottom - top);
    if (l.height) {
      // A point of height h is drawn moved by the shift a depth of h x
      // heightMapHeight lenses gives (in the photo's millimetres): find
      // the picture point that lands here.
      const double lens = 25.4 / lensesPerInch / (l.sx * photoWidthMm);
      const double per = (outputType == 0 ? -1.0 : 1.0) * (0.5 - fraction) * l.heightMapHeight * lens;
      const double landed = u;
      for (int k = 0; k < 50; ++k) u = landed - per * l.height(std::clamp(u, 0.0, 1.0), v);
    }
    const double width = right - left;
    if (std::fabs(u * width) < guard || std::fabs((u - 1) * width) < guard || std::fabs(Y - top) < guard ||
        std::fabs(Y - bottom) < guard)
      *edge = true;
    for (double k : l.kinks)
      if (std::fabs((u - k) * width) < guard) *edge = true;
    if (u < 0 || u >= 1 || v < 0 || v >= 1) return {};
    if (l.picture) return l.picture(u, v);
    const int count = static_cast<int>(l.surfaces.size());
    // View i of a lens print shows the last surface first; an anaglyph's
    // left eye the first surface, its right eye the last.
    const int surface = count == 1 ? 0 : outputType == 0 ? count - 1 - view : (count - 1) * view;
    return FromArgb(l.surfaces[surface]);
  }

  // One layer at interlace column k (lens print): the view whose slice of
  // the lens holds k, sampled where that slice of the view's picture lies.
  // `offset` moves the place sampled in every view's picture (pixels).
  Colour InterlaceColumn(const Layer& l, int k, double y, double guard, bool* edge, double offset = 0) const {
    const int iw = InterlaceWidth(l), n = Views(l), w = iw / n;
    const int lens = static_cast<int>(std::floor(double(k) / iw));
    const int within = k - lens * iw;
    const int view = within / w;
    const double p = PixelsPerLens();
    const double x = antialiasing ? (lens + (within - view * w + 0.5) / w) * p : (k + 0.5) * p / iw;
    return ViewColour(l, view, x + offset, y, guard, edge);
  }

  // Expected R, G, B of output pixel (X, Y); `uncertain` is set where the
  // engine's filtering may mix what the reference keeps apart: within
  // `guard` pixels of a pattern or view boundary, within `edgeGuard` of a
  // picture's edge (pictures are resampled to whole lenses with
  // antialiasing on, so there it is a lens).
  // `offset` moves the place sampled in every view's picture, to ask what
  // a picture drawn that many pixels off would give.
  Colour Expected(int X, int Y, double guard, double edgeGuard, bool* uncertain, double offset = 0) const {
    *uncertain = false;
    const double cx = X + 0.5 - margin, cy = Y + 0.5 - margin;
    const double p = PixelsPerLens();
    if (outputType == 0 && (cx < 0 || cy < 0 || cx >= printableWidth || cy >= printableHeight)) {
      // The page border: the first half of every lens black, the second
      // white, lenses counted from the printable area's edge.
      const double u = cx / p, frac = u - std::floor(u);
      if (frac * p < guard || std::fabs(frac - 0.5) * p < guard || (1 - frac) * p < guard) *uncertain = true;
      if (std::fabs(cx) < guard || std::fabs(cy) < guard || std::fabs(cx - printableWidth) < guard ||
          std::fabs(cy - printableHeight) < guard)
        *uncertain = true;
      const double v = frac < 0.5 ? 0 : 255;
      return {v, v, v, 1};
    }
    Colour out;
    if (outputType == 1) {
      Colour eyes[2];
      for (int e = 0; e < 2; ++e)
        for (const Layer& l : layers) {
          bool edge = false;
          eyes[e] = Over(ViewColour(l, e, cx + offset, cy, edgeGuard, &edge), eyes[e]);
          if (edge) *uncertain = true;
        }
      auto lum = [](const Colour& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; };
      out.r = anaglyphType == 0 ? eyes[0].r : lum(eyes[0]);
      out.g = anaglyphType == 2 ? lum(eyes[1]) : eyes[1].g;
      out.b = anaglyphType == 2 ? lum(eyes[1]) : eyes[1].b;
      out.a = 1;
      return out;
    }
    for (const Layer& l : layers) {
      const int iw = InterlaceWidth(l);
      // The page pixel's centre at the interlace pitch, blended linearly
      // between the two nearest interlace columns as the resampling does.
      const double c = cx / p * iw - 0.5;
      const int k0 = static_cast<int>(std::floor(c));
      const double t = c - k0;
      bool edge = false;
      const Colour a = InterlaceColumn(l, k0, cy, edgeGuard, &edge, offset);
      const Colour b = InterlaceColumn(l, k0 + 1, cy, edgeGuard, &edge, offset);
      const Colour mix{a.r * (1 - t) + b.r * t, a.g * (1 - t) + b.g * t, a.b * (1 - t) + b.b * t,
                       a.a * (1 - t) + b.a * t};
      if (edge) *uncertain = true;
      out = Over(mix, out);
    }
    // The blend starts from transparent black: stored colours carry their
    // coverage, and R, G, B are what is read back.
    return out;
  }
};

}  // namespace engine_reference

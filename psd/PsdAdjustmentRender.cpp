/*
 * Renders adjustment layers of a PSD document: pixels are read from the document's composite,
 * their red, green and blue are transformed by the layer's adjustment record, and the result is
 * written to the layer's ARGB buffer with the composite's alpha. PsdRenderAdjustment allocates
 * that buffer on first use and dispatches on the layer kind. Most renderers go through Render,
 * which finds the layer's info record, rebuilds the record's lookup tables when adjustmentValid is
 * set, applies them through ForEachPixel, and clears the flag on success. PsdMarkAdjustmentChanged
 * sets that flag, so a caller changing a record calls it before the next render to get rebuilt
 * tables.
 */
#include "psd/PsdAdjustmentRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "psd/PsdBitmap.h"
#include "psd/PsdColor.h"
#include "psd/PsdStatus.h"

namespace {

// Returns the first info record of the given kind, scanning no further than infoCount or
// PsdMaxLayerInfos, or null when none matches. The record is cast to T unchecked; only the kind
// ties the two together.
template <class T>
T* FindRecord(PsdDocumentLayer* layer, int32_t kind) {
  for (int32_t i = 0; i < layer->infoCount && i < PsdMaxLayerInfos; ++i)
    if (layer->infos[i].kind == kind) return static_cast<T*>(layer->infos[i].record);
  return nullptr;
}

int Clamp255(int64_t v) { return int(std::clamp<int64_t>(v, 0, 255)); }

// trunc(v) clamped to 0..255; not-a-number gives 0.
int ClampTrunc(double v) {
  // The negated test also catches not-a-number, zero and negatives: -0.3 gives 0, 254.9 gives 254
  // and 300 gives 255.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : int(v);
}

void Identity(uint8_t* t) {
  for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
}

bool RgbOrGrey(const PsdDocument* doc) {
  return doc->colorMode == PsdColorMode::Rgb || doc->colorMode == PsdColorMode::Grayscale;
}

// Runs f(r, g, b) for every pixel of the rectangle, from the composite into
// the layer's buffer. The rectangle is clipped to the document and to the
// layer's buffer so no pixel outside either is touched.
template <class F>
bool ForEachPixel(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect, F f) {
  if (!doc->compositeBuffer || !layer->argb || !rect) return false;
  // The rectangle is clipped to both buffers: rect {-10, -10, 5000, 5000} on a 100x80 document and
  // layer covers x 0..99 and y 0..79. Rows use each buffer's own width as stride, and when the
  // clip leaves x1 <= x0 nothing is written.
  const int32_t x0 = std::max(rect->left, 0), y0 = std::max(rect->top, 0);
  const int32_t x1 = std::min({rect->right, doc->width, layer->width});
  const int32_t y1 = std::min({rect->bottom, doc->height, layer->height});
  for (int32_t y = y0; y < y1; ++y) {
    // The offset is computed in 64 bits so that y * width cannot overflow int32_t.
    const uint32_t* src = doc->compositeBuffer + int64_t(y) * doc->width;
    uint32_t* dst = layer->argb + int64_t(y) * layer->width;
    for (int32_t x = x0; x < x1; ++x) {
      const uint32_t p = src[x];
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      f(&r, &g, &b);
      // Alpha comes from the composite unchanged. Channels are ORed in without masking, so f must
      // leave each one in 0..255.
      dst[x] = (p & 0xFF000000u) | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
  }
  return true;
}

// The frame every renderer shares: find the record, rebuild its tables when
// flagged, run the pixels, clear the flag.
template <class T, class Rebuild, class Apply>
bool Render(PsdDocumentLayer* layer, int32_t kind, Rebuild rebuild, Apply apply) {
  // No record means failure. A nonzero adjustmentValid is what asks for a rebuild, and the flag is
  // cleared only when apply succeeds, so a failed render keeps the rebuild pending.
  T* record = FindRecord<T>(layer, kind);
  if (!record) return false;
  if (layer->adjustmentValid) rebuild(record);
  if (!apply(record)) return false;
  layer->adjustmentValid = 0;
  return true;
}

// Colour balance transfer curves, built once per process.
struct ColorBalanceCurves {
  // Indexed by tone, then channel value: add serves positive amounts and subtract serves negative
  // or zero ones.
  float add[3][256];
  float subtract[3][256];  // shadows, midtones, highlights
  ColorBalanceCurves() {
    for (int i = 0; i < 256; ++i) {
      // s climbs from 0.075 at i = 0 to about 1.016 at 255, and s255 mirrors it. q is a parabola
      // over d = -1..1 with 0 at i = 0 and its 0.667 peak at i = 127.
      const float s = 1.075f - 1.0f / (float(i) / 16.0f + 1.0f);
      const float s255 = 1.075f - 1.0f / (float(255 - i) / 16.0f + 1.0f);
      const float d = (float(i) - 127.0f) / 127.0f;
      const float q = 0.667f * (1.0f - d * d);
      add[0][i] = q, subtract[0][i] = s255;
      add[1][i] = q, subtract[1][i] = q;
      add[2][i] = s, subtract[2][i] = q;
    }
  }
};

// The function-local static is built on the first call; C++ makes that initialization happen only
// once, even across threads.
const ColorBalanceCurves& BalanceCurves() {
  static const ColorBalanceCurves curves;
  return curves;
}

// Weight of hue j in the trapezoid p0 / q1 / q2 / q3 (0..255).
int Trapezoid(int j, int p0, int q1, int q2, int q3) {
  if (j < p0 || j >= q3) return 0;
  if (j >= q1 && j < q2) return 255;
  if (j < q1) return q1 > p0 ? (j - p0) * 255 / (q1 - p0) : 255;
  return q3 > q2 ? (q3 - j) * 255 / (q3 - q2) : 0;
}

void HueWeights(const int16_t p[4], uint8_t* weights) {
  const int p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
  if (p0 <= p1 && p1 <= p2 && p2 <= p3) {
    for (int j = 0; j < 360; ++j) weights[j] = uint8_t(Trapezoid(j, p0, p1, p2, p3));
    return;
  }
  // A range that wraps past 360 is unwrapped onto one increasing axis.
  const int add1 = p1 < p0 ? 360 : 0;
  const int add2 = p2 < p1 ? 360 : add1;
  const int add3 = add2 ? add2 : (p3 < p2 ? 360 : 0);
  const int q1 = p1 + add1, q2 = p2 + add2, q3 = p3 + add3;
  for (int j = 0; j < 360; ++j) {
    // Hues below p0 move up by 360 to meet the unwrapped range. In the example, j = 5 becomes 365
    // and weighs 255, j = 20 becomes 380 and weighs 127, and j = 340 stays and weighs 127.
    const int h = (j < p0 || j >= q3) ? j + 360 : j;
    weights[j] = uint8_t(Trapezoid(h, p0, q1, q2, q3));
  }
}

}  // namespace

// One table serves all three channels.
bool PsdApplyTable(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect, const uint8_t* t) {
  return ForEachPixel(doc, layer, rect, [t](int* r, int* g, int* b) { *r = t[*r], *g = t[*g], *b = t[*b]; });
}

bool PsdApplyChannelTables(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect, const uint8_t* red,
                           const uint8_t* green, const uint8_t* blue, bool /*preserveLuminosity*/) {
  // Preserving luminosity is not defined for these tables: they apply as they are.
  return ForEachPixel(doc, layer, rect,
                      [=](int* r, int* g, int* b) { *r = red[*r], *g = green[*g], *b = blue[*b]; });
}

bool PsdApplyGreyTable(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect, const uint8_t* t) {
  return ForEachPixel(doc, layer, rect, [t](int* r, int* g, int* b) {
    // The weights sum to 256, so white stays 255: 256 * 255 >> 8 = 255.
    const int grey = (28 * *b + 151 * *g + 77 * *r) >> 8;
    *r = *g = *b = t[grey];
  });
}

bool PsdApplyPixelFunction(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect, PsdPixelFunction f,
                           const void* record) {
  // The record pointer reaches f untouched for every pixel.
  return ForEachPixel(doc, layer, rect, [=](int* r, int* g, int* b) { f(record, r, g, b); });
}

bool PsdRenderAdjustment(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  if (!doc || !layer || layer->kind <= 5) return false;
  if (!layer->argb) {
    // The size is computed in 64 bits, with negative dimensions taken as 0, so an empty document
    // is refused. A 10000 x 10000 document needs 400,000,000 bytes.
    const uint64_t bytes = uint64_t(std::max(doc->width, 0)) * uint64_t(std::max(doc->height, 0)) * 4;
    if (bytes == 0 || bytes > SIZE_MAX) return false;
    layer->argb = static_cast<uint32_t*>(std::malloc(size_t(bytes)));
    if (!layer->argb) return false;
    // Renderers write only the blend rectangle, and a fill layer without
    // pixels none at all: the rest must blend as nothing.
    std::fill_n(layer->argb, bytes / 4, kPsdEmptyPixel);
    // The buffer covers the whole document, so the layer's size and right and bottom edges are set
    // to the document's.
    layer->ownsArgb = 1;
    layer->right = layer->width = doc->width;
    layer->bottom = layer->height = doc->height;
  }
  switch (layer->kind) {
    case PsdLayerKind::Levels: return PsdRenderLevels(doc, layer, rect);
    case PsdLayerKind::Curves: return PsdRenderCurves(doc, layer, rect);
    case PsdLayerKind::BrightnessContrast: return PsdRenderBrightnessContrast(doc, layer, rect);
    case PsdLayerKind::ColorBalance: return PsdRenderColorBalance(doc, layer, rect);
    case PsdLayerKind::HueSaturation: return PsdRenderHueSaturation(doc, layer, rect);
    case PsdLayerKind::SelectiveColor: return PsdRenderSelectiveColor(doc, layer, rect);
    case PsdLayerKind::Threshold: return PsdRenderThreshold(doc, layer, rect);
    case PsdLayerKind::Invert: return PsdRenderInvert(doc, layer, rect);
    case PsdLayerKind::Posterize: return PsdRenderPosterize(doc, layer, rect);
    case PsdLayerKind::ChannelMixer: return PsdRenderChannelMixer(doc, layer, rect);
    case PsdLayerKind::GradientMap: return PsdRenderGradientMap(doc, layer, rect);
    case PsdLayerKind::PhotoFilter: return PsdRenderPhotoFilter(doc, layer, rect);
    default: return false;
  }
}

// Sets the flag that makes Render rebuild the record's tables on the next render. Only Normal
// layers are refused.
int PsdMarkAdjustmentChanged(PsdDocumentLayer* layer) {
  if (!layer) return PsdStatus::NullLayer;
  if (layer->kind == PsdLayerKind::Normal) return PsdStatus::NotAdjustmentLayer;
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

bool PsdRenderLevels(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  if (!RgbOrGrey(doc)) return false;
  return Render<PsdLevels>(
      layer, PsdLayerInfoKind::Levels,
      [doc](PsdLevels* r) {
        for (auto& t : r->tables) Identity(t);
        // Greyscale uses only record 0. RGB uses record 0 for all three channels and records 1 to
        // 3 for red, green and blue.
        const int entries = doc->colorMode == PsdColorMode::Grayscale ? 1 : 4;
        for (int j = 0; j < entries; ++j) {
          const PsdLevelRecord& e = r->records[j];
          const int inF = e.inputFloor, inC = e.inputCeiling, outF = e.outputFloor, outC = e.outputCeiling;
          // A record with default values changes nothing and is skipped.
          if (inF == 0 && inC == 255 && outF == 0 && outC == 255 && e.gamma == 1.0f) continue;
          uint8_t in[256], out[256];
          Identity(in);
          if (inF != 0 || inC != 255 || e.gamma != 1.0f) {
            for (int k = 0; k < 256; ++k) {
              // With inF = inC = 100, values below 100 map to 0 and the rest to 255.
              if (inC == inF) {
                in[k] = k < inF ? 0 : 255;  // a zero-width input range is a step
              } else if (e.gamma != 1.0f) {
                // Example inF 0, inC 255, gamma 2: k = 64 gives q = 0.251, its square root is
                // 0.501, and 0.501 * 255 + 0.5 truncates to 128.
                const float q = float(k - inF) / float(inC - inF);
                in[k] = uint8_t(ClampTrunc(std::pow(double(q), 1.0 / e.gamma) * 255 + 0.5));
              } else {
                // With inF 50 and inC 200, k = 125 gives 127; values below inF go negative and
                // clamp to 0.
                in[k] = uint8_t(ClampTrunc((k - inF) * 255.0 / (inC - inF)));
              }
            }
          }
          Identity(out);
          if (outF != 0 || outC != 255)
            for (int k = 0; k < 256; ++k) out[k] = uint8_t(Clamp255(outF + (128 + k * (outC - outF)) / 255));
          if (j == 0) {
            // Record 0 sets all three tables. Each later record j then composes on top of table j
            // - 1, so the composite adjustment runs first and the channel's own after it.
            for (int k = 0; k < 256; ++k) r->tables[0][k] = r->tables[1][k] = r->tables[2][k] = out[in[k]];
          } else {
            uint8_t* t = r->tables[j - 1];
            for (int k = 0; k < 256; ++k) t[k] = out[in[t[k]]];
          }
        }
      },
      [&](PsdLevels* r) { return PsdApplyChannelTables(doc, layer, rect, r->tables[0], r->tables[1], r->tables[2], false); });
}

// Multiplies the 4x4 matrix by the four 2-D points, so each output row mixes all four points.
void PsdCurveTransformPoints(const double points[4][2], const double matrix[4][4], double out[4][2]) {
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 2; ++c) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += matrix[i][k] * points[k][c];
      out[i][c] = s;
    }
}

// Fills table entries between control points i1 and i2 along a Catmull-Rom cubic, with i0 and i3
// as outer neighbours. The delta matrix turns the cubic's coefficients into a start value and
// first, second and third forward differences for steps of 1/512. The loop then walks the curve
// with additions only.
void PsdCurveSegment(const PsdCurve* curve, uint8_t* table, int i0, int i1, int i2, int i3) {
  static const double kBasis[4][4] = {
      {-0.5, 1.5, -1.5, 0.5}, {1, -2.5, 2, -0.5}, {-0.5, 0, 0.5, 0}, {0, 1, 0, 0}};
  const int index[4] = {i0, i1, i2, i3};
  double g[4][2];
  for (int k = 0; k < 4; ++k) {
    g[k][0] = curve->inputs[index[k]] & 0xFF;
    g[k][1] = curve->outputs[index[k]] & 0xFF;
  }
  double c[4][2], d[4][2];
  PsdCurveTransformPoints(g, kBasis, c);
  // 512 steps cross a segment whose x span is at most 255.
  const double s = 1.0 / 512, s2 = s * s, s3 = s2 * s;
  const double delta[4][4] = {{0, 0, 0, 1}, {s3, s2, s, 0}, {6 * s3, 2 * s2, 0, 0}, {6 * s3, 0, 0, 0}};
  PsdCurveTransformPoints(c, delta, d);
  double x = d[0][0], y = d[0][1];
  // The start point truncates; later samples round with +0.5.
  int lastX = ClampTrunc(x), lastY = ClampTrunc(y);
  table[lastX] = uint8_t(lastY);
  double dx = d[1][0], ddx = d[2][0], dddx = d[3][0];
  double dy = d[1][1], ddy = d[2][1], dddy = d[3][1];
  for (int step = 0; step < 512; ++step) {
    x += dx, dx += ddx, ddx += dddx;
    y += dy, dy += ddy, ddy += dddy;
    const int xi = ClampTrunc(x + 0.5), yi = ClampTrunc(y + 0.5);
    // An entry is written only when the rounded point moves.
    if (xi != lastX || yi != lastY) {
      table[xi] = uint8_t(yi);
      lastX = xi, lastY = yi;
    }
  }
}

void PsdCurveTable(const PsdCurve* curve, uint8_t* table) {
  // The point count is capped at PsdCurveMaxPoints, and a curve without points leaves the table
  // unchanged.
  const int n = std::min<int>(curve->pointCount, PsdCurveMaxPoints);
  if (n < 1) return;
  auto x = [curve](int i) { return curve->inputs[i] & 0xFF; };
  auto y = [curve](int i) { return uint8_t(curve->outputs[i] & 0xFF); };
  // Entries before the first point hold its output, and entries from the last point on hold the
  // last output.
  for (int i = 0; i < x(0); ++i) table[i] = y(0);
  for (int i = x(n - 1); i <= 255; ++i) table[i] = y(n - 1);
  // The outer neighbours clamp to the ends, so two points give one segment with indices 0, 0, 1,
  // 1.
  for (int i = 0; i + 1 < n; ++i) PsdCurveSegment(curve, table, std::max(i - 1, 0), i, i + 1, std::min(i + 2, n - 1));
  // The control points are written last, so segment rounding cannot move them.
  for (int k = 0; k < n; ++k) table[x(k)] = y(k);
}

bool PsdRenderCurves(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  if (!RgbOrGrey(doc)) return false;
  return Render<PsdCurves>(
      layer, PsdLayerInfoKind::Curves,
      [doc](PsdCurves* r) {
        // t[0] holds the composite curve and t[1] to t[3] red, green and blue.
        uint8_t t[4][256];
        for (auto& table : t) Identity(table);
        const bool grey = doc->colorMode == PsdColorMode::Grayscale;
        for (int i = 0; r->curves && i < r->curveCount; ++i) {
          const PsdCurve& c = r->curves[i];
          // Curves with fewer than 2 points or an out-of-range channel are skipped. Greyscale
          // takes the first usable channel-0 curve and stops.
          if (c.pointCount < 2 || c.channel > (grey ? 0 : 3)) continue;
          PsdCurveTable(&c, t[c.channel]);
          if (grey) break;
        }
        for (int k = 0; k < 256; ++k) {
          if (grey) {
            r->tables[0][k] = r->tables[1][k] = r->tables[2][k] = t[0][k];
          } else {
            // The composite curve is applied first, then the channel's own.
            for (int ch = 0; ch < 3; ++ch) r->tables[ch][k] = t[ch + 1][t[0][k]];
          }
        }
      },
      [&](PsdCurves* r) { return PsdApplyChannelTables(doc, layer, rect, r->tables[0], r->tables[1], r->tables[2], false); });
}

bool PsdRenderBrightnessContrast(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  return Render<PsdBrightnessContrast>(
      layer, PsdLayerInfoKind::BrightnessContrast,
      [](PsdBrightnessContrast* r) {
        Identity(r->table);
        // With both values zero the table stays the identity.
        if (r->brightness == 0 && r->contrast == 0) return;
        // A mean of 0 would divide by zero; the mid grey stands in for it.
        const float mean = r->mean > 0 ? float(r->mean) : 127.0f;
        const float b = float(r->brightness) / mean, c = float(r->contrast) / mean;
        // 0.7853982 is about pi/4, so c = 0 gives slope 1, c = -1 gives a flat grey and c near 1 a
        // near-vertical slope. Contrast 50 with mean 127 gives c = 0.394 and h of about 1.94.
        const float h = float(std::tan((double(c) + 1.0) * 0.7853982));
        for (int j = 0; j < 256; ++j) {
          float v = float(j) / 255.0f;
          // Negative brightness scales toward black and positive moves toward white: b = 0.5 takes
          // v = 0.2 to 0.6.
          if (b < 0) v = v * (b + 1);
          else if (b > 0) v = v + (1 - v) * b;
          if (c != 0) v = (v - 0.5f) * h + 0.5f;
          r->table[j] = uint8_t(ClampTrunc(double(v * 255.0f) + 0.5));
        }
      },
      [&](PsdBrightnessContrast* r) { return PsdApplyTable(doc, layer, rect, r->table); });
}

// Building the curves up front keeps the first render from building them.
void PsdColorBalanceInit() { BalanceCurves(); }

void PsdColorBalanceTables(const PsdColorBalance* record, uint8_t* red, uint8_t* green, uint8_t* blue) {
  const ColorBalanceCurves& curves = BalanceCurves();
  const int16_t* amounts[3] = {record->cyanRed, record->magentaGreen, record->yellowBlue};
  uint8_t* tables[3] = {red, green, blue};
  for (int ch = 0; ch < 3; ++ch) {
    for (int i = 0; i < 256; ++i) {
      int v = i;
      for (int tone = 0; tone < 3; ++tone) {
        // Shadows, midtones and highlights run in turn, each reading its curve at the value the
        // earlier ones produced. Red midtones +50 at i = 127 add trunc(50 * 0.667) = 33, giving
        // 160.
        const int amount = amounts[ch][tone];
        const float* curve = amount > 0 ? curves.add[tone] : curves.subtract[tone];
        v = Clamp255(v + int64_t(std::trunc(float(amount) * curve[v])));
      }
      tables[ch][i] = uint8_t(v);
    }
  }
}

bool PsdRenderColorBalance(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  return Render<PsdColorBalance>(
      layer, PsdLayerInfoKind::ColorBalance,
      [](PsdColorBalance* r) { PsdColorBalanceTables(r, r->tables[0], r->tables[1], r->tables[2]); },
      [&](PsdColorBalance* r) {
        // PsdApplyChannelTables ignores preserveLuminosity.
        return PsdApplyChannelTables(doc, layer, rect, r->tables[0], r->tables[1], r->tables[2], r->preserveLuminosity);
      });
}

void PsdHueSaturationPixel(const void* record, int* red, int* green, int* blue) {
  const auto* r = static_cast<const PsdHueSaturation*>(record);
  int h, s, l;
  PsdRgbToHsl(*red, *green, *blue, &h, &s, &l);
  const int hue = std::clamp(h, 0, 359);
  // Each range adds its settings scaled by its weight for this hue over 255 to the master values.
  int64_t shift = r->masterHue, sat = r->masterSaturation, light = r->masterLightness;
  for (int range = 0; range < 6; ++range) {
    const int f = r->weights[range][hue];
    if (f > 0) {
      shift += f * r->settings[range][0] / 255;
      sat += f * r->settings[range][1] / 255;
      light += f * r->settings[range][2] / 255;
    }
  }
  // With nothing to change, the pixel skips the round trip through HSL.
  if (shift == 0 && sat == 0 && light == 0) return;
  // The percentages clamp to -100..100: s = 200 with -50 gives 100, and with +100 gives 400, which
  // is capped at 255 below.
  const int64_t s2 = std::max<int64_t>(0, s + s * std::clamp<int64_t>(sat, -100, 100) / 100);
  const int64_t l2 = std::max<int64_t>(0, l + l * std::clamp<int64_t>(light, -100, 100) / 100);
  // Adding 2160, six turns, keeps most shifts positive, and the second modulo covers the rest: hue
  // 10 shifted by -30 gives 340.
  const int newHue = int((((hue + shift + 2160) % 360) + 360) % 360);
  PsdHslToRgb(newHue, int(std::min<int64_t>(s2, 255)), int(std::min<int64_t>(l2, 255)), red, green, blue);
}

bool PsdRenderHueSaturation(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  return Render<PsdHueSaturation>(
      layer, PsdLayerInfoKind::HueSaturation,
      [](PsdHueSaturation* r) {
        for (int range = 0; range < 6; ++range) {
          const int16_t* set = r->settings[range];
          // A range with no settings gets zero weights, so the pixel function skips it.
          if (set[0] == 0 && set[1] == 0 && set[2] == 0) {
            std::fill_n(r->weights[range], 360, uint8_t(0));
          } else {
            HueWeights(r->ranges[range], r->weights[range]);
          }
        }
      },
      [&](PsdHueSaturation* r) { return PsdApplyPixelFunction(doc, layer, rect, PsdHueSaturationPixel, r); });
}

void PsdSelectiveColorPixel(const void* record, int* red, int* green, int* blue) {
  const auto* r = static_cast<const PsdSelectiveColor*>(record);
  int c, m, y, k, h, s, l;
  PsdRgbToInk(*red, *green, *blue, &c, &m, &y, &k);
  PsdRgbToHsl(*red, *green, *blue, &h, &s, &l);
  const int64_t c0 = c, m0 = m, y0 = y, k0 = k;
  int64_t C = c, M = m, Y = y, K = k;
  const bool absolute = r->method == 1;
  // Records 1 to 6 centre every 60 degrees from 0. Each covers 45 degrees either side, at full
  // weight within 15 and ramping over the 30 beyond.
  for (int rec = 1; rec <= 6; ++rec) {
    const int centre = 60 * (rec - 1);
    if (h < centre - 45 || h >= centre + 45) continue;
    if (!r->cyan[rec] && !r->magenta[rec] && !r->yellow[rec] && !r->black[rec]) continue;
    // Record 2 (centre 60): h = 50 gets 255, and h = 20 gets 255 * 5 / 30 = 42.
    const int64_t w = h < centre - 15 ? 255 * (h - (centre - 45)) / 30
                      : h <= centre + 15 ? 255 : 255 * (centre + 45 - h) / 30;
    // Dividing by 25500 undoes the weight of 255 and the percent of 100. Absolute mode takes the
    // percent of 255, relative mode the percent of the pixel's own ink: w 255, cyan 20 and c0 100
    // add 20.
    C += w * r->cyan[rec] * (absolute ? 255 : c0) / 25500;
    M += w * r->magenta[rec] * (absolute ? 255 : m0) / 25500;
    Y += w * r->yellow[rec] * (absolute ? 255 : y0) / 25500;
    K += w * r->black[rec] * (absolute ? 255 : k0) / 25500;
  }
  // Record 7 applies when black is 0, record 9 when it is 255, and record 8 otherwise.
  const int tone = k0 == 0 ? 7 : k0 == 255 ? 9 : 8;
  if (absolute) {
    if (r->cyan[tone]) C += r->cyan[tone] * 255 / 100;
    if (r->magenta[tone]) M += r->magenta[tone] * 255 / 100;
    if (r->yellow[tone]) Y += r->yellow[tone] * 255 / 100;
    if (r->black[tone]) K += r->black[tone] * 255 / 100;
  } else {
    C += c0 * r->cyan[tone] / 100;
    M += m0 * r->magenta[tone] / 100;
    Y += y0 * r->yellow[tone] / 100;
    K += k0 * r->black[tone] / 100;
  }
  // Inks are clamped to 0..255 before conversion back to RGB.
  PsdInkToRgb(Clamp255(C), Clamp255(M), Clamp255(Y), Clamp255(K), red, green, blue);
}

bool PsdRenderSelectiveColor(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  return Render<PsdSelectiveColor>(
      layer, PsdLayerInfoKind::SelectiveColor, [](PsdSelectiveColor*) {},
      [&](PsdSelectiveColor* r) { return PsdApplyPixelFunction(doc, layer, rect, PsdSelectiveColorPixel, r); });
}

bool PsdRenderThreshold(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  return Render<PsdThreshold>(
      layer, PsdLayerInfoKind::Threshold, [](PsdThreshold*) {},
      [&](PsdThreshold* r) {
        uint8_t t[256];
        // Grey values below level become black, the rest white.
        for (int i = 0; i < 256; ++i) t[i] = i < r->level ? 0 : 255;
        return PsdApplyGreyTable(doc, layer, rect, t);
      });
}

// Invert uses no record and skips Render, clearing the flag itself after a successful pass.
bool PsdRenderInvert(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = uint8_t(255 - i);
  if (!PsdApplyTable(doc, layer, rect, t)) return false;
  layer->adjustmentValid = 0;
  return true;
}

bool PsdRenderPosterize(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  return Render<PsdPosterize>(
      layer, PsdLayerInfoKind::Posterize,
      [](PsdPosterize* r) {
        // Zero levels would divide by zero in the step below.
        if (r->levels == 0) {
          Identity(r->table);  // no levels: nothing to posterize
          return;
        }
        // Example levels 4: the step is 63.75, so j = 100 maps to 128, j = 200 to 191 and j = 255
        // to 255.
        const float step = 255.0f / float(r->levels);
        for (int j = 0; j < 256; ++j) {
          const double n = std::trunc(double(float(j) / step) + 0.5);
          r->table[j] = uint8_t(ClampTrunc(double(float(n) * step) + 0.5));
        }
      },
      [&](PsdPosterize* r) { return PsdApplyTable(doc, layer, rect, r->table); });
}

void PsdChannelMixerPixel(const void* record, int* red, int* green, int* blue) {
  const auto* r = static_cast<const PsdChannelMixer*>(record);
  const int64_t R = *red, G = *green, B = *blue;
  // Output n takes table[0..2][n] percent of red, green and blue, plus table[4][n] percent of 255
  // as a constant.
  auto mix = [&](int n) {
    return Clamp255(R * r->table[0][n] / 100 + G * r->table[1][n] / 100 + B * r->table[2][n] / 100 +
                    int64_t(r->table[4][n]) * 255 / 100);
  };
  // Monochrome sends column 0's mix to all three channels.
  if (r->monochrome) {
    *red = *green = *blue = mix(0);
    return;
  }
  int* out[3] = {red, green, blue};
  int results[3];
  for (int n = 0; n < 3; ++n) {
    // An identity column keeps its channel exactly. Results are held until every column is done,
    // so the identity reads see the input values.
    bool identity = r->table[4][n] == 0;
    for (int src = 0; src < 3; ++src) identity = identity && r->table[src][n] == (src == n ? 100 : 0);
    results[n] = identity ? *out[n] : mix(n);
  }
  for (int n = 0; n < 3; ++n) *out[n] = results[n];
}

bool PsdRenderChannelMixer(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  if (doc->colorMode != PsdColorMode::Rgb) return false;
  return Render<PsdChannelMixer>(
      layer, PsdLayerInfoKind::ChannelMixer, [](PsdChannelMixer*) {},
      [&](PsdChannelMixer* r) { return PsdApplyPixelFunction(doc, layer, rect, PsdChannelMixerPixel, r); });
}

void PsdGradientMapPixel(const void* record, int* red, int* green, int* blue) {
  const auto* r = static_cast<const PsdGradientMap*>(record);
  // The same 256-sum weights as the grey table keep g in 0..255, and reverse flips the lookup.
  const int g = (77 * *red + 151 * *green + 28 * *blue) >> 8;
  const uint32_t c = r->colors[r->reverse ? 255 - g : g];
  *red = (c >> 16) & 0xFF, *green = (c >> 8) & 0xFF, *blue = c & 0xFF;
}

bool PsdRenderGradientMap(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  return Render<PsdGradientMap>(
      layer, PsdLayerInfoKind::GradientMap,
      [](PsdGradientMap* r) {
        // Without stops the map stays all zero.
        std::fill_n(r->colors, 256, 0u);
        const int n = r->colorStops ? r->colorStopCount : 0;
        if (n < 1) return;
        const PsdGradientColorStop* s = r->colorStops;
        // A location is divided by 16 and clamped to 0..256: 2048 gives 128 and 4096 gives 256.
        auto at = [](int32_t location) { return std::clamp(location / 16, 0, 256); };
        // Entries before the first stop take its colour.
        std::fill_n(r->colors, at(s[0].location), s[0].color);
        for (int k = 0; k + 1 < n; ++k) {
          const int a = at(s[k].location), b = at(s[k + 1].location);
          // midpoint is a percent of the span: a = 0, b = 100 and 50 give mid = 50.
          const int mid = a + (b - a) * s[k].midpoint / 100;
          const uint32_t c0 = s[k].color, c1 = s[k + 1].color;
          for (int i = std::max(a, 0); i < std::min(b, 256); ++i) {
            // Interpolated entries get alpha 0xFF; the entries filled from stop colours keep those
            // colours as given.
            uint32_t out = 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
              const int v0 = (c0 >> sh) & 0xFF, v1 = (c1 >> sh) & 0xFF, m = (v0 + v1) >> 1;
              // Each channel reaches the average of both stops at mid: v0 0 and v1 200 give 50 at
              // i = 25 and 150 at i = 75.
              const int v = i < mid ? v0 + (m - v0) * (i - a) / std::max(mid - a, 1)
                                    : m + (v1 - m) * (i - mid) / std::max(b - mid, 1);
              out |= uint32_t(Clamp255(v)) << sh;
            }
            r->colors[i] = out;
          }
        }
        const int last = at(s[n - 1].location);
        // From the last stop on, entries take its colour.
        std::fill(r->colors + last, r->colors + 256, s[n - 1].color);
      },
      [&](PsdGradientMap* r) { return PsdApplyPixelFunction(doc, layer, rect, PsdGradientMapPixel, r); });
}

bool PsdRenderPhotoFilter(PsdDocument*, PsdDocumentLayer*, const PsdRect*) { return false; }

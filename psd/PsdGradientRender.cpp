/*
 * Renders gradients into ARGB bitmaps whose alpha sits in the top byte and red in bits 16 to 23.
 * PsdGradientTable turns a gradient's colour and opacity stops into a lookup table of ARGB
 * entries. Each shape allocates a Table sized from its geometry, fills it through
 * PsdGradientTable, then maps every pixel of the bitmap to one index of that table. Linear and
 * reflected share DrawLinear, which walks the axis directly when the points are axis-parallel and
 * otherwise projects each pixel onto the gradient direction in 16.16 fixed point. Radial, angle
 * and diamond index by distance, by whole degrees, or by rotated Manhattan distance from a centre.
 */
#include "psd/PsdGradientRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "psd/PsdFixedPoint.h"
#include "psd/PsdStatus.h"

namespace {

// Shift 0 picks blue, 8 green and 16 red; each run and midpoint loops over exactly these three
// shifts.
uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// A table of count entries that frees itself.
struct Table {
  // The count is never below 1, so At and t[count - 1] stay valid for zero-length gradients.
  // entries is null when malloc fails, and every caller checks for that before filling.
  explicit Table(int32_t n) : count(std::max(n, 1)) {
    entries = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(count)));
  }
  ~Table() { std::free(entries); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  // Unchecked, so callers must keep i inside [0, count); At is the clamped form.
  uint32_t& operator[](int64_t i) { return entries[i]; }
  // The entry at index i, clamped to the table.
  uint32_t At(int64_t i) const { return entries[std::clamp<int64_t>(i, 0, count - 1)]; }
  int32_t count;
  uint32_t* entries;
};

// The entries of a run of k entries starting at `at` that fall inside a
// table of count entries, as offsets into the run: [*first, *end). A stop
// position read from a file may lie far outside the table, so the runs
// visit only the part inside it.
bool RunInside(int32_t count, int64_t at, int64_t k, int64_t* first, int64_t* end) {
  *first = std::max<int64_t>(0, -at);
  *end = std::min<int64_t>(k, int64_t(count) - at);
  // Example: count 10, at -3, k 5 gives first 3 and end 5, so only run offsets 3 and 4 are
  // written, into table entries 0 and 1.
  return *first < *end;
}

// Writes the colours of a run of k entries from `from` to `to` (RGB in
// 16.16 accumulators rounded at the start), alpha 255.
void ColorRun(uint32_t* table, int32_t count, int64_t at, int64_t k, uint32_t from, uint32_t to) {
  // Run of k = 0 or a run wholly outside the table writes nothing, which also absorbs the negative
  // lengths produced by out-of-order stops.
  int64_t first = 0, end = 0;
  if (k <= 0 || !RunInside(count, at, k, &first, &end)) return;
  int64_t acc[3], step[3];
  for (int c = 0; c < 3; ++c) {
    const int64_t f = Channel(from, c * 8), t = Channel(to, c * 8);
    // Step is the per-entry change in 16.16. The accumulator starts with the 0x7FFF rounding baked
    // in and is advanced by `first` steps, so a clipped run keeps the slope of the full run.
    // Example from 0 to 255 with k 4: the entries are 0, 64, 127 and 191. The run stops short of
    // `to`, and the next run starts there.
    step[c] = (t - f) * 65536 / k;
    acc[c] = f * 65536 + 0x7FFF + step[c] * first;
  }
  for (int64_t j = first; j < end; ++j) {
    uint32_t v = 0xFF000000;
    for (int c = 0; c < 3; ++c) {
      v |= uint32_t(std::clamp<int64_t>(acc[c] >> 16, 0, 255)) << (c * 8);
      acc[c] += step[c];
    }
    table[at + j] = v;
  }
}

// Same ramp as ColorRun, but rounding is added per entry and only the top byte is replaced, so the
// colours written earlier survive.
void AlphaRun(uint32_t* table, int32_t count, int64_t at, int64_t k, int32_t from, int32_t to) {
  int64_t first = 0, end = 0;
  if (k <= 0 || !RunInside(count, at, k, &first, &end)) return;
  const int64_t step = int64_t(to - from) * 65536 / k;
  int64_t acc = int64_t(from) * 65536 + step * first;
  for (int64_t j = first; j < end; ++j) {
    const uint32_t a = uint32_t(std::clamp<int64_t>((acc + 0x7FFF) >> 16, 0, 255));
    table[at + j] = (table[at + j] & 0x00FFFFFF) | (a << 24);
    acc += step;
  }
}

// Clipped to [0, count); the call does nothing when from is not below to.
void AlphaFill(uint32_t* table, int32_t count, int32_t from, int32_t to, int32_t alpha) {
  for (int32_t i = std::max(from, 0); i < std::min(to, count); ++i)
    table[i] = (table[i] & 0x00FFFFFF) | (uint32_t(alpha) << 24);
}

// Maps a percentage to 0..255 by multiplying by 2.55 and rounding. Example: 50 gives (2550 + 10) /
// 20 = 128, and 100 gives 255. The clamp absorbs percentages read outside 0..100.
int32_t OpacityToAlpha(int32_t percent) { return std::clamp((percent * 51 + 10) / 20, 0, 255); }

void FillRow(PsdBitmap* b, int32_t y, uint32_t v) { std::fill_n(b->pixels + int64_t(y) * b->width, b->width, v); }

// Horizontal gradients depend only on x, so row 0 is computed once and copied into every later
// row.
void CopyFirstRowDown(PsdBitmap* b) {
  for (int32_t y = 1; y < b->height; ++y)
    std::memcpy(b->pixels + int64_t(y) * b->width, b->pixels, size_t(b->width) * 4);
}

// The shared body of linear and reflected gradients. makeTable fills a
// table of the given size; for the axis-parallel cases `flip` says whether
// the points run backwards and the table must be reversed.
template <class MakeTable>
int DrawLinear(PsdBitmap* b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, MakeTable makeTable) {
  // Axis-parallel path: one table entry per pixel between the two points, and no projection is
  // needed.
  if (x0 == x1 || y0 == y1) {
    const bool vertical = x0 == x1;
    const int32_t p0 = vertical ? y0 : x0, p1 = vertical ? y1 : x1;
    Table t(std::abs(p1 - p0));
    if (!t.entries) return PsdStatus::OutOfMemory;
    // When the points run backwards, makeTable is asked to flip, so entry 0 still sits at the
    // lower coordinate lo.
    makeTable(t, p1 < p0);
    const int32_t lo = std::min(p0, p1), hi = std::max(p0, p1);
    // Pixels before lo take entry 0, pixels at or past hi take the last entry, and pixels between
    // take their offset from lo. Equal points give a one-entry table, so every pixel gets that
    // entry.
    auto colorAt = [&](int32_t p) { return p < lo ? t[0] : p >= hi ? t[t.count - 1] : t.At(p - lo); };
    if (vertical) {
      for (int32_t y = 0; y < b->height; ++y) FillRow(b, y, colorAt(y));
    } else {
      for (int32_t x = 0; x < b->width; ++x) b->pixels[x] = colorAt(x);
      CopyFirstRowDown(b);
    }
    return PsdStatus::Ok;
  }
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  // The length is the Euclidean distance rounded to a whole pixel, at least 1. The table holds
  // four entries per pixel of length, giving quarter-pixel steps.
  const int32_t length = std::max<int32_t>(1, int32_t(PsdFastSqrt(float(dy * dy + dx * dx) + 0.5f)));
  Table t(4 * length);
  if (!t.entries) return PsdStatus::OutOfMemory;
  makeTable(t, false);
  // gx and gy are the unit direction in 16.16. A pixel's dot product with it is its distance along
  // the axis, and multiplying by 4 turns that into a table index.
  const int64_t gx = (dx * 65536) / length, gy = (dy * 65536) / length;
  const int64_t last = int64_t(4) * length - 1;
  for (int32_t y = 0; y < b->height; ++y) {
    uint32_t* row = b->pixels + int64_t(y) * b->width;
    for (int32_t x = 0; x < b->width; ++x) {
      const int64_t v = 4 * ((int64_t(x) - x0) * gx + (int64_t(y) - y0) * gy) + 0x7FFF;
      // A value at or below 0xFFFF rounds to index 0 or lies before the start point, so it takes
      // t[0]. Example for (0,0)-(15,15): length is 21, gx and gy are 46811, and pixel (15,15)
      // reaches index 86, past last 83, so it takes t[83].
      row[x] = v <= 0xFFFF ? t[0] : (v >> 16) < last ? t[v >> 16] : t[last];
    }
  }
  return PsdStatus::Ok;
}

bool Valid(const PsdBitmap* b) { return b && b->pixels && b->width > 0 && b->height > 0; }

// Maps any integer, negatives included, into 0..359; for example -30 becomes 330.
int32_t Wrap360(int64_t v) { return int32_t(((v % 360) + 360) % 360); }

}  // namespace

void PsdGradientTable(const PsdGradient* g, uint32_t* table, int32_t count, bool reverse) {
  if (!table || count < 1) return;
  // Entries that no stop reaches stay opaque black.
  std::fill_n(table, count, 0xFF000000u);
  // A stop location of 0..4096 becomes an entry index, rounded and clamped to [0, count] so that
  // stops outside the range still index inside the table. Example: count 100 with location 2048
  // gives 206848 / 4096, which is 50.
  auto pos = [count](int32_t location) {
    return int32_t(std::clamp<int64_t>((int64_t(count) * location + 2048) / 4096, 0, count));
  };
  const int32_t nc = g ? g->colorStopCount : 0;
  if (nc > 0) {
    const PsdGradientColorStop* s = g->colorStops;
    // Entries before the first colour stop take its colour; the alpha bits of a stop colour are
    // always forced to 255.
    std::fill_n(table, pos(s[0].location), s[0].color | 0xFF000000u);
    for (int32_t i = 0; i + 1 < nc; ++i) {
      // A segment runs from stop i to stop i + 1. Its length c may be negative when the stops are
      // out of order; the fill then checks c and ColorRun checks k.
      const int32_t a = pos(s[i].location), c = pos(s[i + 1].location) - a;
      const uint32_t from = s[i].color, to = s[i + 1].color;
      // Only RGB is compared, so stops that differ only in alpha fill the segment flat.
      if ((from & 0xFFFFFF) == (to & 0xFFFFFF)) {
        if (c > 0) std::fill_n(table + a, c, from | 0xFF000000u);
      } else if (s[i + 1].midpoint == 50) {
        ColorRun(table, count, a, c, from, to);
      } else {
        // A midpoint other than 50, taken from the later stop, splits the segment at c * midpoint
        // / 100. The first part ramps to the channel-wise average and the second part ramps on to
        // `to`. Example: c 100 and midpoint 25 give t 25, so black to white reaches 127 at entry
        // 25.
        const int32_t t = int32_t((int64_t(c) * s[i + 1].midpoint + 50) / 100);
        uint32_t mid = 0;
        for (int ch = 0; ch < 24; ch += 8) mid |= ((Channel(from, ch) + Channel(to, ch)) >> 1) << ch;
        ColorRun(table, count, a, t, from, mid);
        ColorRun(table, count, int64_t(a) + t, int64_t(c) - t, mid, to);
      }
    }
    const PsdGradientColorStop& lastStop = s[nc - 1];
    // A last stop before the end extends its colour to the end of the table; pos keeps `from`
    // inside [0, count].
    if (lastStop.location < 4096) {
      const int32_t from = pos(lastStop.location);
      std::fill_n(table + from, count - from, lastStop.color | 0xFF000000u);
    }
  }
  const int32_t no = g ? g->opacityStopCount : 0;
  // Opacity is applied after all colours and touches only the alpha byte.
  if (no > 0) {
    const PsdGradientOpacityStop* s = g->opacityStops;
    // Entries before the first opacity stop take its alpha. This is skipped at 100 because the
    // table is already opaque.
    if (s[0].location > 0 && s[0].opacity != 100) AlphaFill(table, count, 0, pos(s[0].location), OpacityToAlpha(s[0].opacity));
    for (int32_t i = 0; i + 1 < no; ++i) {
      // A segment that is fully opaque at both ends needs no change.
      if (s[i].opacity == 100 && s[i + 1].opacity == 100) continue;
      const int32_t a = pos(s[i].location), length = pos(s[i + 1].location) - a;
      const int32_t from = OpacityToAlpha(s[i].opacity), to = OpacityToAlpha(s[i + 1].opacity);
      if (from == to) {
        AlphaFill(table, count, a, a + length, from);
      } else if (s[i + 1].midpoint == 50) {
        AlphaRun(table, count, a, length, from, to);
      } else {
        const int32_t t = int32_t((int64_t(length) * s[i + 1].midpoint + 50) / 100);
        const int32_t mid = (from + to) / 2;
        AlphaRun(table, count, a, t, from, mid);
        AlphaRun(table, count, int64_t(a) + t, int64_t(length) - t, mid, to);
      }
    }
    const PsdGradientOpacityStop& lastStop = s[no - 1];
    if (lastStop.location < 4096 && lastStop.opacity != 100)
      AlphaFill(table, count, pos(lastStop.location), count, OpacityToAlpha(lastStop.opacity));
  }
  // The finished table, colours and alpha together, is reversed as a whole.
  if (reverse) std::reverse(table, table + count);
}

int PsdGradientLinear(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  // backwards is true only in the axis-parallel case with the points descending; it combines with
  // the caller's reverse by exclusive or.
  return DrawLinear(bitmap, x0, y0, x1, y1, [&](Table& t, bool backwards) {
    PsdGradientTable(gradient, t.entries, t.count, reverse != backwards);
  });
}

int PsdGradientReflected(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t x0,
                         int32_t y0, int32_t x1, int32_t y1) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  // The axis-parallel cases order the points instead of flipping the table.
  if (x0 == x1 && y1 < y0) std::swap(y0, y1);
  if (y0 == y1 && x1 < x0) std::swap(x0, x1);
  // The flag is ignored because the points were ordered above. The first half is filled reversed
  // and the second half forward, so the gradient's first stop sits at the middle and its last stop
  // at both ends.
  return DrawLinear(bitmap, x0, y0, x1, y1, [&](Table& t, bool) {
    const int32_t half = t.count / 2;
    PsdGradientTable(gradient, t.entries, half, !reverse);
    PsdGradientTable(gradient, t.entries + half, t.count - half, reverse);
  });
}

int PsdGradientRadial(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t cx, int32_t cy,
                      int32_t radius) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  // Four entries per pixel of radius, computed in 64 bits and capped at INT32_MAX; a radius of 0
  // or less gives a one-entry table.
  Table t(4 * int64_t(std::max(radius, 0)) > INT32_MAX ? INT32_MAX : 4 * std::max(radius, 0));
  if (!t.entries) return PsdStatus::OutOfMemory;
  PsdGradientTable(gradient, t.entries, t.count, reverse);
  const uint32_t last = t[t.count - 1];
  for (int32_t y = 0; y < bitmap->height; ++y) {
    uint32_t* row = bitmap->pixels + int64_t(y) * bitmap->width;
    const int64_t dy = int64_t(y) - cy;
    for (int32_t x = 0; x < bitmap->width; ++x) {
      const int64_t dx = int64_t(x) - cx;
      int64_t index;
      // On the axes the distance is exact, so the index is 4 times the offset with no square root.
      // Elsewhere it is 4 times the distance, rounded.
      if (dy == 0) index = 4 * std::llabs(dx);
      else if (dx == 0) index = 4 * std::llabs(dy);
      else index = int64_t(std::trunc(PsdFastSqrt(float(dx * dx + dy * dy)) * 4.0 + 0.5));
      // Pixels beyond the radius take the last entry, which for black to white with radius 8 is
      // entry 31 of 32.
      row[x] = index < t.count ? t[index] : last;
    }
  }
  return PsdStatus::Ok;
}

int PsdGradientAngle(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t cx, int32_t cy,
                     int32_t angle) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  Table t(360);
  if (!t.entries) return PsdStatus::OutOfMemory;
  // One entry per whole degree, filled with the opposite of `reverse`.
  PsdGradientTable(gradient, t.entries, 360, !reverse);
  const int32_t w = bitmap->width, h = bitmap->height;
  // Each pixel from its own offset to the centre: the quadrant's angle u,
  // mirrored into the pixel's quadrant. Work follows the bitmap's size, not
  // the distance to a centre that may lie far outside it.
  const int64_t a = angle;
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      // Absolute offsets from the centre; the sign of the quadrant is taken from comparing x and y
      // with the centre.
      const int64_t dx = std::llabs(int64_t(cx) - x), dy = std::llabs(int64_t(cy) - y);
      uint32_t v;
      if (dx == 0 && dy == 0) {
        v = t[0];
      } else if (dx == 0) {
        // Straight above the centre uses 90 - angle, and straight below uses 270 - angle, both
        // wrapped.
        v = t[Wrap360((y < cy ? 450 : 630) - a)];
      } else if (dy == 0) {
        // Straight left uses 180 - angle, and straight right uses 0 - angle.
        v = t[Wrap360((x < cx ? 540 : 360) - a)];
      } else {
        // u is a piecewise-linear estimate of the angle in degrees between the offset and the
        // horizontal axis: 45 * dy / dx when dy <= dx, and 90 - 45 * dx / dy otherwise, rounded.
        // Example: dx 4, dy 2 gives (90 + 2) / 4 = 23. The axes are handled above, so u is clamped
        // to 1..89.
        int64_t u = dx < dy ? 90 - (45 * dx + dy / 2) / dy : (45 * dy + dx / 2) / dx;
        u = std::clamp<int64_t>(u, 1, 89);
        const int32_t A = Wrap360(180 - u - a);
        // A is the first quadrant's index. Adding 2u or 180 mirrors it into the other three
        // quadrants so that directions sweep continuously around the centre.
        if (x < cx) v = t[y < cy ? A : Wrap360(A + 2 * u)];
        else v = t[y > cy ? Wrap360(A + 180) : Wrap360(A + 180 + 2 * u)];
      }
      bitmap->pixels[y * w + x] = v;
    }
  }
  return PsdStatus::Ok;
}

int PsdGradientDiamond(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t cx, int32_t cy,
                       int32_t size, int32_t angle) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  // A diamond repeats every 90 degrees, so only the angle modulo 90 matters, and negative angles
  // wrap first.
  const int32_t e = Wrap360(int64_t(angle) + 360) % 90;
  const int32_t d = std::max(size, 0);
  if (e == 0) {
    // At right angles the index is the Manhattan distance, one entry per pixel. At clamps pixels
    // beyond the size to the last entry.
    Table t(d);
    if (!t.entries) return PsdStatus::OutOfMemory;
    PsdGradientTable(gradient, t.entries, t.count, reverse);
    for (int32_t y = 0; y < bitmap->height; ++y)
      for (int32_t x = 0; x < bitmap->width; ++x)
        bitmap->pixels[int64_t(y) * bitmap->width + x] = t.At(std::llabs(int64_t(x) - cx) + std::llabs(int64_t(y) - cy));
    return PsdStatus::Ok;
  }
  // The turned case uses four entries per pixel of size, capped at INT32_MAX.
  Table t(int32_t(std::min<int64_t>(int64_t(4) * d, INT32_MAX)));
  if (!t.entries) return PsdStatus::OutOfMemory;
  PsdGradientTable(gradient, t.entries, t.count, reverse);
  const double f = e > 45 ? 1.0 : e / 45.0, g = e > 45 ? (90 - e) / 45.0 : 1.0;
  const float hyp = PsdFastSqrt(float(f * f + g * g));
  const int64_t l = PsdFixed16FromFloat(float(g / hyp)), m = PsdFixed16FromFloat(float(f / hyp));
  for (int32_t y = 0; y < bitmap->height; ++y) {
    for (int32_t x = 0; x < bitmap->width; ++x) {
      const int64_t ry = int64_t(y) - cy, rx = int64_t(x) - cx;
      // r and s are the pixel's coordinates rotated by the direction (l, m). The index is 4 times
      // their Manhattan distance, rounded.
      const int64_t r = ry * m - rx * l, s = ry * l + rx * m;
      const int64_t index = ((std::llabs(r) + std::llabs(s)) * 4 + 0x7FFF) >> 16;
      bitmap->pixels[int64_t(y) * bitmap->width + x] = t.At(index);
    }
  }
  return PsdStatus::Ok;
}

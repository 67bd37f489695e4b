/*
 * Adds grain to effect bitmaps from the document's dissolve noise table, read at each pixel's
 * document position. PsdAddNoise moves every pixel's alpha into a scratch bitmap taken from the
 * document, then mixes the bitmap towards that scattered copy. PsdApplyGlowGradient maps each
 * alpha through a 256-entry colour table; with jitter, the noise pushes the index along the table.
 * Both clip to the document with InsideDocument and build the table on first use, so callers need
 * not prepare it.
 */
#include "psd/PsdEffectNoise.h"

#include <algorithm>

#include "psd/PsdComposite.h"
#include "psd/PsdStatus.h"

namespace {

bool Valid(const PsdBitmap* b) { return b && b->pixels && b->width > 0 && b->height > 0; }

// The columns [j0, j1) and rows [i0, i1) of a bitmap at document (x, y)
// that lie inside the document; false when none does.
bool InsideDocument(const PsdDocument* doc, const PsdBitmap* b, int64_t x, int64_t y, int32_t* j0, int32_t* j1,
                    int32_t* i0, int32_t* i1) {
  // A document without area has no noise to read, so every pixel counts as outside.
  if (doc->width <= 0 || doc->height <= 0) return false;
  *j0 = int32_t(std::clamp<int64_t>(-x, 0, b->width));
  *j1 = int32_t(std::clamp<int64_t>(doc->width - x, 0, b->width));
  *i0 = int32_t(std::clamp<int64_t>(-y, 0, b->height));
  *i1 = int32_t(std::clamp<int64_t>(doc->height - y, 0, b->height));
  return *j0 < *j1 && *i0 < *i1;
}

int NeedNoiseTable(PsdDocument* doc) {
  // The table is built once and kept on the document for later calls.
  return doc->dissolveNoise ? PsdStatus::Ok : PsdMakeDissolveNoise(doc);
}

// The caller must keep a within 0..255 so that it does not spill into the colour bits.
uint32_t WithAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFF) | (a << 24); }

}  // namespace

int PsdAddNoise(PsdBitmap* bitmap, int32_t noise, int64_t x, int64_t y, PsdDocument* doc) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  if (!doc) return PsdStatus::NullDocument;
  noise = std::clamp(noise, 0, 100);
  if (noise == 0) return PsdStatus::Ok;
  const int32_t w = bitmap->width, h = bitmap->height;
  int32_t j0, j1, i0, i1;
  // The table is needed only when some pixel lies inside the document.
  const bool inside = InsideDocument(doc, bitmap, x, y, &j0, &j1, &i0, &i1);
  if (inside) {
    if (int s = NeedNoiseTable(doc)) return s;
  }
  PsdBitmap scratch{};
  if (int s = PsdBitmapFromScratch(&scratch, w, h, doc)) return s;
  PsdBitmapFill(&scratch, kPsdEmptyPixel);

  // Each pixel throws its alpha onto a scratch pixel up to four places away;
  // what overflows 255 spills into the next pixel to the right.
  for (int32_t i = inside ? i0 : 0; inside && i < i1; ++i) {
    // The row start of document position (x, y + i); adding j gives the noise at column x + j.
    const int64_t noiseRow = (y + i) * int64_t(doc->width) + x;  // plus j: inside the table
    const uint32_t* row = bitmap->pixels + int64_t(i) * w;
    for (int32_t j = j0; j < j1; ++j) {
      const int32_t r = doc->dissolveNoise[noiseRow + j];
      // The high and low four bits of a noise byte move the pixel by about -4..+3 in each axis.
      // Example: j = 10 with a high nibble of 8 gives (20 - 8 + 8) >> 1 = 10.
      const int32_t tx = (2 * j - 8 + (r >> 4)) >> 1;
      const int32_t ty = (2 * i - 8 + (r & 15)) >> 1;
      // Alpha that lands outside the bitmap is lost.
      if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
      const uint32_t p = row[j];
      uint32_t* t = scratch.pixels + int64_t(ty) * w + tx;
      const uint32_t pA = p >> 24, tA = *t >> 24;
      // Example: pA 200 onto tA 100 makes the target opaque and writes alpha 200 + 100 + 1 - 256 =
      // 45 into the right-hand pixel, replacing what was there.
      if (pA + tA > 255) {
        *t = p | 0xFF000000;
        if (tx + 1 < w) t[1] = WithAlpha(p, tA + pA + 1 - 256);
      } else {
        *t = WithAlpha(p, pA + tA);
      }
    }
  }

  // 50% gives a = 128. Example: bA 192 with sA 0 becomes (49152 - 128 x 192) / 256 = 96.
  const int32_t a = noise * 256 / 100;
  // Full noise takes the scattered copy whole, colour included.
  if (a == 256) return PsdBitmapCopy(bitmap, &scratch);
  const int64_t count = int64_t(w) * h;
  for (int64_t k = 0; k < count; ++k) {
    const int32_t bA = int32_t(bitmap->pixels[k] >> 24), sA = int32_t(scratch.pixels[k] >> 24);
    bitmap->pixels[k] = WithAlpha(bitmap->pixels[k], uint32_t((256 * bA - a * (bA - sA)) / 256) & 0xFF);
  }
  return PsdStatus::Ok;
}

int PsdApplyGlowGradient(PsdBitmap* bitmap, const uint32_t table[256], bool ramp, int32_t jitter, int64_t x,
                         int64_t y, PsdDocument* doc) {
  if (!Valid(bitmap) || !table) return PsdStatus::NullBitmap;
  // The index 255 - g means an opaque pixel reads table[0] and a transparent one reads table[255].
  // The ramp gives g x 2550 >> 8, about 10g; for example, 23 becomes 229.
  auto colorFor = [table, ramp](uint32_t g, uint32_t index) {
    const uint32_t c = table[index];
    if (ramp && g < 24 && (c >> 24) == 255) return WithAlpha(c, (g * 2550) >> 8);
    return c;
  };
  const int32_t w = bitmap->width, h = bitmap->height;
  // Without jitter, every pixel changes and no document is needed.
  if (jitter < 1) {
    const int64_t count = int64_t(w) * h;
    for (int64_t k = 0; k < count; ++k) {
      const uint32_t g = bitmap->pixels[k] >> 24;
      bitmap->pixels[k] = colorFor(g, 255 - g);
    }
    return PsdStatus::Ok;
  }
  if (!doc) return PsdStatus::NullDocument;
  int32_t j0, j1, i0, i1;
  // A bitmap wholly outside the document is left unchanged, and no table is built.
  if (!InsideDocument(doc, bitmap, x, y, &j0, &j1, &i0, &i1)) return PsdStatus::Ok;
  if (int s = NeedNoiseTable(doc)) return s;
  // Jitter 30 gives 76; anything above 100 counts as 100, which is 256.
  const uint32_t spread = uint32_t(std::min(jitter, 100)) * 256 / 100;
  // Pixels outside the document keep their alpha; they are not turned into table colours.
  for (int32_t i = i0; i < i1; ++i) {
    const int64_t noiseRow = (y + i) * int64_t(doc->width) + x;
    uint32_t* row = bitmap->pixels + int64_t(i) * w;
    for (int32_t j = j0; j < j1; ++j) {
      // Example: g = 100 and noise 200 at spread 256 give 200 + 155 = 355, held at index 255.
      const uint32_t g = row[j] >> 24;
      // Jitter pushes the index towards the gradient's outer end and stops
      // there: wrapping around would strew the inner colours over pixels
      // without any glow.
      row[j] = colorFor(g, std::min<uint32_t>(((spread * doc->dissolveNoise[noiseRow + j]) >> 8) + 255 - g, 255));
    }
  }
  return PsdStatus::Ok;
}

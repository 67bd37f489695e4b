/*
 * Turns one sub-layer of an open image file into a filled in-memory image, in the order the header
 * gives. PlaceSublayer computes the rectangle in 64 bits and clamps it to 32.
 * AllocateSublayerPixels must be given that placement's Width and Height and the file's pixel
 * kind, because ReadSublayerPixels checks both and refuses any mismatch with E_INVALIDARG before
 * touching the file. PrepareSublayerPixels then works only on the filled pixels.
 */
#include "model/SublayerLoading.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "appframe/TextureCache.h"
#include "model/SVImageFile.h"

namespace {

// Saturates instead of wrapping: for example, 3000000000 becomes 2147483647 and -3000000000
// becomes INT32_MIN.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

// The edges are 64-bit, so x + w cannot overflow even when x is near INT32_MAX and w is large.
struct Box {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool HasArea() const { return right > left && bottom > top; }
};

Box BoundsOf(const SVImageFile& file, std::uint32_t s) {
  std::uint32_t w = 0, h = 0;
  std::int32_t x = 0, y = 0;
  file.GetSublayerBounds(s, &w, &h, &x, &y);
  // For example, x 3 and w 12 give left 3 and right 15.
  return {x, y, std::int64_t{x} + w, std::int64_t{y} + h};
}

}  // namespace

SublayerPlacement PlaceSublayer(const SVImageFile& file, std::uint32_t s, std::uint32_t loadKind) {
  Box box;
  if (loadKind == 2) {
    box = {0, 0, file.GetWidth(), file.GetHeight()};
  } else if (loadKind == 1) {
    box = BoundsOf(file, s);
  } else {
    const int link = loadKind == 4 ? file.GetSublayerLinkId(s) : 0;
    bool any = false;
    for (std::uint32_t i = 0; i < file.GetSublayerCount(); ++i) {
      // Kind 3 takes every sub-layer; kinds 1 and 4 take s itself, and kind 4 also takes each
      // sub-layer with the same nonzero link. A non-member gets Box{}, which has no area and is
      // skipped.
      const bool member = loadKind == 3 || i == s || (link != 0 && file.GetSublayerLinkId(i) == link);
      const Box b = member ? BoundsOf(file, i) : Box{};
      if (!b.HasArea()) continue;
      // The first box with area seeds the union. For example, {3,4,15,12} and {15,7,25,17} give
      // {3,4,25,17}, which is 22 by 13. If no member has area, box stays all zero.
      box = any ? Box{std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                      std::max(box.bottom, b.bottom)}
                : b;
      any = true;
    }
  }
  SublayerPlacement p;
  p.Bounds[0] = Clamp32(box.left);
  p.Bounds[1] = Clamp32(box.top);
  p.Bounds[2] = Clamp32(box.right);
  p.Bounds[3] = Clamp32(box.bottom);
  p.X = p.Bounds[0];
  p.Y = p.Bounds[1];
  // Sizes follow the clamped bounds, so the rectangle read is the one kept.
  p.Width = Clamp32(std::int64_t{p.Bounds[2]} - p.Bounds[0]);
  p.Height = Clamp32(std::int64_t{p.Bounds[3]} - p.Bounds[1]);
  // A zero or negative size, as from a union with no member, is marked Empty and given the whole
  // file's size so that the allocation is still valid.
  if (p.Width <= 0 || p.Height <= 0) {
    p.Empty = true;
    p.Width = Clamp32(file.GetWidth());
    p.Height = Clamp32(file.GetHeight());
  }
  return p;
}

std::string MakeSublayerCacheName(const char* tempFolder, std::int32_t counter, std::int32_t sublayer) {
  char name[600];
  // For example, pid 42, counter 3 and sub-layer 1 give "<folder>/p0042_f03_l01". A null folder
  // yields a name starting with "/", and snprintf cuts anything longer than 599 bytes.
  std::snprintf(name, sizeof name, "%s/p%04d_f%02d_l%02d", tempFolder ? tempFolder : "", static_cast<int>(getpid()),
                counter, sublayer);
  return name;
}

HRESULT AllocateSublayerPixels(VlxBaseVideoManager* video, const std::string& name, std::int32_t width,
                               std::int32_t height, std::uint32_t maxTextureWidth, std::uint32_t maxTextureHeight,
                               int pixelKind, std::unique_ptr<TextureCache>* out) {
  // *out is cleared first, so it stays null on every failure path.
  out->reset();
  // The texture limits are capped at INT32_MAX before the cast, so a huge unsigned value cannot
  // turn negative.
  auto pixels = std::make_unique<TextureCache>(
      video, name.c_str(), width, height, static_cast<int>(std::min<std::uint32_t>(maxTextureWidth, INT32_MAX)),
      static_cast<int>(std::min<std::uint32_t>(maxTextureHeight, INT32_MAX)), FALSE, pixelKind);
  // The texture loader reads the image header, so the block carries one.
  HRESULT hr = pixels->Allocate(TRUE);
  // Only E_OUTOFMEMORY gets the one retry; every other failure is returned as it is.
  if (hr == E_OUTOFMEMORY) hr = pixels->Allocate(TRUE);
  if (FAILED(hr)) return hr;
  *out = std::move(pixels);
  return S_OK;
}

HRESULT ReadSublayerPixels(SVImageFile& file, std::uint32_t s, std::uint32_t loadKind,
                           const SublayerPlacement& placement, TextureCache& pixels) {
  // These checks keep the readers below from writing past a buffer of another size or layout.
  if (!pixels.GetPixels() || pixels.GetWidth() != placement.Width || pixels.GetHeight() != placement.Height ||
      pixels.GetPixelKind() != file.GetPixelKind())
    return E_INVALIDARG;
  if (placement.Empty) {
    pixels.Clear();
    return S_OK;
  }
  if (loadKind == 1) return file.ReadSublayer(s, pixels.GetPixels(), static_cast<std::size_t>(pixels.GetPixelBytes()));
  const RECT rect{placement.Bounds[0], placement.Bounds[1], placement.Bounds[2], placement.Bounds[3]};
  // A pitch of 0 packs the rows at the rectangle's width, as the 7-pixel rows in the tests show.
  // For kind 2, -1 selects the merged image.
  return file.ReadRegion(loadKind == 2 ? -1 : static_cast<int>(s), &rect, pixels.GetPixels(), 0);
}

HRESULT PrepareSublayerPixels(TextureCache& pixels, bool testOnly, std::uint32_t* fullyTransparent) {
  BOOL allTransparent = FALSE;
  const HRESULT hr = pixels.FillTransparentPixels(testOnly ? TRUE : FALSE, &allTransparent);
  if (FAILED(hr)) return hr;
  *fullyTransparent = allTransparent ? 1 : 0;
  return S_OK;
}

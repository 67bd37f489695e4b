// Rotated extents drawn at source resolution, and the upload of source
// pixels into the staging texture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "convert/EngineDevice.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertPrepareRotatedCallback.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxEffect.h"
#include "render/VlxRenderToTexture.h"

namespace {

// 5 is the Direct3D 9 triangle-strip primitive type, used to draw the rotate quad as two
// triangles.
constexpr std::uint32_t kTriangleStrip = 5;
// 20 is the vertex stride of the rotate quad, in bytes.
constexpr std::uint32_t kRotateStride = 20;

struct Point {
  double x, y;
};

// An extent point (pixels) to source pixels: extent fractions through the
// placement matrix (row vectors), times the picture size.
struct ExtentMapping {
  VlxMatrix transform;
  double ew, eh, pw, ph;
  // The extent point is divided by the extent size to get fractions, passed through the affine
  // part of the matrix, and scaled by the picture size. For example, with an identity matrix, ew =
  // 200 and pw = 600, x = 100 gives 0.5 and then 300 source pixels.
  Point operator()(double x, double y) const {
    const double fx = x / ew, fy = y / eh;
    const double tx = fx * transform._11 + fy * transform._21 + transform._41;
    const double ty = fx * transform._12 + fy * transform._22 + transform._42;
    return {tx * pw, ty * ph};
  }
};

// Bounding box (floor of the minima, ceil of the maxima) of four points.
RECT BoundingBox(const Point (&p)[4]) {
  // Minima are floored and maxima ceiled so the box covers every point. For example, x values from
  // 1.2 to 3.7 give 1..4.
  double x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x);
    y1 = std::max(y1, q.y);
  }
  return {static_cast<LONG>(std::floor(x0)), static_cast<LONG>(std::floor(y0)), static_cast<LONG>(std::ceil(x1)),
          static_cast<LONG>(std::ceil(y1))};
}

bool IsHeightMapItem(const NovarConvertJob::LayerItem* item) {
  // This is null-safe, so it can be called with no item or no layer.
  return item && item->Layer && item->Layer->SurfacesType == ConvertInfo::kSurfacesHeightMap;
}

// A print source's pixels are read (from its file) into memory first and
// only copied into the staging texture under the source's device use, so
// the texture is never touched outside it and the render lock is not held
// while the file is read.
HRESULT UploadPrintSourceRegion(IDirect3DTexture9* staging, const RECT& rect, int passKind,
                                NovarConvertPrepareRotatedCallback* print) {
  const std::size_t width = std::size_t(rect.right - rect.left), height = std::size_t(rect.bottom - rect.top);
  std::vector<std::uint8_t> pixels;
  try {
    // The buffer holds tightly packed rows of four bytes per pixel.
    pixels.resize(width * height * 4);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The file read happens before the device use is taken.
  HRESULT hr = print->ReadSourceRegion(rect, pixels.data(), int(width * 4), passKind);
  if (FAILED(hr)) return hr;
  // The device use is held until return, covering the lock and the copy.
  NovarConvertDeviceUse use(print);
  if (FAILED(use.Result())) return use.Result();
  const RECT area = {0, 0, LONG(width), LONG(height)};
  EngineTextureLock lock(staging, &area);
  if (FAILED(lock.Result())) return lock.Result();
  // Rows are copied one at a time because the texture pitch can differ from width x 4.
  for (std::size_t y = 0; y < height; ++y)
    std::memcpy(lock.Bits() + y * std::size_t(lock.Pitch()), &pixels[y * width * 4], width * 4);
  return 0;
}

}  // namespace

// Draws rect, given in extent pixels, into the preview target at source resolution. The rect is
// cut into n x n cells; each cell's source bounding box is uploaded into staging and drawn with
// the rotate effect, which maps the cell corners onto it. The print path takes its pixels and
// placement from the callback; the other path takes them from the surface image.
HRESULT NovarConvert::RenderExtentRegion(NovarConvertJob* job, NovarConvertJob::LayerItem* item,
                                         ConvertInfo::Surface* surface, const RECT& rect, IDirect3DTexture9** out,
                                         int view, NovarConvertPrepareRotatedCallback* print) {
  // A print source needs no surface or image.
  if (!job || !out || (!print && (!surface || !surface->Image))) return E_INVALIDARG;
  const std::int64_t x0 = rect.left, y0 = rect.top;
  // The centre is rounded up and the size doubled from it. For example, rect 0..5 gives cx =
  // ceil(2.5) = 3 and w2 = 6, so an odd width grows by one.
  const std::int64_t cx = static_cast<std::int64_t>(std::ceil((x0 + rect.right) / 2.0));
  const std::int64_t cy = static_cast<std::int64_t>(std::ceil((y0 + rect.bottom) / 2.0));
  const std::int64_t w2 = 2 * (cx - x0), h2 = 2 * (cy - y0);

  IDirect3DTexture9* preview = job->PreviewTarget.Get();
  {
    NovarConvertDeviceUse use(print);
    if (FAILED(use.Result())) return use.Result();
    if (!preview) return D3DERR_DEVICENOTRESET;
    *out = preview;
  }
  // The target is cleared with the first cell drawn into it (one switch of
  // render target instead of two), or on the way out when none is.
  bool cleared = false;
  // Clears the preview when no cell was drawn, then passes the result through. It takes its own
  // device use.
  auto clearUnlessDrawn = [&](HRESULT result) {
    if (!cleared) {
      NovarConvertDeviceUse use(print);
      if (SUCCEEDED(use.Result())) ClearTarget(preview, nullptr, D3DCLEAR_TARGET, 0);
    }
    return result;
  };

  // The pixels are uploaded into the staging texture in both cases (the
  // print path reads from where UploadSourceRegion put them).
  IDirect3DTexture9* source = nullptr;
  ExtentMapping map{};
  if (print) {
    source = job->StagingTexture.Get();
    // On the print path the extent is the source itself, so fractions map back through the inverse
    // of the print placement.
    map.ew = map.pw = print->GetSourceWidth();
    map.eh = map.ph = print->GetSourceHeight();
    VlxMatrix placement;
    const HRESULT hr = print->GetTransform(&placement);
    if (FAILED(hr)) return clearUnlessDrawn(hr);
    VlxMatrix inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &placement)) return clearUnlessDrawn(E_INVALIDARG);
    map.transform = inverse;
  } else {
    const RECT none = {0, 0, 0, 0};
    // An all-zero rect only fetches the texture into source and uploads nothing; the texture's
    // size is needed below.
    const HRESULT hr = UploadSourceRegion(job, item, surface, none, &source, view, nullptr);
    if (FAILED(hr)) return clearUnlessDrawn(hr);
    // The other path uses the surface image's work transform and extents.
    map.transform = surface->Image->WorkTransform;
    map.ew = surface->Image->WorkExtentX;
    map.eh = surface->Image->WorkExtentY;
    map.pw = surface->Image->Width;
    map.ph = surface->Image->Height;
  }
  std::uint32_t sw = 0, sh = 0, vw = 0, vh = 0;
  {
    NovarConvertDeviceUse use(print);
    if (FAILED(use.Result())) return use.Result();
    EngineTextureSize(source, &sw, &sh);
    EngineTextureSize(preview, &vw, &vh);
  }
  ID3DXEffect* native = m_rotateEffect ? m_rotateEffect->GetNativeEffect() : nullptr;
  if (!source || !sw || !sh || !vw || !m_rotateDeclaration || !m_rotateQuad || !native)
    return D3DERR_DEVICENOTRESET;
  // This also rejects NaN extents.
  if (!(map.ew > 0 && map.eh > 0)) return clearUnlessDrawn(E_INVALIDARG);

  // Cells small enough that each one's source box fits the source texture.
  std::int64_t n = 1;
  // n grows until the source box of one centred cell, widened by 2 pixels on each side, fits
  // strictly inside staging. For example, with a unit-scale identity map, w2 = h2 = 4000 and a
  // 2048 staging texture: n = 1 gives a box of 4004, and n = 2 gives 2004, which fits.
  for (;; ++n) {
    const double hw = static_cast<double>(w2) / (2.0 * n) + 2.0, hh = static_cast<double>(h2) / (2.0 * n) + 2.0;
    const Point corners[4] = {map(cx - hw, cy - hh), map(cx + hw, cy - hh), map(cx - hw, cy + hh),
                              map(cx + hw, cy + hh)};
    const RECT box = BoundingBox(corners);
    if (std::int64_t{box.right} - box.left < sw && std::int64_t{box.bottom} - box.top < sh) break;
    if (n >= 4096) return clearUnlessDrawn(E_INVALIDARG);  // a degenerate placement
  }

  for (std::int64_t a = 0; a < n; ++a) {
    for (std::int64_t b = 0; b < n; ++b) {
      // Cell edges are floored and ceiled, so neighbouring cells may overlap but never leave a
      // gap. For example, w2 = 10 and n = 3 give 0..4, 3..7 and 6..10.
      const double l = std::floor(static_cast<double>(a * w2) / n), t = std::floor(static_cast<double>(b * h2) / n);
      const double r = std::ceil(static_cast<double>((a + 1) * w2) / n);
      const double btm = std::ceil(static_cast<double>((b + 1) * h2) / n);
      // Corners in fArPositions order: (left, bottom), (left, top),
      // (right, bottom), (right, top).
      const Point mapped[4] = {map(x0 + l, y0 + btm), map(x0 + l, y0 + t), map(x0 + r, y0 + btm),
                               map(x0 + r, y0 + t)};
      const RECT from = BoundingBox(mapped);
      IDirect3DTexture9* uploaded = nullptr;
      const HRESULT hr = UploadSourceRegion(job, item, surface, from, &uploaded, view, print);
      // UploadSourceRegion returns E_INVALIDARG, among other cases, for a box off the picture.
      // Such a cell is skipped; any other failure ends the drawing.
      if (hr == E_INVALIDARG) continue;
      if (FAILED(hr)) return clearUnlessDrawn(hr);
      // Positions are fractions of the preview. Texture coordinates are the mapped corners
      // relative to the box, which sits at staging's top-left, as fractions of staging.
      const double targets[4][2] = {{l, btm}, {l, t}, {r, btm}, {r, t}};
      D3DXVECTOR4 positions[4];
      for (int k = 0; k < 4; ++k)
        positions[k] = D3DXVECTOR4(static_cast<float>(targets[k][0] / vw), static_cast<float>(targets[k][1] / vh),
                                   static_cast<float>((mapped[k].x - from.left) / sw),
                                   static_cast<float>((mapped[k].y - from.top) / sh));
      NovarConvertDeviceUse use(print);
      if (FAILED(use.Result())) return use.Result();
      {
        VlxRenderToTexture scope(m_videoManager, preview, nullptr, 1, 1);
        // Only the first cell drawn clears the area recorded for the preview.
        if (!cleared) ClearDrawnArea(job, preview, vw, vh);
        cleared = true;
        // The cell's corners land on (l, t) to (r, btm) of the target.
        const RECT box = {static_cast<LONG>(std::max(0.0, l - 2.0)), static_cast<LONG>(std::max(0.0, t - 2.0)),
                          static_cast<LONG>(std::min(double(vw), r + 2.0)),
                          static_cast<LONG>(std::min(double(vh), btm + 2.0))};
        RecordDrawnArea(job, preview, &box);
        m_videoManager->SetVertexDeclaration(m_rotateDeclaration);
        m_videoManager->SetStreamSource(0, m_rotateQuad, 0, kRotateStride);
        native->SetVectorArray("fArPositions", positions, 4);
        native->SetTexture("texBG", uploaded);
        std::uint32_t passes = 0;
        m_rotateEffect->Begin(&passes, 0);
        for (std::uint32_t p = 0; p < passes; ++p) {
          m_rotateEffect->BeginPass(p);
          m_videoManager->DrawPrimitive(kTriangleStrip, 0, 2);
          m_rotateEffect->EndPass();
        }
        m_rotateEffect->End();
        native->SetTexture("texBG", nullptr);
      }
    }
  }
  // When every cell was skipped, the preview is cleared here.
  return clearUnlessDrawn(0);
}

// Copies rect (source pixels) into staging's top-left and returns that texture in *out; an
// all-zero rect only sets *out. A height-map layer without caches renders the region into the
// height-map target instead. With caches it reads from the view's cache; otherwise it reads from
// the print callback or the image pixels.
HRESULT NovarConvert::UploadSourceRegion(NovarConvertJob* job, NovarConvertJob::LayerItem* item,
                                         ConvertInfo::Surface* surface, const RECT& rect, IDirect3DTexture9** out,
                                         int view, NovarConvertPrepareRotatedCallback* print) {
  if (!job || !out) return E_INVALIDARG;
  // Only the all-zero rect counts as empty here; other degenerate rects fail the size check below.
  const bool empty = !rect.left && !rect.top && !rect.right && !rect.bottom;
  IDirect3DTexture9* staging = job->StagingTexture.Get();
  const bool heightMap = !print && IsHeightMapItem(item);

  if (heightMap && item->Layer->ScaledCaches.empty()) {
    *out = job->HeightMapTarget.Get();
    if (empty) return 0;
    if (!*out) return D3DERR_DEVICENOTRESET;
    return RenderHeightMapRegion(job, item, rect, job->HeightMapTarget.Get(), job->HeightMapDepth.Get(), view,
                                 nullptr);
  }
  *out = staging;
  if (empty) return 0;
  if (!staging) return D3DERR_DEVICENOTRESET;
  std::uint32_t sw = 0, sh = 0;
  EngineTextureSize(staging, &sw, &sh);
  const std::int64_t width = std::int64_t{rect.right} - rect.left, height = std::int64_t{rect.bottom} - rect.top;
  if (width <= 0 || height <= 0) return E_INVALIDARG;
  // Callers cut their regions to the staging size; a larger one would
  // write past the locked texture.
  if (width > sw || height > sh) return E_FAIL;
  const RECT area = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};

  if (heightMap) {
    // A negative view reads cache 0.
    const std::size_t index = static_cast<std::size_t>(std::max(view, 0));
    if (index >= item->Layer->ScaledCaches.size() || !item->Layer->ScaledCaches[index]) return E_INVALIDARG;
    TextureCache* cache = item->Layer->ScaledCaches[index].get();
    // The layer's scaled origin moves the rect into cache coordinates.
    const RECT shifted = {rect.left + item->Layer->ScaledOriginX, rect.top + item->Layer->ScaledOriginY,
                          rect.right + item->Layer->ScaledOriginX, rect.bottom + item->Layer->ScaledOriginY};
    const LONG cw = cache->GetWidth(), ch = cache->GetHeight();
    // Rejects a rect that does not overlap the cache. For example, with cache width 100 a shifted
    // left edge of 100 is rejected.
    if (!(shifted.left < cw && shifted.top < ch && shifted.right >= 1 && shifted.bottom >= 1)) return E_INVALIDARG;
    EngineTextureLock lock(staging, &area);
    if (FAILED(lock.Result())) return lock.Result();
    // Outside the cache image the picture is transparent black.
    for (LONG y = 0; y < area.bottom; ++y) std::memset(lock.Bits() + y * lock.Pitch(), 0, std::size_t(width) * 4);
    const RECT inside = {std::max<LONG>(shifted.left, 0), std::max<LONG>(shifted.top, 0),
                         std::min(shifted.right, cw), std::min(shifted.bottom, ch)};
    // Skips to where the overlap starts in the locked area. For example, a shifted left edge of -5
    // starts 5 pixels, or 20 bytes, in.
    std::uint8_t* at = lock.Bits() + (inside.top - shifted.top) * lock.Pitch() + (inside.left - shifted.left) * 4;
    return cache->ReadRect(inside, at, lock.Pitch(), job->PassKind);
  }

  std::int64_t w = 0, h = 0;
  if (print) {
    w = print->GetSourceWidth();
    h = print->GetSourceHeight();
  } else if (surface && surface->Image && surface->Image->Pixels) {
    w = surface->Image->Pixels->GetWidth();
    h = surface->Image->Pixels->GetHeight();
  } else {
    return E_INVALIDARG;
  }
  // The rect must overlap the source picture.
  if (!(rect.left < w && rect.top < h && rect.right >= 1 && rect.bottom >= 1)) return E_INVALIDARG;
  if (print) return UploadPrintSourceRegion(staging, rect, job->PassKind, print);
  EngineTextureLock lock(staging, &area);
  if (FAILED(lock.Result())) return lock.Result();
  return surface->Image->Pixels->ReadRect(rect, lock.Bits(), lock.Pitch(), job->PassKind);
}

// Tile rendering: the views of every item interlaced across a tile's
// lenses, the page-border pattern, anaglyph eyes; read-back into the page
// and the result preview.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/EngineDevice.h"
#include "convert/EngineMatrix.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/NovarConvertPreviewImage.h"
#include "framework/VlxErrorLog.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxTexture.h"

namespace {

constexpr std::int16_t kNoEdge = NovarConvertJob::kNoEdge;

bool IsLensPrint(const NovarConvertJob* job) { return job->Format && job->Format->OutputType == 0; }

// Whether a side of the tile lies on the page's margin (the border pattern
// is drawn only there).
bool HasPageEdge(const NovarConvertJob::Tile* tile) {
  for (std::int16_t edge : {tile->EdgeLeft, tile->EdgeRight, tile->EdgeTop, tile->EdgeBottom})
    if (edge != kNoEdge && edge > 0) return true;
  return false;
}

}  // namespace

// Picks the surface a view of an item shows. In a lens print, views run backwards through the
// surfaces (count 5, view 1 gives index 3). Otherwise view 0 gives the first surface and view 1
// the last. A mirrored normal layer folds indices in the upper half back down (count 6, index 4
// gives 1). Replacing items use their fixed replace index, and other kinds use 0. A missing item
// or layer yields null.
ConvertInfo::Surface* NovarConvert::SelectSurface(const NovarConvertJob* job, const NovarConvertJob::LayerItem* item,
                                                  int view) {
  if (!item || !item->Layer) return nullptr;
  const int count = item->SurfaceCount;
  int index = 0;
  switch (item->Kind) {
    case NovarConvertJob::kKindViews:
      index = !job || IsLensPrint(job) ? count - 1 - view : (count - 1) * view;
      if (item->Layer->Mirror && item->Layer->SurfacesType == ConvertInfo::kSurfacesNormal && index >= count / 2)
        index = 2 * (count / 2) - index - 1;
      break;
    case NovarConvertJob::kKindReplacing:
      index = item->Layer->Replace.Index;
      break;
    default:
      index = 0;
  }
  // The walk starts after the list head, so index 0 is the surface following Surfaces. It stops at
  // the last surface rather than running off the end, so an index that is too large returns the
  // last surface.
  ConvertInfo::Surface* surface = item->Layer->Surfaces ? item->Layer->Surfaces->Next : nullptr;
  for (int i = 0; i < index && surface && surface->Next; ++i) surface = surface->Next;
  return surface;
}

// Fills window with left, top, right and bottom in the surface's scaled units, covering the part
// of the surface that the tile's print area shows for one view. The tile's lens and pixel span is
// mapped through the surface's work bounds. Lens positions are shifted by the view's parallax
// offset m, counted in lenses.
void NovarConvert::GetViewWindow(const NovarConvertJob* job, const NovarConvertJob::Tile* tile,
                                 const NovarConvertJob::LayerItem* item, const ConvertInfo::Surface* surface, int view,
                                 int views, float window[4]) const {
  const NovarConvertJob::OutputFormat& f = *job->Format;
  const double d = item->Layer->Depth;
  const double pw = m_model->GetPhotoWidthMm();
  const double cx = surface->WorkBoundsCentre.x, cy = surface->WorkBoundsCentre.y;
  const double bw = surface->WorkBoundsSize.x, bh = surface->WorkBoundsSize.y;
  const double sw = surface->ScaledWidth, sh = surface->ScaledHeight;
  const double p = f.PixelsPerLens;
  // With one view, fraction stays 0 and m stays 0, so every view shares one window. Otherwise
  // fraction runs 0 to 1 across the views.
  const double fraction = views < 2 ? 0.0 : static_cast<double>(view) / (views - 1);
  double m = 0.0;
  if (views >= 2)
    m = f.OutputType == 0 ? (0.5 - fraction) * d : d * 25.4 / f.LenseSize / (pw * bw) * (fraction - 0.5) * sw;
  const double printW = f.PrintableWidth, printH = f.PrintableHeight;
  // Maps a print position v out of total onto the surface. v/total equal to c − b/2 gives 0, and c
  // + b/2 gives s. Positions outside the bounds go below 0 or above s.
  auto across = [&](double v, double total, double c, double b, double s) { return (v / total - c + b / 2) / b * s; };
  double wl, wr, wt, wb;
  // With vario lenses the lenses lie along the page height, so lens positions map against
  // PrintableHeight and pixel positions against PrintableWidth. The other orientation swaps these
  // and applies the parallax shift across the width.
  if (m_model->LenseOrientation == ConvertInfo::kLenseVario) {
    wl = across(tile->FirstPixel, printW, cx, bw, sw);
    wr = across(tile->LastPixel, printW, cx, bw, sw);
    wt = across(tile->FirstLens * p, printH, cy, bh, sh);
    wb = across(tile->LastLens * p, printH, cy, bh, sh);
  } else {
    wl = across((m + tile->FirstLens) * p, printW, cx, bw, sw);
    wr = across((m + tile->LastLens) * p, printW, cx, bw, sw);
    wt = across(tile->FirstPixel, printH, cy, bh, sh);
    wb = across(tile->LastPixel, printH, cy, bh, sh);
  }
  window[0] = static_cast<float>(wl);
  window[1] = static_cast<float>(wt);
  window[2] = static_cast<float>(wr);
  window[3] = static_cast<float>(wb);
}

// Joins the windows of every view over every tile into one bounding box for an item's surface.
// Outside lens print, two views (the eyes) are counted. With no tile array, nothing is joined and
// the default bounds are returned.
WindowBounds NovarConvert::GetTileWindowsBounds(const NovarConvertJob* job, const NovarConvertJob::LayerItem* item,
                                               const ConvertInfo::Surface* surface) const {
  WindowBounds bounds;
  const int views = IsLensPrint(job) ? item->Views : 2;
  const std::uint32_t tiles = job->Tiles ? GetTileCount(job->Format) : 0;
  for (std::uint32_t t = 0; t < tiles; ++t)
    for (int view = 0; view < views; ++view) {
      float window[4];
      GetViewWindow(job, &job->Tiles[t], item, surface, view, views, window);
      bounds.Join(window);
    }
  return bounds;
}

// Counts whole interlace pixels from the tile's first lens to its fractional LensStart, less a
// margin of 2, floored at 0. For example, InterlaceWidth 8 and LensStart − FirstLens 0.75 give 6 −
// 2 = 4. RenderTile subtracts this from strip positions and from the resample start.
int NovarConvert::GetLensShift(const NovarConvertJob* job, const NovarConvertJob::Tile* tile,
                               const NovarConvertJob::LayerItem* item) {
  if (!IsLensPrint(job)) return 0;
  const int lenses = static_cast<int>(item->InterlaceWidth * (tile->LensStart - static_cast<float>(tile->FirstLens)));
  return std::max(0, lenses - 2);
}

// Maps the window's four corners back into the layer's own unit square. Each corner goes from
// scaled pixels to a 0–1 fraction, then to work-bounds coordinates. The canvas or layer position
// is removed, the result is scaled to millimetres and turned by minus the rotation, and it is
// finally divided by the layer size and offset by 0.5.
int NovarConvert::ComputeClipQuad(const NovarConvertJob* job, const NovarConvertJob::LayerItem* item,
                                  const ConvertInfo::Surface* surface, const float window[4],
                                  VlxVector3 corners[4]) const {
  const ConvertInfo::Layer* layer = item->Layer;
  // Height-map layers get no clip quad. A return of 0 leaves the draw without one.
  if (layer->SurfacesType == ConvertInfo::kSurfacesHeightMap) return 0;
  const bool replacing = layer->SurfacesType == ConvertInfo::kSurfacesReplacing;
  const float pw = static_cast<float>(m_model->GetPhotoWidthMm()), ph = static_cast<float>(m_model->GetPhotoHeightMm());
  const float bw = surface->WorkBoundsSize.x, bh = surface->WorkBoundsSize.y;
  const float cx = surface->WorkBoundsCentre.x, cy = surface->WorkBoundsCentre.y;
  const float spw = static_cast<float>(std::max(surface->ScaledPixelWidth, 1));
  const float sph = static_cast<float>(std::max(surface->ScaledPixelHeight, 1));
  // Replacing layers take placement from the surface's canvas fields, and all others from the
  // layer transform.
  const float originX = replacing ? surface->CanvasPosition.x : layer->Position.x;
  const float originY = replacing ? surface->CanvasPosition.y : layer->Position.y;
  const float angle = replacing ? surface->CanvasRotation : layer->Rotation;
  const float sizeX = replacing ? surface->CanvasSize.x : layer->Scale.x;
  const float sizeY = replacing ? surface->CanvasSize.y : layer->Scale.y;
  const float c = std::cos(-angle), s = std::sin(-angle);
  const float points[4][2] = {{window[0], window[1]}, {window[2], window[1]}, {window[0], window[3]},
                              {window[2], window[3]}};
  for (int k = 0; k < 4; ++k) {
    const float x = ((points[k][0] / spw - 0.5f) * bw + cx - originX) * pw;
    const float y = ((points[k][1] / sph - 0.5f) * bh + cy - originY) * ph;
    // Row-vector rotation about z, as VlxMatrix::RotationZ turns points.
    const float rx = x * c - y * s, ry = x * s + y * c;
    // A zero size puts that coordinate at −1, outside the unit square, instead of dividing by
    // zero.
    corners[k] = VlxVector3(sizeX != 0.0f ? rx / (pw * sizeX) + 0.5f : -1.0f,
                            sizeY != 0.0f ? ry / (ph * sizeY) + 0.5f : -1.0f, 0.0f);
  }
  // In a vario lens print the tile is drawn transposed, so the top-right and bottom-left corners
  // trade places to keep the quad's order.
  if (IsLensPrint(job) && m_model->LenseOrientation == ConvertInfo::kLenseVario) std::swap(corners[1], corners[2]);
  return 1;
}

// Draws one tile into TileTarget, which is cleared first. Needs TileTarget, both work targets and
// TransposedTargetA, and answers D3DERR_DEVICENOTRESET if any is missing. Output types other than
// 0 and 1 leave the tile cleared.
HRESULT NovarConvert::RenderTile(NovarConvertJob* job, NovarConvertJob::Tile* tile) {
  if (!job || !job->Format || !tile) return E_INVALIDARG;
  const NovarConvertJob::OutputFormat& f = *job->Format;
  IDirect3DTexture9* tileTarget = job->TileTarget.Get();
  IDirect3DTexture9* a = job->WorkTargetA.Get();
  IDirect3DTexture9* b = job->WorkTargetB.Get();
  if (!tileTarget || !a || !b || !job->TransposedTargetA) return D3DERR_DEVICENOTRESET;
  ClearTarget(tileTarget, nullptr, D3DCLEAR_TARGET, 0);
  const int horizontal = m_model->LenseOrientation == ConvertInfo::kLenseVario;
  // Tile extent in lenses and in pixels along the lenses. These size the transpose, resample and
  // merge quads.
  const float lenses = static_cast<float>(tile->LastLens - tile->FirstLens);
  const float along = static_cast<float>(tile->LastPixel - tile->FirstPixel);
  const float T = f.TileSize;

  // Copies a TileSize square from WorkTargetA into TileTarget. Each item, and the border pass, is
  // added to the tile through this in turn.
  auto toTile = [&]() {
    QuadDraw draw;
    draw.TextureRect[2] = draw.TextureRect[3] = draw.PositionRect[2] = draw.PositionRect[3] = T;
    draw.Alpha = 1;
    draw.TransposeForHorizontalLenses = 1;
    return DrawQuad(job, a, tileTarget, nullptr, draw);
  };

  if (f.OutputType == 0) {
    // Without antialiasing, every view draws from its own slice of the prepared window. With
    // antialiasing, each strip starts at texture 0, and M drops from Views to 1.
    const int antialiasing = m_application && m_application->GetAntialiasingEnable();
    for (std::uint32_t n = 0; n < job->ItemCount; ++n) {
      NovarConvertJob::LayerItem* item = &job->Items[n];
      // Items with no surfaces, no views or no layer add nothing.
      if (!item->SurfaceCount || !item->Views || !item->Layer) continue;
      // WorkTargetB is cleared with the first view drawn into it; an item
      // none of whose views reaches the tile adds nothing to it.
      bool drawn = false;
      const int s = GetLensShift(job, tile, item);
      const float iw = item->InterlaceWidth;
      // Each view gets an equal slice of a lens's interlace width. With InterlaceWidth 8 and 4
      // views, view 2 covers columns 4 to 6 of each lens.
      const float w = iw / item->Views;
      const float M = antialiasing ? 1.0f : static_cast<float>(item->Views);
      for (int i = 0; i < item->Views; ++i) {
        ConvertInfo::Surface* surface = SelectSurface(job, item, i);
        if (!surface) continue;
        float window[4];
        GetViewWindow(job, tile, item, surface, i, item->Views, window);
        HRESULT hr = PrepareSurfaceWindow(job, a, item, surface, window, i);
        // E_INVALIDARG from preparing the window skips only this view. Any other failure abandons
        // the tile.
        if (hr == E_INVALIDARG) continue;
        if (FAILED(hr)) return hr;
        QuadDraw draw;
        const float height = horizontal ? window[2] - window[0] : window[3] - window[1];
        draw.TextureRect[0] = antialiasing ? 0.0f : i * w;
        draw.TextureRect[2] = w;
        draw.TextureRect[3] = height;
        // Strips are moved left by the lens shift, so the part of the tile before LensStart that
        // is not needed is left out. The resample later reads from the same shifted origin.
        draw.PositionRect[0] = i * w - static_cast<float>(s);
        draw.PositionRect[2] = w;
        draw.PositionRect[3] = height;
        draw.Move[0] = M * w;
        // Successive quads step one interlace width apart, one quad per lens in the tile. An
        // inverted lens range gives zero quads.
        draw.Move[1] = iw;
        draw.Move[2] = M;
        draw.QuadCount = static_cast<std::uint32_t>(std::max(0, tile->LastLens - tile->FirstLens));
        draw.InvertOnLens = 1;
        VlxVector3 corners[4];
        if (ComputeClipQuad(job, item, surface, window, corners)) draw.ClipQuad = corners;
        draw.ClearFirst = !drawn;
        hr = DrawQuad(job, a, b, nullptr, draw);
        if (FAILED(hr)) return hr;
        drawn = true;
      }
      if (!drawn) continue;
      // Lenses across y, then resampled from the interlace pitch to the
      // page pitch.
      QuadDraw transpose;
      // Turns the interlaced strips of WorkTargetB into TransposedTargetA, with lenses ×
      // InterlaceWidth columns by the pixel span.
      transpose.TextureRect[2] = transpose.PositionRect[2] = lenses * iw;
      transpose.TextureRect[3] = transpose.PositionRect[3] = along;
      transpose.AlwaysTranspose = 1;
      transpose.NearestIfFullOpacity = 1;
      transpose.ClearFirst = 1;
      HRESULT hr = DrawQuad(job, b, job->TransposedTargetA.Get(), nullptr, transpose);
      if (FAILED(hr)) return hr;
      QuadDraw resample;
      // Reads from the tile's fractional lens start in interlace pixels, less the same shift used
      // for the strips. It squeezes lenses × InterlaceWidth texels into lenses × PixelsPerLens
      // page pixels. For example, 100 lenses at 8 and 6.2 give 800 texels into 620 pixels.
      resample.TextureRect[1] = (tile->LensStart - static_cast<float>(tile->FirstLens)) * iw - static_cast<float>(s);
      resample.TextureRect[2] = along;
      resample.TextureRect[3] = lenses * iw;
      resample.PositionRect[2] = along;
      resample.PositionRect[3] = lenses * f.PixelsPerLens;
      resample.AlwaysTranspose = 1;
      resample.ClearFirst = 1;
      hr = DrawQuad(job, job->TransposedTargetA.Get(), a, nullptr, resample);
      if (FAILED(hr)) return hr;
      hr = toTile();
      if (FAILED(hr)) return hr;
    }
    // A tile away from the margins would only lay a cleared target over
    // itself.
    if ((f.MarginWidth || f.MarginHeight) && HasPageEdge(tile)) {
      ClearTarget(a, nullptr, D3DCLEAR_TARGET, 0);
      HRESULT hr = DrawPageBorders(job, tile);
      if (FAILED(hr)) return hr;
      hr = toTile();
      if (FAILED(hr)) return hr;
    }
    return 0;
  }

  // Anaglyph path. For each eye, every item's view for that eye is drawn into WorkTargetB, and the
  // eye is then merged into TileTarget with Eye set to 1 or 2.
  if (f.OutputType != 1) return 0;
  for (int eye = 0; eye < 2; ++eye) {
    bool drawn = false;  // WorkTargetB is cleared with the first item drawn
    for (std::uint32_t n = 0; n < job->ItemCount; ++n) {
      NovarConvertJob::LayerItem* item = &job->Items[n];
      if (!item->SurfaceCount || !item->Layer) continue;
      // The eye number is passed as the view, so outside lens print eye 0 takes the first surface
      // and eye 1 the last.
      ConvertInfo::Surface* surface = SelectSurface(job, item, eye);
      if (!surface) continue;
      float window[4];
      GetViewWindow(job, tile, item, surface, eye, 2, window);
      HRESULT hr = PrepareSurfaceWindow(job, a, item, surface, window, eye);
      if (hr == E_INVALIDARG) continue;
      if (FAILED(hr)) return hr;
      QuadDraw draw;
      draw.TextureRect[2] = draw.PositionRect[2] = window[2] - window[0];
      draw.TextureRect[3] = draw.PositionRect[3] = window[3] - window[1];
      draw.Move[2] = 1.0f;
      draw.Alpha = 1;
      draw.InvertOnLens = 1;
      VlxVector3 corners[4];
      if (ComputeClipQuad(job, item, surface, window, corners)) draw.ClipQuad = corners;
      draw.ClearFirst = !drawn;
      hr = DrawQuad(job, a, b, nullptr, draw);
      if (FAILED(hr)) return hr;
      drawn = true;
    }
    // An eye with nothing drawn still clears WorkTargetB, so the merge does not reuse the previous
    // eye's picture.
    if (!drawn) ClearTarget(b, nullptr, D3DCLEAR_TARGET, 0);
    // The eye's window starts at lens (page column) FirstLens: page column
    // c lies at work column c - FirstLens, and output column c must show it.
    QuadDraw merge;
    merge.TextureRect[0] = static_cast<float>(-tile->FirstLens);
    merge.TextureRect[2] = merge.PositionRect[2] = lenses;
    merge.TextureRect[3] = merge.PositionRect[3] = along;
    merge.Eye = eye + 1;
    const HRESULT hr = DrawQuad(job, b, tileTarget, nullptr, merge);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

// Draws the border pattern into WorkTargetA along each tile side whose edge value is set and
// positive. One clip plane per side holds the pattern to the strip between that side and its edge
// value. PassKind 4 draws the plain black texture in place of the pitch pattern. If
// CreatePitchTestTexture has not made the textures, this returns D3DERR_DEVICENOTRESET.
HRESULT NovarConvert::DrawPageBorders(NovarConvertJob* job, NovarConvertJob::Tile* tile) {
  IDirect3DTexture9* a = job->WorkTargetA.Get();
  IDirect3DTexture9* pattern = job->PassKind == 4 ? job->BlackTexture.Get() : job->BorderTexture.Get();
  if (!a || !pattern) return D3DERR_DEVICENOTRESET;
  std::uint32_t tw = 0, th = 0, pw = 0, ph = 0;
  EngineTextureSize(a, &tw, &th);
  EngineTextureSize(pattern, &pw, &ph);
  const float W = static_cast<float>(tw), H = static_cast<float>(th);
  // Edge values count in the WorkSize-wide frame even where the work target
  // is wider: the right side keeps WorkSize - b and onwards.
  const float K = job->Format->WorkSize;
  const float p = job->Format->PixelsPerLens;
  struct Side {
    std::int16_t edge;
    float plane[4];
  };
  const float l = tile->EdgeLeft, r = tile->EdgeRight, t = tile->EdgeTop, btm = tile->EdgeBottom;
  // Each plane's value is zero at a pixel column or row turned into −1…1 clip units. With W 1024
  // and EdgeLeft 64, the left plane −x + 2·64/1024 − 1 is zero at x = −0.875, which is column 64.
  // The right plane is zero at column WorkSize − EdgeRight.
  const Side sides[4] = {{tile->EdgeLeft, {-1, 0, 0, 2 * l / W - 1}},
                         {tile->EdgeRight, {1, 0, 0, 1 - 2 * (K - r) / W}},
                         {tile->EdgeTop, {0, 1, 0, 2 * t / H - 1}},
                         {tile->EdgeBottom, {0, -1, 0, 1 - 2 * (H - btm) / H}}};
  for (const Side& side : sides) {
    if (side.edge == kNoEdge || side.edge <= 0) continue;
    QuadDraw draw;
    draw.TextureRect[2] = static_cast<float>(pw);
    draw.TextureRect[3] = static_cast<float>(ph);
    // The pattern starts one lens before the tile's fractional lens start. It is laid as lens-wide
    // quads, ViewQuadCount of them one lens apart, and wrap addressing repeats the texture in
    // each.
    draw.PositionRect[0] = -(tile->LensStart - static_cast<float>(tile->FirstLens) + 1.0f) * p;
    draw.PositionRect[2] = p;
    draw.PositionRect[3] = H;
    draw.Move[1] = p;
    draw.QuadCount = job->Format->ViewQuadCount;
    draw.AddressMode = D3DTADDRESS_WRAP;
    draw.ClipPlane = side.plane;
    const HRESULT hr = DrawQuad(job, pattern, a, nullptr, draw);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

// Builds the textures DrawPageBorders uses. Nothing is built when the format has no margin.
// BorderTexture is two rows wide enough for one lens, and BlackTexture is a uniform 2×2 square.
HRESULT NovarConvert::CreatePitchTestTexture(NovarConvertJob* job) {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::CreatePitchTestTexture");
  if (!job || !job->Format || (!job->Format->MarginWidth && !job->Format->MarginHeight)) return 0;
  IDirect3DDevice9* device = EngineDevice(m_videoManager);
  if (!device) return E_FAIL;
  std::uint32_t b = 1;
  // Width is the smallest power of two at least PixelsPerLensRounded. For example, 6 gives 8, and
  // values below 2 keep width 1.
  if (job->Format->PixelsPerLensRounded >= 2)
    while (b < job->Format->PixelsPerLensRounded) b *= 2;
  const bool cmyk = job->ColorMode == 2;
  HRESULT hr = device->CreateTexture(b, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     reinterpret_cast<IDirect3DTexture9**>(job->BorderTexture.Out()), nullptr);
  if (FAILED(hr)) return hr;
  {
    EngineTextureLock lock(job->BorderTexture.Get(), nullptr);
    if (FAILED(lock.Result())) return lock.Result();
    for (int y = 0; y < 2; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(lock.Bits() + y * lock.Pitch());
      // The first half of each row takes one texel value and the second half another. Both values
      // depend on whether the page is CMYK.
      for (std::uint32_t x = 0; x < b; ++x)
        row[x] = 2 * x < b ? (cmyk ? 0xFFFF0000u : 0xFF000000u) : (cmyk ? 0xFF000000u : 0xFFFFFFFFu);
    }
  }
  hr = device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                             reinterpret_cast<IDirect3DTexture9**>(job->BlackTexture.Out()), nullptr);
  if (FAILED(hr)) return hr;
  EngineTextureLock lock(job->BlackTexture.Get(), nullptr);
  if (FAILED(lock.Result())) return lock.Result();
  for (int y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(lock.Bits() + y * lock.Pitch());
    row[0] = row[1] = 0xFF000000u;
  }
  return 0;
}

// Copies the tile just rendered from TileTarget into its place in the Pixels page buffer. Columns
// and rows are clipped at the page's right and bottom edges. With OutputWidth 5000, TileSize 2048
// and column 2, left is 4096 and w is 904. Anaglyph output always goes to the page origin. A tile
// wholly outside the page copies nothing and returns 0.
HRESULT NovarConvert::ReadBackTile(NovarConvertJob* job, NovarConvertJob::Tile* tile) {
  if (!job || !job->Format || !tile || !job->Pixels) return E_INVALIDARG;
  const NovarConvertJob::OutputFormat& f = *job->Format;
  HRESULT hr = EngineReadTarget(EngineDevice(m_videoManager), job->TileTarget.Get(), job->ReadBackTexture.Get());
  if (FAILED(hr)) return hr;
  const std::int64_t T = f.TileSize;
  // Offsets are 64-bit, so row × OutputWidth × bytes per pixel does not overflow on large pages.
  const std::int64_t left = f.OutputType == 1 ? 0 : tile->Column * T;
  const std::int64_t top = f.OutputType == 1 ? 0 : tile->Row * T;
  const std::int64_t w = std::min<std::int64_t>(T, std::int64_t{f.OutputWidth} - left);
  const std::int64_t h = std::min<std::int64_t>(T, std::int64_t{f.OutputHeight} - top);
  if (w <= 0 || h <= 0) return 0;
  const RECT area = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  EngineTextureLock lock(job->ReadBackTexture.Get(), &area, D3DLOCK_READONLY);
  if (FAILED(lock.Result())) return lock.Result();
  // RGB pages hold R, G, B; CMYK pages C, M, Y, K, filled by the CMY pass
  // (inks in the R, G, B places of the A8R8G8B8 texel) and the K pass
  // (black in the R place).
  const bool cmyk = job->ColorMode == 2;
  const std::int64_t bpp = cmyk ? 4 : 3;
  for (std::int64_t j = 0; j < h; ++j) {
    const std::uint8_t* from = lock.Bits() + j * lock.Pitch();
    std::uint8_t* to = job->Pixels + ((top + j) * f.OutputWidth + left) * bpp;
    for (std::int64_t k = 0; k < w; ++k, from += 4, to += bpp) {
      // In the K pass of a CMYK page, only the fourth byte is written from the texel's R byte,
      // leaving the inks the CMY pass wrote. Other passes write the first three bytes from R, G
      // and B. A8R8G8B8 texels sit in memory as B, G, R, A, hence from[2], from[1], from[0].
      if (cmyk && job->PassKind == 5) {
        to[3] = from[2];
        continue;
      }
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  return 0;
}

// Rebuilds the whole preview from Pixels, one page tile at a time; the tile argument is not used.
// Each tile is packed into the staging texture and drawn scaled from TileSize to sx × sy on
// PreviewTarget. It is then read back and copied into its sx × sy cell of the preview texture.
HRESULT NovarConvert::UpdateResultPreview(NovarConvertJob* job, NovarConvertJob::Tile* tile,
                                          NovarConvertPreviewImage* image) {
  (void)tile;
  if (!job || !job->Format || !image || !job->Pixels) return E_INVALIDARG;
  const NovarConvertJob::OutputFormat& f = *job->Format;
  IDirect3DDevice9* device = EngineDevice(m_videoManager);
  IDirect3DTexture9* staging = job->StagingTexture.Get();
  IDirect3DTexture9* preview = job->PreviewTarget.Get();
  if (!device || !staging || !preview || !job->ReadBackTexture) return D3DERR_DEVICENOTRESET;
  _VlxTexture* texture = nullptr;
  std::uint32_t sx = 0, sy = 0;
  HRESULT hr = image->GetPreviewTexture(&texture, &sx, &sy);
  if (FAILED(hr)) return hr;
  if (!texture || !sx || !sy) return E_FAIL;
  VlxTextureDesc desc{};
  texture->GetDesc(0, &desc);
  const std::int64_t T = f.TileSize;
  const bool cmyk = job->ColorMode == 2;
  const std::int64_t bpp = cmyk ? 4 : 3;
  // Tile counts round up, so a partial last column or row still gets a cell.
  const std::int64_t columns = (f.OutputWidth + T - 1) / T, rows = (f.OutputHeight + T - 1) / T;
  for (std::int64_t r = 0; r < rows; ++r) {
    for (std::int64_t c = 0; c < columns; ++c) {
      const std::int64_t w = std::min<std::int64_t>(T, f.OutputWidth - c * T);
      const std::int64_t h = std::min<std::int64_t>(T, f.OutputHeight - r * T);
      {
        const RECT area = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
        EngineTextureLock lock(staging, &area);
        if (FAILED(lock.Result())) return lock.Result();
        for (std::int64_t j = 0; j < h; ++j) {
          const std::uint8_t* from = job->Pixels + ((r * T + j) * f.OutputWidth + c * T) * bpp;
          std::uint8_t* to = lock.Bits() + j * lock.Pitch();
          for (std::int64_t k = 0; k < w; ++k, from += bpp, to += 4) {
            if (cmyk) {
              const int K = from[3];
              // Converts an ink value and black into the matching light value, roughly (255 −
              // v)(255 − K)/256. For example, v 0 and K 0 give 255, v 255 and K 0 give 0, and K
              // 255 gives 0 for any v. The clamp keeps results within a byte.
              auto ink = [K](int v) { return 255 - K - (v * (255 - K) + 255) / 256; };
              to[0] = static_cast<std::uint8_t>(std::clamp(ink(from[2]), 0, 255));
              to[1] = static_cast<std::uint8_t>(std::clamp(ink(from[1]), 0, 255));
              to[2] = static_cast<std::uint8_t>(std::clamp(ink(from[0]), 0, 255));
            } else {
              to[0] = from[2];
              to[1] = from[1];
              to[2] = from[0];
            }
            to[3] = 255;
          }
        }
      }
      hr = ClearTarget(preview, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u);
      // Green is not what a clear of the drawn area brings back.
      RecordDrawnArea(job, preview, nullptr);
      if (FAILED(hr)) return hr;
      QuadDraw draw;
      draw.TextureRect[2] = draw.TextureRect[3] = static_cast<float>(T);
      draw.PositionRect[2] = static_cast<float>(sx);
      draw.PositionRect[3] = static_cast<float>(sy);
      draw.NoOpacityInDestination = 1;
      hr = DrawQuad(job, staging, preview, nullptr, draw);
      if (FAILED(hr)) return hr;
      hr = EngineReadTarget(device, preview, job->ReadBackTexture.Get());
      if (FAILED(hr)) return hr;
      const std::int64_t cellLeft = c * sx, cellTop = r * sy;
      // Cells past the preview texture's width or height are cut to fit, or skipped when none of
      // the cell lies inside.
      const std::int64_t cellW = std::min<std::int64_t>(sx, std::int64_t{desc.width} - cellLeft);
      const std::int64_t cellH = std::min<std::int64_t>(sy, std::int64_t{desc.height} - cellTop);
      if (cellW <= 0 || cellH <= 0) continue;
      const RECT from = {0, 0, static_cast<LONG>(cellW), static_cast<LONG>(cellH)};
      EngineTextureLock read(job->ReadBackTexture.Get(), &from, D3DLOCK_READONLY);
      if (FAILED(read.Result())) return read.Result();
      const RECT cell = {static_cast<LONG>(cellLeft), static_cast<LONG>(cellTop),
                         static_cast<LONG>(cellLeft + cellW), static_cast<LONG>(cellTop + cellH)};
      VlxLockedRect out{};
      hr = texture->LockRect(0, &out, &cell);
      if (FAILED(hr)) return hr;
      // Each read-back row is copied as cellW four-byte texels into the cell's locked rectangle.
      for (std::int64_t j = 0; j < cellH; ++j)
        std::memcpy(static_cast<std::uint8_t*>(out.bits) + j * out.pitch, read.Bits() + j * read.Pitch(),
                    static_cast<std::size_t>(cellW) * 4);
      texture->UnlockRect(0);
    }
  }
  return 0;
}

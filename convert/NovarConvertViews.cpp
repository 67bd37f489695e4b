/*
 * Renders whole views of the current job's picture and hands them out as packed RGB, for the
 * picture output types. RenderView walks the printable area in 512-pixel tiles. For each tile,
 * RenderPictureTile clears TileTarget and composites every item's surface into it.
 * ReadBackPictureTile then copies TileTarget into ReadBackTexture and on into the caller's buffer.
 * Because all tiles share the one TileTarget, each tile must be read back before the next is
 * drawn. RenderPicturePage and WritePictureGif wrap the job in a NovarConvertViewSource and leave
 * it to ComposeOutputPage or WriteWiggleGif to ask for the views they need.
 */
#include "convert/NovarConvertViews.h"

#include <algorithm>
#include <cstring>

#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/OutputLayouts.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace {

// Tile side in pixels, matching the 512 x 512 TileTarget; the windows, the draws and the read-back
// all step by it.
constexpr std::int32_t kTile = 512;

// The surface a views item shows in its own view; the engine's choice for
// the other kinds.
ConvertInfo::Surface* PictureSurface(const NovarConvertJob::LayerItem& item, std::uint32_t layerView) {
  // Only views items pick their surface here; every other kind keeps the engine's own selection
  // for the view.
  if (item.Kind != NovarConvertJob::kKindViews) return NovarConvert::SelectSurface(&item, static_cast<int>(layerView));
  // The index is already clamped to the item's surfaces and folded for mirrored layers by
  // GetViewSurfaceIndex.
  std::uint32_t index = GetViewSurfaceIndex(item, layerView);
  // Surfaces is a list with a head node, so the first real surface is Surfaces->Next; an empty
  // list yields null and the caller skips the item.
  ConvertInfo::Surface* surface = item.Layer->Surfaces->Next;
  // Walks index steps but stops on the last surface, so an index past the end gives the last one.
  // With three surfaces, index 2 reaches the third.
  while (surface && index > 0 && surface->Next) {
    surface = surface->Next;
    --index;
  }
  return surface;
}

}  // namespace

void GetPictureViewWindow(const NovarConvertJob* job, const ConvertInfo* model, const ConvertInfo::Layer* layer,
                          const ConvertInfo::Surface* surface, std::int32_t x0, std::int32_t y0,
                          std::uint32_t layerView, std::uint32_t layerViews, float window[4]) {
  const NovarConvertJob::OutputFormat* f = job->Format;
  const float pw = static_cast<float>(f->PrintableWidth), ph = static_cast<float>(f->PrintableHeight);
  const float cx = surface->WorkBoundsCentre.x, cy = surface->WorkBoundsCentre.y;
  const float bw = surface->WorkBoundsSize.x, bh = surface->WorkBoundsSize.y;
  const float sw = surface->ScaledWidth, sh = surface->ScaledHeight;
  const float photoWidth = static_cast<float>(model->GetPhotoWidthMm());
  // Signed shift in mm for this view: positive for early views and negative for late ones, and
  // zero for vario lenses or a single view.
  const float shiftMm =
      GetLayerViewShiftMm(layer->Depth, model->GetLenseSize(), layerView, layerViews, model->LenseOrientation);
  // The window moves the other way from the picture.
  const float shift = photoWidth > 0.0f && bw != 0.0f ? -shiftMm / (photoWidth * bw) * sw : 0.0f;
  // x / pw is the fraction of the printable width, and subtracting the bounds' left edge (cx - bw
  // / 2) gives the offset into the work bounds, scaled to the surface's pixels. With pw 885, cx
  // 0.5, bw 0.5 and sw 442.5, x = 0 maps to -221.25.
  auto across = [&](float x) { return (x / pw - cx + bw * 0.5f) / bw * sw + shift; };
  // Same mapping vertically, with no depth shift, since views only differ across.
  auto down = [&](float y) { return (y / ph - cy + bh * 0.5f) / bh * sh; };
  window[0] = across(static_cast<float>(x0));
  window[1] = down(static_cast<float>(y0));
  // The right and bottom edges come from the next tile's start, so when sw equals pw * bw the
  // window is exactly one tile (512 px) wide.
  window[2] = across(static_cast<float>(x0 + kTile));
  window[3] = down(static_cast<float>(y0 + kTile));
}

// Visits the same tile grid as RenderView but passes each layer view directly, so every view the
// item can show is covered.
WindowBounds GetPictureWindowsBounds(const NovarConvertJob* job, const ConvertInfo* model,
                                     const NovarConvertJob::LayerItem& item, const ConvertInfo::Surface* surface) {
  WindowBounds bounds;
  // An item with no views still contributes its view 0.
  const std::uint32_t views = std::max<std::uint32_t>(item.Views, 1);
  for (std::uint32_t y0 = 0; y0 < job->Format->PrintableHeight; y0 += kTile)
    for (std::uint32_t x0 = 0; x0 < job->Format->PrintableWidth; x0 += kTile)
      for (std::uint32_t view = 0; view < views; ++view) {
        float window[4];
        GetPictureViewWindow(job, model, item.Layer, surface, static_cast<std::int32_t>(x0),
                             static_cast<std::int32_t>(y0), view, item.Views, window);
        bounds.Join(window);
      }
  return bounds;
}

HRESULT NovarConvert::RenderPictureTile(NovarConvertJob* job, std::int32_t x0, std::int32_t y0, std::uint32_t view,
                                        std::uint32_t viewCount) {
  // Needs a laid-out job and a model; there is nothing to draw otherwise.
  if (!job || !job->Format || !job->Items || !m_model) return E_FAIL;
  // Items are composited over transparent black, so the target must be cleared first or the
  // previous tile would show through.
  if (HRESULT hr = ClearTarget(job->TileTarget.Get(), nullptr, D3DCLEAR_TARGET, 0x00000000); FAILED(hr)) return hr;
  // Items lie in fixed slots and are drawn in slot order, so later slots cover earlier ones; empty
  // slots or slots without a layer are skipped.
  for (std::uint32_t i = 0; i < NovarConvertJob::kMaxItems; ++i) {
    NovarConvertJob::LayerItem& item = job->Items[i];
    if (!item.SurfaceCount || !item.Layer) continue;
    // Maps the output view onto the item's own views, e.g. view 5 of 11 onto view 1 of 3.
    const std::uint32_t layerView = GetLayerView(view, viewCount, item.Views);
    ConvertInfo::Surface* surface = PictureSurface(item, layerView);
    if (!surface) continue;
    float window[4];
    GetPictureViewWindow(job, m_model, item.Layer, surface, x0, y0, layerView, item.Views, window);
    // Fills WorkTargetA with this window of the surface. An E_INVALIDARG only skips this item; any
    // other failure ends the tile.
    const HRESULT prepared =
        PrepareSurfaceWindow(job, job->WorkTargetA.Get(), &item, surface, window, static_cast<int>(layerView));
    if (prepared == E_INVALIDARG) continue;
    if (FAILED(prepared)) return prepared;
    VlxVector3 corners[4];
    // A nonzero result means the corners hold a clip quad for the draw; otherwise the quad is
    // drawn unclipped.
    const int clipped = ComputeClipQuad(job, &item, surface, window, corners);
    QuadDraw draw;
    // Texture and position rectangles both start at the origin with the window's size, so
    // WorkTargetA is copied 1:1 into the tile.
    const float w = window[2] - window[0], h = window[3] - window[1];
    const float rect[4] = {0.0f, 0.0f, w, h};
    std::memcpy(draw.TextureRect, rect, sizeof rect);
    std::memcpy(draw.PositionRect, rect, sizeof rect);
    draw.Move[2] = 1.0f;
    draw.Alpha = 1;
    draw.ClipQuad = clipped ? corners : nullptr;
    if (HRESULT hr = DrawQuad(job, job->WorkTargetA.Get(), job->TileTarget.Get(), nullptr, draw); FAILED(hr))
      return hr;
  }
  return 0;
}

HRESULT NovarConvert::ReadBackPictureTile(NovarConvertJob* job, std::int32_t x0, std::int32_t y0,
                                          std::uint32_t width, std::uint32_t height, std::uint8_t* rgb,
                                          std::size_t pitch) {
  // The raw device is only reachable through the Direct3D video manager; any other manager reads
  // as a lost device.
  auto* direct = dynamic_cast<VlxVideoManagerDirectGraphics*>(m_videoManager);
  IDirect3DDevice9* device = direct ? direct->GetDevice() : nullptr;
  if (!job || !job->TileTarget || !job->ReadBackTexture || !device) return D3DERR_DEVICELOST;
  // Clips the tile to the picture's edge: for a width of 885 and x0 = 512, only 373 columns are
  // copied.
  const std::int32_t w = std::min<std::int32_t>(kTile, static_cast<std::int32_t>(width) - x0);
  const std::int32_t h = std::min<std::int32_t>(kTile, static_cast<std::int32_t>(height) - y0);
  // A tile starting at or beyond the edge has nothing to copy and is not an error.
  if (w <= 0 || h <= 0) return 0;
  IDirect3DSurface9 *from = nullptr, *to = nullptr;
  // GetRenderTargetData copies the render target into the system-memory texture, which can then be
  // locked. Both surfaces are released whether or not the copy ran.
  job->TileTarget->GetSurfaceLevel(0, &from);
  job->ReadBackTexture->GetSurfaceLevel(0, &to);
  HRESULT hr = from && to ? device->GetRenderTargetData(from, to) : D3DERR_DEVICELOST;
  if (from) from->Release();
  if (to) to->Release();
  if (FAILED(hr)) return hr;
  // Locks only the part of the tile that lies inside the picture.
  const RECT area{0, 0, w, h};
  D3DLOCKED_RECT locked{};
  if (FAILED(hr = job->ReadBackTexture->LockRect(0, &locked, &area, D3DLOCK_READONLY))) return hr;
  for (std::int32_t y = 0; y < h; ++y) {
    // A8R8G8B8 lies B, G, R, A in memory.
    const auto* from_row = static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch;
    // Rows go to y0 + y of the caller's buffer at its own pitch, with 3 bytes per pixel starting
    // at column x0.
    std::uint8_t* out = rgb + std::size_t(y0 + y) * pitch + std::size_t(x0) * 3;
    for (std::int32_t x = 0; x < w; ++x) {
      // Swaps B and R while dropping alpha.
      out[3 * x] = from_row[4 * x + 2];
      out[3 * x + 1] = from_row[4 * x + 1];
      out[3 * x + 2] = from_row[4 * x];
    }
  }
  // A failed unlock is the call's result even after a full copy.
  return job->ReadBackTexture->UnlockRect(0);
}

HRESULT NovarConvertViewSource::RenderView(std::uint32_t view, std::uint32_t viewCount, std::uint32_t width,
                                           std::uint32_t height, std::uint8_t* rgb, std::size_t pitch) {
  // The caches are scaled to the printable area, so any other size is refused before anything is
  // drawn.
  if (!m_job || !m_job->Format || width != m_job->Format->PrintableWidth || height != m_job->Format->PrintableHeight)
    return E_INVALIDARG;
  m_job->PassKind = 2;
  for (std::uint32_t y0 = 0; y0 < height; y0 += kTile) {
    for (std::uint32_t x0 = 0; x0 < width; x0 += kTile) {
      const auto x = static_cast<std::int32_t>(x0), y = static_cast<std::int32_t>(y0);
      // Each tile is read back at once because the next tile overwrites TileTarget; the first
      // failure of either step ends the view.
      if (HRESULT hr = m_engine->RenderPictureTile(m_job, x, y, view, viewCount); FAILED(hr)) return hr;
      if (HRESULT hr = m_engine->ReadBackPictureTile(m_job, x, y, width, height, rgb, pitch); FAILED(hr)) return hr;
    }
  }
  return 0;
}

namespace {

// The job's view count is that of its item with the most views; items that are not views items
// count the rounded pixels per lens of the format's lens size.
std::uint32_t JobViewCount(const NovarConvertJob* job) {
  return GetOutputViewCount(job->Items, NovarConvert::GetLensPrintPixelsPerLensRounded(job->Format->LenseSize));
}

}  // namespace

HRESULT NovarConvert::RenderPicturePage(NovarConvertJob* job, std::uint32_t image) {
  if (!job || !job->Format || !job->Pixels || !m_model) return E_FAIL;
  OutputPageLayout layout;
  const char* message = nullptr;
  // The layout's message id is not passed on; any layout failure becomes E_FAIL.
  if (FAILED(GetOutputPageLayout(*m_model, job->Format->OutputType, &layout, &message))) return E_FAIL;
  NovarConvertViewSource source(this, job);
  // One RGB byte triple per output pixel, computed in size_t so that large pages do not overflow
  // 32 bits.
  const std::size_t bytes = std::size_t{job->Format->OutputWidth} * job->Format->OutputHeight * 3;
  return ComposeOutputPage(layout, image, JobViewCount(job), &source, job->Pixels, bytes);
}

// Unlike a page, the GIF needs no job pixel buffer; WriteWiggleGif writes to path through staging.
HRESULT NovarConvert::WritePictureGif(NovarConvertJob* job, const char* path, ResultStaging* staging) {
  if (!job || !job->Format || !m_model) return E_FAIL;
  OutputPageLayout layout;
  const char* message = nullptr;
  if (FAILED(GetOutputPageLayout(*m_model, job->Format->OutputType, &layout, &message))) return E_FAIL;
  NovarConvertViewSource source(this, job);
  return WriteWiggleGif(layout, JobViewCount(job), &source, path, staging);
}

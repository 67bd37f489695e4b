// Scaled layer caches: surfaces rendered once a run at output scale.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "convert/EngineDevice.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/NovarConvertViews.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxProgressIndicator.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"

namespace {

// Sub-tiles below the tile size: count c and size ceil(length / c).
void SubTiles(std::int64_t length, std::int64_t tile, std::int64_t* count, std::int64_t* size) {
  // Grows the piece count from one until the piece size drops below the tile, so every piece is
  // strictly smaller than tile. For example, length 1000 and tile 512 go from (1, 1000) to (2,
  // 500). Length 1024 passes (2, 512), which is not below 512, and ends at (3, 342). The pieces
  // can overrun the length: 3 x 342 = 1026. A length below tile gives one piece of the whole
  // length.
  std::int64_t c = 1, s = length;
  while (s >= tile) {
    ++c;
    s = (length + c - 1) / c;
  }
  *count = c;
  *size = s;
}

}  // namespace

// Builds the temp folder path followed by "/p<process id>_cl<item>_l<surface>", with the process
// id padded to four digits and the others to two. For example, process 42, item 3 and surface 0
// give "/p0042_cl03_l00". Without an application or a folder the prefix is empty.
std::string NovarConvert::CacheName(int itemIndex, int index) const {
  const char* folder = m_application ? m_application->GetTempFolder() : "";
  char name[64];
  std::snprintf(name, sizeof name, "/p%04d_cl%02d_l%02d", static_cast<int>(getpid()), itemIndex, index);
  return std::string(folder ? folder : "") + name;
}

// Items are handled in order and the loop stops at the first failure or abort. Height-map items
// are rescaled elsewhere. Replacing layers and one-surface layers get one cache per surface that
// the output shows. Layers with several surfaces of any other kind only report their progress
// share.
HRESULT NovarConvert::PrepareScaledTexturesToCacheFiles(NovarConvertJob* job) {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::PrepareScaledTexturesToCacheFiles");
  if (!job || !job->Format || !job->Items) return E_INVALIDARG;
  HRESULT result = 0;
  for (std::uint32_t n = 0; n < job->ItemCount && SUCCEEDED(result); ++n) {
    NovarConvertJob::LayerItem* item = &job->Items[n];
    // Skipped before the Push, so every Push below meets its Pop.
    if (!item->Layer || !item->SurfaceCount) continue;
    if (job->Progress) job->Progress->Push(1.0f / static_cast<float>(job->ItemCount));
    // Serves both as the progress divisor and as the one-surface test.
    const std::uint32_t count = m_model->GetSurfaceCount(item->Layer);
    if (item->Kind == NovarConvertJob::kKindHeightMap) {
      result = RescaleHeightMapSurfaceToCacheFiles(job, item, static_cast<int>(n));
    } else if (item->Kind == NovarConvertJob::kKindReplacing || count == 1) {
      // The index counts every surface, including uncached ones, so a cache name keeps the
      // surface's position in the layer.
      int i = 0;
      for (ConvertInfo::Surface* s = item->Layer->Surfaces->Next; s && SUCCEEDED(result); s = s->Next, ++i) {
        // A surface no tile shows needs no cache: no window reaches it.
        const RECT region = GetScaledCacheRegion(job, item, s);
        if (region.right > region.left && region.bottom > region.top) {
          // The name is built from the item's index within the job, not from a count of layers.
          const std::string name = CacheName(static_cast<int>(n), i);
          std::unique_ptr<TextureCache> cache;
          // On failure the loop breaks. Caches already attached to earlier surfaces stay until
          // ReleaseCachedSurfaces.
          result = PrepareScaledSurface(job, item, s, region, name.c_str(), &cache);
          if (FAILED(result)) break;
          s->ScaledCache = std::move(cache);
          // The region's origin is kept so readers can shift scaled-surface coordinates into the
          // cache, which starts there.
          s->ScaledCacheLeft = region.left;
          s->ScaledCacheTop = region.top;
        }
        // With three surfaces this reports 1/3, 2/3 and 1, cached or not.
        Progress(job, static_cast<float>(i + 1) / static_cast<float>(count));
        // Checked after each surface, so a cache just made stays attached when the run aborts.
        if (IsAborted()) result = E_ABORT;
      }
    } else {
      Progress(job, 1.0f);
    }
    // Also catches an abort during height-map items and the progress-only branch.
    if (SUCCEEDED(result) && IsAborted()) result = E_ABORT;
    if (job->Progress) job->Progress->Pop();
  }
  // This is the first failure, or E_ABORT, or 0 when every item succeeded.
  return result;
}

RECT NovarConvert::GetScaledCacheRegion(const NovarConvertJob* job, const NovarConvertJob::LayerItem* item,
                                        const ConvertInfo::Surface* surface) const {
  // Output types 0 and 1 are bounded by their tile windows; all other types use picture windows.
  const bool pictures = job->Format->OutputType != 0 && job->Format->OutputType != 1;
  const WindowBounds bounds =
      pictures ? GetPictureWindowsBounds(job, m_model, *item, surface) : GetTileWindowsBounds(job, item, surface);
  // Whole pixels, as PrepareSurfaceWindow takes them from a window.
  auto within = [](float v, std::int32_t size) {
    return static_cast<LONG>(std::clamp<double>(v, 0.0, static_cast<double>(std::max(size, 0))));
  };
  // Edges are floored and ceiled outward and then clamped into the scaled surface. For example,
  // left -3.4 becomes -4 and then 0, and right 120.2 on a width of 100 becomes 121 and then 100.
  const RECT region = {within(std::floor(bounds.Left), surface->ScaledPixelWidth),
                       within(std::floor(bounds.Top), surface->ScaledPixelHeight),
                       within(std::ceil(bounds.Right), surface->ScaledPixelWidth),
                       within(std::ceil(bounds.Bottom), surface->ScaledPixelHeight)};
  // Every empty region is returned as all zeros.
  return region.right > region.left && region.bottom > region.top ? region : RECT{0, 0, 0, 0};
}

HRESULT NovarConvert::PrepareScaledSurface(NovarConvertJob* job, NovarConvertJob::LayerItem* item,
                                           ConvertInfo::Surface* surface, const RECT& region, const char* name,
                                           std::unique_ptr<TextureCache>* out) {
  if (!job || !job->Format || !surface || !out) return E_INVALIDARG;
  // The difference is taken in 64 bits, so extreme LONG edges cannot overflow.
  const std::int64_t w = std::int64_t{region.right} - region.left, h = std::int64_t{region.bottom} - region.top;
  const std::int64_t T = job->Format->TileSize;
  if (w <= 0 || h <= 0 || T <= 0) return E_INVALIDARG;
  // ColorMode 2 stores CMYK with alpha; every other mode stores RGBA.
  auto cache = std::make_unique<TextureCache>(m_videoManager, name, static_cast<int>(w), static_cast<int>(h), 0, 0,
                                              FALSE, job->ColorMode == 2 ? TextureCache::kCmykAlpha
                                                                         : TextureCache::kRgba);
  std::int64_t columns, sw, rows, sh;
  SubTiles(w, T, &columns, &sw);
  SubTiles(h, T, &rows, &sh);

  // After a first failed allocation, the error is returned unless CheckUnallocated succeeds, and
  // then one retry is made. If the retry fails with out-of-memory or a full medium, a message
  // naming the file is shown and E_FAIL is returned; any other error is returned unchanged.
  HRESULT hr = cache->Allocate(TRUE);
  if (FAILED(hr)) {
    if (FAILED(cache->CheckUnallocated())) return hr;
    hr = cache->Allocate(TRUE);
    if (FAILED(hr)) {
      if (hr != E_OUTOFMEMORY && hr != STG_E_MEDIUMFULL) return hr;
      ShowErrorWithName("message_error_cannot_create_file", name, hr);
      return E_FAIL;
    }
  }
  IDirect3DDevice9* device = EngineDevice(m_videoManager);
  // At least one pass runs, even when PassCount is zero.
  const int passes = std::max<int>(1, job->Format->PassCount);
  for (int pass = 0; pass < passes; ++pass) {
    // The render and WriteRect share this pass kind: ColorMode 2 uses 4 on the first pass and 5
    // after it, and all other modes use 2.
    job->PassKind = job->ColorMode == 2 ? (pass == 0 ? 4 : 5) : 2;
    for (std::int64_t y = 0; y < rows; ++y) {
      for (std::int64_t x = 0; x < columns; ++x) {
        // This rect is in scaled-surface coordinates. With w = 1000 and T = 512, sw = 500, so
        // column 0 covers left..left+500 and column 1 covers left+500..left+1000.
        const RECT rect = {static_cast<LONG>(region.left + x * sw), static_cast<LONG>(region.top + y * sh),
                           static_cast<LONG>(region.left + x * sw + sw), static_cast<LONG>(region.top + y * sh + sh)};
        hr = RenderScaledRegion(job, item, surface, rect, job->TileTarget.Get(), -1, nullptr);
        if (SUCCEEDED(hr)) hr = EngineReadTarget(device, job->TileTarget.Get(), job->ReadBackTexture.Get());
        if (FAILED(hr)) return hr;
        // SubTiles keeps sw below T, so cw equals sw.
        const std::int64_t cw = std::min(T, sw), ch = std::min(T, sh);
        const RECT area = {0, 0, static_cast<LONG>(cw), static_cast<LONG>(ch)};
        // Only the top-left cw x ch corner that was just rendered is locked.
        EngineTextureLock lock(job->ReadBackTexture.Get(), &area, D3DLOCK_READONLY);
        if (FAILED(lock.Result())) return lock.Result();
        // Clipped to the cache: the last sub-tiles may reach past it.
        const RECT into = {static_cast<LONG>(x * sw), static_cast<LONG>(y * sh),
                           static_cast<LONG>(std::min(x * sw + cw, w)), static_cast<LONG>(std::min(y * sh + ch, h))};
        hr = cache->WriteRect(into, lock.Bits(), lock.Pitch(), job->PassKind);
        if (FAILED(hr)) return hr;
      }
    }
  }
  *out = std::move(cache);
  return 0;
}

// Walks every group, layer and surface, reading each list from its head node's Next. It drops each
// surface cache and zeroes the cache origin. It also empties each layer's ScaledCaches and gives
// back their storage. The result is 0 every time, including when there is no model.
HRESULT NovarConvert::ReleaseCachedSurfaces() {
  if (!m_model || !m_model->LayerGroups) return 0;
  for (ConvertInfo::LayerGroup* group = m_model->LayerGroups->Next; group; group = group->Next) {
    for (ConvertInfo::Layer* layer = group->Layers->Next; layer; layer = layer->Next) {
      for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) {
        s->ScaledCache.reset();
        s->ScaledCacheLeft = s->ScaledCacheTop = 0;
      }
      layer->ScaledCaches.clear();
      layer->ScaledCaches.shrink_to_fit();
    }
  }
  return 0;
}

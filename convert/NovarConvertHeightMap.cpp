// Height-map layers: the picture drawn as a mesh displaced by its heights,
// and every view rendered once into the layer's caches.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/EngineDevice.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxProgressIndicator.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxEffect.h"
#include "render/VlxRenderToTexture.h"

namespace {

// Passed to DrawPrimitive as the primitive type, with VertexCount / 3 primitives per draw.
constexpr std::uint32_t kTriangleList = 4;
// Bytes per vertex: the three floats the vertex lambda writes (x, y, height), four bytes each.
constexpr std::uint32_t kHeightMapStride = 12;
// Pixels each cell reaches past its edges on every side, so triangles near a cell's edge get their
// neighbouring texels.
constexpr int kBorder = 2;
// Rows of output handled per band in RescaleHeightMapSurfaceToCacheFiles. The working images are
// sized for one band plus its margins.
constexpr int kBand = 512;

// The smallest n >= 1 whose cell ceil(length / n) fits the tile with its
// borders and stays within 255 pixels.
int HeightMapCell(int length, int tile) {
  // Example: length 1000, tile 512. n = 2 gives 500, which fits the tile but is over 255. n = 3
  // gives 334, also over 255. n = 4 gives 250, which passes both tests. The 1 returned after the
  // loop covers tiles too small for any cell with its borders.
  for (int n = 1; n <= std::max(length, 1); ++n) {
    const int t = (length + n - 1) / n;
    if (t + 2 * kBorder + 1 <= tile && t + 1 <= 256) return t;
  }
  return 1;
}

// The list's head is not a surface; the first real one is Surfaces->Next. Index 0 is the picture
// and 1 its heights. Returns null when the list is shorter than n + 1.
ConvertInfo::Surface* NthSurface(const ConvertInfo::Layer* layer, int n) {
  ConvertInfo::Surface* s = layer->Surfaces ? layer->Surfaces->Next : nullptr;
  for (int i = 0; i < n && s; ++i) s = s->Next;
  return s;
}

TextureCache* PixelsOf(ConvertInfo::Surface* surface) {
  return surface && surface->Image ? surface->Image->Pixels.get() : nullptr;
}

}  // namespace

// Matches the margin FillHeightMapMargins adds to each extent. Example: WorkShiftX 4.2 gives ceil
// 5, plus 3, so 8 pixels on each side.
int NovarConvert::GetHeightMapMargin(const ConvertInfo::Layer* layer) {
  if (!layer || layer->SurfacesType != ConvertInfo::kSurfacesHeightMap) return 0;
  return static_cast<int>(std::ceil(layer->WorkShiftX)) + 3;
}

std::size_t NovarConvert::GetHeightMapVertexFloats(int cellWidth, int cellHeight) {
  // Blocks run from b - 1 inside the cell's left and top edges to b inside
  // its right and bottom ones: (t + 2) x (u + 2) blocks of two triangles of
  // three vertices of three floats.
  return static_cast<std::size_t>(cellWidth + 2) * static_cast<std::size_t>(cellHeight + 2) * 18;
}

// Makes the vertex declaration once per job and the depth-map effect once per converter. An effect
// that cannot be made, including when there is no application, reports D3DERR_DEVICENOTRESET.
HRESULT NovarConvert::EnsureHeightMapResources(NovarConvertJob* job) {
  if (!job->HeightMapDeclaration) {
    // Position two floats (framework type 2), height one float (type 1)
    // as texture coordinate 0.
    const VlxVertexElement list[] = {{0, 0, 2, 1, 1, 0}, {0, 8, 1, 1, 6, 0}, VlxVertexElementEnd()};
    const HRESULT hr = m_videoManager->CreateVertexDeclaration(
        list, reinterpret_cast<_VlxVertexDeclaration**>(job->HeightMapDeclaration.Out()));
    if (FAILED(hr)) return hr;
  }
  if (!m_depthMapEffect && m_application) m_application->CreateEffect("Effects/DepthMap.fx", &m_depthMapEffect, 1);
  return m_depthMapEffect ? 0 : D3DERR_DEVICENOTRESET;
}

// Draws rect, widened by the margin, as a mesh in cells. It runs in two modes. With cacheIndex
// null, it reads the layer's picture directly, copies each cell's heights into HeightMapCaches[1]
// and rebuilds one shared vertex buffer per cell. With cacheIndex set, it reads the band window
// that RescaleHeightMapSurfaceToCacheFiles placed in HeightMapCaches[0] and [1]. It also keeps one
// vertex buffer per cell, numbered by *cacheIndex, so later views and passes reuse the mesh.
HRESULT NovarConvert::RenderHeightMapRegion(NovarConvertJob* job, NovarConvertJob::LayerItem* item,
                                            const RECT& rect, IDirect3DTexture9* target, IDirect3DSurface9* depth,
                                            int view, int* cacheIndex) {
  if (!job || !job->Format || !item || !item->Layer) return E_INVALIDARG;
  ConvertInfo::Layer* layer = item->Layer;
  TextureCache* picture = PixelsOf(NthSurface(layer, 0));
  TextureCache* heights = PixelsOf(NthSurface(layer, 1));
  IDirect3DTexture9* staging = job->StagingTexture.Get();
  if (!target || !depth || !staging) return D3DERR_DEVICENOTRESET;
  if (!picture || !heights) return E_INVALIDARG;
  HRESULT hr = EnsureHeightMapResources(job);
  if (FAILED(hr)) return hr;
  ID3DXEffect* effect = m_depthMapEffect->GetNativeEffect();
  if (!effect) return D3DERR_DEVICENOTRESET;

  const int T = job->Format->TileSize;
  const int m = GetHeightMapMargin(layer);
  // Example: a 512-pixel-wide rect with m = 8 gives W = 528. With T = 512, HeightMapCell picks t =
  // 176, so there are 3 columns.
  const int W = rect.right - rect.left + 2 * m, H = rect.bottom - rect.top + 2 * m;
  if (W <= 0 || H <= 0) return E_INVALIDARG;
  const int t = HeightMapCell(W, T), u = HeightMapCell(H, T);
  const int columns = (W + t - 1) / t, rows = (H + u - 1) / u;
  std::uint32_t tw = 0, th = 0;
  // The target's size turns pixel positions and shifts into the unit coordinates the effect uses.
  EngineTextureSize(target, &tw, &th);
  const float targetW = static_cast<float>(tw), targetH = static_cast<float>(th);

  ClearTarget(target, depth, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0);
  const std::size_t floats = GetHeightMapVertexFloats(t, u);
  if (job->HeightMapVertices.size() < floats) job->HeightMapVertices.assign(floats, 0.0f);
  if (!cacheIndex && !job->HeightMapCaches[1]) {
    job->HeightMapCaches[1] = std::make_unique<TextureCache>(m_videoManager, "", T, T, 0, 0, FALSE, TextureCache::kRgba);
    hr = job->HeightMapCaches[1]->Allocate(FALSE);
    if (FAILED(hr)) {
      job->HeightMapCaches[1].reset();
      return hr;
    }
  }
  TextureCache* heightImage = job->HeightMapCaches[1].get();
  if (!heightImage) return E_INVALIDARG;

  const int views = std::max<int>(item->Views, 1);
  // f runs from 0 to 1 across the views, so s runs from +0.5 to -0.5. Example: with 3 views, view
  // 1 gets s = 0 and no shift. A single view always gets s = 0.5.
  const float f = views > 1 ? static_cast<float>(view) / static_cast<float>(views - 1) : 0.0f;
  const float s = 0.5f - f;
  float shiftX = s * layer->WorkShiftX / targetW, shiftY = s * layer->WorkShiftY / targetH;
  D3DXVECTOR4 byDepth(std::cos(-layer->Rotation) * shiftX, std::sin(-layer->Rotation) * shiftY, 1.0f, 0.0f);
  if (job->Format->OutputType == 0) {
    byDepth.x = -byDepth.x;
    byDepth.y = -byDepth.y;
  }

  bool any = false;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      any = true;
      // Cell bounds in layer pixels, kBorder past the cell on each side. R and B are inclusive,
      // which is why cell adds 1. In band mode they are moved into the window's coordinates,
      // because the working images hold the window from their origin.
      int L = rect.left - m + i * t - kBorder, Tp = rect.top - m + j * u - kBorder;
      int R = rect.left - m + (i + 1) * t + kBorder, B = rect.top - m + (j + 1) * u + kBorder;
      if (cacheIndex) {
        L -= job->HeightMapWindow[0];
        R -= job->HeightMapWindow[0];
        Tp -= job->HeightMapWindow[1];
        B -= job->HeightMapWindow[1];
      }
      NovarConvertHeightMapVertexBufferCacheStruct* entry = &job->HeightMapVertexBuffer;
      bool fill = true;
      if (cacheIndex) {
        // A negative index is treated as 0. Missing entries are created, and an entry is filled
        // only while it has no buffer.
        const std::size_t k = static_cast<std::size_t>(std::max(*cacheIndex, 0));
        while (job->HeightMapVertexBufferCache.size() <= k)
          job->HeightMapVertexBufferCache.push_back(std::make_unique<NovarConvertHeightMapVertexBufferCacheStruct>());
        entry = job->HeightMapVertexBufferCache[k].get();
        fill = !entry->Buffer;
      }
      const RECT cell = {L, Tp, R + 1, B + 1};
      {
        const RECT area = {0, 0, R - L + 1, B - Tp + 1};
        EngineTextureLock lock(staging, &area);
        if (FAILED(lock.Result())) return lock.Result();
        TextureCache* from = cacheIndex ? job->HeightMapCaches[0].get() : picture;
        if (from) from->ReadRect(cell, lock.Bits(), lock.Pitch(), job->PassKind);
      }
      if (fill) {
        // Heights relative to the cell: copied to the image's origin, or
        // the window the image already holds.
        int ox = 0, oy = 0;
        // Heights are copied clipped to the image's size. With ox and oy at L and Tp, texel reads
        // are relative to the cell; in band mode L and Tp are already window-relative.
        if (!cacheIndex) {
          heightImage->Clear();
          const RECT within = {cell.left, cell.top, std::min<LONG>(cell.right, cell.left + heightImage->GetWidth()),
                               std::min<LONG>(cell.bottom, cell.top + heightImage->GetHeight())};
          heightImage->CopyRectFrom(within, heights, POINT{0, 0}, TRUE);
          ox = L;
          oy = Tp;
        }
        const int hw = heightImage->GetWidth(), hh = heightImage->GetHeight();
        const std::uint8_t* hp = heightImage->GetPixels();
        auto texel = [&](int x, int y) {
          // Clamping repeats the edge texel for reads past the image.
          const int cx = std::clamp(x - ox, 0, hw - 1), cy = std::clamp(y - oy, 0, hh - 1);
          return hp + (static_cast<std::size_t>(cy) * hw + cx) * 4;
        };
        float* v = job->HeightMapVertices.data();
        std::uint32_t count = 0;
        // The position is relative to the cell's top-left corner; offsetPos then places the cell.
        // The height is the texel's byte 2, scaled to 0..1.
        auto vertex = [&](int x, int y) {
          const std::uint8_t* px = texel(x, y);
          *v++ = static_cast<float>(x - L) / targetW;
          *v++ = static_cast<float>(y - Tp) / targetH;
          *v++ = px[2] / 255.0f;
          ++count;
        };
        auto opaque = [&](int x, int y) { return texel(x, y)[3] != 0; };
        // Each block is split into an upper-left and a lower-right triangle. A triangle is emitted
        // only when all three corners have nonzero alpha, so transparent heights leave holes in
        // the mesh.
        for (int y = Tp + kBorder - 1; y <= B - kBorder; ++y) {
          for (int x = L + kBorder - 1; x <= R - kBorder; ++x) {
            if (opaque(x, y) && opaque(x + 1, y) && opaque(x, y + 1)) {
              vertex(x, y);
              vertex(x + 1, y);
              vertex(x, y + 1);
            }
            if (opaque(x + 1, y) && opaque(x + 1, y + 1) && opaque(x, y + 1)) {
              vertex(x + 1, y);
              vertex(x + 1, y + 1);
              vertex(x, y + 1);
            }
          }
        }
        const std::uint32_t bytes = count * kHeightMapStride;
        if (!cacheIndex) {
          // The single entry keeps its buffer and grows it when a cell
          // needs more than it holds.
          if (!entry->Buffer || entry->Capacity < bytes) {
            entry->Buffer.Reset();
            entry->Capacity = 0;
            // The buffer is at least the largest a cell of this size can need (floats * 4 bytes),
            // so later cells seldom reallocate.
            const std::uint32_t size = std::max<std::uint32_t>(bytes, static_cast<std::uint32_t>(floats * 4));
            hr = m_videoManager->CreateVertexBuffer(size, reinterpret_cast<_VlxVertexBuffer**>(entry->Buffer.Out()));
            if (FAILED(hr)) return hr;
            entry->Capacity = size;
          }
        } else if (bytes) {
          // Each cached cell gets a buffer of exactly its size. On E_OUTOFMEMORY every cached
          // buffer is dropped and the call is retried once; dropped cells are rebuilt when next
          // used, since fill follows a missing buffer.
          hr = m_videoManager->CreateVertexBuffer(bytes, reinterpret_cast<_VlxVertexBuffer**>(entry->Buffer.Out()));
          if (hr == E_OUTOFMEMORY) {
            for (auto& cached : job->HeightMapVertexBufferCache) {
              cached->Buffer.Reset();
              cached->VertexCount = 0;
              cached->Capacity = 0;
            }
            hr = m_videoManager->CreateVertexBuffer(bytes, reinterpret_cast<_VlxVertexBuffer**>(entry->Buffer.Out()));
          }
          if (FAILED(hr)) return hr;
          entry->Capacity = bytes;
        }
        entry->VertexCount = count;
        if (bytes && entry->Buffer) {
          void* data = nullptr;
          hr = entry->Buffer->Lock(0, bytes, &data);
          if (FAILED(hr)) return hr;
          std::memcpy(data, job->HeightMapVertices.data(), bytes);
          entry->Buffer->Unlock();
        }
      }
      // The index advances for every cell, drawn or not, so the numbering matches across views and
      // passes.
      if (cacheIndex) ++*cacheIndex;
      if (!entry->VertexCount || !entry->Buffer) continue;

      VlxRenderToTexture scope(m_videoManager, target, depth, 1, 1);
      RecordDrawnArea(job, target, nullptr);
      m_videoManager->SetVertexDeclaration(job->HeightMapDeclaration.Get());
      m_videoManager->SetStreamSource(0, entry->Buffer.Get(), 0, kHeightMapStride);
      // Example: in direct mode, i*t - kBorder - m equals L - rect.left, so vertex x - L plus this
      // offset places x relative to rect.left.
      const D3DXVECTOR4 offsetPos(static_cast<float>(i * t - kBorder - m) / targetW,
                                  static_cast<float>(j * u - kBorder - m) / targetH, 0.0f, 0.0f);
      effect->SetTechnique("RenderSceneWithoutAlpha");
      effect->SetVector("fOffsetByDepth", &byDepth);
      effect->SetVector("fOffsetPos", &offsetPos);
      effect->SetFloat("fOpacity", 1.0f);
      effect->SetTexture("texBG", staging);
      std::uint32_t passes = 0;
      m_depthMapEffect->Begin(&passes, 0);
      for (std::uint32_t p = 0; p < passes && SUCCEEDED(hr); ++p) {
        m_depthMapEffect->BeginPass(p);
        hr = m_videoManager->DrawPrimitive(kTriangleList, 0, entry->VertexCount / 3);
        m_depthMapEffect->EndPass();
      }
      m_depthMapEffect->End();
      // texBG is unbound after the draw, before the next cell locks staging again.
      effect->SetTexture("texBG", nullptr);
      if (FAILED(hr)) return hr;
    }
  }
  return any ? 0 : E_INVALIDARG;
}

// Fills one cache per view, picture-sized plus the margin on every side, a kBand-row band at a
// time. Each band's picture and heights are copied into working images 0 and 1. Every view is
// rendered in T-wide columns in band mode, read back into working image 2, and then copied into
// the view's cache.
HRESULT NovarConvert::RescaleHeightMapSurfaceToCacheFiles(NovarConvertJob* job, NovarConvertJob::LayerItem* item,
                                                          int itemIndex) {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::RescaleHeightMapSurfaceToCacheFiles");
  if (!job || !job->Format || !item || !item->Layer) return E_INVALIDARG;
  ConvertInfo::Layer* layer = item->Layer;
  TextureCache* picture = PixelsOf(NthSurface(layer, 0));
  TextureCache* heights = PixelsOf(NthSurface(layer, 1));
  if (!picture || !heights) return E_INVALIDARG;
  const int pw = picture->GetWidth(), ph = picture->GetHeight();
  const int m = GetHeightMapMargin(layer);
  const int cw = pw + 2 * m, ch = ph + 2 * m;
  const int T = job->Format->TileSize;
  // The picture's origin sits m pixels inside each cache.
  layer->ScaledOriginX = layer->ScaledOriginY = m;
  const int colourKind = job->ColorMode == 2 ? TextureCache::kCmykAlpha : TextureCache::kRgba;

  // The working images, sized for this layer when the run has not made
  // them large enough.
  const int workW = std::max(job->HeightMapCacheWidth, cw);
  const int workH = std::max(job->HeightMapCacheHeight, std::min(ph, kBand) + 2 * m);
  const int kinds[3] = {colourKind, TextureCache::kRgba, colourKind};
  const int heightsOf[3] = {workH, workH, T};
  for (int k = 0; k < 3; ++k) {
    TextureCache* image = job->HeightMapCaches[k].get();
    if (image && image->GetWidth() >= workW && image->GetHeight() >= heightsOf[k] && image->GetPixelKind() == kinds[k])
      continue;
    job->HeightMapCaches[k] = std::make_unique<TextureCache>(m_videoManager, "", workW, heightsOf[k], 0, 0, FALSE,
                                                             kinds[k]);
    const HRESULT hr = job->HeightMapCaches[k]->Allocate(FALSE);
    if (FAILED(hr)) {
      job->HeightMapCaches[k].reset();
      return hr;
    }
  }

  // This layer's view caches are appended after any already in ScaledCaches.
  const std::size_t first = layer->ScaledCaches.size();
  for (int v = 0; v < item->Views; ++v) {
    const std::string name = CacheName(itemIndex, v);
    auto cache = std::make_unique<TextureCache>(m_videoManager, name.c_str(), cw, ch, 0, 0, FALSE, colourKind);
    HRESULT hr = cache->Allocate(TRUE);
    if (FAILED(hr)) {
      // A failed allocation is retried once, and only when CheckUnallocated succeeds.
      if (FAILED(cache->CheckUnallocated())) return hr;
      hr = cache->Allocate(TRUE);
      if (FAILED(hr)) return hr;
    }
    cache->Clear();
    layer->ScaledCaches.push_back(std::move(cache));
  }

  IDirect3DDevice9* device = EngineDevice(m_videoManager);
  const int bands = (ch + kBand - 1) / kBand;
  HRESULT result = 0;
  for (int k = 0; k < bands && SUCCEEDED(result); ++k) {
    if (job->Progress) job->Progress->Push(1.0f / static_cast<float>(bands));
    // Example: m = 8 and band k = 1 give y0 = 504 and y1 up to 1032. That is 528 rows, and band 1
    // fills cache rows 512 onwards.
    const int x0 = -m, y0 = kBand * k - m, x1 = pw + m, y1 = std::min(y0 + kBand + 2 * m, ph + m);
    job->HeightMapWindow[0] = x0;
    job->HeightMapWindow[1] = y0;
    job->HeightMapWindow[2] = x1;
    job->HeightMapWindow[3] = y1;
    // One more pixel where it fits, for the blocks on the window's edge.
    const RECT copy = {x0, y0, x1 + (x1 - x0 + 1 <= workW ? 1 : 0), y1 + (y1 - y0 + 1 <= workH ? 1 : 0)};
    job->HeightMapCaches[0]->Clear();
    job->HeightMapCaches[1]->Clear();
    HRESULT copied = job->HeightMapCaches[0]->CopyRectFrom(copy, picture, POINT{0, 0}, FALSE);
    if (copied != E_INVALIDARG) copied = job->HeightMapCaches[1]->CopyRectFrom(copy, heights, POINT{0, 0}, TRUE);
    // When the picture copy reports E_INVALIDARG, the heights are not copied and nothing is
    // rendered. The band stays clear, and this band's rows in each view cache come out blank.
    const bool drawn = copied != E_INVALIDARG;
    const int bandRows = std::min(T, y1 - y0);

    for (int v = 0; v < item->Views && SUCCEEDED(result); ++v) {
      if (job->Progress) job->Progress->Push(1.0f / static_cast<float>(item->Views));
      TextureCache* band = job->HeightMapCaches[2].get();
      band->Clear();
      if (drawn && bandRows > 0) {
        const int passes = std::max<int>(1, job->Format->PassCount);
        for (int pass = 0; pass < passes; ++pass) {
          // PassKind steers how ReadRect and WriteRect treat pixels for this pass.
          job->PassKind = job->ColorMode == 2 ? (pass == 0 ? 4 : 5) : 2;
          // Reset for each pass, so the cell numbering restarts and reuses the buffers built in
          // view 0's first pass.
          int index = 0;
          const int cells = (cw + T - 1) / T;
          for (int c = 0; c < cells; ++c) {
            // Example: m = 8, T = 512, pw = 1000 gives columns -8..504 and 504..1008, the last
            // clipped at pw + m.
            const RECT rect = {-m + c * T, y0, std::min(-m + (c + 1) * T, pw + m), y1};
            // A failure here stops the remaining columns of this pass and leaves result unchanged.
            if (FAILED(RenderHeightMapRegion(job, item, rect, job->HeightMapTarget.Get(), job->HeightMapDepth.Get(),
                                             v, &index)))
              break;
            if (FAILED(EngineReadTarget(device, job->HeightMapTarget.Get(), job->ReadBackTexture.Get()))) break;
            const int width = rect.right - rect.left;
            const RECT area = {0, 0, width, bandRows};
            EngineTextureLock lock(job->ReadBackTexture.Get(), &area, D3DLOCK_READONLY);
            if (FAILED(lock.Result())) break;
            // Shifting by m puts column -m at the band's x = 0.
            const RECT into = {rect.left + m, 0, rect.left + m + width, bandRows};
            band->WriteRect(into, lock.Bits(), lock.Pitch(), job->PassKind);
          }
        }
      }
      TextureCache* cache = layer->ScaledCaches[first + v].get();
      // top equals kBand * k. rowsHere keeps the last band inside the cache.
      const int top = y0 + m, rowsHere = std::min(bandRows, ch - top);
      if (rowsHere > 0) {
        const RECT into = {0, top, cw, top + rowsHere};
        result = band->CopyRectTo(into, cache, POINT{0, 0});
      }
      if (job->Progress) {
        job->Progress->SetProgress(1.0f);
        job->Progress->Pop();
        NotifyProgress(job->Progress->GetProgress());
      }
    }
    // The cached vertex buffers hold this band's window coordinates, so they are dropped before
    // the next band.
    job->HeightMapVertexBufferCache.clear();
    if (job->Progress) {
      job->Progress->SetProgress(1.0f);
      job->Progress->Pop();
      NotifyProgress(job->Progress->GetProgress());
    }
  }
  for (std::size_t i = first; i < layer->ScaledCaches.size(); ++i) layer->ScaledCaches[i]->Unlock();
  if (job->Progress) Progress(job, 1.0f);
  // An abort overrides result once every band has finished.
  if (IsAborted()) return E_ABORT;
  return result;
}

// Surface windows and scaled regions: a picture rotated, placed and
// resampled to output resolution on the card.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert/EngineDevice.h"
#include "convert/EngineText.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/NovarConvertPrepareRotatedCallback.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxBaseVideoManager.h"

namespace {

// Padding of the source for the taps of every scaling step: 2 pixels, or
// 2^(k+1) when k doublings bring the scale to 1 or more.
int SourcePadding(float scale) {
  // Scales of 1 or more take 2 pixels; below 1, k counts doublings up to 1. Example: 0.3, 0.6, 1.2
  // gives k = 2 and padding 8. Since the scale is then at least 2^-k, padding times scale is at
  // least 2 output pixels.
  if (scale >= 1.0f) return 2;
  int k = 0;
  for (float s = scale; s < 1.0f && k < 30; s *= 2.0f) ++k;
  return 1 << (k + 1);
}

// The smallest piece count up to 128 whose piece fits the textures of the
// scaling steps, or 0.
int PieceCount(std::int64_t length, float scale, int padding, int tile, int limit) {
  // Piece t = ceil(length / n) needs t / scale source pixels, padding on both sides and 2 for the
  // outward rounding of its edges; that must fit a tile and, once scaled, the limit. Example:
  // length 400, scale 1, padding 2, tile 1024, limit 512: n = 1 gives 406, so 1.
  for (int n = 1; n <= 128; ++n) {
    const std::int64_t t = (length + n - 1) / n;
    const float source = static_cast<float>(t) / scale + 2.0f * static_cast<float>(padding) + 2.0f;
    if (t <= limit && source <= static_cast<float>(tile) && source * scale <= static_cast<float>(limit)) return n;
  }
  return 0;
}

}  // namespace

HRESULT NovarConvert::PrepareSurfaceWindow(NovarConvertJob* job, IDirect3DTexture9* target,
                                           NovarConvertJob::LayerItem* item, ConvertInfo::Surface* surface,
                                           const float window[4], int view) {
  if (!job || !surface) return E_INVALIDARG;
  TextureCache* cache = surface->ScaledCache.get();
  // With a scaled cache each cell is copied from it into the staging texture; without one each is
  // rendered into the source target.
  IDirect3DTexture9* source = cache ? job->StagingTexture.Get() : job->SourceTarget.Get();
  // Missing textures report D3DERR_DEVICENOTRESET, as after a lost device.
  if (!source || !target) return D3DERR_DEVICENOTRESET;
  const std::int64_t w = surface->ScaledPixelWidth, h = surface->ScaledPixelHeight;

  // The window is widened outward to whole pixels: 10.25 to 59.5 becomes 10 to 60.
  const std::int64_t x0 = static_cast<std::int64_t>(std::floor(window[0]));
  const std::int64_t y0 = static_cast<std::int64_t>(std::floor(window[1]));
  const std::int64_t x1 = static_cast<std::int64_t>(std::ceil(window[2]));
  const std::int64_t y1 = static_cast<std::int64_t>(std::ceil(window[3]));
  std::uint32_t sw = 0, sh = 0, tw = 0, th = 0;
  EngineTextureSize(source, &sw, &sh);
  EngineTextureSize(target, &tw, &th);
  const std::int64_t cw = std::min(sw, tw), ch = std::min(sh, th);
  if (!cw || !ch) return D3DERR_DEVICENOTRESET;
  const std::int64_t columns = x1 > x0 ? (x1 - x0 + cw - 1) / cw : 0;
  const std::int64_t rows = y1 > y0 ? (y1 - y0 + ch - 1) / ch : 0;

  if (!rows || !columns) {
    ClearTarget(target, nullptr, D3DCLEAR_TARGET, 0);
    return E_INVALIDARG;
  }

  // Only the vario lens orientation draws the cells with TransposeForHorizontalLenses set.
  const int horizontal = m_model && m_model->LenseOrientation == ConvertInfo::kLenseVario;
  bool used = false;
  for (std::int64_t r = 0; r < rows; ++r) {
    for (std::int64_t c = 0; c < columns; ++c) {
      const RECT cell = {static_cast<LONG>(x0 + c * cw), static_cast<LONG>(y0 + r * ch),
                         static_cast<LONG>(std::min(x0 + c * cw + cw, x1)),
                         static_cast<LONG>(std::min(y0 + r * ch + ch, y1))};
      // A cell ending at 0 holds no pixel of the picture either.
      if (!(cell.left < w && cell.top < h && cell.right > 0 && cell.bottom > 0)) continue;
      const LONG cellW = cell.right - cell.left, cellH = cell.bottom - cell.top;
      if (cache) {
        const RECT area = {0, 0, cellW, cellH};
        EngineTextureLock lock(source, &area);
        if (FAILED(lock.Result())) return lock.Result();
        // The cache holds every pixel of the picture that a window reaches.
        const RECT inCache = {cell.left - surface->ScaledCacheLeft, cell.top - surface->ScaledCacheTop,
                              cell.right - surface->ScaledCacheLeft, cell.bottom - surface->ScaledCacheTop};
        // Cache coordinates are relative to its own left and top; the job's pass kind goes to the
        // read.
        const HRESULT hr = cache->ReadRect(inCache, lock.Bits(), lock.Pitch(), job->PassKind);
        if (FAILED(hr)) return hr;
      } else {
        const HRESULT hr = RenderScaledRegion(job, item, surface, cell, source, view, nullptr);
        if (FAILED(hr)) return hr;
      }
      QuadDraw draw;
      draw.TextureRect[2] = static_cast<float>(cellW);
      draw.TextureRect[3] = static_cast<float>(cellH);
      // The window's fractional start is kept.
      draw.PositionRect[0] = static_cast<float>(x0) - window[0] + static_cast<float>(c * cw);
      // With window[0] 10.25 and x0 10 the first cell lands at -0.25, the next at cw - 0.25.
      draw.PositionRect[1] = static_cast<float>(y0) - window[1] + static_cast<float>(r * ch);
      draw.PositionRect[2] = static_cast<float>(cellW);
      draw.PositionRect[3] = static_cast<float>(cellH);
      draw.TransposeForHorizontalLenses = horizontal;
      // The target is cleared with the first cell drawn into it (the cells
      // rendered before it use other targets).
      draw.ClearFirst = !used;
      const HRESULT hr = DrawQuad(job, source, target, nullptr, draw);
      if (FAILED(hr)) return hr;
      used = true;
    }
  }
  // No cell met the picture: the target is cleared and the window refused.
  if (!used) ClearTarget(target, nullptr, D3DCLEAR_TARGET, 0);
  return used ? 0 : E_INVALIDARG;
}

HRESULT NovarConvert::RenderScaledRegion(NovarConvertJob* job, NovarConvertJob::LayerItem* item,
                                         ConvertInfo::Surface* surface, const RECT& rect, IDirect3DTexture9* target,
                                         int view, NovarConvertPrepareRotatedCallback* print) {
  // A surface is required unless a print callback supplies scale, offset and source size.
  if (!job || !job->Format || (!print && !surface)) return E_INVALIDARG;
  RECT r = rect;
  {
    NovarConvertDeviceUse use(print);
    if (FAILED(use.Result())) return use.Result();
    if (!target) return D3DERR_DEVICENOTRESET;
  }
  // The target is cleared with the first piece drawn into it, or on the
  // way out when none is.
  bool cleared = false;
  // Returns made through this helper clear the target once if no piece reached it.
  auto clearUnlessDrawn = [&](HRESULT result) {
    if (!cleared) {
      NovarConvertDeviceUse use(print);
      if (SUCCEEDED(use.Result())) ClearTarget(target, nullptr, D3DCLEAR_TARGET, 0);
    }
    return result;
  };
  if (print) print->OffsetRect(&r);
  if (!print && surface->Image && surface->Image->FullyTransparent) return clearUnlessDrawn(0);

  float sx = 0.0f, sy = 0.0f;
  if (print) {
    const HRESULT hr = print->GetScale(&sx, &sy);
    if (FAILED(hr)) return clearUnlessDrawn(hr);
  } else {
    sx = surface->OutputScaleX;
    sy = surface->OutputScaleY;
  }
  // Zero, negative, NaN and infinite scales are refused; NaN fails the > 0 test.
  if (!(sx > 0.0f) || !(sy > 0.0f) || !std::isfinite(sx) || !std::isfinite(sy))
    return clearUnlessDrawn(E_INVALIDARG);
  const int gx = SourcePadding(sx), gy = SourcePadding(sy);
  const int T = job->Format->TileSize, K = job->Format->WorkSize, P = job->Format->TransposedWidth;
  const std::int64_t W = std::int64_t{r.right} - r.left, H = std::int64_t{r.bottom} - r.top;
  if (W <= 0 || H <= 0) return clearUnlessDrawn(0);
  // Pieces across are bounded by the transposed width and pieces down by the work size, the two
  // sides of the transposed targets the scaling steps draw into.
  const int across = PieceCount(W, sx, gx, T, P);
  const int down = PieceCount(H, sy, gy, T, K);
  if (!across || !down) {
    if (item && m_model) {
      // The down direction decides when both fail.
      const float failing = !down ? sy : sx;
      char text[512];
      // The message key follows whether the failing scale enlarges; layer and surface numbers are
      // shown from 1. Print renders show no message.
      std::snprintf(text, sizeof text,
                    EngineText(failing > 1.0f ? "message_error_rescale_need_biggest"
                                              : "message_error_rescale_need_smallest"),
                    m_model->GetLayerIndex(item->Layer) + 1, m_model->GetSurfaceIndex(surface) + 1);
      ShowError(text);
    }
    return clearUnlessDrawn(E_FAIL);
  }
  // Example: W 1023 in 2 pieces gives t = 512; the last piece is drawn one pixel past W.
  const std::int64_t t = (W + across - 1) / across, u = (H + down - 1) / down;

  float srcW = 0.0f, srcH = 0.0f;
  if (print) {
    srcW = static_cast<float>(print->GetSourceWidth());
    srcH = static_cast<float>(print->GetSourceHeight());
  } else if (surface->Image) {
    srcW = static_cast<float>(surface->Image->WorkExtentX);
    srcH = static_cast<float>(surface->Image->WorkExtentY);
  }

  for (std::int64_t j = 0; j < down; ++j) {
    for (std::int64_t i = 0; i < across; ++i) {
      // Piece edges in source pixels: output 0 to 512 at scale 2 is source 0 to 256. Pieces wholly
      // outside the source are skipped; touching an edge still renders.
      const float ax = static_cast<float>(r.left + i * t) / sx, ay = static_cast<float>(r.top + j * u) / sy;
      const float bx = static_cast<float>(r.left + (i + 1) * t) / sx;
      const float by = static_cast<float>(r.top + (j + 1) * u) / sy;
      if (ax > srcW || ay > srcH || bx < 0.0f || by < 0.0f) continue;
      // Widened by the padding and rounded outward, which the + 2 in PieceCount allows for.
      const RECT S = {static_cast<LONG>(std::floor(ax - gx)), static_cast<LONG>(std::floor(ay - gy)),
                      static_cast<LONG>(std::ceil(bx + gx)), static_cast<LONG>(std::ceil(by + gy))};
      IDirect3DTexture9* current = nullptr;
      HRESULT hr = RenderExtentRegion(job, item, surface, S, &current, view, print);
      if (FAILED(hr)) return clearUnlessDrawn(hr);

      NovarConvertDeviceUse use(print);
      if (FAILED(use.Result())) return use.Result();
      // U is the scale applied so far; each step multiplies it by the remaining ratio, but by no
      // less than 0.5, so shrinking goes at most by half a step and enlarging in one. Example: 0.3
      // takes 0.5 then 0.6; 2.5 takes one step.
      float Ux = 1.0f, Uy = 1.0f;
      float cw = static_cast<float>(S.right - S.left), ch = static_cast<float>(S.bottom - S.top);
      float qx = 0.0f, qy = 0.0f;
      int step = 0;
      for (;;) {
        const float rx = sx / Ux, ry = sy / Uy;
        // Both ratios within 0.001 of 1 end the steps, so a scale of 1 draws none.
        if (std::fabs(rx - 1.0f) < 0.001f && std::fabs(ry - 1.0f) < 0.001f) break;
        const float fx = std::max(rx, 0.5f), fy = std::max(ry, 0.5f);
        Ux *= fx;
        Uy *= fy;
        float whole = 0.0f;
        // Each step's output starts at the fractional part of the scaled source edge, keeping its
        // pixels on that scale's grid; -1.5 gives 0.5.
        const float nx = std::modf(static_cast<float>(S.left) * Ux, &whole);
        const float ny = std::modf(static_cast<float>(S.top) * Uy, &whole);
        // Fractional parts of negative starts count up from 0 as well.
        const float qx2 = nx < 0.0f ? nx + 1.0f : nx, qy2 = ny < 0.0f ? ny + 1.0f : ny;
        // Steps alternate between the two transposed targets, so no draw reads the texture it
        // writes.
        IDirect3DTexture9* next = step % 2 == 0 ? job->TransposedTargetA.Get() : job->TransposedTargetB.Get();
        if (!next) return D3DERR_DEVICENOTRESET;
        QuadDraw draw;
        draw.ClearFirst = 1;
        const float tex[4] = {qx, qy, cw, ch}, pos[4] = {qx2, qy2, cw * fx, ch * fy};
        std::copy(tex, tex + 4, draw.TextureRect);
        std::copy(pos, pos + 4, draw.PositionRect);
        hr = DrawQuad(job, current, next, nullptr, draw);
        if (FAILED(hr)) return hr;
        current = next;
        cw *= fx;
        ch *= fy;
        qx = qx2;
        qy = qy2;
        ++step;
      }
      QuadDraw draw;
      // The piece's start in the final texture: its distance from S.left at output scale plus the
      // last offset.
      draw.TextureRect[0] = (ax - static_cast<float>(S.left)) * sx + qx;
      draw.TextureRect[1] = (ay - static_cast<float>(S.top)) * sy + qy;
      // The far edge is measured back from the scaled texture's right end, so the padding drops
      // out on both sides.
      draw.TextureRect[2] = (bx - static_cast<float>(S.right)) * sx + qx + cw - draw.TextureRect[0];
      draw.TextureRect[3] = (by - static_cast<float>(S.bottom)) * sy + qy + ch - draw.TextureRect[1];
      // Pieces are placed from the target's origin, not from r's left and top.
      draw.PositionRect[0] = static_cast<float>(i * t);
      draw.PositionRect[1] = static_cast<float>(j * u);
      draw.PositionRect[2] = static_cast<float>(t);
      draw.PositionRect[3] = static_cast<float>(u);
      draw.ClearFirst = !cleared;
      hr = DrawQuad(job, current, target, nullptr, draw);
      if (FAILED(hr)) return hr;
      cleared = true;
    }
  }
  return clearUnlessDrawn(0);
}

// The print path: a print task's output rectangle resampled from its
// source in sub-tiles.
#include <algorithm>
#include <cmath>

#include "convert/EngineDevice.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/NovarConvertPrepareRotatedCallback.h"

namespace {

// Sub-tiles that stay below T - 1: count c and size ceil(length / c).
void PrintSubTiles(std::int64_t length, std::int64_t tile, std::int64_t* count, std::int64_t* size) {
  // Starts with one sub-tile over the whole length and adds one at a time until the size drops
  // below tile - 1, or until c reaches length and every sub-tile is one pixel. Example: length
  // 1023, tile 1024: 1023 is not below 1023, so c = 2 and s = 512; length 512 stops at once with
  // one sub-tile.
  std::int64_t c = 1, s = length;
  while (s >= tile - 1 && c < length) {
    ++c;
    s = (length + c - 1) / c;
  }
  *count = c;
  *size = s;
}

}  // namespace

HRESULT NovarConvert::BeginPrepareRotated() {
  std::uint32_t w = 0, h = 0;
  // Without an application both sizes stay 0, so m is 0 and the check below fails.
  if (m_application) m_application->GetMaxTextureSize(0, &w, &h);
  const std::uint32_t m = std::min(w, h);
  m_printFormat = {};
  m_printFormat.WorkSize = static_cast<std::uint16_t>(m);
  m_printFormat.ViewQuadCount = 1;
  // Tiles and transposed width are half the smaller maximum side: 2048 gives a work size of 2048
  // and 1024-pixel tiles.
  m_printFormat.TileSize = static_cast<std::uint16_t>(m / 2);
  m_printFormat.TransposedWidth = static_cast<std::uint16_t>(m / 2);
  m_printFormat.PassCount = 1;
  // Switched before the size check, so the resource calls below build the print job's set (print
  // target, no work targets), and EndPrepareRotated releases it even after a failure here.
  m_currentJob = &m_printJob;
  m_printJob.Format = &m_printFormat;
  // A print tile needs at least one pixel a sub-tile.
  if (m < 4) return E_FAIL;
  HRESULT hr = CreateProcessingVideoData();
  if (SUCCEEDED(hr)) hr = CreateSystemTextures();
  if (FAILED(hr)) {
    ReleaseProcessingVideoData();
    ReleaseSystemTextures();
  }
  return hr;
}

HRESULT NovarConvert::PrepareRotated(NovarConvertPrepareRotatedCallback* s) {
  if (!s) return E_INVALIDARG;
  NovarConvertJob* job = &m_printJob;
  // BeginPrepareRotated must have run and set a tile size; otherwise the source hears of it
  // through OnAbort.
  if (m_currentJob != job || !m_printFormat.TileSize) {
    s->OnAbort();
    return E_FAIL;
  }
  RECT out = {};
  s->GetOutputRect(&out);
  const std::int64_t W = std::int64_t{out.right} - out.left, H = std::int64_t{out.bottom} - out.top;
  const std::int64_t T = m_printFormat.TileSize;

  {
    NovarConvertDeviceUse use(s);
    if (FAILED(use.Result())) {
      s->OnAbort();
      return use.Result();
    }
    job->ColorMode = s->GetColorMode();
  }
  // A source that cannot say its colours (its file is gone) has nothing
  // to print: an empty page must not pass for the image.
  if (job->ColorMode != 1 && job->ColorMode != 2) {
    s->OnAbort();
    return E_FAIL;
  }
  // Colour mode 2 renders two passes with ICM_mode 1; mode 1 renders one pass with ICM_mode 0.
  m_printFormat.ICM_mode = job->ColorMode == 2 ? 1 : 0;
  m_printFormat.PassCount = job->ColorMode == 2 ? 2 : 1;
  // An empty rectangle succeeds before Begin, so the source hears neither Begin nor End.
  if (W <= 0 || H <= 0) return 0;

  std::int64_t columns, sw, rows, sh;
  PrintSubTiles(W, T, &columns, &sw);
  PrintSubTiles(H, T, &rows, &sh);

  HRESULT hr = s->Begin();
  if (FAILED(hr)) {
    s->OnAbort();
    return hr;
  }
  IDirect3DDevice9* device = EngineDevice(m_videoManager);
  for (int pass = 0; pass < m_printFormat.PassCount; ++pass) {
    // Pass kind 2 for a single pass, else 4 then 5; every sub-tile is rendered in one pass before
    // the next pass starts.
    job->PassKind = job->ColorMode == 2 ? (pass == 0 ? 4 : 5) : 2;
    for (std::int64_t k = 0; k < rows; ++k) {
      for (std::int64_t l = 0; l < columns; ++l) {
        const std::int64_t x = l * sw, y = k * sh;
        const RECT rect = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + sw),
                           static_cast<LONG>(y + sh)};
        // The rectangle counts from 0; RenderScaledRegion shifts it by the source's OffsetRect.
        hr = RenderScaledRegion(job, nullptr, nullptr, rect, job->SourceTarget.Get(), -1, s);
        if (FAILED(hr)) {
          s->OnAbort();
          return hr;
        }
        NovarConvertDeviceUse use(s);
        hr = use.Result();
        if (SUCCEEDED(hr)) hr = EngineReadTarget(device, job->SourceTarget.Get(), job->ReadBackTexture.Get());
        const std::int64_t cw = std::min(T, sw), ch = std::min(T, sh);
        const RECT area = {0, 0, static_cast<LONG>(cw), static_cast<LONG>(ch)};
        EngineTextureLock lock(SUCCEEDED(hr) ? job->ReadBackTexture.Get() : nullptr, &area, D3DLOCK_READONLY);
        if (SUCCEEDED(hr)) hr = lock.Result();
        if (SUCCEEDED(hr)) {
          // The last column or row may overhang the output: with W 1023 and 512-pixel sub-tiles
          // the second spans 512 to 1024 and is cut to 1023.
          const RECT put = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(std::min(W, x + cw)),
                            static_cast<LONG>(std::min(H, y + ch))};
          hr = s->PutTile(put, lock.Bits(), lock.Pitch(), job->PassKind);
          if (FAILED(hr)) s->OnAbort();
        } else {
          s->OnAbort();
        }
        lock.Unlock();
        use.End();
        if (FAILED(hr)) return hr;
      }
    }
  }
  // A failing End is passed on without OnAbort; success comes back as 0.
  hr = s->End();
  return FAILED(hr) ? hr : 0;
}

// Releases only the print job's resources, but always leaves no current job.
HRESULT NovarConvert::EndPrepareRotated() {
  if (m_currentJob == &m_printJob) {
    ReleaseProcessingVideoData();
    ReleaseSystemTextures();
  }
  m_currentJob = nullptr;
  return 0;
}

// A job's device resources, and the limits checked before they are made.
#include <cmath>
#include <cstring>

#include "convert/EngineText.h"
#include "convert/NovarConvert.h"
#include "framework/VlxErrorLog.h"
#include "model/ConvertInfo.h"
#include "render/VlxVertexBuffer.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace {

IDirect3DDevice9* DeviceOf(VlxBaseVideoManager* video) {
  // Null unless the video manager is the DirectGraphics one, which the creation calls below report
  // as E_FAIL.
  auto* direct = dynamic_cast<VlxVideoManagerDirectGraphics*>(video);
  return direct ? direct->GetDevice() : nullptr;
}

HRESULT CreateTarget(IDirect3DDevice9* device, UINT width, UINT height, ComPtr<IDirect3DTexture9>* out) {
  // One-level ARGB render target in the default pool; such targets are lost with the device and
  // must be released before a reset.
  return device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                               reinterpret_cast<IDirect3DTexture9**>(out->Out()), nullptr);
}

// Quad i: two triangles of the unit square, every vertex carrying i so that
// the effect can place the quad by its index.
void WriteViewQuads(float* v, std::uint32_t count) {
  // Six corners, two triangles: each quad writes 18 floats (x, y, index), 72 bytes.
  static constexpr float kCorners[6][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (std::uint32_t i = 0; i < count; ++i)
    for (const auto& c : kCorners) {
      *v++ = c[0];
      *v++ = c[1];
      *v++ = static_cast<float>(i);
    }
}

}  // namespace

HRESULT NovarConvert::CheckLenseSize(float lensesPerInch) {
  // NaN and infinities fail isfinite; both bounds are inclusive.
  if (std::isfinite(lensesPerInch) && lensesPerInch >= kMinLenseSize && lensesPerInch <= kMaxLenseSize) return 0;
  ShowError(EngineText("message_error_lense_size_out_of_range"));
  return E_FAIL;
}

HRESULT NovarConvert::CheckJobLimits(const NovarConvertJob* job) {
  // A job without a format has nothing to check.
  const NovarConvertJob::OutputFormat* format = job ? job->Format : nullptr;
  if (!format) return 0;
  if (HRESULT hr = CheckLenseSize(format->LenseSize); FAILED(hr)) return hr;
  // Lens prints check kLensPrintTiles tiles, output type 1 one tile, others none.
  const std::uint32_t tiles = !job->Tiles                   ? 0
                              : format->OutputType == 0 ? NovarConvertJob::kLensPrintTiles
                              : format->OutputType == 1 ? 1
                                                        : 0;
  for (std::uint32_t i = 0; i < tiles; ++i) {
    const std::int64_t quads = std::int64_t{job->Tiles[i].LastLens} - job->Tiles[i].FirstLens;
    // A tile's span, LastLens - FirstLens, may not pass the view quad count made in
    // CreateSystemTextures.
    if (quads > format->ViewQuadCount) {
      ShowError(EngineText("message_error_lense_size_out_of_range"));
      return E_FAIL;
    }
  }
  return 0;
}

std::uint32_t NovarConvert::GetWorkTargetSize(const NovarConvertJob* job) {
  const NovarConvertJob::OutputFormat* f = job ? job->Format : nullptr;
  if (!f) return 0;
  // Starts at the format's work size and only grows.
  std::uint32_t size = f->WorkSize;
  const std::uint32_t tiles = !job->Tiles || !job->Items ? 0
                              : f->OutputType == 0   ? NovarConvertJob::kLensPrintTiles
                              : f->OutputType == 1   ? 1
                                                     : 0;
  // A tile's views are drawn from its first lens (one before the tile) to
  // its last, each lens InterlaceWidth pixels wide; the resampling step
  // reads up to one more lens beyond.
  for (std::uint32_t t = 0; t < tiles; ++t) {
    const std::int64_t lenses = std::int64_t{job->Tiles[t].LastLens} - job->Tiles[t].FirstLens + 1;
    for (std::uint32_t i = 0; i < NovarConvertJob::kMaxItems; ++i) {
      if (!job->Items[i].SurfaceCount) continue;
      const std::int64_t need = lenses * job->Items[i].InterlaceWidth;
      // Example: FirstLens 9, LastLens 20, InterlaceWidth 100: 12 lenses need 1200 pixels, which
      // replace a work size of 1024; needs of 65536 or more are ignored.
      if (need > size && need < (std::int64_t{1} << 16)) size = static_cast<std::uint32_t>(need);
    }
  }
  return size;
}

HRESULT NovarConvert::CreateProcessingVideoData() {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::CreateProcessingVideoData");
  NovarConvertJob* job = m_currentJob;
  // No current job: nothing to create.
  if (!job) return 0;
  IDirect3DDevice9* device = DeviceOf(m_videoManager);
  if (!device || !job->Format) return E_FAIL;
  const NovarConvertJob::OutputFormat& f = *job->Format;
  const UINT t = f.TileSize, k = GetWorkTargetSize(job), w = f.TransposedWidth;
  // Print jobs get a print target and no work targets or height map.
  const bool print = job == &m_printJob;
  const bool heightMap = !print && m_model && m_model->HasHeightMapLayer();
  // Drawn areas are dropped with every rebuild.
  job->DrawnAreas.clear();

  HRESULT hr = 0;
  // The height map gets its own tile-sized target and 16-bit depth buffer.
  if (heightMap) {
    hr = CreateTarget(device, t, t, &job->HeightMapTarget);
    if (SUCCEEDED(hr))
      hr = device->CreateDepthStencilSurface(t, t, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE,
                                             reinterpret_cast<IDirect3DSurface9**>(job->HeightMapDepth.Out()),
                                             nullptr);
  }
  if (SUCCEEDED(hr)) hr = CreateTarget(device, t, t, &job->TileTarget);
  // Work targets are k wide and a tile high; transposed ones the other way round, transposed width
  // by k, which is at least the work size that RenderScaledRegion bounds pieces down by.
  if (SUCCEEDED(hr) && !print) hr = CreateTarget(device, k, t, &job->WorkTargetA);
  if (SUCCEEDED(hr) && !print) hr = CreateTarget(device, k, t, &job->WorkTargetB);
  if (SUCCEEDED(hr)) hr = CreateTarget(device, w, k, &job->TransposedTargetA);
  if (SUCCEEDED(hr)) hr = CreateTarget(device, w, k, &job->TransposedTargetB);
  if (SUCCEEDED(hr)) hr = CreateTarget(device, t, t, &job->SourceTarget);
  if (SUCCEEDED(hr)) hr = CreateTarget(device, t, t, &job->PreviewTarget);
  if (SUCCEEDED(hr) && print) hr = CreateTarget(device, t, t, &job->PrintTarget);
  // Any failure releases everything made so far for the current job.
  if (FAILED(hr)) ReleaseProcessingVideoData();
  return hr;
}

HRESULT NovarConvert::ReleaseProcessingVideoData() {
  NovarConvertJob* job = m_currentJob;
  if (!job) return 0;
  // Every target is dropped, whether or not this job kind had it made.
  job->DrawnAreas.clear();
  job->HeightMapTarget.Reset();
  job->HeightMapDepth.Reset();
  job->TileTarget.Reset();
  job->WorkTargetA.Reset();
  job->WorkTargetB.Reset();
  job->TransposedTargetA.Reset();
  job->TransposedTargetB.Reset();
  job->SourceTarget.Reset();
  job->PreviewTarget.Reset();
  job->PrintTarget.Reset();
  return 0;
}

HRESULT NovarConvert::CreateSystemTextures() {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::CreateSystemTextures");
  NovarConvertJob* job = m_currentJob;
  IDirect3DDevice9* device = DeviceOf(m_videoManager);
  if (!job || !job->Format || !device) return E_FAIL;
  const UINT t = job->Format->TileSize;
  const std::uint32_t quads = job->Format->ViewQuadCount;

  // The read-back texture sits in system memory, where the CPU can lock it; the print path reads
  // it after EngineReadTarget.
  HRESULT hr = device->CreateTexture(t, t, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                     reinterpret_cast<IDirect3DTexture9**>(job->ReadBackTexture.Out()), nullptr);
  // The staging texture is managed, so it can be locked for cache copies and also drawn from.
  if (SUCCEEDED(hr))
    hr = device->CreateTexture(t, t, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                               reinterpret_cast<IDirect3DTexture9**>(job->StagingTexture.Out()), nullptr);
  // A format with no view quads fails here.
  if (SUCCEEDED(hr)) hr = quads ? m_videoManager->CreateVertexBuffer(quads * kViewQuadBytes, reinterpret_cast<_VlxVertexBuffer**>(job->ViewQuads.Out())) : E_FAIL;
  if (SUCCEEDED(hr)) {
    void* data = nullptr;
    // The buffer is filled once now, in quad order.
    hr = job->ViewQuads->Lock(0, quads * kViewQuadBytes, &data);
    if (SUCCEEDED(hr)) {
      WriteViewQuads(static_cast<float*>(data), quads);
      hr = job->ViewQuads->Unlock();
    }
  }
  // A failure leaves none of the three behind.
  if (FAILED(hr)) ReleaseSystemTextures();
  return hr;
}

HRESULT NovarConvert::ReleaseSystemTextures() {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::ReleaseSystemTextures");
  NovarConvertJob* job = m_currentJob;
  if (!job) return 0;
  // Dropped in reverse order of creation.
  job->ViewQuads.Reset();
  job->StagingTexture.Reset();
  job->ReadBackTexture.Reset();
  return 0;
}

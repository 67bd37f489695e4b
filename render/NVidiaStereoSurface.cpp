/*
 * Builds the side-by-side stereo surface. RenderEye draws a source texture through the effect onto
 * a power-of-two render target, copies that into a system-memory texture of the same size, and
 * copies the wanted rows into one half of the off-screen surface, whose last row gets the
 * signature. Present then stretches the surface without that row onto the back buffer.
 * OpenImageFile instead loads a file straight into the surface, and while a file name is held
 * RenderEye draws nothing. Init must come first; the surface and render target live in the default
 * pool, so OnLostDevice drops them and RenderEye or OnResetDevice makes them again.
 */
#include "render/NVidiaStereoSurface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "render/VlxVideoManagerOwner.h"
#include "framework/VlxUsbDevice.h"
#include "render/VlxRenderToTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"

// Returns 1 at the first listed product that is found, and 0 when none is.
int IsNVidiaStereoEmitterPresent() {
  for (unsigned product : kNVidiaStereoEmitterProducts)
    if (IsUsbDevicePresent(kNVidiaStereoEmitterVendor, product)) return 1;
  return 0;
}

namespace {

// Twenty bytes a vertex, which matches kQuadStride and the layout's offsets 0 and 12.
struct QuadVertex {
  float x, y, z, u, v;
};
// A triangle strip over the unit square, y downwards as the texture's rows.
const QuadVertex kQuad[4] = {{0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, {1, 1, 0, 1, 1}, {1, 0, 0, 1, 0}};
// Four vertices of five floats are 4 * 5 * 4 = 80 bytes, the size Init copies into the buffer.
static_assert(sizeof kQuad == NVidiaStereoSurface::kQuadBytes);

// Three floats position at 0, two floats texture coordinate 0 at 12.
const VlxVertexElement kQuadLayout[] = {{0, 0, 3, 0, 1, 0}, {0, 12, 2, 0, 6, 0}, VlxVertexElementEnd()};

// Pitch is in bytes and may be wider than the row's pixels. Because row is 64-bit, row * Pitch is
// computed in 64 bits before it is added.
std::uint32_t* Row(const D3DLOCKED_RECT& locked, std::int64_t row) {
  return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + row * locked.Pitch);
}

// The smallest power of two not below `size`, but no larger than the first
// one beyond `eye`: a source wider than the eye is cut, and `shifted` tells
// that it was.
std::int64_t TargetSize(int size, int eye, bool* shifted) {
  // Doubles e until it covers size or passes eye. Size 200 with eye 256 stops at 256, not cut.
  // Size 300 with eye 256 passes 256 and returns 512, cut. Size 300 with eye 100 returns 128, cut
  // and narrower than the source.
  std::int64_t e = 1;
  *shifted = false;
  // Sizes of 0 or below also give 1, not cut.
  if (size <= 1) return e;
  while (e < size) {
    e *= 2;
    if (e > eye) {
      *shifted = true;
      break;
    }
  }
  return e;
}

}  // namespace

NVidiaStereoSurface::NVidiaStereoSurface(VlxVideoManagerOwner* application, int eyeWidth, int eyeHeight)
    : m_application(application), m_eyeWidth(eyeWidth), m_eyeHeight(eyeHeight) {}

NVidiaStereoSurface::~NVidiaStereoSurface() { Release(); }

// Null unless the video manager is a VlxVideoManagerDirectGraphics, which dynamic_cast checks.
// Callers turn null into E_FAIL or D3DERR_INVALIDCALL.
IDirect3DDevice9* NVidiaStereoSurface::Device() const {
  if (!m_application) return nullptr;
  auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(m_application->GetVideoManager());
  return video ? video->GetDevice() : nullptr;
}

HRESULT NVidiaStereoSurface::Init(_VlxEffect* effect) {
  if (!effect) return E_POINTER;
  VlxBaseVideoManager* video = m_application ? m_application->GetVideoManager() : nullptr;
  if (!video || !Device()) return E_FAIL;
  // Drops the buffer, effect and declaration of any earlier Init, so a second call does not hold
  // two sets.
  ReleaseResources();
  HRESULT hr = video->CreateVertexBuffer(kQuadBytes, &m_quad);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  if (FAILED(hr = m_quad->Lock(0, kQuadBytes, &data))) {
    // A buffer that could not be filled is released rather than kept.
    VlxSafeRelease(m_quad);
    return hr;
  }
  std::memcpy(data, kQuad, kQuadBytes);
  m_quad->Unlock();
  m_effect = effect;
  m_effect->AddRef();
  return video->CreateVertexDeclaration(kQuadLayout, &m_declaration);
}

HRESULT NVidiaStereoSurface::SetBackgroundColor(std::uint32_t argb) {
  m_background = argb;
  return 0;
}

HRESULT NVidiaStereoSurface::CreateSurface(std::uint32_t width, std::uint32_t height) {
  IDirect3DDevice9* device = Device();
  if (!device) return E_FAIL;
  // The surface is in the default pool, so device loss takes it, and OnLostDevice releases it for
  // that reason.
  return device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_surface, nullptr);
}

void NVidiaStereoSurface::WriteSignature(const D3DLOCKED_RECT& locked, std::uint32_t surfaceWidth, int row,
                                         int eyeWidth, int eyeHeight) const {
  const std::uint32_t signature[5] = {kNVidiaStereoSignature, static_cast<std::uint32_t>(eyeWidth),
                                      static_cast<std::uint32_t>(eyeHeight), 32, 0};
  // A surface narrower than the signature (an eye of one or two pixels)
  // gets as much of it as fits.
  const std::uint32_t n = std::min<std::uint32_t>(5, surfaceWidth);
  // With an eye width of 2 the surface is 4 pixels wide, so only the first four words are written.
  std::memcpy(Row(locked, row), signature, n * sizeof(std::uint32_t));
}

HRESULT NVidiaStereoSurface::RenderEye(int left, IDirect3DTexture9* source, int x, int y, int width, int height) {
  // While an image file is held, its surface stays as loaded and 0 is returned without drawing.
  if (m_imageFileName[0]) return 0;
  if (!source) return E_POINTER;
  IDirect3DDevice9* device = Device();
  VlxBaseVideoManager* video = m_application ? m_application->GetVideoManager() : nullptr;
  if (!device || !video || !m_quad || !m_declaration || !m_effect) return E_FAIL;
  // Checked before any resource is made, because the surface size and the copy bounds come from
  // the eye size.
  if (m_eyeWidth <= 0 || m_eyeHeight <= 0) return E_INVALIDARG;

  D3DSURFACE_DESC sourceDesc{};
  HRESULT hr = source->GetLevelDesc(0, &sourceDesc);
  if (FAILED(hr)) return hr;
  m_imageInfo.Width = sourceDesc.Width;
  m_imageInfo.Height = sourceDesc.Height;

  bool cutX = false, cutY = false;
  // Each axis gets its own target size. For example, width 300 with eye width 256 gives e = 512
  // and cutX, while width 100 gives 128, not cut.
  const std::int64_t e = TargetSize(width, m_eyeWidth, &cutX);
  const std::int64_t f = TargetSize(height, m_eyeHeight, &cutY);
  // Only a cut axis keeps a negative x or y as its shift. x = -50 on a cut axis gives xShift =
  // -50; x = 20, or any uncut axis, gives 0.
  const std::int64_t xShift = cutX ? std::min(x, 0) : 0;
  const std::int64_t yShift = cutY ? std::min(y, 0) : 0;

  const std::uint32_t surfaceWidth = 2u * static_cast<std::uint32_t>(m_eyeWidth);
  // Made only when missing, and one row taller than the eye for the signature. An existing surface
  // is reused for both eyes.
  if (!m_surface && FAILED(hr = CreateSurface(surfaceWidth, static_cast<std::uint32_t>(m_eyeHeight) + 1))) return hr;

  // The target is made again whenever it is missing, not only when its
  // size changes: a lost device takes it away at any size.
  D3DSURFACE_DESC targetDesc{};
  if (m_renderTarget) m_renderTarget->GetLevelDesc(0, &targetDesc);
  // The render target and the read-back are replaced together, so GetRenderTargetData always gets
  // two textures of the same e x f size.
  if (!m_renderTarget || !m_readBack || targetDesc.Width != e || targetDesc.Height != f) {
    VlxSafeRelease(m_renderTarget);
    VlxSafeRelease(m_readBack);
    const UINT w = static_cast<UINT>(e), h = static_cast<UINT>(f);
    if (FAILED(hr = device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                          &m_renderTarget, nullptr)))
      return hr;
    if (FAILED(hr = device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &m_readBack, nullptr))) {
      // A read-back failure also drops the new target, so the pair is either both present or both
      // missing.
      VlxSafeRelease(m_renderTarget);
      return hr;
    }
  }

  {
    // The scope object lives until the closing brace, so drawing into the target has ended before
    // the target is read back.
    VlxRenderToTexture scope(video, m_renderTarget, nullptr, 1, 1);
    video->Clear(VLX_CLEAR_TARGET, 0, 1.0f, 0);
    const float fe = static_cast<float>(e), ff = static_cast<float>(f);
    // Scales the unit quad to width / e by height / f of the target and moves it by the shift
    // divided by the target size. With x = -50 and e = 512, it moves by -50 / 512.
    const VlxMatrix place(static_cast<float>(width) / fe, 0, 0, 0,   //
                          0, static_cast<float>(height) / ff, 0, 0,  //
                          0, 0, 1, 0,                                //
                          static_cast<float>(xShift) / fe, static_cast<float>(yShift) / ff, 0, 1);
    video->PushWorldMatrix(&place, 1, nullptr);
    video->SetStreamSource(0, m_quad, 0, kQuadStride);
    video->SetVertexDeclaration(m_declaration);
    if (ID3DXEffect* native = m_effect->GetNativeEffect()) native->SetTexture("tTexture", source);
    std::uint32_t passes = 0;
    // A failed Begin stays in hr and is returned after the world matrix is popped and the scope
    // has closed. A pass that cannot begin is skipped.
    if (SUCCEEDED(hr = m_effect->Begin(&passes, 0))) {
      for (std::uint32_t pass = 0; pass < passes; ++pass) {
        if (FAILED(m_effect->BeginPass(pass))) continue;
        video->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        m_effect->EndPass();
      }
      m_effect->End();
    }
    video->PopWorldMatrix(nullptr);
  }
  if (FAILED(hr)) return hr;

  IDirect3DSurface9 *targetLevel = nullptr, *readBackLevel = nullptr;
  m_renderTarget->GetSurfaceLevel(0, &targetLevel);
  m_readBack->GetSurfaceLevel(0, &readBackLevel);
  // Copies the default-pool render target into the system-memory texture, which is the one that
  // can be locked for reading.
  hr = device->GetRenderTargetData(targetLevel, readBackLevel);
  targetLevel->Release();
  readBackLevel->Release();
  if (FAILED(hr)) return hr;

  D3DLOCKED_RECT eyeLock{};
  if (FAILED(hr = m_surface->LockRect(&eyeLock, nullptr, 0))) return hr;
  // The right half starts m_eyeWidth pixels in.
  const std::int64_t half = left ? 0 : m_eyeWidth;
  // Only the eye rows are filled here; the signature row is written separately.
  for (int row = 0; row < m_eyeHeight; ++row) std::fill_n(Row(eyeLock, row) + half, m_eyeWidth, m_background);

  // Texel (col, row) of the target holds the source pixel (col - shift,
  // row - shift), which belongs at (x + that) of the half.
  const std::int64_t colBegin = std::max<std::int64_t>(xShift - x, 0);
  const std::int64_t colEnd = std::min({std::int64_t{width}, e, width + xShift, xShift - x + m_eyeWidth});
  const std::int64_t rowBegin = std::max<std::int64_t>(yShift - y, 0);
  const std::int64_t rowEnd = std::min({std::int64_t{height}, f, height + yShift, yShift - y + m_eyeHeight});
  if (colBegin < colEnd && rowBegin < rowEnd) {
    // Only the part of the read-back that the source covers is locked.
    const RECT area{0, 0, static_cast<LONG>(std::min<std::int64_t>(width, e)),
                    static_cast<LONG>(std::min<std::int64_t>(height, f))};
    D3DLOCKED_RECT copyLock{};
    // A failed lock stays in hr. The signature is still written and the surface unlocked before
    // that failure is returned.
    if (SUCCEEDED(hr = m_readBack->LockRect(0, &copyLock, &area, D3DLOCK_READONLY))) {
      for (std::int64_t row = rowBegin; row < rowEnd; ++row) {
        const std::uint32_t* from = Row(copyLock, row) + colBegin;
        std::uint32_t* to = Row(eyeLock, row + y - yShift) + half + colBegin + x - xShift;
        std::memcpy(to, from, static_cast<std::size_t>(colEnd - colBegin) * sizeof(std::uint32_t));
      }
      m_readBack->UnlockRect(0);
    }
  }
  // Row m_eyeHeight is the surface's last row.
  WriteSignature(eyeLock, surfaceWidth, m_eyeHeight, m_eyeWidth, m_eyeHeight);
  const HRESULT unlocked = m_surface->UnlockRect();
  // A lock failure is returned in preference to an unlock failure.
  if (FAILED(hr)) return hr;
  return FAILED(unlocked) ? unlocked : 0;
}

HRESULT NVidiaStereoSurface::Present() {
  IDirect3DDevice9* device = Device();
  if (!device || !m_surface) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC surfaceDesc{};
  m_surface->GetDesc(&surfaceDesc);
  // With fewer than two rows, the surface holds nothing but the signature row.
  if (surfaceDesc.Height < 2) return D3DERR_INVALIDCALL;
  IDirect3DSurface9* backBuffer = nullptr;
  HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  if (FAILED(hr)) return hr;
  D3DSURFACE_DESC backDesc{};
  backBuffer->GetDesc(&backDesc);
  // The signature row stays outside the source: the driver reads it, the
  // eyes never show it.
  const RECT from{0, 0, static_cast<LONG>(surfaceDesc.Width), static_cast<LONG>(surfaceDesc.Height - 1)};
  // A 1280 x 321 surface on a 1280 x 720 back buffer goes into 640 x 320: half the width, and the
  // height without the signature row.
  const RECT to{0, 0, static_cast<LONG>(std::min(surfaceDesc.Width / 2, backDesc.Width)),
                static_cast<LONG>(std::min(surfaceDesc.Height - 1, backDesc.Height))};
  hr = device->StretchRect(m_surface, &from, backBuffer, &to, D3DTEXF_LINEAR);
  backBuffer->Release();
  return hr;
}

// The read-back texture is in system memory and survives. RenderEye remakes it together with the
// target once the target is missing.
HRESULT NVidiaStereoSurface::OnLostDevice() {
  VlxSafeRelease(m_surface);
  VlxSafeRelease(m_renderTarget);
  if (m_effect) m_effect->OnLostDevice();
  return 0;
}

HRESULT NVidiaStereoSurface::OnResetDevice() {
  if (m_effect) m_effect->OnResetDevice();
  // Only a held image file is reloaded. Rendered eyes come back on the next RenderEye, which makes
  // the missing surface and target.
  return m_imageFileName[0] ? LoadStereoImage() : 0;
}

void NVidiaStereoSurface::ReleaseSurfaces() {
  VlxSafeRelease(m_surface);
  VlxSafeRelease(m_renderTarget);
  VlxSafeRelease(m_readBack);
}

void NVidiaStereoSurface::ReleaseResources() {
  VlxSafeRelease(m_quad);
  VlxSafeRelease(m_effect);
  VlxSafeRelease(m_declaration);
}

void NVidiaStereoSurface::Release() {
  ReleaseSurfaces();
  ReleaseResources();
}

HRESULT NVidiaStereoSurface::OpenImageFile(const char* path) {
  // A path of 512 bytes or more cannot fit together with its terminator.
  if (!path || std::strlen(path) >= sizeof m_imageFileName) return E_INVALIDARG;
  // memmove copes with a path that points into m_imageFileName itself, as the pointer from
  // GetImageFileName does.
  std::memmove(m_imageFileName, path, std::strlen(path) + 1);
  // The old surfaces go first, so the file's surface is made at the file's fitted size.
  ReleaseSurfaces();
  HRESULT hr = D3DXGetImageInfoFromFileA(m_imageFileName, &m_imageInfo);
  if (SUCCEEDED(hr)) hr = LoadStereoImage();
  if (FAILED(hr)) {
    // Clearing the name lets RenderEye draw again and keeps OnResetDevice from reloading a file
    // that failed.
    m_imageFileName[0] = 0;
    ReleaseSurfaces();
    return hr;
  }
  return 0;
}

HRESULT NVidiaStereoSurface::LoadStereoImage() {
  if (!m_imageFileName[0]) return 0;
  // Each half of the file is fitted to the eye with its aspect kept. A 2000 x 500 file has halves
  // of 1000 x 500, ratio 2; an eye of 640 x 480 (ratio 1.33) keeps w = 640 and gets h = 640 / 1000
  // * 500 = 320. A 1000 x 1000 file, ratio 0.5, gets w = 480 * 500 / 1000 = 240 at h = 480.
  const int halfPixels = static_cast<int>(m_imageInfo.Width / 2);
  if (halfPixels == 0 || m_imageInfo.Height == 0) return D3DXERR_INVALIDDATA;
  int w = m_eyeWidth, h = m_eyeHeight;
  if (w <= 0 || h <= 0) return E_INVALIDARG;
  const float half = static_cast<float>(halfPixels);
  const float imageHeight = static_cast<float>(m_imageInfo.Height);
  const float ratio = half / imageHeight;
  if (ratio > static_cast<float>(w) / static_cast<float>(h))
    h = static_cast<int>(static_cast<float>(w) / half * imageHeight);
  else
    w = static_cast<int>(static_cast<float>(h) * half / imageHeight);
  // A picture far wider or taller than the eye keeps at least one pixel.
  w = std::max(w, 1);
  h = std::max(h, 1);

  // The surface is remade at the fitted size, which can differ from the eye size that RenderEye
  // uses.
  VlxSafeRelease(m_surface);
  const std::uint32_t surfaceWidth = 2u * static_cast<std::uint32_t>(w);
  HRESULT hr = CreateSurface(surfaceWidth, static_cast<std::uint32_t>(h) + 1);
  if (FAILED(hr)) return hr;
  const RECT area{0, 0, static_cast<LONG>(surfaceWidth), h};
  // The file is scaled into the 2w x h rows above the signature row, using D3DX's default filter.
  hr = D3DXLoadSurfaceFromFileA(m_surface, nullptr, &area, m_imageFileName, nullptr, D3DX_DEFAULT, 0, nullptr);
  if (FAILED(hr)) {
    VlxSafeRelease(m_surface);
    return hr;
  }
  D3DLOCKED_RECT locked{};
  // A failed lock returns with the loaded surface kept but without a signature.
  if (FAILED(hr = m_surface->LockRect(&locked, nullptr, 0))) return hr;
  WriteSignature(locked, surfaceWidth, h, w, h);
  return m_surface->UnlockRect();
}

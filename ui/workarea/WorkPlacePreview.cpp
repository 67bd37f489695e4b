// The project preview that the project file stores: the layers drawn flat
// into the top-left corner of the preview target and read back.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxEffect.h"
#include "render/VlxRenderToTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceHost.h"
#include "ui/workarea/WorkPlaceTextureRect.h"

namespace {

// Builds an affine matrix in the row-vector layout (translation in the fourth row) that scales x
// by sx and y by sy, then shifts by tx and ty, leaving z alone.
VlxMatrix Placement(float sx, float sy, float tx, float ty) {
  return VlxMatrix(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1);
}

// Releases a COM-style object at the end of the scope.
template <class T>
struct Held {
  // Filled through &p by the creating call; the destructor releases whatever was created, so every
  // early return in ReadTargetPixels lets go of the objects made so far.
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

// The render lock and a scene for the length of one preview.
class LockedScene {
 public:
  // Takes the render lock before BeginScene, so the scene is begun under the lock.
  LockedScene(WorkPlaceHost* host, VlxBaseVideoManager* video) : m_host(host), m_video(video) {
    m_host->EnterRenderLock();
    m_result = m_video->BeginScene();
  }
  // Ends the scene only if BeginScene succeeded, but always leaves the lock, so each early return
  // from RenderProjectPreview leaves the lock depth as it found it.
  ~LockedScene() {
    if (SUCCEEDED(m_result)) m_video->EndScene();
    m_host->LeaveRenderLock();
  }
  HRESULT Result() const { return m_result; }

 private:
  WorkPlaceHost* m_host;
  VlxBaseVideoManager* m_video;
  HRESULT m_result;
};

}  // namespace

// Copies the top-left width x height texels of a render target into out as tightly packed 4-byte
// rows, so out must hold width * height * 4 bytes; it fails with E_FAIL when the video manager is
// not the Direct Graphics one or there is no target.
HRESULT WorkPlace::ReadTargetPixels(_VlxTexture* target, std::uint32_t width, std::uint32_t height,
                                    std::uint8_t* out) {
  auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(VideoManager);
  IDirect3DDevice9* device = video ? video->GetDevice() : nullptr;
  if (!device || !target) return E_FAIL;
  VlxTextureDesc desc{};
  HRESULT hr = target->GetDesc(0, &desc);
  if (FAILED(hr)) return hr;
  // A requested area larger than the target cannot be read.
  if (width > desc.width || height > desc.height) return E_INVALIDARG;
  Held<IDirect3DTexture9> copy;
  Held<IDirect3DSurface9> source, destination;
  // The system-memory copy has the target's full size; only the top-left area is locked and read
  // afterwards.
  hr = device->CreateTexture(desc.width, desc.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy.p, nullptr);
  // The chain stops at the first failure, and the Held wrappers release whatever was obtained up
  // to then.
  if (SUCCEEDED(hr)) hr = target->GetNativeTexture()->GetSurfaceLevel(0, &source.p);
  if (SUCCEEDED(hr)) hr = copy.p->GetSurfaceLevel(0, &destination.p);
  if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(source.p, destination.p);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT locked{};
  const RECT area{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  hr = copy.p->LockRect(0, &locked, &area, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  // The locked rows are Pitch bytes apart, which may exceed width * 4, so each row is copied on
  // its own to pack them.
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(out + std::size_t{y} * width * 4, static_cast<const std::uint8_t*>(locked.pBits) + std::size_t{y} * locked.Pitch,
                std::size_t{width} * 4);
  copy.p->UnlockRect(0);
  return S_OK;
}

// Sizes the preview by the photo's aspect so its longer side is kProjectPreviewSide; with a 140 x
// 90 photo the tests expect 150 x 96, since 150 / 1.556 truncates to 96.
HRESULT WorkPlace::RenderProjectPreview(std::int32_t* width, std::int32_t* height) {
  *width = *height = 0;
  // Freeing first means a failure below leaves no preview instead of a stale one.
  FreeProjectPreview();
  LockedScene scene(Application, VideoManager);
  if (FAILED(scene.Result())) return scene.Result();

  float W = 0, H = 0;
  GetPhotoSize(&W, &H);
  if (W <= 0 || H <= 0) return E_FAIL;
  const float a = W / H;
  const std::int32_t w = a <= 1 ? static_cast<std::int32_t>(a * kProjectPreviewSide) : kProjectPreviewSide;
  const std::int32_t h = a <= 1 ? kProjectPreviewSide : static_cast<std::int32_t>(kProjectPreviewSide / a);
  // The target may be larger than w x h; the preview fills only its top-left corner, which is all
  // ReadTargetPixels reads back.
  _VlxTexture* target = GetPreviewTarget();
  if (!target) return E_OUTOFMEMORY;
  VlxTextureDesc desc{};
  if (FAILED(target->GetDesc(0, &desc)) || desc.width == 0 || desc.height == 0) return E_FAIL;
  const float T = static_cast<float>(desc.width), Tv = static_cast<float>(desc.height);

  {
    VlxRenderToTexture scope(VideoManager, target->GetNativeTexture(), nullptr, 0, 0);
    scope.Begin();
    // Clearing to 0 makes every texel that no layer covers read back as fully transparent black.
    VideoManager->Clear(VLX_CLEAR_TARGET, 0, 1.0f, 0);
    // The photo rectangle maps onto the top-left w x h texels, y downward.
    const VlxMatrix photo = Placement(static_cast<float>(w) / T / W, static_cast<float>(h) / Tv / H, 0, 0);
    VideoManager->PushWorldMatrix(&photo, 1, nullptr);
    // Without the effect nothing is drawn and the preview stays transparent.
    if (ImageEffect) {
      ImageEffect->SetTechnique("RenderSceneTwoTextures");
      const D3DXVECTOR4 unit{1, 1, 0, 0};
      const VlxMatrix identity = VlxMatrix::Identity();
      // Groups and layers are lists behind a head node, so iteration starts at Next; later layers
      // are drawn over earlier ones.
      for (ConvertInfo::LayerGroup* g = Model->LayerGroups->Next; g; g = g->Next)
        for (ConvertInfo::Layer* L = g->Layers->Next; L; L = L->Next) {
          // Only the layer's first surface is drawn; disabled layers and surfaces without an image
          // texture are skipped.
          ConvertInfo::Surface* s = L->Surfaces->Next;
          if (!L->Enabled || !s || !s->Image || !s->Image->Texture) continue;
          ImageEffect->SetTexture("texBG", s->Image->Texture);
          // One texture at full opacity, with the second slot empty and an identity direction, so
          // no blending with a second picture takes place.
          ImageEffect->SetTexture("texBG1", nullptr);
          ImageEffect->SetFloat("fOpacity", 1.0f);
          ImageEffect->SetFloat("fOpacityInv", 0.0f);
          ImageEffect->SetVector("fScaleTexture", &unit);
          ImageEffect->SetMatrix("fTex1Dir", &identity);
          VlxVector3 b, e;
          Model->GetLayerBounds(L, &b, &e);
          const D3DXVECTOR4 tex0 = workplace_drawing::TextureRect(s, b, e);
          ImageEffect->SetVector("fTex0", &tex0);
          ImageEffect->SetVector("fTex1", &tex0);
          // The layer's centre in photo units, e.g. Position 0.5 with W = 140 gives px = 70.
          const float px = W * L->Position.x, py = H * L->Position.y;
          VlxMatrix turn;
          turn.RotationZ(L->Rotation);
          // Rotates about the layer's centre: moves the centre to the origin, turns, and moves it
          // back.
          const VlxMatrix rotation = Placement(1, 1, -px, -py) * turn * Placement(1, 1, px, py);
          // Scales the quad to the layer's size in photo units and shifts it by the centre minus
          // half that size; Position 0.5 and Scale 0.8 with W = 140 give a width of 112 and a
          // shift of 14.
          const VlxMatrix quad = Placement(W * L->Scale.x, H * L->Scale.y, (L->Position.x - L->Scale.x / 2) * W,
                                           (L->Position.y - L->Scale.y / 2) * H);
          VideoManager->PushWorldMatrix(&rotation, 1, nullptr);
          VideoManager->PushWorldMatrix(&quad, 1, nullptr);
          DrawQuad(ImageEffect, nullptr, nullptr);
          // Each push is matched by a pop, so the photo matrix is on top again for the next layer.
          VideoManager->PopWorldMatrix(nullptr);
          VideoManager->PopWorldMatrix(nullptr);
        }
      // The effect would otherwise hold the last layer's texture.
      ImageEffect->SetTexture("texBG", nullptr);
    }
    VideoManager->PopWorldMatrix(nullptr);
    scope.End();
  }

  // Filled in and stored only on success, so a failed read leaves no preview.
  auto pixels = std::make_unique<std::uint8_t[]>(std::size_t(w) * std::size_t(h) * 4);
  const HRESULT hr = ReadTargetPixels(target, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), pixels.get());
  if (FAILED(hr)) return hr;
  ProjectPreviewPixels = std::move(pixels);
  *width = w;
  *height = h;
  return S_OK;
}

// The work area's life, device loss, the state the GUI sets and the
// selection.
#include "ui/workarea/WorkPlace.h"

#include <algorithm>

#include "convert/PitchTestRender.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "platform/win32/Input.h"
#include "platform/win32/Resource.h"
#include "render/NVidiaStereoSurface.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "ui/workarea/LineRender.h"
#include "ui/workarea/WorkPlaceHost.h"

namespace {

// Releases the object if present and nulls the caller's pointer, so a repeated release does
// nothing.
template <class T>
void ReleaseReference(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

WorkPlace::WorkPlace(WorkPlaceHost* application, VlxBaseVideoManager* videoManager)
    : Application(application), Model(application->GetConvertInfo()), VideoManager(videoManager) {
  // Multi-monitor mode (8) when the video manager reports multi-head available, otherwise flat
  // (0).
  PreviewMode = VideoManager->IsMultiHeadAvailable() ? kModeMultiMonitor : kModeFlat;
  Init();
}

WorkPlace::~WorkPlace() {
  Release();
  // Swapping with an empty vector frees the storage, which clear alone would keep.
  std::vector<ConvertInfo::Layer*>().swap(Selection);
}

int WorkPlace::Init() {
  MoveCursor = LoadCursorA(nullptr, IDC_SIZEALL);
  const char* const sizing[4] = {IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE};
  for (int i = 0; i < 4; ++i) SizeCursors[i] = LoadCursorA(nullptr, sizing[i]);
  const WORD rotate[8] = {114, 118, 113, 116, 111, 115, 112, 117};
  const HINSTANCE program = Application->GetInstance();
  // Rotation cursors come from the program's resources in GetRotateCursor's order, from along the
  // top clockwise to the top-left corner.
  for (int i = 0; i < 8; ++i) RotateCursors[i] = LoadCursorA(program, MAKEINTRESOURCE(rotate[i]));
  PanCursor = LoadCursorA(program, MAKEINTRESOURCE(102));
  DepthCursor = LoadCursorA(program, MAKEINTRESOURCE(108));
  Lines = new LineRender(VideoManager, Application);
  // Create's result is not checked; a missing resource makes the LineRender operations that need
  // it return E_FAIL.
  Lines->Create();
  Application->CreateEffect("Effects/Image.fx", &ImageEffect, 1);
  Application->CreateEffect("Effects/Angliph.fx", &AnaglyphEffect, 1);
  Application->CreateEffect("Effects/Stereoscope.fx", &StereoscopeEffect, 1);
  PitchTest = new PitchTestRender(VideoManager, Application->GetConvertApplication());
  PitchTest->Init();
  return 1;
}

int WorkPlace::Release() {
  // Each owned object is released, deleted and nulled, so Release can run again from the
  // destructor without repeating any of it.
  if (StereoSurface) {
    StereoSurface->Release();
    delete StereoSurface;
    StereoSurface = nullptr;
  }
  ReleaseReference(DepthMeshVertices);
  ReleaseReference(DepthMeshIndices);
  DepthMeshSize = 0;
  ReleaseReference(ImageEffect);
  ReleaseReference(AnaglyphEffect);
  ReleaseReference(StereoscopeEffect);
  if (Lines) {
    Lines->Release();
    delete Lines;
    Lines = nullptr;
  }
  if (PitchTest) {
    PitchTest->Release();
    delete PitchTest;
    PitchTest = nullptr;
  }
  FreeProjectPreview();
  ReleasePreviewTargets();
  return 1;
}

void WorkPlace::ClearSelection() {
  std::vector<ConvertInfo::Layer*>().swap(Selection);
  SelectedSurface = nullptr;
}

HRESULT WorkPlace::OnLostDevice() {
  if (Lines) Lines->OnLostDevice();
  if (StereoSurface) StereoSurface->OnLostDevice();
  for (_VlxEffect* e : {ImageEffect, AnaglyphEffect, StereoscopeEffect})
    if (e) e->OnLostDevice();
  if (PitchTest) PitchTest->OnLostDevice();
  ReleasePreviewTargets();
  return 0;
}

HRESULT WorkPlace::OnResetDevice() {
  if (Lines) Lines->OnResetDevice();
  if (StereoSurface) StereoSurface->OnResetDevice();
  for (_VlxEffect* e : {ImageEffect, AnaglyphEffect, StereoscopeEffect})
    if (e) e->OnResetDevice();
  if (PitchTest) PitchTest->OnResetDevice();
  return 0;
}

void WorkPlace::ReleasePreviewTargets() {
  ReleaseReference(PreviewTarget);
  ReleaseReference(DepthSurface);
}

_VlxTexture* WorkPlace::GetPreviewTarget() {
  // Made once at 1024 x 1024 in A8R8G8B8; a failed creation leaves it null, so the next call tries
  // again.
  if (!PreviewTarget &&
      VideoManager->CreateTexture(kPreviewTargetSize, kPreviewTargetSize, 1, VLX_FMT_A8R8G8B8, &PreviewTarget, 1) < 0)
    PreviewTarget = nullptr;
  return PreviewTarget;
}

IDirect3DSurface9* WorkPlace::GetDepthSurface() {
  if (DepthSurface) return DepthSurface;
  auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(VideoManager);
  if (!video || !video->GetDevice()) return nullptr;
  // The depth surface must cover the whole preview target; a device whose
  // largest texture is smaller still gets one of the target's size, which
  // render-target depth surfaces are not limited by.
  std::uint32_t w = 0, h = 0;
  VideoManager->GetMaxTextureSize(&w, &h);
  // A 2048 maximum gives 2048, 8192 is cut to 4096 and 512 is raised to 1024.
  w = std::max(std::min(w, 4096u), kPreviewTargetSize);
  h = std::max(std::min(h, 4096u), kPreviewTargetSize);
  // 16-bit depth, no multisampling, discardable contents; on failure it stays null and the next
  // call tries again.
  if (video->GetDevice()->CreateDepthStencilSurface(w, h, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &DepthSurface,
                                                    nullptr) != D3D_OK)
    DepthSurface = nullptr;
  return DepthSurface;
}

void WorkPlace::BuildDepthMesh() {
  // 16-bit indices reach 65536 vertices and 250 x 250 is 62500; n of at least 2 keeps the n - 1
  // divisions below from dividing by 0.
  const std::uint32_t n = std::clamp(Application->GetDepthMeshGridSize(), 2u, 250u);
  ReleaseReference(DepthMeshVertices);
  ReleaseReference(DepthMeshIndices);
  DepthMeshSize = 0;
  const std::uint32_t cells = (n - 1) * (n - 1);
  // Two 4-byte floats per vertex and six 2-byte indices per cell: n = 3 gives 9 vertices in 72
  // bytes and 4 cells in 48 bytes.
  if (VideoManager->CreateVertexBuffer(n * n * 8, &DepthMeshVertices) < 0 || !DepthMeshVertices ||
      VideoManager->CreateIndexBuffer(cells * 6 * 2, 1, &DepthMeshIndices) < 0 || !DepthMeshIndices) {
    // Either failure drops both buffers and leaves the size 0, so the getters try again on their
    // next call.
    ReleaseReference(DepthMeshVertices);
    ReleaseReference(DepthMeshIndices);
    return;
  }
  void* data = nullptr;
  if (DepthMeshVertices->Lock(0, 0, &data) >= 0 && data) {
    float* v = static_cast<float*>(data);
    // Vertex i * n + j sits at (j, i) / (n - 1), so with n = 3 vertex 4 is (0.5, 0.5).
    for (std::uint32_t i = 0; i < n; ++i)
      for (std::uint32_t j = 0; j < n; ++j) {
        *v++ = static_cast<float>(j) / static_cast<float>(n - 1);
        *v++ = static_cast<float>(i) / static_cast<float>(n - 1);
      }
    DepthMeshVertices->Unlock();
  }
  if (DepthMeshIndices->Lock(0, 0, &data) >= 0 && data) {
    auto* k = static_cast<std::uint16_t*>(data);
    for (std::uint32_t i = 0; i + 1 < n; ++i)
      for (std::uint32_t j = 0; j + 1 < n; ++j) {
        // Each cell gives triangles (a, b, c) and (a, c, d); with n = 3, row 1, column 0 gives a
        // 3, b 4, c 7, d 6.
        const std::uint16_t a = static_cast<std::uint16_t>(i * n + j), b = static_cast<std::uint16_t>(a + 1);
        const std::uint16_t c = static_cast<std::uint16_t>(a + n + 1), d = static_cast<std::uint16_t>(a + n);
        for (std::uint16_t index : {a, b, c, a, c, d}) *k++ = index;
      }
    DepthMeshIndices->Unlock();
  }
  DepthMeshSize = n;
}

// A missing vertex or index buffer makes either getter rebuild both.
_VlxVertexBuffer* WorkPlace::GetDepthMeshVertices() {
  if (!DepthMeshVertices) BuildDepthMesh();
  return DepthMeshVertices;
}

_VlxIndexBuffer* WorkPlace::GetDepthMeshIndices() {
  if (!DepthMeshIndices) BuildDepthMesh();
  return DepthMeshIndices;
}

void WorkPlace::SetPreviewMode(std::int32_t mode) {
  PreviewMode = mode;
  // Only switches into full screen; choosing another mode later does not switch back here.
  if (mode == kModeNVidia && !Application->IsFullscreen()) Application->ToggleFullscreen();
}

std::int32_t WorkPlace::GetEffectivePreviewMode() const {
  if (ImagesPanelOpen) return PreviewMode;
  if (GenerationPanelOpen) return GenerationPreviewMode;
  return kModeFlat;
}

int WorkPlace::IsLayerSelected(const ConvertInfo::Layer* layer) const {
  return std::find(Selection.begin(), Selection.end(), layer) != Selection.end();
}

void WorkPlace::SetLayerSelected(ConvertInfo::Layer* layer, int selected) {
  // The re-fit runs on every call while a surface is selected, even when the selection does not
  // change.
  if (SelectedSurface && !Selection.empty()) Model->FitLayerToPhoto(Selection[0], nullptr);
  const auto at = std::find(Selection.begin(), Selection.end(), layer);
  if (!selected) {
    if (at != Selection.end()) Selection.erase(at);
  } else if (at == Selection.end()) {
    Selection.push_back(layer);
  }
}

void WorkPlace::SetSelectedSurface(ConvertInfo::Surface* surface) {
  if (!Selection.empty() && SelectedSurface) {
    // Leaving an edited surface resets a replacing layer's frame angle to 0; any other layer is
    // re-fitted to the photo only if its surface was moved.
    if (Selection[0]->SurfacesType == ConvertInfo::kSurfacesReplacing)
      FrameAngle = 0.0f;
    else if (SurfaceMoved)
      Model->FitLayerToPhoto(Selection[0], nullptr);
  }
  SurfaceMoved = 0;
  SelectedSurface = surface;
}

int WorkPlace::IsReplacingSurfaceSelected() const {
  if (!SelectedSurface) return 0;
  // The owning layer is looked up in the model, not taken from the selection.
  const ConvertInfo::Layer* layer = Model->FindLayerOfSurface(SelectedSurface);
  return layer && layer->SurfacesType == ConvertInfo::kSurfacesReplacing;
}

int WorkPlace::IsFrameShown() const {
  if (PrintPanelOpen) return 1;
  // The frame shows with the print panel open or with layers selected but no surface; otherwise,
  // with no layer selected, it stays hidden.
  if (!Selection.empty() && !SelectedSurface) return 1;
  if (!SelectedSurface || Selection.empty()) return 0;
  // With a surface selected, the frame shows unless it is the first selected layer's
  // Surfaces->Next, in which case only a replacing layer shows it.
  if (SelectedSurface != Selection[0]->Surfaces->Next) return 1;
  return Selection[0]->SurfacesType == ConvertInfo::kSurfacesReplacing;
}

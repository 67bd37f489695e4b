// The work area of the main window: the project's layers shown flat, in
// stereo or in depth, with the photo outline and the selection frame.
// Runs on the main thread inside the application's render lock.
//
// Content units: every view shows a content rectangle W x H with its
// origin at the top-left corner and y downward: the photo in millimetres,
// the edited layer's pixels in the surface view, the printer page in
// tenths of a millimetre in the print view.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/VlxMatrix.h"
#include "framework/VlxVector3.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoHost.h"
#include "platform/win32/BaseTypes.h"
#include "ui/AppWorkPlace.h"

class VlxBaseVideoManager;
class WorkPlaceHost;
class LineRender;
class NVidiaStereoSurface;
class _VlxEffect;
class _VlxTexture;
class _VlxVertexBuffer;
class _VlxIndexBuffer;
struct IDirect3DSurface9;

class WorkPlace : public AppWorkPlace {
 public:
  // Preview modes.
  enum : std::int32_t {
    kModeFlat = 0,
    kModeLayersMove = 1,
    kModeAnaglyph = 2,
    kModeParallel = 3,
    kModeCross = 4,
    kModeStereoscope = 5,
    kMode3D = 6,
    kModeNVidia = 7,
    kModeMultiMonitor = 8,
  };
  // The side panels' width and the bottom bar's height in pixels.
  static constexpr std::uint32_t kPanelWidth = 382;
  static constexpr std::uint32_t kBottomBarHeight = 24;
  static constexpr std::uint32_t kPreviewTargetSize = 1024;

  // One zoomable view.
  struct ViewRecord {
    float Scale = 1.3f;       // fitted content extent multiple: larger shows smaller
    VlxVector3 Pan{0, 0, 0};  // added to content coordinates before centring
    VlxVector3 PanAnchor{0, 0, 0};
  };

  // Members as in their initial state, then Init. Neither pointer is owned.
  WorkPlace(WorkPlaceHost* application, VlxBaseVideoManager* videoManager);
  ~WorkPlace() override;
  WorkPlace(const WorkPlace&) = delete;
  WorkPlace& operator=(const WorkPlace&) = delete;

  // ---- life (WorkPlace.cpp) ----
  // Makes the line renderer and loads the three effects; load failures are
  // not reported (drawing skips what is missing). Returns 1.
  int Init();
  // Frees every device resource and owned object; each missing one is
  // skipped. Returns 1.
  int Release();
  virtual void ClearSelection();
  // Pass loss and reset on to the line renderer, the stereo surface and the
  // effects; loss also frees the preview targets, which their next use makes
  // again. Both return 0.
  HRESULT OnLostDevice() override;
  HRESULT OnResetDevice() override;
  void ReleasePreviewTargets();
  // Made on first use; null when the device refuses.
  _VlxTexture* GetPreviewTarget();
  IDirect3DSurface9* GetDepthSurface();
  // The depth-mesh grid of the host's size n: n x n vertices (x, y) in
  // 0..1 and 6 (n - 1)^2 16-bit indices. Made when missing.
  void BuildDepthMesh();
  _VlxVertexBuffer* GetDepthMeshVertices();
  _VlxIndexBuffer* GetDepthMeshIndices();

  // Cursors of the work area (null where one could not be loaded). Sizing:
  // 0 NW-SE, 1 N-S, 2 NE-SW, 3 W-E. Rotation: along the top, the top-right
  // corner, the right side ... clockwise to the top-left corner.
  HCURSOR GetMoveCursor() const { return MoveCursor; }
  HCURSOR GetSizeCursor(int i) const { return SizeCursors[i & 3]; }
  HCURSOR GetRotateCursor(int i) const { return RotateCursors[i & 7]; }
  HCURSOR GetPanCursor() const { return PanCursor; }
  HCURSOR GetDepthCursor() const { return DepthCursor; }

  // ---- state the GUI sets ----
  // Mode 7 while windowed switches to full screen.
  void SetPreviewMode(std::int32_t mode);
  std::int32_t GetPreviewMode() const override { return PreviewMode; }
  void SetGenerationPreviewMode(std::int32_t mode) { GenerationPreviewMode = mode; }
  std::int32_t GetGenerationPreviewMode() const { return GenerationPreviewMode; }
  void SetImagesPanelOpen(int open) { ImagesPanelOpen = open; }
  int IsImagesPanelOpen() const override { return ImagesPanelOpen; }
  void SetGenerationPanelOpen(int open) { GenerationPanelOpen = open; }
  int IsGenerationPanelOpen() const { return GenerationPanelOpen; }
  void SetPrintPanelOpen(int open) { PrintPanelOpen = open; }
  int IsPrintPanelOpen() const { return PrintPanelOpen; }
  // The images panel's mode while it is open, else the generation panel's
  // while that is open, else 0.
  std::int32_t GetEffectivePreviewMode() const;
  void SetAnimationPhase(float phase) { AnimationPhase = phase; }
  float GetAnimationPhase() const { return AnimationPhase; }
  void SetAnimationSpeed(float speed) { AnimationSpeed = speed; }
  float GetAnimationSpeed() const { return AnimationSpeed; }
  void ResetAnimationDirection() { AnimationDirection = 1; }
  void SetSurfaceOverlayOpacity(float opacity) { SurfaceOverlayOpacity = opacity; }
  float GetSurfaceOverlayOpacity() const { return SurfaceOverlayOpacity; }
  void ResetOrbit() { OrbitAngles = VlxVector3(0, 0, 0); }
  void SetOrbitAngles(const VlxVector3& angles) { OrbitAngles = angles; }
  void ResetFrameAngle() { FrameAngle = 0.0f; }

  // ---- selection ----
  const std::vector<ConvertInfo::Layer*>& GetSelectedLayers() const { return Selection; }
  int IsLayerSelected(const ConvertInfo::Layer* layer) const;
  // With a surface selected, re-fits the first selected layer first.
  void SetLayerSelected(ConvertInfo::Layer* layer, int selected);
  void ClearLayerSelection() { std::vector<ConvertInfo::Layer*>().swap(Selection); }
  ConvertInfo::Surface* GetSelectedSurface() override { return SelectedSurface; }
  void SetSelectedSurface(ConvertInfo::Surface* surface);
  int IsReplacingSurfaceSelected() const;
  int IsFrameShown() const;

  // ---- views and matrices (WorkPlaceView.cpp) ----
  // Back buffer less the side panels (unless the menu floats) and the bar.
  void GetWorkAreaSize(std::uint32_t* width, std::uint32_t* height) const;
  // The view that zoom and pan change now.
  ViewRecord& GetActiveView();
  ViewRecord& GetDefaultView() { return DefaultView; }
  ViewRecord& GetSurfaceView() { return SurfaceView; }
  ViewRecord& GetPrintView() { return PrintView; }
  ViewRecord& GetOrbitView() { return OrbitView; }
  // 1 while a surface of a layer that is not replacing is edited.
  int IsSurfaceViewActive() const;
  // 1 in effective mode 6 outside the print and surface views.
  int IsOrbitViewActive() const;
  // W x H of the current view's content (0 x 0 when there is none).
  void GetContentSize(float* width, float* height) const;
  // (x, y) -> (x, H - y).
  void GetWorldMatrix(VlxMatrix* out) const;
  // aspect and extent may be null.
  void GetViewMatrix(VlxMatrix* out, float* aspect, float* extent) const;
  // Identity in the flat views (x mirrored for head 1); a perspective in
  // the 3D view.
  void GetProjectionMatrix(VlxMatrix* out, std::uint32_t head) const;
  // Maps the content rectangle onto a preview target's unit square.
  void GetTargetViewMatrix(VlxMatrix* out) const;
  // World x view: content to clip space in the flat views.
  void GetViewProjection(VlxMatrix* out) const;
  // Pixel of the back buffer to clip space. window is unused.
  void ScreenToClipSpace(void* window, float x, float y, float* cx, float* cy) const;
  void ZoomIn();
  void ZoomOut();

  // ---- drawing (WorkPlaceRender.cpp) ----
  // Draws the work area for head 0 or 1 inside a begun scene.
  void Render(std::uint32_t head) override;
  // The four frame corners (top-left, top-right, bottom-right,
  // bottom-left) in content units, rotated by angle about the centre;
  // centre and size in fractions of the content.
  void GetHandlePositions(const VlxVector3& centre, const VlxVector3& size, float angle,
                          std::vector<VlxVector3>* out) const;

  // ---- input and the pitch-test sheet (WorkPlacePending.cpp until the
  // mouse gestures and the sheet are built) ----
  int MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  int IsMouseActionInProgress() override;
  void SetIgnoreMouse(int ignore) override;
  HRESULT GeneratePitchTest(int toFile) override;

 private:
  struct LayerPass;  // one pass of the photo view's layers
  void StepAnimation();
  void RenderPhotoView(std::uint32_t head, float extent);
  void RenderSurfaceView(float extent);
  void RenderPrintView();
  void RenderLayer(const LayerPass& pass, ConvertInfo::Layer* layer, std::uint32_t drawn);
  void ComposeEye(std::int32_t mode, std::uint32_t pass, float width, float height);
  void ComposeNVidiaEye(std::uint32_t pass, float width, float height);
  void DrawSelectionFrame(std::int32_t mode, float width, float height, float extent);
  void DrawQuad(_VlxEffect* effect, const float* planes, const VlxMatrix* planeSpace);
  void DrawHandles(const VlxVector3& centre, const VlxVector3& size, float angle, float handle);
  void GetPhotoSize(float* width, float* height) const;

  WorkPlaceHost* Application;
  ConvertInfo* Model;
  VlxBaseVideoManager* VideoManager;
  LineRender* Lines = nullptr;
  _VlxEffect* ImageEffect = nullptr;
  _VlxEffect* AnaglyphEffect = nullptr;
  _VlxEffect* StereoscopeEffect = nullptr;
  HCURSOR MoveCursor = nullptr;
  HCURSOR SizeCursors[4] = {};
  HCURSOR RotateCursors[8] = {};
  HCURSOR PanCursor = nullptr;
  HCURSOR DepthCursor = nullptr;
  _VlxVertexBuffer* DepthMeshVertices = nullptr;
  _VlxIndexBuffer* DepthMeshIndices = nullptr;
  std::uint32_t DepthMeshSize = 0;
  int SurfaceMoved = 0;
  NVidiaStereoSurface* StereoSurface = nullptr;
  ViewRecord DefaultView, SurfaceView, PrintView, OrbitView;
  float FrameAngle = 0.0f;
  _VlxTexture* PreviewTarget = nullptr;
  IDirect3DSurface9* DepthSurface = nullptr;
  std::vector<ConvertInfo::Layer*> Selection;
  ConvertInfo::Surface* SelectedSurface = nullptr;
  float AnimationPhase = 0.0f;
  float AnimationSpeed = 1.0f;
  std::int32_t AnimationDirection = 1;
  float SurfaceOverlayOpacity = 0.5f;
  std::int32_t PreviewMode = 0;
  int ImagesPanelOpen = 0;
  std::int32_t GenerationPreviewMode = 0;
  int GenerationPanelOpen = 0;
  int PrintPanelOpen = 0;
  VlxVector3 OrbitAngles{0, 0, 0};
};

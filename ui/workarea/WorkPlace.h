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
#include <memory>
#include <vector>

#include "framework/VlxMatrix.h"
#include "framework/VlxVector3.h"
#include "model/ConvertInfo.h"
#include "convert/ResultFile.h"
#include "model/ConvertInfoHost.h"
#include "platform/win32/BaseTypes.h"
#include "render/VlxVideoManagerOwner.h"
#include "ui/workarea/AppWorkPlace.h"

class HistoryGroup;
class PitchTestRender;
class VlxBaseVideoManager;
class WorkPlaceHost;
class LineRender;
class NVidiaStereoSurface;
class _VlxEffect;
class _VlxTexture;
class _VlxVertexBuffer;
class _VlxIndexBuffer;
struct IDirect3DSurface9;

// The NVIDIA stereo surface reaches the device through the work area's
// video manager.
class WorkPlace : public AppWorkPlace, private VlxVideoManagerOwner {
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
  // Where the frame angle lives, for undo steps that store it back.
  float* GetFrameAngleTarget() { return &FrameAngle; }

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
  // In the pair modes (3, 4) the photo rectangle stands for the pair's
  // page as the generation writes it. For picture 0 (left-hand) or 1: the
  // world matrix that lays the photo onto that picture's place on the page,
  // and the eye it shows (0 left, 1 right). 1, or 0 outside the pair modes
  // or without a photo (nothing set).
  int GetPairPicturePlacement(std::uint32_t picture, VlxMatrix* placement, std::uint32_t* eye) const;
  // World x view: content to clip space in the flat views.
  void GetViewProjection(VlxMatrix* out) const;
  // Pixel of the back buffer to clip space. window is unused.
  void ScreenToClipSpace(void* window, float x, float y, float* cx, float* cy) const;
  // The active view's scale times or over 1.3 (the content gets smaller or
  // larger); the 3D view stays within 1.3^-4..1.3^4, the flat views within
  // 1.3^-16..1.3^12.
  void ZoomIn();
  void ZoomOut();

  // ---- input (WorkPlaceInput.cpp, WorkPlaceHitTest.cpp) ----
  // Gestures (DragKind); the hit test returns the same codes.
  enum : std::int32_t {
    kDragNone = 0,
    kDragPan = 1,
    kDragMove = 2,
    kDragScale = 3,
    kDragRotate = 4,
    kDragDepth = 5,
    kDragOrbit = 6,
  };
  // The cursor the last UpdateCursor chose (headless runs have no cursor
  // handles to compare): none (left as it was), pan, move, depth, sizing
  // kCursorSize + 0..3 (the order of GetSizeCursor), rotation
  // kCursorRotate + 0..7 (the order of GetRotateCursor).
  enum : std::int32_t {
    kCursorUnchanged = 0,
    kCursorPan = 1,
    kCursorMove = 2,
    kCursorDepth = 3,
    kCursorSize = 10,
    kCursorRotate = 20,
  };
  // The state of one dragged item at the press.
  struct DragSnapshot {
    VlxVector3 RelativePosition;  // centre in the frame's axes, 0..1 across it
    VlxVector3 RelativeSize;      // size / frame size on each axis
    VlxVector3 SavedPosition;     // Position, or a canvas surface's CanvasPosition
    VlxVector3 SavedSize;         // Scale, or CanvasSize
    float SavedRotation = 0.0f;   // Rotation, or CanvasRotation
  };

  // A mouse or key message of the main window that the GUI did not take:
  // 1 for the key-up of Alt, else 0. Moves, scales and rotates the
  // selection, picks depths, pans, orbits, zooms and nudges; every
  // finished drag that changed the project is recorded as one undo step.
  int MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  // One step of the gesture in progress at q (content units; a clip point
  // while orbiting; the pan point while panning). Values that would not be
  // finite are never stored.
  void UpdateDrag(const VlxVector3& q);
  // The gesture a left press at q would start (0, 2, 3, 4, 5 or 6) and,
  // for 3, the corner handle (0 top-left, clockwise); handle may be null.
  std::int32_t HitTestFrame(const VlxVector3& q, std::int32_t* handle);
  // The topmost enabled layer under q in the photo view, or null.
  ConvertInfo::Layer* HitTestLayer(const VlxVector3& q);
  // Sets the cursor that announces what a press at q would do.
  void UpdateCursor(const VlxVector3& q);
  // Sets the first selected (height-map) layer's depth from its height map
  // under q (photo millimetres); nothing outside the layer.
  void PickDepth(const VlxVector3& q);
  // In the pair modes a point over the left-hand picture addresses the
  // photo: the point taken back through that picture's placement.
  VlxVector3 AdjustSideBySideX(const VlxVector3& point) const;
  std::int32_t GetDragKind() const { return DragKind; }
  int IsMouseActionInProgress() override { return DragKind != kDragNone; }
  // Set before each message: the mouse is over the GUI's top bar.
  void SetMouseOverTopBar(int over) { MouseOverTopBar = over; }
  void SetIgnoreMouse(int ignore) override { SetMouseOverTopBar(ignore); }
  float GetFrameAngle() const { return FrameAngle; }
  const VlxVector3& GetLastMouse() const { return LastMouse; }
  const VlxVector3& GetOrbitAngles() const { return OrbitAngles; }
  std::int32_t GetCursorChoice() const { return CursorChoice; }

  // ---- project preview (WorkPlacePreview.cpp) ----
  // Draws the project's enabled layers flat (each its first surface in the
  // layer's own rectangle) into a picture whose longer side is 150 pixels,
  // kept in the work area until FreeProjectPreview or the next render (the
  // old picture is freed first). Takes the render lock and a scene. S_OK
  // with the size set, or the device's failure (no picture, sizes 0).
  HRESULT RenderProjectPreview(std::int32_t* width, std::int32_t* height) override;
  void FreeProjectPreview() override { ProjectPreviewPixels.reset(); }
  // width x height pixels of 4 bytes (B, G, R, A), rows from the top; null
  // when there is none.
  const std::uint8_t* GetProjectPreviewPixels() const override { return ProjectPreviewPixels.get(); }
  static constexpr std::int32_t kProjectPreviewSide = 150;

  // ---- pitch-test sheet (WorkPlacePitchTest.cpp) ----
  // toFile 0: draws the sheet stretched over the photo rectangle with a
  // black outline, inside the caller's scene; 0. toFile 1: renders the
  // sheet tile by tile at 720 dpi and writes it (in the application's ICM
  // mode: RGB, or CMYK in two passes, 4 bytes a pixel) to the pitch test's
  // file, or to a fresh private temporary file when none is named; the
  // caller holds the render lock and a scene. A file of a queued print job
  // is refused with E_FAIL after the in-use message; any other failure
  // shows its message and returns its code. The model's pitch-test list
  // and the print panel's entry are replaced only after the file is
  // complete; a failure leaves the previous list and file alone.
  HRESULT GeneratePitchTest(int toFile) override;
  PitchTestRender* GetPitchTest() const { return PitchTest; }
  // The pitch-test page in file mode: 720 dpi pixels, tiles of the preview
  // target's height.
  struct PitchTestPage {
    std::uint32_t width, height;        // pixels
    std::uint32_t columns, rows;        // tiles
    std::uint32_t tile;                 // tile side
    std::uint32_t sheetWidth, sheetHeight;  // mm handed to the renderer
    std::uint32_t dpiX, dpiY;           // the result image's resolution
    std::int32_t colourMode;            // 1 RGB, 2 CMYK
  };
  // 0 when the project's photo or lens orientation gives no sheet.
  int GetPitchTestPage(std::uint32_t tile, PitchTestPage* page) const;
  // Renders the whole page into buffer (width x height pixels of 3 bytes
  // R, G, B, or 4 bytes C, M, Y, K ink), reporting progress through the
  // application after each tile. S_OK or the first failure.
  HRESULT RenderPitchTestPage(const PitchTestPage& page, std::uint8_t* buffer);

  // ---- drawing (WorkPlaceRender.cpp) ----
  // Draws the work area for head 0 or 1 inside a begun scene.
  void Render(std::uint32_t head) override;
  // The four frame corners (top-left, top-right, bottom-right,
  // bottom-left) in content units, rotated by angle about the centre;
  // centre and size in fractions of the content.
  void GetHandlePositions(const VlxVector3& centre, const VlxVector3& size, float angle,
                          std::vector<VlxVector3>* out) const;

 private:
  struct LayerPass;  // one pass of the photo view's layers
  void StepAnimation();
  void RenderPhotoView(std::uint32_t head, float extent);
  void RenderSurfaceView(float extent);
  void RenderPrintView();
  // The chosen result's copies on the page of W x H tenths of a
  // millimetre, clipped to the printable area inside the offsets (ox, oy).
  void RenderPrintCopies(float W, float H, float ox, float oy);
  // One enabled layer; `order` is its place among the enabled layers in
  // the project's order (the 3D view sets each later one a step nearer).
  void RenderLayer(const LayerPass& pass, ConvertInfo::Layer* layer, std::uint32_t order);
  // `texture` repeated across x down times over the W x H photo rectangle
  // (under the current world matrix).
  void DrawPhotoBackground(_VlxTexture* texture, float W, float H, float across, float down);
  void ComposeEye(std::int32_t mode, std::uint32_t pass, float width, float height);
  // Mode 7: the eye's picture of the preview target into its half of the
  // stereo surface (made on first use), which pass 1 stretches onto the
  // back buffer.
  void ComposeNVidiaEye(std::uint32_t pass, float width, float height);
  VlxBaseVideoManager* GetVideoManager() const override { return VideoManager; }
  void DrawSelectionFrame(std::int32_t mode, float width, float height, float extent);
  void DrawQuad(_VlxEffect* effect, const float* planes, const VlxMatrix* planeSpace);
  void DrawHandles(const VlxVector3& centre, const VlxVector3& size, float angle, float handle);
  // The handles and the frame's centre in back-buffer pixels, for the
  // control map of the tests that drive the program from outside.
  void NoteHandles(const VlxVector3& centre, const VlxVector3& size, float angle) const;
  void GetPhotoSize(float* width, float* height) const;

  // Input (WorkPlaceInput.cpp, WorkPlaceHitTest.cpp).
  struct DragItem {
    ConvertInfo::Layer* layer;      // a layer that moves by its own rectangle
    ConvertInfo::Surface* surface;  // or a replacing layer's surface (canvas)
    DragSnapshot snapshot;
  };
  struct MousePoints;
  MousePoints PointsOf(LPARAM lParam) const;
  void OnLeftButtonDown(const MousePoints& m);
  void OnLeftButtonUp();
  void OnMiddleButtonDown(const MousePoints& m);
  void OnKey(UINT message, WPARAM key);
  void Nudge(float dx, float dy);
  void StartFrameDrag(std::int32_t kind, std::int32_t handle, const VlxVector3& point);
  void RecordFrameDrag();
  void CollectDragItems(std::vector<DragItem>* items) const;
  void StepRotate(const VlxVector3& q);
  void StepMove(const VlxVector3& q);
  void StepScale(const VlxVector3& q);
  void StepPan(const VlxVector3& q);
  // The angle of the frame that scaling and its cursors follow.
  float GetScaleFrameAngle() const;
  // Content units one back-buffer pixel covers in the flat views.
  float GetUnitsPerPixel() const;
  void ShowCursor(std::int32_t choice, HCURSOR cursor);
  int IsSingleHeightMapPick() const;
  // Print view: 2 when q lies on the chosen result's copies and they may
  // move, else 0.
  std::int32_t HitTestPrintCopies(const VlxVector3& q);
  void StepPrintMove(const VlxVector3& q);

  // Preview (WorkPlacePreview.cpp): the top-left width x height texels of
  // the render target, rows of width x 4 bytes, through a system-memory
  // texture of the target's size. S_OK, or the first failing step's code.
  HRESULT ReadTargetPixels(_VlxTexture* target, std::uint32_t width, std::uint32_t height, std::uint8_t* out);
  // Pitch test (WorkPlacePitchTest.cpp).
  HRESULT DrawPitchTestPreview();
  HRESULT WritePitchTestSheet(const PitchTestPage& page, const std::uint8_t* buffer, const char* path);
  void ShowPitchTestError(HRESULT hr);
  // The finished sheet becomes the model's pitch-test list (the old one
  // and its temporary file go), fitted to the printer as one undo step,
  // and the print panel's entry.
  void ReplacePitchTestList(const PitchTestPage& page, const std::uint8_t* buffer, const char* path, bool temporary);
  // The image's preview texture from the finished page (nearest page pixel
  // of each preview texel); S_OK or the texture's failure.
  HRESULT UpdateResultPreview(ResultFile::Image* image, const PitchTestPage& page, const std::uint8_t* buffer);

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
  // Drag state.
  VlxVector3 DragStartValue{0, 0, 0};
  VlxVector3 DragStartSize{0, 0, 0};
  float DragStartRotation = 0.0f;
  VlxVector3 DragLast{0, 0, 0};
  VlxVector3 DragStartMouse{0, 0, 0};
  std::int32_t DragHandle = 0;
  float DragStartFrameAngle = 0.0f;
  float DragStartDepth = 0.0f;
  std::int32_t DragKind = kDragNone;
  int SpaceHeld = 0;
  int MouseOverTopBar = 0;
  VlxVector3 LastMouse{0, 0, 0};
  std::vector<DragItem> DragItems;
  std::int32_t CursorChoice = kCursorUnchanged;
  std::unique_ptr<std::uint8_t[]> ProjectPreviewPixels;
  PitchTestRender* PitchTest = nullptr;
};

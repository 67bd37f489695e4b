// The work area's tests: a host double over a real device on llvmpipe,
// with the shared resources the application makes at start-up and the
// effects read from the enciphered assets, and a project model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/NovarConvertHost.h"
#include "framework/VlxPrinter.h"
#include "model/ConvertInfo.h"
#include "model/HistoryElement.h"
#include "model/HistoryGroup.h"
#include "model/ModelTestSupport.h"
#include "render/RenderTestSupport.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceGUI.h"
#include "ui/workarea/WorkPlaceHost.h"

// The GUI's side of the work area: selection goes straight to the work
// area with an element that undoes it; the rest answers from fields and
// records what was asked.
class TestWorkPlaceGUI : public WorkPlaceGUI, public HistoryElementTemplateCB {
 public:
  // Undo writes the negation of `selected`, so a 1 becomes 0 and a 0 becomes 1, and Redo writes
  // `selected` again. ChangesProject reports 0 for this element.
  class SelectionElement : public HistoryElement {
   public:
    SelectionElement(WorkPlace* wp, ConvertInfo::Layer* layer, int selected)
        : wp(wp), layer(layer), selected(selected) {}
    void Undo() override { wp->SetLayerSelected(layer, !selected); }
    void Redo() override { wp->SetLayerSelected(layer, selected); }
    std::int32_t ChangesProject() override { return 0; }
    WorkPlace* wp;
    ConvertInfo::Layer* layer;
    int selected;
  };

  // Every call is expected to be exclusive, and a failed EXPECT_EQ does not stop the method. The 1
  // or 0 it returns tells the caller whether anything changed.
  int SelectLayer(HistoryGroup* step, ConvertInfo::Layer* layer, int selected, int exclusive) override {
    EXPECT_EQ(exclusive, 1);
    // When the layer is already in the asked state, neither the work area nor the step is touched.
    // No undo element is added for a change that did not happen.
    if (wp->IsLayerSelected(layer) == selected) return 0;
    wp->SetLayerSelected(layer, selected);
    // The element is added only after the work area has changed. With a null step the change is
    // made but cannot be undone.
    if (step) step->Append(std::make_unique<SelectionElement>(wp, layer, selected));
    return 1;
  }
  // Only whole refreshes are expected, so `changed` must be null. Tests read the count.
  void RefreshDepthBoxes(GUIDepthEditBox* changed) override {
    EXPECT_EQ(changed, nullptr);
    ++depthRefreshes;
  }
  // `count` is always written, while `fromSettings` is optional and skipped when null. The answer
  // is always 1.
  int GetPrintCopiesX(std::int32_t* count, std::int32_t* fromSettings) override {
    *count = copiesX;
    if (fromSettings) *fromSettings = copiesFromSettings;
    return 1;
  }
  int GetPrintCopiesY(std::int32_t* count, std::int32_t* fromSettings) override {
    *count = copiesY;
    if (fromSettings) *fromSettings = copiesFromSettings;
    return 1;
  }
  int IsPrintCenterXChecked() const override { return centreX; }
  int IsPrintCenterYChecked() const override { return centreY; }
  int GetPitchTestType() const override { return pitchTestType; }
  void ShowGenerateProcessingDialog() override { ++processingShown; }
  void HideGenerateProcessingDialog() override { ++processingHidden; }
  // A null title is stored as an empty string; the text is stored as it is given.
  void ShowMessage(const char* title, const char* text) override { messages.push_back({title ? title : "", text}); }
  // The GUI double serves as its own history callback, so values that undo or redo restore end up
  // in `restored`.
  HistoryElementTemplateCB* GetHistoryCallback() override { return this; }
  // Each pair holds the kind and whether it came from a redo, in the order they arrived. The
  // element itself is not kept.
  void OnValueRestored(std::int32_t kind, std::int32_t isRedo, HistoryElement* element) override {
    (void)element;
    restored.push_back({kind, isRedo});
  }

  // Set by WorkPlaceTestBase::MakeWorkPlace once the work area exists. SelectLayer dereferences
  // it, so it must be set before any selection.
  WorkPlace* wp = nullptr;
  int depthRefreshes = 0;
  // By default one copy across and one down, and both are reported as coming from the settings.
  std::int32_t copiesX = 1, copiesY = 1, copiesFromSettings = 1;
  int centreX = 0, centreY = 0;
  int pitchTestType = 0;
  int processingShown = 0, processingHidden = 0;
  std::vector<std::pair<std::string, std::string>> messages;
  std::vector<std::pair<std::int32_t, std::int32_t>> restored;
};

// The engine's view of the application for the pitch-test renderer: the
// host's model and GUI double, effects from the enciphered assets.
class TestWorkPlaceConvertApplication : public NovarConvertApplication, public NovarConvertGUI {
 public:
  // `model` points at the host fixture's project info, so the engine and the work area see the
  // same model.
  TestWorkPlaceConvertApplication(VlxBaseVideoManager* video, ConvertInfo* model) : video(video), model(model) {}
  // Effects come from the same asset loader as the host's, and only enciphered requests are
  // expected.
  int CreateEffect(const char* file, _VlxEffect** out, int enciphered) override {
    EXPECT_EQ(enciphered, 1);
    *out = render_test::LoadEffectAsset(video, file);
    return 1;
  }
  // Whatever the first argument, the limit is 2048 by 2048.
  void GetMaxTextureSize(int, std::uint32_t* width, std::uint32_t* height) override { *width = *height = 2048; }
  const char* GetSettingsFile() override { return nullptr; }
  NovarConvertGUI* GetConvertGUI() override { return this; }
  ConvertInfo* GetConvertInfo() override { return model; }
  int GetAntialiasingEnable() override { return 1; }
  int GetICMMode() override { return 0; }
  int GetAnagliphType() override { return 0; }
  const char* GetTitle() override { return "Orvalen"; }
  VlxFont* GetFont() override { return nullptr; }
  std::uint32_t GetGenerationType() override { return 0; }
  void ShowMessage(const char*, const char*) override {}
  int GetPitchDecimals() override { return 1; }

  VlxBaseVideoManager* video;
  ConvertInfo* model;
};

// These are the resources the application makes at start-up, built once in the constructor and
// released in the destructor. The public fields are switches that tests set and counters or logs
// that tests read.
class TestWorkPlaceHost : public WorkPlaceHost {
 public:
  // `model` is declared before `convertApplication`, so it is built first and `&model.info`
  // already points at a constructed member.
  explicit TestWorkPlaceHost(VlxBaseVideoManager* video) : video(video), convertApplication(video, &model.info) {
    // Each vertex has five floats: position x, y, z, then texture u, v. The four corners come in
    // the order (0,0), (0,1), (1,0), (1,1), with u and v equal to x and y. That makes 20 floats,
    // or 80 bytes.
    const float quad[20] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    // When the buffer cannot be created, `quadBuffer` stays null and GetQuadVertexBuffer hands
    // that null on.
    if (video->CreateVertexBuffer(sizeof quad, &quadBuffer) >= 0) {
      void* data = nullptr;
      // In Direct3D 9 style, an offset of 0 and a size of 0 lock the whole buffer.
      quadBuffer->Lock(0, 0, &data);
      std::memcpy(data, quad, sizeof quad);
      quadBuffer->Unlock();
    }
    // Position: three floats; texture coordinate 0: two floats.
    const VlxVertexElement b[] = {{0, 0, D3DDECLTYPE_FLOAT3 + 1, 0, 0, 0},
                                  {0, 12, D3DDECLTYPE_FLOAT2 + 1, 0, D3DDECLUSAGE_TEXCOORD + 1, 0},
                                  VlxVertexElementEnd()};
    // When creation fails, the declaration pointer stays null, as its initialiser set it.
    video->CreateVertexDeclaration(b, &quadDeclaration);
    // The depth mesh: stream 0 the grid's two floats, stream 1 one height.
    const VlxVertexElement a[] = {{0, 0, D3DDECLTYPE_FLOAT2 + 1, 0, D3DDECLUSAGE_POSITION + 1, 0},
                                  {1, 0, D3DDECLTYPE_FLOAT1 + 1, 0, D3DDECLUSAGE_TEXCOORD + 1, 0},
                                  VlxVertexElementEnd()};
    // The mesh's grid positions come from stream 0 and its heights from stream 1, so the two can
    // be bound separately.
    video->CreateVertexDeclaration(a, &meshDeclaration);
    // LoadEffectAsset's result is stored as is, so a failed load leaves these pointers null.
    depthMap = render_test::LoadEffectAsset(video, "Effects/DepthMap.fx");
    transparentBG = render_test::LoadEffectAsset(video, "Effects/TransparentBG.fx");
    // Both textures have a single opaque colour, since the top byte is alpha in ARGB. Even the 2x2
    // checker repeats one value.
    white = MakeSolidTexture(1, 1, 0xFFFFFFFF);
    checker = MakeSolidTexture(2, 2, 0xFFC0C0C0);
  }
  // The destructor releases each resource it holds once and skips null ones.
  // WorkPlaceTestBase::TearDown destroys the work area before the host, so nothing still uses them
  // at this point.
  ~TestWorkPlaceHost() override {
    for (VlxBaseObject* o : std::initializer_list<VlxBaseObject*>{quadBuffer, quadDeclaration, meshDeclaration, depthMap,
                                                                   transparentBG, white, checker})
      if (o) o->Release();
  }

  // A managed texture of one colour (ARGB).
  _VlxTexture* MakeSolidTexture(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    // The pixel count is computed in size_t, so w*h cannot wrap in 32 bits.
    return MakeTexture(w, h, std::vector<std::uint32_t>(std::size_t(w) * h, argb));
  }
  // `argb` must hold at least w*h values, row by row with the top row first. The texture has one
  // mip level. A failed creation returns null, while a failed lock returns the texture with its
  // contents unwritten.
  _VlxTexture* MakeTexture(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& argb) {
    _VlxTexture* t = nullptr;
    if (video->CreateTexture(w, h, 1, VLX_FMT_A8R8G8B8, &t, 0) < 0 || !t) return nullptr;
    VlxLockedRect lr{};
    if (t->LockRect(0, &lr, nullptr) >= 0) {
      for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(lr.bits) + std::size_t(y) * lr.pitch, &argb[std::size_t(y) * w], w * 4);
      t->UnlockRect(0);
    }
    return t;
  }

  ConvertInfo* GetConvertInfo() override { return &model.info; }
  // Unlike the engine's double, a failed load is reported as E_FAIL, so the work area can see it.
  HRESULT CreateEffect(const char* file, _VlxEffect** out, int enciphered) override {
    EXPECT_EQ(enciphered, 1);
    *out = render_test::LoadEffectAsset(video, file);
    return *out ? 0 : E_FAIL;
  }
  _VlxVertexBuffer* GetQuadVertexBuffer() override { return quadBuffer; }
  _VlxVertexDeclaration* GetQuadDeclaration() override { return quadDeclaration; }
  _VlxVertexDeclaration* GetDepthMeshDeclaration() override { return meshDeclaration; }
  _VlxEffect* GetTransparentBGEffect() override { return transparentBG; }
  _VlxEffect* GetDepthMapEffect() override { return depthMap; }
  _VlxTexture* GetCheckerTexture() override { return checker; }
  _VlxTexture* GetWhiteTexture() override { return white; }
  std::int32_t GetAnagliphType() override { return anagliphType; }
  std::uint32_t GetDepthMeshGridSize() override { return meshGridSize; }
  // The handle is a non-null placeholder value and never a real module.
  HINSTANCE GetInstance() override { return reinterpret_cast<HINSTANCE>(1); }
  int IsFloatingMenu() override { return floatingMenu; }
  int IsShowTransparentBackground() override { return showTransparentBackground; }
  int IsFullscreen() override { return fullscreen; }
  void ToggleFullscreen() override {
    fullscreen = !fullscreen;
    ++toggles;
  }
  float GetFrameTime() override { return frameTime; }
  // With `printer` set, the page comes from it in tenths of a millimetre and the answer is 1.
  // Otherwise the fields are used and the answer is `hasPrinter`. GetContentSize treats a 0 answer
  // as a page of zero size.
  int GetPrinterPage(std::int32_t* w, std::int32_t* h, std::int32_t* ox, std::int32_t* oy) override {
    if (printer) {  // a real printer's page, as the application gives it
      *w = static_cast<std::int32_t>(printer->GetPhysicalWidthTenthsMm());
      *h = static_cast<std::int32_t>(printer->GetPhysicalHeightTenthsMm());
      *ox = static_cast<std::int32_t>(printer->GetPhysicalOffsetXTenthsMm());
      *oy = static_cast<std::int32_t>(printer->GetPhysicalOffsetYTenthsMm());
      return 1;
    }
    *w = pageWidth;
    *h = pageHeight;
    *ox = pageOffsetX;
    *oy = pageOffsetY;
    return hasPrinter;
  }
  WorkPlaceGUI* GetWorkPlaceGUI() override { return &gui; }
  History* GetHistory() override { return &model.history; }
  HWND GetMainWindow() override { return nullptr; }
  int IsAltPressed() override { return alt; }
  int IsCtrlPressed() override { return ctrl; }
  int IsShiftPressed() override { return shift; }
  int GetScaleShiftState() override { return scaleShift; }
  // `lockDepth` goes up and down with nesting and is back to 0 when the calls balance.
  // `lockEntries` only ever counts up.
  HRESULT EnterRenderLock() override {
    ++lockDepth;
    ++lockEntries;
    return 0;
  }
  HRESULT LeaveRenderLock() override {
    --lockDepth;
    return 0;
  }
  int GetICMMode() override { return icmMode; }
  const char* GetTitle() override { return "Orvalen"; }
  NovarConvertApplication* GetConvertApplication() override { return &convertApplication; }
  HRESULT OnRenderProgress(float fraction) override {
    progress.push_back(fraction);
    return 0;
  }
  // Adding logs +7 and removing logs -7, so a test can check both the order and the balance of the
  // calls.
  void AddPitchTestPrintType() override { printTypes.push_back(+7); }
  void RemovePitchTestPrintType() override { printTypes.push_back(-7); }
  // The answer is true only when the path equals `queuedPath` exactly.
  int IsPrintTaskQueued(const char* path) override { return queuedPath == path; }
  std::string GetTempFolder() override { return tempFolder; }
  VlxPrinter::Printer* GetCurrentPrinter() override { return printer; }
  // The image is written only when an out pointer is given.
  ResultFile* GetSelectedResultFile(ResultFile::Image** image) override {
    if (image) *image = selectedImage;
    return selectedList;
  }

  VlxBaseVideoManager* video;
  // The fixture supplies both the project info and the history that GetConvertInfo and GetHistory
  // return.
  ModelFixture model;
  TestWorkPlaceGUI gui;
  int alt = 0, ctrl = 0, shift = 0, scaleShift = 0;
  int lockDepth = 0, lockEntries = 0, icmMode = 0;
  TestWorkPlaceConvertApplication convertApplication;
  std::vector<float> progress;
  std::vector<int> printTypes;
  std::string queuedPath;
  std::string tempFolder = "/tmp";
  VlxPrinter::Printer* printer = nullptr;
  ResultFile* selectedList = nullptr;
  ResultFile::Image* selectedImage = nullptr;
  _VlxVertexBuffer* quadBuffer = nullptr;
  _VlxVertexDeclaration* quadDeclaration = nullptr;
  _VlxVertexDeclaration* meshDeclaration = nullptr;
  _VlxEffect* depthMap = nullptr;
  std::uint32_t meshGridSize = 16;
  _VlxEffect* transparentBG = nullptr;
  _VlxTexture* white = nullptr;
  _VlxTexture* checker = nullptr;
  std::int32_t anagliphType = 0;
  int floatingMenu = 0;
  int showTransparentBackground = 0;
  int fullscreen = 0;
  int toggles = 0;
  float frameTime = 0.0f;
  int hasPrinter = 1;
  // These numbers are used only when `printer` is null.
  std::int32_t pageWidth = 2100, pageHeight = 2970, pageOffsetX = 50, pageOffsetY = 60;
};

// A device with a back buffer of the given size, the host double and the
// work area over them; TearDown frees them in order.
class WorkPlaceTestBase : public ::testing::Test {
 protected:
  // Check wp afterwards: null when no device could be made.
  void MakeWorkPlace(std::uint32_t backWidth, std::uint32_t backHeight) {
    // If no device can be made, ASSERT_NE returns from this function early, leaving `host` and
    // `wp` null.
    video = render_test::MakeVideo(backWidth, backHeight);
    ASSERT_NE(video, nullptr);
    backBufferWidth = backWidth;
    backBufferHeight = backHeight;
    host = std::make_unique<TestWorkPlaceHost>(video);
    wp = std::make_unique<WorkPlace>(host.get(), video);
    // The GUI double is linked only after the work area exists, because SelectLayer calls into it.
    host->gui.wp = wp.get();
  }
  // Teardown runs in reverse of construction. The work area goes first because it uses the host
  // and the device. The host goes next because it releases its resources through the device. The
  // device is shut down last. After a failed MakeWorkPlace only null pointers are reset.
  void TearDown() override {
    wp.reset();
    host.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }

  // One frame of `head` on the back buffer cleared to `clear`, read back
  // (A8R8G8B8, rows top down).
  std::vector<std::uint32_t> RenderFrame(std::uint32_t head, std::uint32_t clear) {
    // The viewport is reset to the whole back buffer every frame. The colour is cleared to `clear`
    // and depth to 1.0 before the work area draws `head`.
    EXPECT_EQ(video->BeginScene(), 0);
    const D3DVIEWPORT9 vp{0, 0, backBufferWidth, backBufferHeight, 0, 1};
    video->SetViewport(&vp);
    video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, clear, 1.0f, 0);
    wp->Render(head);
    EXPECT_EQ(video->EndScene(), 0);
    IDirect3DSurface9* back = nullptr;
    // The pixels are read from back buffer 0. Release balances the reference that GetBackBuffer
    // adds.
    video->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    std::vector<std::uint32_t> px = render_test::ReadSurface(video->GetDevice(), back);
    back->Release();
    return px;
  }

  VlxVideoManagerDirectGraphics* video = nullptr;
  std::uint32_t backBufferWidth = 0, backBufferHeight = 0;
  std::unique_ptr<TestWorkPlaceHost> host;
  std::unique_ptr<WorkPlace> wp;
};

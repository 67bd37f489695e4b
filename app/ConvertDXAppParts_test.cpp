// The whole application in the test's process: the real model, work area,
// engine and GUI on llvmpipe with the program's own assets (linked beside
// the test program by the build), a project made, saved and opened again,
// frames drawn and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/ConvertDXAppTestSupport.h"
#include "app/RunningAppTestSupport.h"
#include "convert/ResultFile.h"
#include "framework/AesCipher.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxPrinterQueue.h"
#include "framework/VlxStringTable.h"
#include "framework/VlxTimer.h"
#include "model/ConvertInfoLayer.h"
#include "platform/d3d9/Direct3D9.h"
#include "render/RenderTestSupport.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "tests/support/RunProgram.h"
#include "ui/GUI.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/workarea/WorkPlace.h"

namespace {

constexpr int kWidth = RunningApp::kWidth, kHeight = RunningApp::kHeight;
// The work area's clear colour.
constexpr std::uint32_t kBackground = 0xCCCAB5;
// The colour of the test picture.
constexpr std::uint32_t kPicture = 0xE62814;

std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) { return px[std::size_t(y) * kWidth + x] & 0xFFFFFF; }

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

class ApplicationParts : public WholeProgramTest {
 protected:
  // A project of one picture, made and saved by the program itself.
  std::string MakeProject() {
    const std::string picture = data.dir.File("picture.png");
    char colour[32];
    std::snprintf(colour, sizeof colour, "xc:#%06X", kPicture);
    EXPECT_EQ(RunProgram({"convert", "-size", "140x90", colour, "-depth", "8", "PNG24:" + picture}).status, 0);
    const std::string project = data.dir.File("project.ovp");
    RunningApp maker("");
    EXPECT_GE(maker.created, 0);
    VlxFilesToOpen files;
    files.Add(VlxFileToOpen{picture});
    EXPECT_EQ(maker.app.AddFiles(files, AddFilesTarget{}, ConvertInfo::kLoadMergedOnly), 1);
    EXPECT_EQ(maker.app.SaveProject(project.c_str(), 1), 1);
    return project;
  }
};

TEST_F(ApplicationParts, AnOpenedProjectShowsThePanelsAndItsPictureAndSurvivesADeviceLoss) {
  const std::string project = MakeProject();
  RunningApp running(project);
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;

  // The real parts, wired to each other.
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  auto* workPlace = dynamic_cast<WorkPlace*>(app.GetWorkPlace());
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(workPlace, nullptr);
  ASSERT_NE(app.GetHistory(), nullptr);
  ASSERT_NE(app.GetModel(), nullptr);
  EXPECT_EQ(app.GetProjectFileName(), project);
  EXPECT_EQ(app.GetModel()->GetAllLayers().size(), 1u);
  EXPECT_FALSE(app.GetHistory()->IsModified());
  EXPECT_NE(gui->parametersPanel, nullptr);
  EXPECT_FALSE(gui->messageBox->visible) << "no message at a sound start";

  const std::vector<std::uint32_t> before = running.DrawSettledFrame();
  SavePicture(before, "opened-project.png");

  // The side panels: the skin covers the left 382 pixels with more than
  // one colour, none of it the work area's background.
  int panelBackground = 0;
  std::vector<std::uint32_t> panelColours;
  for (int y = 40; y < kHeight - 60; y += 7)
    for (int x = 4; x < 370; x += 5) {
      const std::uint32_t c = At(before, x, y);
      if (c == kBackground) ++panelBackground;
      if (panelColours.size() < 8 && std::find(panelColours.begin(), panelColours.end(), c) == panelColours.end())
        panelColours.push_back(c);
    }
  EXPECT_EQ(panelBackground, 0);
  EXPECT_GE(panelColours.size(), 4u);
  // The bottom bar spans the window's width.
  EXPECT_NE(At(before, kWidth - 20, kHeight - 10), kBackground);

  // The work area: the photo in the middle shows the picture, the corner
  // of the work area the background.
  const int cx = 382 + (kWidth - 382) / 2, cy = (kHeight - 24) / 2;
  EXPECT_TRUE(Near(At(before, cx, cy), kPicture, 2)) << std::hex << At(before, cx, cy);
  EXPECT_EQ(At(before, kWidth - 20, 100), kBackground) << std::hex << At(before, kWidth - 20, 100);

  // A lost device: the next frame resets it, and the same picture comes
  // back from the re-made resources.
  D3d9SimulateDeviceLoss(running.Device());
  for (int i = 0; i < 4 && (app.Frame(), app.IsDeviceLost() || running.Device()->TestCooperativeLevel() != D3D_OK);
       ++i) {
  }
  ASSERT_EQ(running.Device()->TestCooperativeLevel(), D3D_OK);
  const std::vector<std::uint32_t> after = running.DrawSettledFrame();
  SavePicture(after, "opened-project-after-reset.png");
  int differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += (before[i] & 0xFFFFFF) != (after[i] & 0xFFFFFF);
  EXPECT_EQ(differing, 0);
  // The render lock was left balanced: another thread can take it.
  std::thread other([&app] {
    app.EnterRenderLock();
    app.LeaveRenderLock();
  });
  other.join();
}

TEST_F(ApplicationParts, ALayeredDocumentBecomesAProjectOfItsLayersThatOpensAgain) {
  const std::string document = std::string(std::getenv("ORVALEN_FIXTURES")) + "/images/layers.psd";
  // Kept beside the build too, for looking at the program with a real
  // project.
  const std::string kept = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens/layers.ovp";
  std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
  std::size_t layers = 0;
  {
    RunningApp maker("");
    ASSERT_EQ(maker.created, 0);
    VlxFilesToOpen files;
    files.Add(VlxFileToOpen{document});
    AddFilesTarget target;
    target.Mode = AddFilesTarget::kGroupPerFile;
    ASSERT_EQ(maker.app.AddFiles(files, target, ConvertInfo::kLoadEachSublayer), 1);
    layers = maker.app.GetModel()->GetAllLayers().size();
    EXPECT_GE(layers, 2u);
    ASSERT_EQ(maker.app.SaveProject(kept.c_str(), 1), 1);
  }
  RunningApp running(kept);
  ASSERT_EQ(running.created, 0);
  EXPECT_EQ(running.app.GetModel()->GetAllLayers().size(), layers);
  const std::vector<std::uint32_t> frame = running.DrawSettledFrame();
  SavePicture(frame, "layers-project.png");
  // The photo shows the project (its layers over the checker of their
  // transparent parts), not the work area's background.
  const int cx = 382 + (kWidth - 382) / 2, cy = (kHeight - 24) / 2;
  EXPECT_NE(At(frame, cx, cy), kBackground);
}

TEST_F(ApplicationParts, AProjectThatCannotBeOpenedIsShownInTheMessageBoxAndLeavesAnEmptyProject) {
  const std::string missing = data.dir.File("no such project.ovp");
  RunningApp running(missing);
  ASSERT_EQ(running.created, 0);
  auto* gui = dynamic_cast<GUI*>(running.app.GetGUI());
  ASSERT_NE(gui, nullptr);
  EXPECT_TRUE(gui->messageBox->visible);
  auto* text = static_cast<VlxGUIStatic*>(gui->messageBox->GetControlOfType(299, VLX_GUI_STATIC));
  ASSERT_NE(text, nullptr);
  char shown[1024] = {};
  text->GetTextCopy(shown, sizeof shown);
  EXPECT_NE(std::string(shown).find(missing), std::string::npos) << shown;
  EXPECT_STREQ(running.app.GetProjectFileName(), "");
  EXPECT_TRUE(running.app.GetModel()->GetAllLayers().empty());
  running.DrawFrame();
}

// Result previews are held to the application's limit for model textures:
// a forced maximum texture size reaches them, as it reaches the layers'.
TEST_F(ApplicationParts, AForcedTextureSizeHoldsTheResultPreviews) {
  for (int forced : {0, 256}) {
    SCOPED_TRACE(testing::Message() << "ForceMaxTextureSize " << forced);
    WriteSettings(forced ? "[Setup]\nForceMaxTextureSize=" + std::to_string(forced) + "\n" : "");
    RunningApp running("");
    ASSERT_EQ(running.created, 0);
    std::uint32_t width = 0, height = 0;
    running.app.GetMaxTextureSize(3, &width, &height);
    if (forced) {
      EXPECT_EQ(width, std::uint32_t(forced));
    } else {
      EXPECT_GT(width, 256u);
    }
    VlxVector3 offset(0, 0, 0);
    ResultFile list(&offset);
    // A landscape lens print's list entry, as a run adds it.
    ResultFile::Image* image = list.AddImage(nullptr, running.app.GetVideoManager(), data.dir.File("print.tif").c_str(),
                                             "print", 0, 4251, 2834, 720, 720, 512, 512, 2, 60, 1);
    _VlxTexture* texture = nullptr;
    ASSERT_EQ(image->GetPreviewTexture(&texture, nullptr, nullptr), 0);
    ASSERT_NE(texture, nullptr);
    VlxTextureDesc desc{};
    texture->GetDesc(0, &desc);
    EXPECT_EQ(desc.width, width);
    EXPECT_EQ(desc.height, height);
    list.Clear();
  }
  ResultFile::Image::SetMaxTextureSize(1024, 1024);
}

}  // namespace

namespace {

// A print job that takes the render lock, as a real one does around its
// tiles; counts its runs.
class RenderLockJob : public VlxPrinterQueue::Task {
 public:
  RenderLockJob(ConvertDXApp& app, std::atomic<int>& runs) : m_app(app), m_runs(runs) {}
  const char* GetName() override { return "lock.tif"; }
  HRESULT Execute() override {
    m_app.EnterRenderLock();
    m_app.LeaveRenderLock();
    ++m_runs;
    return 0;
  }
  Task* CreateQueuedCopy(VlxPrinter::Printer*) override { return new RenderLockJob(m_app, m_runs); }

 private:
  ConvertDXApp& m_app;
  std::atomic<int>& m_runs;
};

// A render target of the default pool kept alive makes every reset fail,
// as Direct3D refuses to reset while one exists.
IDirect3DTexture9* DefaultPoolTarget(IDirect3DDevice9* device) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                  nullptr),
            D3D_OK);
  return texture;
}

TEST_F(ApplicationParts, AResetThatFailsOnceIsTriedAgainAndLeavesTheRenderLockFree) {
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  running.DrawSettledFrame();
  IDirect3DTexture9* blocker = DefaultPoolTarget(running.Device());
  ASSERT_NE(blocker, nullptr);
  D3d9SimulateDeviceLoss(running.Device());
  app.Frame();  // lost: skipped
  app.Frame();  // ready for reset, which fails
  ASSERT_EQ(app.IsDeviceLost(), 1);
  ASSERT_EQ(running.Device()->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << "the reset was refused";
  EXPECT_FALSE(ConvertDXAppTestAccess::RenderLockFreeForOtherThreads(app))
      << "the print worker keeps off the device until it is back";
  blocker->Release();
  for (int i = 0; i < 3 && running.Device()->TestCooperativeLevel() != D3D_OK; ++i) app.Frame();
  ASSERT_EQ(running.Device()->TestCooperativeLevel(), D3D_OK);
  EXPECT_TRUE(ConvertDXAppTestAccess::RenderLockFreeForOtherThreads(app));
  app.Frame();
  EXPECT_EQ(app.IsDeviceLost(), 0);
  running.DrawFrame();
}

TEST_F(ApplicationParts, AResetThatKeepsFailingDoesNotKeepAQueuedPrintJobFromEndingTheProgram) {
  std::atomic<int> runs{0};
  {
    RunningApp running("");
    ASSERT_EQ(running.created, 0);
    ConvertDXApp& app = running.app;
    IDirect3DTexture9* blocker = DefaultPoolTarget(running.Device());
    ASSERT_NE(blocker, nullptr);
    D3d9SimulateDeviceLoss(running.Device());
    for (int i = 0; i < 5; ++i) app.Frame();
    ASSERT_EQ(app.IsDeviceLost(), 1);
    RenderLockJob job(app, runs);
    ASSERT_EQ(app.GetPrinterQueue()->AddTask(&job, nullptr), S_OK);
    app.Frame();
    EXPECT_EQ(runs.load(), 0) << "the job waits while the device is lost";
    blocker->Release();
    // The program ends (OnDestroy waits for the print queue) with the
    // device still not reset.
  }
  EXPECT_EQ(runs.load(), 1);
}

}  // namespace

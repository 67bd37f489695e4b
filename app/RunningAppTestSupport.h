// The whole application in the test's process, as WinMain starts it: the
// real model, work area, engine and GUI on llvmpipe with the program's own
// assets (linked beside the test program by the build). Frames are drawn
// and read back; window messages go through the main window's queue as the
// user's do. For app/ tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/ConvertDXApp.h"
#include "app/ConvertDXAppTestSupport.h"
#include "framework/AesCipher.h"
#include "framework/VlxFrameRequests.h"
#include "framework/VlxStringTable.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxTimer.h"
#include "framework/VlxUpdateManager.h"
#include "platform/d3d9/Direct3D9.h"
#include "platform/print/testing/CupsTestServer.h"
#include "platform/win32/Window.h"
#include "render/RenderTestSupport.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

// App: ConvertDXApp or a test's subclass with the same constructor.
template <class App>
class RunningAppOf {
 public:
  static constexpr int kWidth = 1024, kHeight = 768;

  // withUpdates: also a net and an update manager, as WinMain hands them.
  explicit RunningAppOf(const std::string& commandLine, bool withUpdates = false)
      : app("Orvalen(x64) 3.6.1.1", nullptr, commandLine.c_str()) {
    auto* video = new VlxVideoManagerDirectGraphics();
    auto* files = new VlxFileManagerWINAPI();
    app.SetFileManager(files);
    app.SetVideoManager(video);
    video->Release();
    files->Release();
    if (withUpdates) {
      auto* net = new VlxNetManager("OrvalenTest");
      auto* updates = new VlxUpdateManager();
      app.SetNetManager(net);
      app.SetUpdateManager(updates);
      net->Release();
      updates->Release();
    }
    created = app.Create();
  }
  ~RunningAppOf() {
    // The quit request ends Run at once: OnDestroy, then the managers.
    if (created >= 0) {
      app.RequestQuit();
      app.Run();
    }
    // The framework keeps the net manager's slot after shutting it down
    // (the program ends there); the test's process goes on.
    if (VlxNetManager* net = app.GetNetManager()) net->Release();
  }
  IDirect3DDevice9* Device() {
    auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(app.GetVideoManager());
    return video ? video->GetDevice() : nullptr;
  }
  VlxUpdateManager* Updates() { return dynamic_cast<VlxUpdateManager*>(app.GetUpdateManager()); }

  // One frame drawn as the frame loop draws it, read back before it is
  // presented.
  std::vector<std::uint32_t> DrawFrame() {
    GetFrameTimer().Tick();
    EXPECT_EQ(app.OnFrameRender(), 0);
    IDirect3DSurface9* back = nullptr;
    Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    std::vector<std::uint32_t> pixels = render_test::ReadSurface(Device(), back);
    back->Release();
    app.GetVideoManager()->Present();
    return pixels;
  }
  // Frames until nothing moves any more; that last frame. A frame is the
  // settled one when the frame loop would rest after it: it asked for no
  // further frame, now or later, and no work is pending. Two frames alike
  // are no such sign: a slow fade can leave a step or two unchanged.
  std::vector<std::uint32_t> DrawSettledFrame() {
    for (int i = 0; i < 2000; ++i) {
      std::vector<std::uint32_t> frame = DrawFrame();
      const VlxFrameRequests asked = VlxTakeFrameRequests(GetFrameTimer().GetTime());
      if (!asked.now && asked.after == std::numeric_limits<double>::infinity() && !app.IsWorkPending())
        return frame;
    }
    ADD_FAILURE() << "the picture never came to rest";
    return DrawFrame();
  }

  // Queues a message for the main window and delivers everything queued,
  // so the input layer's key state follows it as it follows the user's.
  void Send(UINT message, WPARAM wParam, LPARAM lParam) {
    PostMessageA(app.GetMainWindow(), message, wParam, lParam);
    Pump();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // A left click at client point (x, y) with Ctrl held.
  void CtrlClick(int x, int y) {
    const LPARAM at = static_cast<LPARAM>((y << 16) | (x & 0xFFFF));
    Send(WM_KEYDOWN, VK_CONTROL, 0);
    Send(WM_MOUSEMOVE, MK_CONTROL, at);
    Send(WM_LBUTTONDOWN, MK_CONTROL | MK_LBUTTON, at);
    Send(WM_LBUTTONUP, MK_CONTROL, at);
    Send(WM_KEYUP, VK_CONTROL, 0);
  }

  App app;
  HRESULT created = E_FAIL;
};

using RunningApp = RunningAppOf<ConvertDXApp>;

// Frames are kept as PNGs beside the build for a person to look at.
inline void SavePicture(const std::vector<std::uint32_t>& argb, const char* name) {
  const std::string folder = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens";
  std::filesystem::create_directories(folder);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(argb.size() * 3);
  for (std::uint32_t p : argb) rgb.insert(rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
  const std::string raw = folder + "/" + name + ".rgb";
  TempDir::Write(raw, std::string(rgb.begin(), rgb.end()));
  EXPECT_EQ(RunProgram({"convert", "-size", std::to_string(RunningApp::kWidth) + "x" +
                                                std::to_string(RunningApp::kHeight),
                        "-depth", "8", "rgb:" + raw, folder + "/" + name})
                .status,
            0);
  std::remove(raw.c_str());
}

// Adds the picture at `path` to the project as one merged layer: what
// AddFiles returns (1 when it was added).
inline int AddPicture(ConvertDXApp& app, const std::string& path) {
  VlxFilesToOpen files;
  files.Add(VlxFileToOpen{path});
  return app.AddFiles(files, AddFilesTarget{}, ConvertInfo::kLoadMergedOnly);
}

// The test's own queue of the private CUPS server, started here, as the
// application's current printer: empty, or why there is none.
inline std::string UseTestPrinter(ConvertDXApp& app, orvalen_test::CupsTestServer& server) {
  std::string why;
  if (!server.Start(&why)) return "no CUPS server: " + why;
  if (app.GetPrinter()->EnumPrinters() != S_OK) return "the printers cannot be listed";
  if (app.GetPrinter()->SelectPrinterByName(server.Queue().c_str()) != 1) return "the test's queue is not listed";
  return std::string();
}

// Tests of the whole program: its language file with English selected and
// a data folder of their own whose settings give a 1024 x 768 window.
class WholeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AesSetKey(AesBuiltInKey());
    const std::string bin = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/bin/";
    ASSERT_TRUE(texts.Load((bin + "Languages.lng").c_str()));
    ASSERT_TRUE(texts.SelectLanguage("English"));
    WriteSettings("");
  }
  // The window's keys followed by `more`.
  void WriteSettings(const std::string& more) {
    data.WriteSettings("[Window]\nWidth=" + std::to_string(RunningApp::kWidth) + "\nHeight=" +
                       std::to_string(RunningApp::kHeight) + "\nMaximized=0\n" + more);
  }

  // A project of one 140 x 90 picture of colour `rgb` (0xRRGGBB), made and
  // saved by the program itself in the data folder; its path.
  std::string MakeProject(std::uint32_t rgb) {
    const std::string picture = data.dir.File("picture.png");
    char colour[32];
    std::snprintf(colour, sizeof colour, "xc:#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    EXPECT_EQ(RunProgram({"convert", "-size", "140x90", colour, "-depth", "8", "PNG24:" + picture}).status, 0);
    const std::string project = data.dir.File("project.ovp");
    RunningApp maker("");
    EXPECT_GE(maker.created, 0);
    EXPECT_EQ(AddPicture(maker.app, picture), 1);
    EXPECT_EQ(maker.app.SaveProject(project.c_str(), 1), 1);
    return project;
  }

  TestDataFolder data;
  VlxStringTable texts;
};

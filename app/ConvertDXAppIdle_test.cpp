// The whole application in its own frame loop (Run), watched from another
// thread: once what moves has come to rest it draws nothing until input
// comes, and an input draws the frames it needs and no more. The watcher
// waits on the loop's own state (IsResting), never on how fast frames come,
// so a slow machine changes how long the test takes, not what it sees.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/RunningAppTestSupport.h"
#include "framework/VlxNetService.h"
#include "framework/VlxPrinterQueue.h"
#include "model/ConvertInfoLayer.h"
#include "model/History.h"
#include "platform/wininet/WinInet.h"
#include "render/VlxGUIRadioButton.h"
#include "tests/support/FeedbackService.h"
#include "tests/support/TlsTestServer.h"
#include "ui/GUI.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIInformationMessage.h"
#include "ui/ResizebleWindowManager.h"

namespace {

using namespace std::chrono_literals;

// Frames the loop drew, read once it had come to rest after at least
// `after` frames, into *frames; false when it had not come to rest within
// five minutes.
bool WaitForRest(const ConvertDXApp& app, unsigned after, unsigned* frames) {
  for (int turn = 0; turn < 15000; ++turn) {
    // Frames first: resting seen after them is a rest that followed them.
    const unsigned drawn = app.GetFramesRun();
    if (drawn >= after && app.IsResting()) {
      *frames = app.GetFramesRun();
      return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

LPARAM At(int x, int y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

struct Input {
  const char* what;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // The frames the input causes; 0: one or more (a fade runs its course).
  unsigned frames;
};

// What the watcher saw of one input.
struct Seen {
  bool rested = false;      // the loop came to rest after the input's frames
  unsigned frames = 0;      // frames drawn for the input
  unsigned afterQuiet = 0;  // frames drawn over a quiet while after that
};

class IdleApplication : public WholeProgramTest {
 protected:
  // Runs the application on `commandLine` until it rests, then sends each
  // of the inputs `inputsFor` gives for it alone and waits for the rest
  // after it; finally closes it.
  void Watch(const std::string& commandLine, const std::function<std::vector<Input>(ConvertDXApp&)>& inputsFor) {
    RunningApp running(commandLine);
    ASSERT_EQ(running.created, 0);
    ConvertDXApp& app = running.app;
    const std::vector<Input> inputs = inputsFor(app);
    const HWND window = app.GetMainWindow();
    bool started = false;
    unsigned atRest = 0, startQuiet = 0;
    std::vector<Seen> seen(inputs.size());
    std::thread watcher([&] {
      started = WaitForRest(app, 1, &atRest);
      std::this_thread::sleep_for(1s);
      startQuiet = app.GetFramesRun() - atRest;
      unsigned before = app.GetFramesRun();
      for (std::size_t i = 0; started && i < inputs.size(); ++i) {
        PostMessageA(window, inputs[i].message, inputs[i].wParam, inputs[i].lParam);
        unsigned rest = 0;
        seen[i].rested = WaitForRest(app, before + 1, &rest);
        if (!seen[i].rested) break;
        seen[i].frames = rest - before;
        std::this_thread::sleep_for(1s);
        before = app.GetFramesRun();
        seen[i].afterQuiet = before - rest;
      }
      PostMessageA(window, WM_CLOSE, 0, 0);
    });
    const int exitCode = app.Run();
    watcher.join();
    running.created = E_FAIL;  // Run has shut the application down
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(started) << "the start never came to rest: " << app.GetFramesRun() << " frames";
    EXPECT_GE(atRest, 1u) << "the loop draws while it starts";
    EXPECT_EQ(startQuiet, 0u) << "frames without input";
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(inputs[i].what);
      ASSERT_TRUE(seen[i].rested) << "frames never stopped after the input";
      if (inputs[i].frames)
        EXPECT_EQ(seen[i].frames, inputs[i].frames);
      else
        EXPECT_GE(seen[i].frames, 1u);
      EXPECT_EQ(seen[i].afterQuiet, 0u) << "frames after the input's were drawn";
    }
  }
};

// Every message handed out makes one frame; nothing in the program asks
// for another when the pointer moves over the bare work area or the window
// is exposed.
std::vector<Input> BareInputs(ConvertDXApp&) {
  constexpr int kWidth = RunningApp::kWidth;
  return {
      {"the window exposed", WM_PAINT, 0, 0, 1},
      {"the pointer over the work area's corner", WM_MOUSEMOVE, 0, At(kWidth - 20, 100), 1},
      {"the pointer moved on in that corner", WM_MOUSEMOVE, 0, At(kWidth - 24, 104), 1},
  };
}

TEST_F(IdleApplication, AnEmptyProjectDrawsOnlyTheFramesInputCauses) { Watch("", BareInputs); }

TEST_F(IdleApplication, AnOpenProjectDrawsOnlyTheFramesInputCauses) { Watch(MakeProject(0xE62814), BareInputs); }

// A pointer over the top bar's first header fades its colour in, and out
// again when the pointer leaves: frames until each fade is done, then none.
TEST_F(IdleApplication, AHoverFadeIsDrawnToItsEndAndThenTheProgramRests) {
  Watch("", [](ConvertDXApp& app) -> std::vector<Input> {
    auto* gui = dynamic_cast<GUI*>(app.GetGUI());
    const VlxGUIControl* header = gui ? gui->topBar->GetControl(3) : nullptr;
    EXPECT_NE(header, nullptr);
    if (!header) return {};
    const int hx = gui->topBar->x + header->x + header->width / 2;
    const int hy = gui->topBar->y + header->y + header->height / 2;
    return {{"the pointer over the first header", WM_MOUSEMOVE, 0, At(hx, hy), 0},
            {"the pointer back over the work area", WM_MOUSEMOVE, 0, At(RunningApp::kWidth - 20, 100), 0}};
  });
}

// A saved project of one picture (its layer moved to `depth`), then a panel
// header clicked and a preview chosen with its radio button: the state a
// user is left in after adding images.
struct PanelPreview {
  const char* what;
  int header;          // 4 the images panel, 5 the generation panel
  int radio;           // the panel's radio button clicked, 0 none
  float depth;         // of the layer
  bool rocks;          // the layers rock: frames keep coming
};

class PanelPreviewIdle : public IdleApplication, public ::testing::WithParamInterface<PanelPreview> {
 protected:
  // The panel open and the preview chosen before the loop starts.
  void Prepare(ConvertDXApp& app, const PanelPreview& c) {
    ASSERT_EQ(app.GetModel()->GetAllLayers().size(), 1u);
    app.GetModel()->GetAllLayers()[0]->Depth = c.depth;
    auto* gui = dynamic_cast<GUI*>(app.GetGUI());
    ASSERT_NE(gui, nullptr);
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, c.header, nullptr);
    if (!c.radio) return;
    GUIDialogNewDesign* panel = c.header == 4 ? gui->imagesPanel : gui->generationPanel;
    auto* radio = dynamic_cast<VlxGUIRadioButton*>(panel->GetControl(c.radio));
    ASSERT_NE(radio, nullptr);
    radio->ClickByUser();
    // The preview's choice is a change of the project: taken as saved, so
    // that closing the window does not stop to ask about saving.
    ASSERT_NE(gui->GetHistory(), nullptr);
    gui->GetHistory()->ClearModified();
  }
};

TEST_P(PanelPreviewIdle, APreviewDrawsFramesOfItsOwnOnlyWhileItsLayersRock) {
  const PanelPreview& c = GetParam();
  if (!c.rocks) {
    // The panel slides in and fades; then the loop rests, and input draws
    // only its own frames.
    Watch(MakeProject(0x3070C0), [&](ConvertDXApp& app) {
      Prepare(app, c);
      return BareInputs(app);
    });
    return;
  }
  RunningApp running(MakeProject(0x3070C0));
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  Prepare(app, c);
  if (HasFatalFailure()) return;
  bool rested = false;
  unsigned first = 0, last = 0;
  std::thread watcher([&] {
    // The loop never waits for input: it is not seen resting over two
    // seconds, and frames keep coming through them.
    while (app.GetFramesRun() == 0) std::this_thread::sleep_for(20ms);
    first = app.GetFramesRun();
    for (int turn = 0; turn < 100; ++turn) {
      rested = rested || app.IsResting();
      std::this_thread::sleep_for(20ms);
    }
    last = app.GetFramesRun();
    PostMessageA(app.GetMainWindow(), WM_CLOSE, 0, 0);
  });
  const int exitCode = app.Run();
  watcher.join();
  running.created = E_FAIL;  // Run has shut the application down
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(rested) << "the rocking preview stopped drawing";
  EXPECT_GE(last, first + 2) << "no frames came while the layers rock";
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelPreviewIdle,
    ::testing::Values(PanelPreview{"images panel, preview off", 4, 0, 0.0f, false},
                      PanelPreview{"images panel, preview off, a deep layer", 4, 0, 10.0f, false},
                      PanelPreview{"images panel, layers move", 4, 98, 10.0f, true},
                      PanelPreview{"images panel, layers move, the layer at depth 0", 4, 98, 0.0f, false},
                      PanelPreview{"generation panel, lens print", 5, 0, 10.0f, false},
                      PanelPreview{"generation panel, GIF (layers move)", 5, 274, 10.0f, true}),
    [](const ::testing::TestParamInfo<PanelPreview>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// Work that goes on while the program rests: a generation started by a
// command (it runs inside a frame and draws its own progress), a print job
// that fails on the print worker, the update countdown ticking on the
// update worker. Each is drawn although no input comes, and then the
// program rests again.

// Posted by the watcher; the loop's thread acts on them as on a user's
// command.
constexpr UINT kGenerateTheAnaglyph = WM_APP + 1;
constexpr UINT kPrintARefusedJob = WM_APP + 2;
// Closes the window without the question about saving: a generation
// changes the project (its result lists).
constexpr UINT kCloseWithoutSaving = WM_APP + 3;

class RefusedPrintJob : public VlxPrinterQueue::Task {
 public:
  const char* GetName() override { return "refused.tif"; }
  HRESULT Execute() override { return E_ACCESSDENIED; }
  Task* CreateQueuedCopy(VlxPrinter::Printer*) override { return new RefusedPrintJob; }
};

class WorkWatchingApp : public ConvertDXApp {
 public:
  using ConvertDXApp::ConvertDXApp;
  LRESULT MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kGenerateTheAnaglyph) {
      generationStarted = StartConversion();
      return 0;
    }
    if (message == kPrintARefusedJob) {
      RefusedPrintJob job;
      VlxPrinterQueue* queue = ConvertDXAppTestAccess::PrinterQueue(*this);
      jobQueued = queue ? queue->AddTask(&job, nullptr) : E_POINTER;
      return 0;
    }
    if (message == kCloseWithoutSaving) {
      if (GUI* gui = dynamic_cast<GUI*>(GetGUI()); gui && gui->GetHistory()) gui->GetHistory()->ClearModified();
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    }
    return ConvertDXApp::MsgProc(hwnd, message, wParam, lParam);
  }
  HRESULT OnConvertProgress(float fraction) override {
    ++progressDrawn;
    return ConvertDXApp::OnConvertProgress(fraction);
  }
  // The notices the frame has queued for showing, as the loop's thread
  // sees them.
  HRESULT OnFrameMove() override {
    const HRESULT hr = ConvertDXApp::OnFrameMove();
    if (auto* gui = dynamic_cast<GUI*>(GetGUI())) {
      std::lock_guard<std::mutex> lock(noticesLock);
      for (std::uint32_t i = 0; i < gui->informationMessage->queue.GetCount(); ++i)
        notices.insert(gui->informationMessage->queue[i].text);
    }
    return hr;
  }
  bool NoticeContains(const std::string& text) {
    std::lock_guard<std::mutex> lock(noticesLock);
    for (const std::string& n : notices)
      if (n.find(text) != std::string::npos) return true;
    return false;
  }

  std::atomic<int> generationStarted{-1};
  std::atomic<int> progressDrawn{0};
  std::atomic<HRESULT> jobQueued{E_PENDING};
  std::mutex noticesLock;
  std::set<std::string> notices;
};

using WorkWatchingRunningApp = RunningAppOf<WorkWatchingApp>;

// Runs the application until it rests, hands `act` the frames drawn by
// then (on the watcher's thread), and closes the window once act returns.
void RunWatched(WorkWatchingRunningApp& running, const std::function<void(unsigned atRest)>& act) {
  WorkWatchingApp& app = running.app;
  std::thread watcher([&] {
    unsigned atRest = 0;
    if (WaitForRest(app, 1, &atRest)) act(atRest);
    else ADD_FAILURE() << "the start never came to rest";
    PostMessageA(app.GetMainWindow(), kCloseWithoutSaving, 0, 0);
  });
  EXPECT_EQ(app.Run(), 0);
  watcher.join();
  running.created = E_FAIL;  // Run has shut the application down
}

TEST_F(IdleApplication, AGenerationStartedAtRestDrawsItsProgressAndThenRests) {
  WorkWatchingRunningApp running(MakeProject(0x20A040));
  ASSERT_EQ(running.created, 0);
  WorkWatchingApp& app = running.app;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  gui->GetOutputPanelManager()->Toggle(gui->outputPanels[1], 0);
  ASSERT_EQ(gui->GetGenerationType(), std::uint32_t(ConvertInfo::kOutputAnagliph));
  const std::string result = data.dir.File("anaglyph at rest.tif");
  ConvertInfo* model = app.GetModel();
  model->SaveFlags[ConvertInfo::GetOutputSaveFlag(ConvertInfo::kOutputAnagliph)] = 1;
  std::snprintf(model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(ConvertInfo::kOutputAnagliph)],
                ConvertInfo::kPathSize, "%s", result.c_str());
  bool rested = false;
  RunWatched(running, [&](unsigned atRest) {
    PostMessageA(app.GetMainWindow(), kGenerateTheAnaglyph, 0, 0);
    unsigned after = 0;
    rested = WaitForRest(app, atRest + 1, &after);
  });
  EXPECT_EQ(app.generationStarted.load(), 1);
  EXPECT_GE(app.progressDrawn.load(), 1) << "the generation drew no progress";
  EXPECT_TRUE(rested) << "frames never stopped after the generation";
  EXPECT_TRUE(std::filesystem::exists(result));
}

TEST_F(IdleApplication, APrintJobThatFailsWhileTheProgramRestsIsToldAndThenItRests) {
  WorkWatchingRunningApp running("");
  ASSERT_EQ(running.created, 0);
  WorkWatchingApp& app = running.app;
  VlxPrinterQueue* queue = ConvertDXAppTestAccess::PrinterQueue(app);
  ASSERT_NE(queue, nullptr);
  bool rested = false;
  int tasksLeft = -1, errorsLeft = -1;
  RunWatched(running, [&](unsigned atRest) {
    PostMessageA(app.GetMainWindow(), kPrintARefusedJob, 0, 0);
    unsigned after = 0;
    rested = WaitForRest(app, atRest + 1, &after);
    tasksLeft = queue->GetTaskCount();
    errorsLeft = queue->HasErrors();
  });
  EXPECT_EQ(app.jobQueued.load(), S_OK);
  EXPECT_TRUE(rested) << "frames never stopped after the job";
  EXPECT_EQ(tasksLeft, 0);
  EXPECT_EQ(errorsLeft, 0) << "the failure was never taken";
  EXPECT_TRUE(app.NoticeContains("refused.tif")) << "no notice names the failed job";
}

// An automatic update announced with ten minutes to go: the worker ticks
// the countdown once a second while the program rests, and each tick is
// drawn.
TEST_F(IdleApplication, TheUpdateCountdownIsDrawnWhileTheProgramRests) {
  WriteSettings("[AutomaticUpdates]\nUpdateType=0\n");
  TempDir cache, certificates;
  setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
  ASSERT_TRUE(testing_support::MakeTestCertificate(certificates, "service"));
  InternetSetTrustedCaFile(certificates.File("service.pem").c_str());
  std::unique_ptr<testing_support::LoopbackHttpServer> service = testing_support::MakeLoopbackHttpsServer(
      certificates, "service", [](const testing_support::HttpRequestRecord& r) {
        const auto form = testing_support::DecodeForm(r.body);
        std::string xml;
        if (form.at("Query") == "GetPage_Update") {
          xml = testing_support::Answer("OK", "Get_Update_ProgrammVersionsInfo",
                                        "<RedirectPageType>Relative</RedirectPageType><Page>/u</Page>");
        } else {
          xml = testing_support::Answer(
              "OK", "",
              "<TimeBeforeStartAutomaticUpdate>600</TimeBeforeStartAutomaticUpdate><ProgrammVersionsInfo>"
              "<Version><VersionNumber>9.9</VersionNumber><IsPreferableVersion>1</IsPreferableVersion></Version>"
              "<Version><VersionNumber>3.6.1.1</VersionNumber><IsCurrentVersion>1</IsCurrentVersion></Version>"
              "</ProgrammVersionsInfo>");
        }
        return testing_support::ServiceReply(xml, GetServiceSiteName());
      });
  ASSERT_TRUE(service && service->Ok());
  ASSERT_EQ(SetServiceEndpoint(("https://127.0.0.1:" + std::to_string(service->Port())).c_str(), 0), S_OK);
  {
    WorkWatchingRunningApp running("", true);
    ASSERT_EQ(running.created, 0);
    WorkWatchingApp& app = running.app;
    VlxUpdateManager* updates = running.Updates();
    ASSERT_NE(updates, nullptr);
    bool announced = false, ticksDrawn = false;
    unsigned restingBeforeTicks = 0, afterTicks = 0;
    RunWatched(running, [&](unsigned) {
      for (int turn = 0; turn < 15000 && !announced; ++turn) {
        announced = app.GetStatus() == VlxUpdateManagerCallback::kAnnounced;
        if (!announced) std::this_thread::sleep_for(20ms);
      }
      // The announcement's notice comes and goes; the program then rests
      // between the ticks.
      if (!announced || !WaitForRest(app, 1, &restingBeforeTicks)) return;
      const float left = updates->GetRemaining();
      for (int turn = 0; turn < 15000 && !ticksDrawn; ++turn) {
        // Two ticks later, every result taken by a frame, and at rest.
        afterTicks = app.GetFramesRun();
        ticksDrawn = updates->GetRemaining() <= left - 2.0f && !app.HasResults() && app.IsResting();
        if (!ticksDrawn) std::this_thread::sleep_for(20ms);
      }
    });
    EXPECT_TRUE(announced);
    EXPECT_TRUE(ticksDrawn) << "the countdown's ticks were left untaken";
    EXPECT_GT(afterTicks, restingBeforeTicks) << "no frame drew a tick";
  }
  SetServiceEndpoint("", 0);
  InternetSetTrustedCaFile(nullptr);
  unsetenv("XDG_CACHE_HOME");
}

}  // namespace

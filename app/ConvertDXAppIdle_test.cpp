// The whole application in its own frame loop (Run), watched from another
// thread: once what moves has come to rest it draws no frame until input
// comes, and input makes it draw the frames that input needs and no more.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/RunningAppTestSupport.h"
#include "ui/GUI.h"
#include "ui/GUIDialogNewDesign.h"

namespace {

using namespace std::chrono_literals;

class IdleApplication : public WholeProgramTest {
 protected:
  // Frames run until none came for a second (the loop asks for at least
  // one frame a tenth of a second while anything moves); the count then.
  // Fails (and gives up) when frames never stop.
  static unsigned Settle(const ConvertDXApp& app) {
    unsigned last = app.GetFramesRun();
    for (int quiet = 0, turns = 0; quiet < 4; ++turns) {
      if (turns > 240) {
        ADD_FAILURE() << "frames never stopped: " << app.GetFramesRun();
        return app.GetFramesRun();
      }
      std::this_thread::sleep_for(250ms);
      const unsigned now = app.GetFramesRun();
      quiet = now == last ? quiet + 1 : 0;
      last = now;
    }
    return last;
  }

  std::string Picture() {
    const std::string path = data.dir.File("picture.png");
    EXPECT_EQ(RunProgram({"convert", "-size", "140x90", "xc:#E62814", "-depth", "8", "PNG24:" + path}).status, 0);
    return path;
  }
};

struct IdleCase {
  const char* what;
  bool withPicture;
};

class IdleCases : public IdleApplication, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleCases, NoInputNoFramesAndInputDrawsWhatItChanges) {
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  if (GetParam().withPicture) {
    VlxFilesToOpen files;
    files.Add(VlxFileToOpen{Picture()});
    ASSERT_EQ(app.AddFiles(files, AddFilesTarget{}, ConvertInfo::kLoadMergedOnly), 1);
  }
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  running.DrawSettledFrame();
  // The middle of the first header of the top bar: hovering it fades its
  // colour in.
  const VlxGUIControl* header = gui->topBar->GetControl(3);
  ASSERT_NE(header, nullptr);
  const int hx = gui->topBar->x + header->x + header->width / 2;
  const int hy = gui->topBar->y + header->y + header->height / 2;
  const HWND window = app.GetMainWindow();

  unsigned settled = 0, still = 0, afterPaint = 0, afterHover = 0, hoverSettled = 0;
  std::thread watcher([&] {
    settled = Settle(app);
    std::this_thread::sleep_for(2s);
    still = app.GetFramesRun();
    // An exposed window is drawn once: nothing in it changed.
    PostMessageA(window, WM_PAINT, 0, 0);
    afterPaint = Settle(app);
    // A pointer over a header starts its fade: frames until it is done.
    PostMessageA(window, WM_MOUSEMOVE, 0, static_cast<LPARAM>((hy << 16) | hx));
    afterHover = Settle(app);
    std::this_thread::sleep_for(1s);
    hoverSettled = app.GetFramesRun();
    PostMessageA(window, WM_CLOSE, 0, 0);
  });
  const int exitCode = app.Run();
  watcher.join();
  running.created = E_FAIL;  // Run has shut the application down
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(settled, 0u) << "the loop draws while it starts";
  EXPECT_EQ(still, settled) << "no frames without input";
  EXPECT_EQ(afterPaint, still + 1) << "one frame for an exposed window";
  EXPECT_GT(afterHover, afterPaint + 2) << "the hover fade is drawn frame by frame";
  EXPECT_EQ(hoverSettled, afterHover) << "frames stop when the fade is done";
}

INSTANTIATE_TEST_SUITE_P(Projects, IdleCases,
                         ::testing::Values(IdleCase{"EmptyProject", false}, IdleCase{"OnePicture", true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace

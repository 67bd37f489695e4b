// The print dialog with the real zenity on a private X server and a private
// CUPS server whose queues have names and descriptions that look like
// zenity's options and answers.
#include "platform/print/PrintDialog.h"

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/print/CupsPrinter.h"
#include "platform/print/DevMode.h"
#include "platform/print/testing/CupsTestServer.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

using orvalen_test::RunProgram;

// An Xvfb of this test's own; DISPLAY points at it while it lives.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> words = {"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (m_pid > 0 && !number.empty()) {
      const char* old = std::getenv("DISPLAY");
      m_old = old ? old : "";
      m_hadOld = old != nullptr;
      ::setenv("DISPLAY", (":" + number).c_str(), 1);
      m_ok = true;
    }
  }
  ~PrivateDisplay() {
    if (m_ok) {
      if (m_hadOld) ::setenv("DISPLAY", m_old.c_str(), 1);
      else ::unsetenv("DISPLAY");
    }
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  bool Ok() const { return m_ok; }

 private:
  pid_t m_pid = -1;
  bool m_ok = false, m_hadOld = false;
  std::string m_old;
};

// The private CUPS server of the test, stopped however the test ends.
class PrivateCups {
 public:
  explicit PrivateCups(const std::string& dir) { ::setenv("ORVALEN_CUPS_DIR", dir.c_str(), 1); }
  ~PrivateCups() {
    const char* src = std::getenv("ORVALEN_SOURCE_DIR");
    RunProgram({"bash", std::string(src ? src : ".") + "/scripts/start-cups.sh", "--stop"});
    ::unsetenv("ORVALEN_CUPS_DIR");
    ::unsetenv("CUPS_SERVER");
  }
  orvalen_test::CupsTestServer server;
};

// Waits for a window whose name matches `pattern` and gives it the keyboard;
// false when the dialog ended first.
// Its id in `*id`.
bool FocusWindow(const std::string& pattern, const std::atomic<bool>& ended, std::string* id) {
  std::string out;
  while (RunProgram({"xdotool", "search", "--onlyvisible", "--name", pattern}, &out) != 0 || out.empty()) {
    if (ended) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *id = out.substr(0, out.find('\n'));
  return RunProgram({"xdotool", "windowfocus", "--sync", *id}) == 0;
}

// Clicks the OK button of a zenity window: the right one of the two at
// its bottom right corner.
// Waits first until the window is drawn: it is mapped, and found, before
// its first picture, and a click on it before then is lost.
void ClickOk(const std::string& id) {
  std::string out;
  while (RunProgram({"import", "-window", id, "-format", "%[fx:standard_deviation>0]", "info:"}, &out) == 0 &&
         out != "1")
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  RunProgram({"xdotool", "getwindowgeometry", "--shell", id}, &out);
  int x = 0, y = 0, width = 0, height = 0;
  std::sscanf(out.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &width, &height);
  RunProgram({"xdotool", "mousemove", "--sync", std::to_string(x + width - 51), std::to_string(y + height - 25),
              "click", "1"});
}

// Waits until the zenity this process started has read all its list rows:
// it shows the window first and adds the rows as they arrive, then closes
// its standard input. Keys typed earlier would move through a shorter list.
// False when the dialog ended first.
bool WaitForRows(const std::atomic<bool>& ended) {
  std::string pid;
  while (RunProgram({"pgrep", "-n", "-x", "-P", std::to_string(::getpid()), "zenity"}, &pid) != 0) {
    if (ended) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string input = "/proc/" + pid.substr(0, pid.find('\n')) + "/fd/0";
  while (::access(input.c_str(), F_OK) == 0) {
    if (ended) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Types `keys` into the focused window, as a user at the keyboard would.
void Type(std::vector<std::string> keys) {
  keys.insert(keys.begin(), {"xdotool", "key", "--delay", "20"});
  RunProgram(keys);
}

std::string DeviceOf(HGLOBAL names) {
  const void* block = GlobalLock(names);
  std::string device;
  if (block) {
    const char* text = DevNamesText(block, GlobalSize(names), static_cast<const DEVNAMES*>(block)->wDeviceOffset);
    if (text) device = text;
    GlobalUnlock(names);
  }
  return device;
}

// Queues named and described like zenity's options and its answers: the
// one chosen in the list is the one the dialog answers with. The list may
// be longer than its window shows, so the row is chosen with the keyboard:
// Home, Down to the row, Right onto its radio button, space to tick it,
// then Tab to OK.
TEST(PrintDialog, TheChosenRowIsThePrinterWhateverTheNames) {
  PrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no Xvfb";
  std::string none;
  if (RunProgram({"sh", "-c", "command -v xdotool zenity"}, &none) != 0) GTEST_SKIP() << "no xdotool or zenity";
  // A CUPS server of this test's own: the other tests never see these
  // queues.
  TempDir cupsDir;
  PrivateCups cups(cupsDir.Path());
  std::string why;
  ASSERT_TRUE(cups.server.Start(&why)) << why;
  const char* src = std::getenv("ORVALEN_SOURCE_DIR");
  const std::string ppd = std::string(src ? src : ".") + "/tests/fixtures/print/orvalen-test-pdf.ppd";
  const std::vector<std::pair<std::string, std::string>> queues = {
      {"--timeout=2", "-x"}, {"-x", "TRUE"}, {"TRUE", "--timeout=2"}};
  for (const auto& [name, description] : queues)
    ASSERT_EQ(RunProgram({"lpadmin", "-h", cups.server.Socket(), "-p", name, "-E", "-v", "file:///dev/null", "-P",
                          ppd, "-D", description}),
              0)
        << name;
  std::vector<CupsPrinterInfo> printers;
  DWORD error = 0;
  ASSERT_TRUE(ListCupsPrinters(&printers, &error));
  for (const auto& [name, description] : queues) {
    SCOPED_TRACE(name);
    std::size_t row = printers.size();
    for (std::size_t i = 0; i < printers.size(); ++i)
      if (printers[i].name == name) row = i;
    ASSERT_LT(row, printers.size());
    // The default printer is ticked at first: each queue is a change.
    ASSERT_FALSE(printers[row].isDefault);
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    BOOL answer = FALSE;
    DWORD failure = 0;  // kept per thread: read where the dialog ran
    std::atomic<bool> ended{false};
    std::thread dialog([&] {
      answer = PrintDlgA(&pd);
      failure = CommDlgExtendedError();
      ended = true;
    });
    std::string id;
    if (FocusWindow("^Print$", ended, &id) && WaitForRows(ended)) {
      std::vector<std::string> keys = {"Home"};
      keys.insert(keys.end(), row, "Down");
      keys.insert(keys.end(), {"Right", "space", "Tab", "Tab", "Return"});
      Type(keys);
      // The settings of the printer that came back, kept as they are.
      if (FocusWindow("^Print settings: ", ended, &id)) ClickOk(id);
    }
    dialog.join();
    EXPECT_EQ(answer, TRUE) << failure;
    EXPECT_EQ(DeviceOf(pd.hDevNames), name);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
  }
}

}  // namespace

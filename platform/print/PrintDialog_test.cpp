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
#include <cstdlib>
#include <sstream>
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

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Waits for a window whose name matches `pattern` and reads where it is;
// false when the dialog ended first.
bool WaitForWindow(const std::string& pattern, const std::atomic<bool>& ended, Geometry* g) {
  std::string out;
  while (RunProgram({"xdotool", "search", "--onlyvisible", "--name", pattern}, &out) != 0 || out.empty()) {
    if (ended) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string id = out.substr(0, out.find('\n'));
  RunProgram({"xdotool", "getwindowgeometry", "--shell", id}, &out);
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const int v = std::atoi(line.c_str() + eq + 1);
    const std::string key = line.substr(0, eq);
    if (key == "X") g->x = v;
    if (key == "Y") g->y = v;
    if (key == "WIDTH") g->width = v;
    if (key == "HEIGHT") g->height = v;
  }
  return true;
}

void Click(int x, int y) {
  RunProgram({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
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
// one chosen in the list is the one the dialog answers with. Disabled: the
// clicks do not yet land on the list's radio buttons and OK under Xvfb
// (the dialog comes back cancelled); unfinished.
TEST(PrintDialog, DISABLED_TheChosenRowIsThePrinterWhateverTheNames) {
  PrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no Xvfb";
  std::string none;
  if (RunProgram({"sh", "-c", "command -v xdotool zenity"}, &none) != 0) GTEST_SKIP() << "no xdotool or zenity";
  // A CUPS server of this test's own: the other tests never see these
  // queues.
  TempDir cupsDir;
  ::setenv("ORVALEN_CUPS_DIR", cupsDir.Path().c_str(), 1);
  orvalen_test::CupsTestServer cups;
  std::string why;
  ASSERT_TRUE(cups.Start(&why)) << why;
  const char* src = std::getenv("ORVALEN_SOURCE_DIR");
  const std::string ppd = std::string(src ? src : ".") + "/tests/fixtures/print/orvalen-test-pdf.ppd";
  const std::vector<std::pair<std::string, std::string>> queues = {
      {"--timeout=2", "-x"}, {"-x", "TRUE"}, {"TRUE", "--timeout=2"}};
  for (const auto& [name, description] : queues)
    ASSERT_EQ(RunProgram({"lpadmin", "-h", cups.Socket(), "-p", name, "-E", "-v", "file:///dev/null", "-P", ppd,
                          "-D", description}),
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
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    BOOL answer = FALSE;
    std::atomic<bool> ended{false};
    std::thread dialog([&] {
      answer = PrintDlgA(&pd);
      ended = true;
    });
    // The list: the radio button of the queue's row, then OK.
    Geometry list, form;
    if (WaitForWindow("^Print$", ended, &list)) {
      Click(list.x + 27, list.y + 71 + 23 * static_cast<int>(row));
      Click(list.x + list.width - 51, list.y + list.height - 25);
      // The settings (of whichever printer came back), kept as they are.
      if (WaitForWindow("^Print settings: ", ended, &form))
        Click(form.x + form.width - 51, form.y + form.height - 25);
    }
    dialog.join();
    EXPECT_EQ(answer, TRUE) << CommDlgExtendedError();
    EXPECT_EQ(DeviceOf(pd.hDevNames), name);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
  }
  RunProgram({"bash", std::string(src ? src : ".") + "/scripts/start-cups.sh", "--stop"});
  ::unsetenv("ORVALEN_CUPS_DIR");
}

}  // namespace

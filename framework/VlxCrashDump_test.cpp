#include "framework/VlxCrashDump.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/VlxErrorLog.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxMemoryContainer.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxNetService.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/ThreadStart.h"
#include "platform/win32/Window.h"
#include "tests/support/FeedbackService.h"
#include "tests/support/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator hooks (its header is not installed
// with g++).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

using namespace testing_support;

namespace {

const char* const kTexts[VlxCrashDump::kTextCount] = {
    "T0 title", "T1 crashed", "T2 saving", "T3 sending", "T4 send?", "T5", "T6", "T7",
    "T8 saved to %s", "T9 sent", "T10 not saved", "T11 not sent, saved to %s", "T12 nothing", "T13 close"};

struct Box {
  std::string text, caption;
  UINT type;
};
std::vector<Box> g_boxes;
int g_answer = IDOK;
int RecordBox(HWND, const char* text, const char* caption, UINT type) {
  g_boxes.push_back({text ? text : "", caption ? caption : "", type});
  return (type & 0xF) == MB_YESNO ? g_answer : IDOK;
}

struct OrderCallback : VlxCrashDump::Callback {
  void OnBeforeReport() override { calls.push_back("before:" + std::to_string(g_boxes.size())); }
  void OnAfterReport() override { calls.push_back("after:" + std::to_string(g_boxes.size())); }
  std::vector<std::string> calls;
};

class CrashDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(net.Init(), S_OK);
    g_boxes.clear();
    previous = SetMessageBoxHandler(&RecordBox);
    server = std::make_unique<LoopbackHttpServer>([](const HttpRequestRecord& r) {
      const std::string q = DecodeForm(r.body)["Query"];
      const std::string site = GetServiceSiteName();
      if (q == "GetPage_BugReport") {
        return ServiceReply(Answer("OK", "Send_BugReport", "<RedirectPageType>Relative</RedirectPageType><Page>/bug</Page>"), site);
      }
      return ServiceReply(Answer("OK", ""), site);
    });
    ASSERT_TRUE(server->Ok());
    report = dir.File("Error00.log");
  }
  void TearDown() override {
    SetMessageBoxHandler(previous);
    SetServiceEndpoint("", 0);
  }
  EXCEPTION_POINTERS Fault(DWORD code) {
    record = EXCEPTION_RECORD{};
    record.ExceptionCode = code;
    record.ExceptionAddress = reinterpret_cast<void*>(std::uintptr_t(0x7f12345678ab));
    return EXCEPTION_POINTERS{&record, nullptr};
  }
  VlxCrashDump* Dump(VlxBaseFileManager* files) {
    VlxCrashDump* d = VlxCrashDump::Instance();
    d->Configure(files, &net, report.c_str(), "Orvalen", "1.0.0", "Linux", "English", kTexts);
    return d;
  }

  MessageBoxHandler previous = nullptr;
  VlxNetManager net{"OrvalenTest"};
  VlxFileManagerWINAPI files;
  TempDir dir;
  std::string report;
  EXCEPTION_RECORD record{};
  std::unique_ptr<LoopbackHttpServer> server;
};

TEST_F(CrashDumpTest, SaveOnlyModeNeverConnects) {
  ASSERT_EQ(SetServiceEndpoint("127.0.0.1", server->Port()), S_OK);
  VlxCrashDump* d = Dump(&files);
  d->SetReportsSendMode(VlxCrashDump::kTellAndSave);
  VLX_LOG(6, "a line logged before the crash");
  EXCEPTION_POINTERS p = Fault(EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(d->HandleException(&p), EXCEPTION_EXECUTE_HANDLER);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].text, "T1 crashed\n\nT2 saving");
  EXPECT_EQ(g_boxes[0].caption, "T0 title");
  EXPECT_EQ(g_boxes[1].text, "T8 saved to " + report);
  EXPECT_EQ(g_boxes[1].caption, "T13 close");
  EXPECT_EQ(server->Connections(), 0);
  const std::string text = TempDir::Read(report);
  EXPECT_EQ(text.rfind("Application:\t\tOrvalen 1.0.0\nModule:\t\t\t", 0), 0u) << text;
  EXPECT_NE(text.find("\nSystemInformation:\nOperationSystem:        "), std::string::npos);
  EXPECT_NE(text.find("ExceptionCode:\t\tAccessViolation\nExceptionFlags:\t\t0x00000000\n"
                      "Address:\t\t0x00007f12345678ab\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("Process ID:\t\t0x"), std::string::npos);
  EXPECT_NE(text.find("Base address:\t\t0x"), std::string::npos);
  EXPECT_NE(text.find("a line logged before the crash\n"), std::string::npos);
  char os[512];
  ASSERT_EQ(VlxCrashDump::GetOperatingSystemText(os), 1);
  EXPECT_NE(text.find(std::string("OperationSystem:        ") + std::string(os, std::strlen(os) - 1) + "\n\n"),
            std::string::npos);
}

TEST_F(CrashDumpTest, SendModesAndAnswers) {
  ASSERT_EQ(SetServiceEndpoint("127.0.0.1", server->Port()), S_OK);
  {
    VlxCrashDump* d = Dump(&files);
    d->SetReportsSendMode(VlxCrashDump::kTellAndSend);
    EXCEPTION_POINTERS p = Fault(EXCEPTION_INT_DIVIDE_BY_ZERO);
    d->HandleException(&p);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text, "T1 crashed\n\nT3 sending");
    EXPECT_EQ(g_boxes[1].text, "T9 sent");
    const auto reqs = server->Requests();
    ASSERT_EQ(reqs.size(), 2u);
    auto form = DecodeForm(reqs[1].body);
    EXPECT_EQ(form["BugAddress"], "7f12345678ab");
    EXPECT_EQ(form["ClientIdentification"], "");
    EXPECT_NE(form["Report"].find("ExceptionCode:\t\tDevideByZero\n"), std::string::npos);
  }
  // Asked and answered No: like save-only after the box.
  g_boxes.clear();
  report = dir.File("Error01.log");
  g_answer = IDNO;
  {
    VlxCrashDump* d = Dump(&files);
    d->SetReportsSendMode(VlxCrashDump::kAskToSend);
    EXCEPTION_POINTERS p = Fault(0xE0001234);
    d->HandleException(&p);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text, "T1 crashed\n\nT4 send?");
    EXPECT_EQ(g_boxes[0].type & 0xF, MB_YESNO);
    EXPECT_EQ(g_boxes[1].text, "T8 saved to " + report);
    EXPECT_EQ(server->Requests().size(), 2u);
    EXPECT_NE(TempDir::Read(report).find("UnknownExceptionCode(0xe0001234)"), std::string::npos);
  }
  // Sending without a service fails; the report is still saved.
  g_boxes.clear();
  g_answer = IDYES;
  report = dir.File("Error02.log");
  ASSERT_EQ(SetServiceEndpoint("", 0), S_OK);
  {
    VlxCrashDump* d = Dump(&files);
    d->SetReportsSendMode(VlxCrashDump::kAskToSend);
    EXCEPTION_POINTERS p = Fault(EXCEPTION_STACK_OVERFLOW);
    d->HandleException(&p);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].text, "T11 not sent, saved to " + report);
  }
  // Neither saved (the folder is gone) nor sent.
  g_boxes.clear();
  report = dir.File("missing/Error00.log");
  {
    VlxCrashDump* d = Dump(&files);
    d->SetReportsSendMode(VlxCrashDump::kTellAndSend);
    EXCEPTION_POINTERS p = Fault(EXCEPTION_ACCESS_VIOLATION);
    d->HandleException(&p);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].text, "T12 nothing");
  }
  EXPECT_EQ(server->Requests().size(), 2u);
}

TEST_F(CrashDumpTest, CallbacksAroundTheReportAndNoFileManager) {
  OrderCallback cb;
  VlxCrashDump* d = Dump(&files);
  // The handler is the process's: the callback must leave it before the
  // test's stack frame does, or a later report calls through a dead pointer.
  struct Registered {
    VlxCrashDump* dump;
    VlxCrashDump::Callback* callback;
    ~Registered() { dump->RemoveCallback(callback); }
  } registered{d, &cb};
  d->AddCallback(&cb);
  d->SetReportsSendMode(VlxCrashDump::kTellAndSave);
  EXCEPTION_POINTERS p = Fault(EXCEPTION_ACCESS_VIOLATION);
  d->HandleException(&p);
  EXPECT_EQ(cb.calls, (std::vector<std::string>{"before:0", "after:2"}));
  // Without a file manager only the callbacks' first call runs.
  cb.calls.clear();
  g_boxes.clear();
  d = Dump(nullptr);
  d->HandleException(&p);
  EXPECT_EQ(cb.calls, std::vector<std::string>{"before:0"});
  EXPECT_TRUE(g_boxes.empty());
  // Once removed it is called no more.
  d->RemoveCallback(&cb);
  cb.calls.clear();
  d->HandleException(&p);
  EXPECT_TRUE(cb.calls.empty());
}

// The wait window stands from after the first box until the report has
// been written and sent; neither box has it in front of it.
bool WaitWindowShown() { return FindWindowA("MESSAGE", "T5") != nullptr; }
std::vector<bool> g_waitAtBoxes;
int RecordWaitAtBox(HWND, const char*, const char*, UINT type) {
  g_waitAtBoxes.push_back(WaitWindowShown());
  return MessageBoxDefaultAnswer(type);
}

TEST_F(CrashDumpTest, TheWaitWindowStandsWhileTheReportIsWrittenAndSent) {
  std::atomic<int> sentWithWindow{0}, sentWithout{0};
  LoopbackHttpServer service([&](const HttpRequestRecord& r) {
    (WaitWindowShown() ? sentWithWindow : sentWithout)++;
    const std::string q = DecodeForm(r.body)["Query"];
    if (q == "GetPage_BugReport")
      return ServiceReply(Answer("OK", "Send_BugReport", "<RedirectPageType>Relative</RedirectPageType><Page>/b</Page>"),
                          GetServiceSiteName());
    return ServiceReply(Answer("OK", ""), GetServiceSiteName());
  });
  ASSERT_TRUE(service.Ok());
  ASSERT_EQ(SetServiceEndpoint("127.0.0.1", service.Port()), S_OK);
  g_waitAtBoxes.clear();
  SetMessageBoxHandler(&RecordWaitAtBox);
  VlxCrashDump* d = Dump(&files);
  d->SetReportsSendMode(VlxCrashDump::kTellAndSend);
  EXCEPTION_POINTERS p = Fault(EXCEPTION_ACCESS_VIOLATION);
  d->HandleException(&p);
  EXPECT_EQ(g_waitAtBoxes, (std::vector<bool>{false, false}));
  EXPECT_EQ(sentWithWindow.load(), 2);
  EXPECT_EQ(sentWithout.load(), 0);
  EXPECT_FALSE(WaitWindowShown());
  EXPECT_NE(TempDir::Read(report).find("ExceptionCode:\t\tAccessViolation\n"), std::string::npos);
}

TEST(CrashDump, ExceptionChainAndNumbering) {
  EXCEPTION_RECORD inner{};
  inner.ExceptionCode = EXCEPTION_IN_PAGE_ERROR;
  inner.ExceptionFlags = 1;
  inner.ExceptionAddress = reinterpret_cast<void*>(std::uintptr_t(0x10));
  EXCEPTION_RECORD outer{};
  outer.ExceptionCode = EXCEPTION_NONCONTINUABLE_EXCEPTION;
  outer.ExceptionRecord = &inner;
  VlxMemoryContainer out;
  VlxCrashDump::AppendExceptionRecord(&outer, &out);
  EXPECT_STREQ(out.GetData(),
               "ExceptionCode:\t\tNoncontinobleException\nExceptionFlags:\t\t0x00000000\n"
               "Address:\t\t0x0000000000000000\n\n"
               "ExceptionCode:\t\tPageError\nExceptionFlags:\t\t0x00000001\nAddress:\t\t0x0000000000000010\n\n");
  TempDir dir;
  char path[512];
  ASSERT_EQ(VlxCrashDump::NextReportPath(dir.Path().c_str(), path), S_OK);
  EXPECT_EQ(std::string(path), dir.File("Error00.log"));
  TempDir::Write(dir.File("Error00.log"), "x");
  TempDir::Write(dir.File("Error01.log"), "x");
  ASSERT_EQ(VlxCrashDump::NextReportPath(dir.Path().c_str(), path), S_OK);
  EXPECT_EQ(std::string(path), dir.File("Error02.log"));
}

// The report process of a crash in this test program: the crashed child
// starts this test program again with this test selected; it runs the
// report and records its boxes in the file named by ORVALEN_TEST_CRASH_MARKS
// (appended, so the crashed child's callbacks can mark the same file).
constexpr char kMarksVariable[] = "ORVALEN_TEST_CRASH_MARKS";

// Without allocating: the callbacks call it in a process whose allocator
// may be blocked.
void AppendMark(const char* mark, std::size_t length) {
  const char* path = std::getenv(kMarksVariable);
  if (!path) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const char end = '\x1e';
  if (write(fd, mark, length) < 0 || write(fd, &end, 1) < 0) {
  }
  close(fd);
}
void AppendMark(const std::string& mark) { AppendMark(mark.data(), mark.size()); }

int MarkBox(HWND, const char* text, const char* caption, UINT type) {
  AppendMark(std::string("box:") + (caption ? caption : "") + "|" + (text ? text : ""));
  return MessageBoxDefaultAnswer(type);
}

std::vector<std::string> Marks(const std::string& path) {
  std::vector<std::string> marks;
  std::string all = TempDir::Read(path), one;
  for (char c : all) {
    if (c == '\x1e') marks.push_back(one), one.clear();
    else one += c;
  }
  return marks;
}

TEST(CrashReportProcess, DISABLED_Run) {
  const std::string cmdline = TempDir::Read("/proc/self/cmdline");
  std::vector<std::string> args;
  std::string one;
  for (char c : cmdline) {
    if (c == '\0') args.push_back(one), one.clear();
    else one += c;
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  SetMessageBoxHandler(&MarkBox);
  int code = 3;
  if (!VlxCrashDump::RunReportProcess(int(args.size()), argv.data(), &code)) code = 4;
  _exit(code);  // nothing of the test run's own ending
}

struct MarkingCallback : VlxCrashDump::Callback {
  void OnBeforeReport() override { AppendMark("before", 6); }
  void OnAfterReport() override { AppendMark("after", 5); }
};

// Allocations block once the crash is under way, as they do when the
// crashed thread holds the allocator's lock.
std::atomic<bool> g_allocatorHeld{false};
void BlockWhileHeld() {
  while (g_allocatorHeld.load()) pause();
}
#if defined(__SANITIZE_ADDRESS__)
void OnMalloc(const volatile void*, std::size_t) { BlockWhileHeld(); }
void OnFree(const volatile void*) { BlockWhileHeld(); }
#endif

enum class Fault { Segv, Bus, Fpe, Ill, Abort, Overflow, AllocatorHeld };

// Deeper than any stack: the limit only keeps the compiler from seeing
// that the recursion never ends.
volatile int g_recursionLimit = 1 << 30;
[[gnu::noinline]] int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = char(depth);
  return depth < g_recursionLimit ? Recurse(depth + 1) + frame[0] : frame[0];
}

void RaiseFault(Fault how) {
  switch (how) {
    case Fault::Segv:
    case Fault::AllocatorHeld: {
      // A page without access: a real fault that no sanitizer check sees first.
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (how == Fault::AllocatorHeld) g_allocatorHeld = true;
      *static_cast<volatile int*>(page) = 1;
      break;
    }
    case Fault::Bus: raise(SIGBUS); break;
    case Fault::Fpe:
#if defined(__x86_64__)
      asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
#else
      raise(SIGFPE);
#endif
      break;
    case Fault::Ill: __builtin_trap(); break;
    case Fault::Abort: std::abort();
    case Fault::Overflow: Recurse(0); break;
  }
}

// Lines the crashing child logs after the install, as a long run does.
int g_longRunLines = 0;
// Times the crashing child logs one line last, the crash coming while it
// repeats.
int g_repeatedLines = 0;

// The child installs the handler and faults; the parent checks how it
// ended and what the report process left.
[[noreturn]] void CrashChild(const std::string& reportPath, const std::string& marks, Fault how, bool onWorker) {
  static VlxFileManagerWINAPI files;
  static MarkingCallback callback;
  setenv(kMarksVariable, marks.c_str(), 1);
  char self[512];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  self[n > 0 ? n : 0] = '\0';
  VlxCrashDump* dump = VlxCrashDump::Instance();
  dump->SetReportProgram({self, "--gtest_filter=CrashReportProcess.DISABLED_Run", "--gtest_also_run_disabled_tests"});
  dump->SetReportsSendMode(VlxCrashDump::kTellAndSave);
  VLX_LOG(6, "a line logged before the crash");
  if (FAILED(dump->Install(&files, nullptr, reportPath.c_str(), "Orvalen", "1.0.0", "Linux", "English", kTexts)))
    _exit(2);
  dump->AddCallback(&callback);
  VLX_LOG(6, "a line logged after the install");
  for (int i = 0; i < g_longRunLines; ++i) VLX_LOG(6, "step %07d of a long run%0970d", i, 0);
  for (int i = 0; i < g_repeatedLines; ++i) VLX_LOG(6, "a line repeated until the crash");
#if defined(__SANITIZE_ADDRESS__)
  if (how == Fault::AllocatorHeld) __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif
  if (onWorker) {
    // A plain program thread, not one of CreateThread's.
    std::thread t = StartThread([how] { RaiseFault(how); });
    t.join();
  } else {
    RaiseFault(how);
  }
  _exit(0);
}

// Runs the child to its end; a child still running after a minute is
// killed and counts as hung.
bool RunCrashChild(const std::string& reportPath, const std::string& marks, Fault how, bool onWorker, int* status) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) CrashChild(reportPath, marks, how, onWorker);
  for (int tenths = 0; tenths < 600; ++tenths) {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, status, 0);
  return false;
}

TEST(CrashDumpSignals, EachSignalLeavesAReportAndEndsTheProcess) {
  const struct {
    Fault how;
    int sig;
    const char* name;
    bool worker;
  } cases[] = {
      {Fault::Segv, SIGSEGV, "AccessViolation", false},
      {Fault::Bus, SIGBUS, "PageError", false},
      {Fault::Fpe, SIGFPE, "DevideByZero", true},
      {Fault::Ill, SIGILL, "UnknownExceptionCode(0xc000001d)", false},
      {Fault::Abort, SIGABRT, "UnknownExceptionCode(0x40000015)", true},
  };
  TempDir dir;
  TempDir::Write(dir.File("Error00.log"), "an earlier report\n");
  int number = 1;
  for (const auto& c : cases) {
    char path[512];
    ASSERT_EQ(VlxCrashDump::NextReportPath(dir.Path().c_str(), path), S_OK);
    const std::string marks = dir.File("marks" + std::to_string(number));
    int status = 0;
    ASSERT_TRUE(RunCrashChild(path, marks, c.how, c.worker, &status)) << c.name << " hung";
    EXPECT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), c.sig) << c.name;
    }
    char expected[32];
    std::snprintf(expected, sizeof(expected), "Error%02d.log", number++);
    EXPECT_EQ(std::string(path), dir.File(expected));
    const std::string text = TempDir::Read(path);
    EXPECT_EQ(text.rfind("Application:\t\tOrvalen 1.0.0\nModule:\t\t\t", 0), 0u) << text;
    EXPECT_NE(text.find(std::string("ExceptionCode:\t\t") + c.name + "\n"), std::string::npos) << c.name << "\n" << text;
    EXPECT_NE(text.find("Module 1\t\t"), std::string::npos) << c.name;
    EXPECT_NE(text.find("\nBacktrace:\n"), std::string::npos) << c.name;
    // The log as it was at the crash, lines from before and after the
    // report was prepared.
    EXPECT_NE(text.find("a line logged before the crash\n"), std::string::npos) << c.name;
    EXPECT_NE(text.find("a line logged after the install\n"), std::string::npos) << c.name;
    // The application's callbacks around the boxes of the report process.
    EXPECT_EQ(Marks(marks), (std::vector<std::string>{"before", "box:T0 title|T1 crashed\n\nT2 saving",
                                                      "box:T13 close|T8 saved to " + std::string(path), "after"}))
        << c.name;
  }
  EXPECT_EQ(TempDir::Read(dir.File("Error00.log")), "an earlier report\n");
}

// A crash after a long run: the report carries the start of the run, a
// note of what was left out and the latest lines, within the log's budget.
TEST(CrashDumpSignals, AReportAfterALongRunHoldsTheStartAndTheEndOfTheLog) {
  constexpr std::size_t kHead = VlxErrorLogMemory::kHeadBytes, kTail = VlxErrorLogMemory::kTailBytes;
  // The child's log begins with what this process logged so far.
  const std::string before = VlxErrorLog::Instance()->GetMemoryText();
  const std::string first =
      before.empty() ? "a line logged before the crash\n" : before.substr(0, before.find('\n') + 1);
  TempDir dir;
  const std::string path = dir.File("Error00.log");
  g_longRunLines = int(3 * (kHead + kTail) / 1000);
  int status = 0;
  ASSERT_TRUE(RunCrashChild(path, dir.File("marks"), Fault::Segv, false, &status)) << "hung";
  const std::string text = TempDir::Read(path);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  EXPECT_NE(text.find("ExceptionCode:\t\tAccessViolation\n"), std::string::npos);
  EXPECT_NE(text.find(first), std::string::npos) << first;
  EXPECT_NE(text.find(" of the log left out here ...]\n"), std::string::npos);
  char middle[1100];
  std::snprintf(middle, sizeof middle, "step %07d of a long run%0970d\n", g_longRunLines / 2, 0);
  EXPECT_EQ(text.find(middle), std::string::npos) << "the middle of the run is left out";
  std::string latest;  // the last thousand lines, in order
  for (int i = g_longRunLines - 1000; i < g_longRunLines; ++i) {
    char line[1100];
    std::snprintf(line, sizeof line, "step %07d of a long run%0970d\n", i, 0);
    latest += line;
  }
  EXPECT_NE(text.find(latest), std::string::npos);
  EXPECT_LE(text.size(), kHead + 2 * kTail);
  g_longRunLines = 0;
}

// A crash while a line repeats: the report counts the repeats so far, as
// the copy in memory does (the mirror the report is read from holds them).
TEST(CrashDumpSignals, ALineRepeatingAtTheCrashIsCountedInTheReport) {
  TempDir dir;
  const std::string path = dir.File("Error00.log");
  struct Repeats {
    Repeats() { g_repeatedLines = 250; }
    ~Repeats() { g_repeatedLines = 0; }
  } repeats;
  int status = 0;
  ASSERT_TRUE(RunCrashChild(path, dir.File("marks"), Fault::Segv, false, &status)) << "hung";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  const std::string text = TempDir::Read(path);
  EXPECT_NE(text.find("ExceptionCode:\t\tAccessViolation\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\na line repeated until the crash\n[the line above repeated 249 more times]\n"), std::string::npos)
      << text;
}

// A crash where the crashed process can no longer allocate, or has no
// stack left, still gives a report: the handler only makes system calls
// on its own signal stack and a fresh process writes the report.
TEST(CrashDumpSignals, ReportsWithoutAllocatorOrStack) {
  const struct {
    Fault how;
    const char* name;
    bool worker;
  } cases[] = {
      {Fault::Overflow, "StackOverflow", false},
      {Fault::Overflow, "StackOverflow", true},
      {Fault::AllocatorHeld, "AccessViolation", false},
      {Fault::AllocatorHeld, "AccessViolation", true},
  };
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the allocator hook needs the address sanitizer's allocator";
#endif
  TempDir dir;
  int number = 0;
  for (const auto& c : cases) {
    const std::string path = dir.File("Error0" + std::to_string(number) + ".log");
    const std::string marks = dir.File("marks" + std::to_string(number++));
    int status = 0;
    ASSERT_TRUE(RunCrashChild(path, marks, c.how, c.worker, &status)) << c.name << " hung";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << c.name << " status " << status;
    const std::string text = TempDir::Read(path);
    EXPECT_NE(text.find(std::string("ExceptionCode:\t\t") + c.name + "\n"), std::string::npos) << c.name << "\n" << text;
    EXPECT_NE(text.find("a line logged after the install\n"), std::string::npos) << c.name;
    const std::vector<std::string> m = Marks(marks);
    ASSERT_EQ(m.size(), 4u) << c.name;
    EXPECT_EQ(m[3], "after") << c.name;
  }
}

TEST(CrashHandover, FieldsRoundTripAndTruncationIsRefused) {
  const std::vector<std::string> fields = {"", "one", std::string("with\0nul", 8), std::string(70000, 'x')};
  const std::string bytes = VlxEncodeFields(fields);
  std::vector<std::string> back;
  ASSERT_TRUE(VlxDecodeFields(bytes, &back));
  EXPECT_EQ(back, fields);
  EXPECT_FALSE(VlxDecodeFields(bytes.substr(0, bytes.size() - 1), &back));
  EXPECT_FALSE(VlxDecodeFields(std::string("\xff\xff\xff\x7f", 4), &back));
  int state = 0, log = 0, ready = 0;
  char a0[] = "orvalen", a1[] = "--orvalen-crash-report", a2[] = "7", a3[] = "8", a4[] = "x9";
  char* argv[] = {a0, a1, a2, a3, a4, nullptr};
  EXPECT_FALSE(VlxCrashHandover::ParseArguments(5, argv, &state, &log, &ready));
  a4[0] = '9';
  a4[1] = '\0';
  ASSERT_TRUE(VlxCrashHandover::ParseArguments(5, argv, &state, &log, &ready));
  EXPECT_EQ(state, 7);
  EXPECT_EQ(log, 8);
  EXPECT_EQ(ready, 9);
  EXPECT_FALSE(VlxCrashHandover::ParseArguments(4, argv, &state, &log, &ready));
}

}  // namespace

#include "framework/VlxCrashDump.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "tests/support/FeedbackService.h"
#include "tests/support/TempDir.h"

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

// The child installs the handler and faults; the parent checks how it
// ended and what it left.
void CrashChild(const std::string& reportPath, int how, bool onWorker) {
  static VlxFileManagerWINAPI files;
  SetMessageBoxHandler(&RecordBox);
  VlxCrashDump::Instance()->SetReportsSendMode(VlxCrashDump::kTellAndSave);
  VlxCrashDump::Instance()->Install(&files, nullptr, reportPath.c_str(), "Orvalen", "1.0.0", "Linux", "English",
                                    kTexts);
  auto fault = [how] {
    switch (how) {
      case SIGSEGV: {
        // A page without access: a real fault that no sanitizer check sees first.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        break;
      }
      case SIGFPE:
#if defined(__x86_64__)
        asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
#else
        raise(SIGFPE);
#endif
        break;
      case SIGILL: __builtin_trap(); break;
      case SIGABRT: std::abort();
      default: raise(how); break;
    }
  };
  if (onWorker) {
    std::thread t([&] {
      InstallThreadSignalStack();
      fault();
    });
    t.join();
  } else {
    fault();
  }
  _exit(0);
}

TEST(CrashDumpSignals, EachSignalLeavesAReportAndEndsTheProcess) {
  const struct {
    int sig;
    const char* name;
    bool worker;
  } cases[] = {
      {SIGSEGV, "AccessViolation", false},
      {SIGBUS, "PageError", false},
      {SIGFPE, "DevideByZero", true},
      {SIGILL, "UnknownExceptionCode(0xc000001d)", false},
      {SIGABRT, "UnknownExceptionCode(0x40000015)", true},
  };
  TempDir dir;
  TempDir::Write(dir.File("Error00.log"), "an earlier report\n");
  int number = 1;
  for (const auto& c : cases) {
    char path[512];
    ASSERT_EQ(VlxCrashDump::NextReportPath(dir.Path().c_str(), path), S_OK);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) CrashChild(path, c.sig, c.worker);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), c.sig) << c.name;
    }
    char expected[32];
    std::snprintf(expected, sizeof(expected), "Error%02d.log", number++);
    EXPECT_EQ(std::string(path), dir.File(expected));
    const std::string text = TempDir::Read(path);
    EXPECT_NE(text.find(std::string("ExceptionCode:\t\t") + c.name + "\n"), std::string::npos) << c.name << "\n" << text;
    EXPECT_NE(text.find("Module 1\t\t"), std::string::npos) << c.name;
  }
  EXPECT_EQ(TempDir::Read(dir.File("Error00.log")), "an earlier report\n");
}

}  // namespace

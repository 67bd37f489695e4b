// Turns a fault that nothing handled into a crash report: tells the
// application (which releases its device and hides its window), tells or
// asks the user according to the report mode, writes the report with the
// program, time, system, exception, loaded modules and present devices,
// saves it with the log's in-memory copy to the next free "Error%02d.log",
// sends it to the web service when allowed, shows the outcome and tells the
// application again. The process then ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/VlxArray.h"
#include "framework/VlxCrashHandover.h"
#include "platform/win32/ExceptionFilter.h"
#include "platform/win32/ResultCodes.h"

class VlxBaseFileManager;
class VlxMemoryContainer;
class VlxNetManager;

class VlxCrashDump {
 public:
  class Callback {
   public:
    virtual ~Callback() = default;
    // After the result box (the crashed thread is GetCrashedThreadId()).
    virtual void OnAfterReport() {}
    // First, before anything is shown.
    virtual void OnBeforeReport() {}
  };

  // Report modes.
  enum Mode : std::int32_t { kTellAndSend = 0, kAskToSend = 1, kTellAndSave = 2 };
  static constexpr int kTextCount = 14;

  static VlxCrashDump* Instance();

  // Copies the settings (the texts are the language texts of the
  // "message_debug_..." identifiers in their fixed order) and prepares what
  // the report needs ahead of any crash: the handover files, the report
  // process's command line and the log's mirror; then installs the
  // exception filter. Returns 0, or E_FAIL when the handover cannot be
  // prepared (the filter is installed all the same: callbacks still run).
  HRESULT Install(VlxBaseFileManager* files, VlxNetManager* net, const char* reportPath, const char* programName,
                  const char* programVersion, const char* platform, const char* languageName,
                  const char* const texts[kTextCount]);
  // Install without the filter (for callers that raise reports themselves).
  HRESULT Configure(VlxBaseFileManager* files, VlxNetManager* net, const char* reportPath, const char* programName,
                    const char* programVersion, const char* platform, const char* languageName,
                    const char* const texts[kTextCount]);

  std::int32_t GetReportsSendMode() const { return m_mode; }
  void SetReportsSendMode(std::int32_t mode) { m_mode = mode; }
  // Appends a callback (not owned); called in list order.
  void AddCallback(Callback* callback) { m_callbacks.Add(callback); }
  // Takes a callback out of the list (before it goes away); nothing for
  // one not in the list.
  void RemoveCallback(Callback* callback) { m_callbacks.Remove(callback); }

  // The command line that starts the program in report mode (the report
  // switch and descriptors are added to it). By default the program's own
  // executable; takes effect at the next Install.
  void SetReportProgram(const std::vector<std::string>& program) { m_reportProgram = program; }

  // The filter Install sets: async-signal-safe. Writes the crash record,
  // starts the report process, runs the callbacks' OnBeforeReport, lets
  // the report process go on, waits for it, then runs OnAfterReport.
  static LONG ExceptionFilter(EXCEPTION_POINTERS* info);
  // Runs the whole report on the calling thread of a healthy process (the
  // report process runs the same steps); returns EXCEPTION_EXECUTE_HANDLER.
  LONG HandleException(EXCEPTION_POINTERS* info);
  // The report process's entry: when argv asks for report mode, writes,
  // shows and sends the report of the crashed process that started it,
  // sets *exitCode and returns true; otherwise returns false at once.
  static bool RunReportProcess(int argc, char** argv, int* exitCode);
  // Sends the report as a bug report. E_FAIL without net manager or service.
  HRESULT SendReport(std::uint64_t address, VlxMemoryContainer* report);

  // "<distribution> (<kernel> <release> <machine>)" with a line feed; 1, or
  // 0 when the system cannot be named.
  static int GetOperatingSystemText(char text[512]);
  static void AppendExceptionRecord(const EXCEPTION_RECORD* record, VlxMemoryContainer* report);
  // This process's modules, or those of another (running) process of the
  // same user as its maps list them.
  static void AppendModuleList(DWORD processId, VlxMemoryContainer* report);
  // The registers and the backtrace of a crash record, each frame with the
  // module of `processId` it lies in.
  static void AppendCrashDetails(const VlxCrashRecord& crash, DWORD processId, VlxMemoryContainer* report);
  // Present devices: computer, processors, display adapters, printers and
  // network adapters, as /sys lists them.
  static void AppendDeviceList(VlxMemoryContainer* report);

  // "<folder>/ErrorNN.log" with the first NN from 00 for which no file
  // exists; E_FAIL when the name does not fit 512 bytes or all are taken.
  static HRESULT NextReportPath(const char* folder, char path[512]);
  // Where the last report was written ("" when none was).
  const char* GetWrittenReportPath() const { return m_written; }

 private:
  VlxCrashDump() = default;
  LONG HandleSignal(EXCEPTION_POINTERS* info);
  // Steps from the first box to the result box.
  void Report(const EXCEPTION_RECORD* record, const VlxCrashRecord* crash, DWORD processId, const std::string& log);
  bool SaveReport(VlxMemoryContainer* report, const std::string& log);
  std::string EncodeSetup() const;
  bool DecodeSetup(const std::string& setup, std::string* agent, std::string* address, int* port, bool* net);
  void ShowResult(bool sending, bool sent, bool saved);

  std::int32_t m_mode = kTellAndSend;
  VlxArray<Callback*> m_callbacks;
  VlxBaseFileManager* m_files = nullptr;
  VlxNetManager* m_net = nullptr;
  char m_reportPath[512] = {};
  char m_written[512] = {};
  char m_programName[512] = {};
  char m_programVersion[512] = {};
  char m_platform[512] = {};
  char m_language[512] = {};
  char m_texts[kTextCount][512] = {};
  // Gathered at Install: a crashed process should do as little as it can.
  char m_osText[512] = {};
  char m_module[512] = {};
  std::string m_devices;
  std::vector<std::string> m_reportProgram;
  VlxCrashHandover m_handover;
};

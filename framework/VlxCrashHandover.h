// How a crashed process hands its report to a healthy one. A process that
// faulted may hold the allocator's lock, the log's lock or stdio's, so the
// signal handler only writes a fixed-size record with write calls into a
// file opened in advance and starts a fresh copy of the program (_Fork and
// execve, which take no lock) in report mode. That process reads what was
// prepared before the crash, the record, and the log copy that the log has
// been mirroring into a second file, and writes, shows and sends the report.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ResultCodes.h"

struct EXCEPTION_POINTERS;

// What the signal handler knows: fixed size, no pointers to follow.
struct VlxCrashRecord {
  static constexpr std::uint32_t kMagic = 0x4B52434Fu;
  static constexpr int kMaxFrames = 64;
  static constexpr int kMaxRegisters = 34;
  std::uint32_t magic = 0;
  std::uint32_t code = 0;
  std::uint32_t flags = 0;
  std::int32_t mode = 0;
  std::int32_t signal = 0;
  std::uint32_t threadId = 0;
  std::int32_t processId = 0;
  std::int32_t registerCount = 0;
  std::int32_t frameCount = 0;
  std::uint64_t address = 0;       // the faulting instruction
  std::uint64_t faultAddress = 0;  // the address the fault was about
  std::uint64_t registers[kMaxRegisters] = {};
  std::uint64_t frames[kMaxFrames] = {};
};

// The names of VlxCrashRecord::registers on this machine, in order;
// *count of them.
const char* const* VlxCrashRegisterNames(int* count);

// Fills `record` from the exception and its signal context.
// Async-signal-safe.
void VlxFillCrashRecord(const EXCEPTION_POINTERS* info, std::int32_t mode, VlxCrashRecord* record);
// Adds a backtrace of the calling thread. Async-signal-safe once
// VlxPrepareBacktrace has run, but it takes the loader's lock: a crash
// inside the loader hangs it, so it is taken after the report process
// started.
void VlxAddBacktrace(VlxCrashRecord* record);
// Loads what the backtrace needs (the unwinder is loaded on first use), so
// that a signal handler can take one without loading anything.
void VlxPrepareBacktrace();

// Texts as length-prefixed fields; Decode refuses truncated input.
std::string VlxEncodeFields(const std::vector<std::string>& fields);
bool VlxDecodeFields(const std::string& bytes, std::vector<std::string>* fields);

class VlxCrashHandover {
 public:
  VlxCrashHandover() = default;
  ~VlxCrashHandover();
  VlxCrashHandover(const VlxCrashHandover&) = delete;
  VlxCrashHandover& operator=(const VlxCrashHandover&) = delete;

  // Opens the state file (unlinked, in `folder`, else the temporary
  // folder) with `setup` in it, the log file and the ready pipe, and
  // prepares the report process's command line: `program` followed by
  // "--orvalen-crash-report" and three descriptor numbers. Replaces an
  // earlier preparation. 0, or E_FAIL when a file or the pipe cannot be
  // made (nothing is prepared then).
  HRESULT Prepare(const std::string& setup, const char* folder, const std::vector<std::string>& program);
  bool IsPrepared() const { return m_state >= 0; }
  // The file the log mirrors its in-memory copy into (-1 before Prepare).
  int GetLogDescriptor() const { return m_log; }

  // Async-signal-safe: writes `record` after the setup and starts the
  // report process. Its process id, or -1 when none could be started.
  pid_t StartReport(const VlxCrashRecord& record);
  // Async-signal-safe: writes `record` again (with more in it) before
  // SignalReady.
  void UpdateRecord(const VlxCrashRecord& record);
  // Async-signal-safe: tells the report process that the application has
  // done what it does before a report (released the device, hid its
  // window), so it may show its boxes.
  void SignalReady();
  // Async-signal-safe: waits until the report process `pid` has ended.
  static void WaitReport(pid_t pid);

  // In the report process: whether argv asks for report mode, and the
  // descriptors it names.
  static bool ParseArguments(int argc, char** argv, int* state, int* log, int* ready);
  // Reads the setup and the record; false when the file holds no record.
  static bool ReadState(int state, std::string* setup, VlxCrashRecord* record);
  // Waits until the crashed process is ready or gone, or `seconds` passed.
  static void WaitReady(int ready, int seconds);
  // The whole file behind `fd`, from its start.
  static std::string ReadAll(int fd);

 private:
  void Close();

  int m_state = -1;
  int m_log = -1;
  int m_ready[2] = {-1, -1};
  std::uint64_t m_recordOffset = 0;
  // The command line, built before any crash: execve needs it as it is.
  std::vector<std::string> m_args;
  std::vector<char*> m_argv;
};

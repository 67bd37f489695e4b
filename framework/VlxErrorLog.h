// The program log: every line goes to an in-memory copy that crash and bug
// reports carry (the start of the run and its latest lines, within a fixed
// budget: VlxErrorLogMemory), and lines at or below the file level are
// appended to the log file. Each file line is handed to the system before Log
// returns (the file is closed after it), so it survives a crash of the
// program; error lines (level kErrorLevel and below) are also synced to the
// disk before Log returns, so they survive a crash of the machine too.
// Safe to use from any thread; each thread has its own stack of open
// scopes.
//
// Levels in use: 1 errors, 4 start and end of the run, 5 scope opening and
// closing lines, 6 step traces.
#pragma once

#include "framework/VlxErrorLogMemory.h"
#include "framework/VlxMemoryContainer.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

class VlxErrorLog {
 public:
  static constexpr int kErrorLevel = 1;

  // Marks a longer operation: logs its name at level 5 when constructed and
  // "/name" when left; lines logged inside are indented one tab more in the
  // file. Lives on its user's stack; scopes nest strictly per thread.
  class ErrorLogStack {
   public:
    explicit ErrorLogStack(const char* name);
    ErrorLogStack(const ErrorLogStack&) = delete;
    ErrorLogStack& operator=(const ErrorLogStack&) = delete;
    ~ErrorLogStack() { Leave(); }

    // Closes the scope now; later calls and the destructor do nothing.
    void Leave();
    const char* GetName() const { return m_name; }

   private:
    char m_name[512];
    int m_active = 0;
  };

  // The process-wide log, made on first use.
  static VlxErrorLog* Instance();

  // Separate logs for tests; the program uses Instance() only.
  VlxErrorLog() = default;
  VlxErrorLog(const VlxErrorLog&) = delete;
  VlxErrorLog& operator=(const VlxErrorLog&) = delete;

  // The file becomes "<directory>/LogNN.txt" with the first NN from 00 up
  // for which no file exists (the directory need not exist yet). `unused`
  // is ignored. Returns 0.
  int SetFileName(int unused, const char* directory);
  const char* GetFileName() const { return m_path.c_str(); }

  // Lines of level <= `level` go to the file; 0 (the start value) keeps
  // lines in the in-memory copy only.
  void SetLevel(int level);
  int GetLevel() const;

  // Formats one line (a line feed is added when missing; no length limit),
  // hands it to the in-memory copy and, when level <= the file level,
  // appends it whole to the file after one tab per open scope of this thread.
  // A file that cannot be opened is not reported. Returns 0.
  int Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int LogV(int level, const char* format, std::va_list args);

  // Logs the scope's name at level 5, then opens it on this thread.
  void PushScope(ErrorLogStack* scope);
  // Closes this thread's innermost scope and logs "/name" at level 5.
  void PopScope();
  // One tab per scope open on this thread; nothing for a null stream.
  void WriteIndent(std::FILE* stream);
  int GetScopeDepth() const;

  // The in-memory copy, for crash and bug reports. Each call takes the
  // log's lock, so lines logged meanwhile by other threads are either
  // wholly in or wholly out.
  HRESULT WriteMemoryTo(VlxBaseFile* file);
  HRESULT AppendMemoryTo(VlxMemoryContainer* out);
  std::string GetMemoryText();
  // Copies the in-memory copy to `fd` now and every later kept line as it
  // is logged, so that a crashed process's log can be read by another
  // process without touching this one's memory; the file is kept within
  // the copy's budget (VlxErrorLogMemory). -1 stops the copying; the
  // descriptor stays the caller's. Returns 0, or E_FAIL when the present
  // copy could not be written (nothing is mirrored then).
  HRESULT SetMemoryMirror(int fd);

 private:
  mutable std::recursive_mutex m_lock;
  int m_level = 0;
  std::string m_path;
  VlxErrorLogMemory m_memory;
};

// Logs through the process-wide log.
#define VLX_LOG(level, ...) VlxErrorLog::Instance()->Log((level), __VA_ARGS__)

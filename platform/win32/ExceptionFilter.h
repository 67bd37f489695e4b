// The unhandled-exception filter on POSIX signals. A fault (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL) or an abort (SIGABRT) on any thread becomes an
// exception record with the Windows exception code and is handed to the
// filter on the faulting thread, running on an alternate signal stack so
// that a stack overflow can be reported too. When the filter returns, the
// process ends by the signal's default action.
#pragma once

#include "platform/win32/BaseTypes.h"

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr DWORD EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025;
constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
// What abort() raises.
constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015;

constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1;
constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;

constexpr int EXCEPTION_MAXIMUM_PARAMETERS = 15;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;  // a nested record, or null
  void* ExceptionAddress;             // the faulting instruction
  DWORD NumberParameters;
  std::uintptr_t ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  void* ContextRecord;  // the signal's ucontext_t
};

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* info);

// Installs `filter` (null: none, faults end the process at once) and the
// signal handlers, and gives the calling thread its alternate signal stack.
// The filter runs inside the signal handler: it must keep to
// async-signal-safe calls, since the fault may have left the allocator's
// or stdio's locks taken.
// Returns the previous filter.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// Gives the calling thread an alternate signal stack (once; freed when the
// thread ends). Threads made with CreateThread or StartThread
// (ThreadStart.h) get one on their own.
void InstallThreadSignalStack();

// Kept for code written against Windows; error modes do not exist here.
UINT SetErrorMode(UINT mode);

// The id (GetCurrentThreadId) of the thread whose exception is being
// handled, 0 while none is.
DWORD GetCrashedThreadId();

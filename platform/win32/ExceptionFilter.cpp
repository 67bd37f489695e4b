#include "platform/win32/ExceptionFilter.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/win32/Thread.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room for the filter and what it calls (formatting, file writes, message
// boxes) even when the thread's own stack is exhausted.
constexpr std::size_t kAltStackSize = 256 * 1024;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<DWORD> g_crashedThread{0};
std::atomic<int> g_entered{0};

// The calling thread's alternate stack and its own stack's lowest address
// (to tell a stack overflow from other faults).
struct ThreadStack {
  void* alt = nullptr;
  std::uintptr_t low = 0;
  ~ThreadStack() {
    if (!alt) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(alt, kAltStackSize);
  }
};
thread_local ThreadStack t_stack;

// Under the address sanitizer, a call that does not return is preceded by
// a call into the sanitizer that reads /proc/self/maps through the
// allocator; the signal path must not allocate, so it is not instrumented.
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#define ORVALEN_SIGNAL_PATH __attribute__((no_sanitize("address")))
#else
#define ORVALEN_SIGNAL_PATH
#endif

ORVALEN_SIGNAL_PATH void EndProcess(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // raise should not return for these signals
}

DWORD CodeOf(int sig, const siginfo_t* info) {
  switch (sig) {
    case SIGSEGV: {
      const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
      // A fault just below the thread's stack is the guard page: overflow.
      if (t_stack.low && addr < t_stack.low && addr + 256 * 1024 >= t_stack.low) return EXCEPTION_STACK_OVERFLOW;
      return EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    default: return STATUS_FATAL_APP_EXIT;
  }
}

void* InstructionOf(void* context, const siginfo_t* info) {
#if defined(__x86_64__)
  if (context) return reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  if (context) return reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#endif
  return info->si_addr;
}

ORVALEN_SIGNAL_PATH void OnSignal(int sig, siginfo_t* info, void* context) {
  // One report per process: a fault inside the report, or a second thread
  // faulting meanwhile, must not start another. The second thread waits
  // for the first to end the process; a fault on the reporting thread
  // itself ends the process at once.
  const DWORD self = GetCurrentThreadId();
  if (g_entered.exchange(1) != 0) {
    if (g_crashedThread.load() == self) EndProcess(sig);
    for (;;) pause();
  }
  g_crashedThread = self;
  EXCEPTION_RECORD record{};
  record.ExceptionCode = CodeOf(sig, info);
  record.ExceptionFlags = sig == SIGABRT ? 0 : EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = InstructionOf(context, info);
  record.NumberParameters = 2;
  record.ExceptionInformation[0] = std::uintptr_t(sig);
  record.ExceptionInformation[1] = reinterpret_cast<std::uintptr_t>(info->si_addr);
  EXCEPTION_POINTERS pointers{&record, context};
  if (LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load()) filter(&pointers);
  EndProcess(sig);
}

}  // namespace

void InstallThreadSignalStack() {
  if (t_stack.alt) return;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0) t_stack.low = reinterpret_cast<std::uintptr_t>(base);
    pthread_attr_destroy(&attr);
  }
  void* mem = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return;
  stack_t ss{};
  ss.ss_sp = mem;
  ss.ss_size = kAltStackSize;
  if (sigaltstack(&ss, nullptr) != 0) {
    munmap(mem, kAltStackSize);
    return;
  }
  t_stack.alt = mem;
}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  InstallThreadSignalStack();
  struct sigaction sa{};
  sa.sa_sigaction = OnSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
  return g_filter.exchange(filter);
}

UINT SetErrorMode(UINT) { return 0; }

DWORD GetCrashedThreadId() { return g_crashedThread.load(); }
